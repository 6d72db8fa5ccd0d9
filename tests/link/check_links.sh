#!/bin/sh
# Link-level checks of a build:
# - no program or test loads OpenCV's codec or video module, or GDAL (which the codec module
#   drags in with a hundred more libraries);
# - pelorin-cli starts with Qt Core and the program's base library only: no OpenCV, no Qt Gui
#   (its command plugins bring those), and the plugin of `angles` brings none of them either;
# - the window starts without Qt Multimedia (its player plugin loads it);
# - one copy of the program's state: the pixel limit, print sink and temporary-file table are
#   defined in libpelorin_base alone, never in another library or plugin of the build.
#   check_links.sh BUILD_DIR PELORIN_CLI PELORIN
build=$1
cli=$2
window=$3
status=0
checked=0
for f in $(find "$build" -type f -perm -u+x ! -name '*.so*' ! -path '*/CMakeFiles/*'); do
  readelf -h "$f" >/dev/null 2>&1 || continue  # scripts and other files
  checked=$((checked + 1))
  bad=$(ldd "$f" 2>/dev/null | grep -E 'libopencv_(imgcodecs|videoio)|libgdal' | awk '{print $1}' | tr '\n' ' ')
  if [ -n "$bad" ]; then
    echo "$f loads $bad"
    status=1
  fi
done
[ "$checked" -gt 0 ] || { echo "no program found under $build"; exit 1; }
heavy=$(ldd "$cli" | grep -E 'libopencv|libQt6(Gui|Network|Widgets)\.' | awk '{print $1}' | tr '\n' ' ')
echo "$checked programs checked; pelorin-cli loads $(ldd "$cli" | wc -l) libraries at start"
if [ -n "$heavy" ]; then
  echo "pelorin-cli loads $heavy at start (its command plugins should)"
  status=1
fi
# `angles` is arithmetic: its plugin starts without the image libraries.
solar=$(ldd "$build/lib/pelorin-solar-commands.so" | grep -E 'libopencv|libQt6(Gui|Network|Widgets)\.' | awk '{print $1}' | tr '\n' ' ')
if [ -n "$solar" ]; then
  echo "the angles plugin loads $solar"
  status=1
fi
late=$(ldd "$window" | grep -E 'libQt6(Multimedia|MultimediaWidgets)\.' | awk '{print $1}' | tr '\n' ' ')
echo "the window loads $(ldd "$window" | wc -l) libraries at start"
if [ -n "$late" ]; then
  echo "$window loads $late at start (its player plugin should, on first use)"
  status=1
fi
# The state's functions, by their mangled names' plain parts.
for lib in "$build"/lib/*.so "$cli" "$window"; do
  case "$lib" in */libpelorin_base.so) continue ;; esac
  copies=$(nm -C --defined-only "$lib" 2>/dev/null | grep -E ' pel::(set_max_megapixels|setPrintSink|install_temp_file_cleanup)\(' | awk '{$1=$2=""; print}' | tr '\n' ' ')
  if [ -n "$copies" ]; then
    echo "$lib holds its own copy of the program's state:$copies"
    status=1
  fi
done
exit $status

#!/bin/sh
# Fails when a program or test of the build loads OpenCV's codec or video module, or GDAL
# (which the codec module drags in with a hundred more libraries), when pelorin-cli's command
# program loads 50 libraries or more, when its launcher loads more than the C and C++ runtime, or
# when the window loads Qt Multimedia, Qt Network or QCustomPlot at start (its modules load them on
# first use).
#   check_links.sh BUILD_DIR PELORIN_CLI_RUN PELORIN_CLI PELORIN
build=$1
cli=$2
launcher=$3
window=$4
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
count=$(ldd "$cli" | wc -l)
launched=$(ldd "$launcher" | wc -l)
echo "$checked programs checked; pelorin-cli's command program loads $count libraries, its launcher $launched"
if [ "$count" -ge 50 ]; then
  echo "pelorin-cli-run loads $count libraries (fewer than 50 expected)"
  status=1
fi
if [ "$launched" -gt 8 ]; then
  echo "the pelorin-cli launcher loads $launched libraries (8 at most expected)"
  ldd "$launcher"
  status=1
fi
late=$(ldd "$window" | grep -E 'libQt6(Multimedia|MultimediaWidgets|Network|PrintSupport)\.|libQCustomPlot' | awk '{print $1}' | tr '\n' ' ')
echo "the window loads $(ldd "$window" | wc -l) libraries at start"
if [ -n "$late" ]; then
  echo "$window loads $late at start (its modules should, on first use)"
  status=1
fi
exit $status

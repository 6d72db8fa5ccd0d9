#!/bin/sh
# Installs the build into a temporary prefix and runs what was installed: the files in their
# places, `pelorin-cli --version`, one real command, and the window started offscreen until it
# shows, with its ini file in the user's configuration folder.
#   installed_programs.sh CMAKE BUILD_DIR VERSION DATA_DIR
cmake=$1
build=$2
version=$3
data=$4
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  echo "FAIL cmake --install"
  exit 1
}

for f in bin/pelorin bin/pelorin-cli \
         share/pelorin/pelorin.ui share/pelorin/pelorin_EN.qm share/pelorin/pelorin_icon.png \
         share/pelorin/sun_spectre.png share/pelorin/sun_spectre_annot_V2.png share/pelorin/sun_spectre_color.png \
         share/applications/pelorin.desktop share/icons/hicolor/128x128/apps/pelorin.png; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
# Every library and plugin of the build tree goes to lib/pelorin.
for f in "$build"/lib/libpelorin_*.so "$build"/lib/pelorin-*.so; do
  [ -e "$prefix/lib/pelorin/${f##*/}" ] || fail "not installed in lib/pelorin: ${f##*/}"
done
for f in bin/pelorin bin/pelorin-cli; do
  [ -x "$prefix/$f" ] || fail "not executable: $f"
done
grep -q '^Exec=pelorin$' "$prefix/share/applications/pelorin.desktop" || fail "desktop entry without Exec=pelorin"
grep -q '^Icon=pelorin$' "$prefix/share/applications/pelorin.desktop" || fail "desktop entry without Icon=pelorin"

# The installed programs find their libraries and plugins in the prefix, not in the build tree.
for f in bin/pelorin bin/pelorin-cli lib/pelorin/pelorin-commands.so; do
  ldd "$prefix/$f" | grep -q "$build" && fail "$f loads libraries from the build tree: $(ldd "$prefix/$f" | grep "$build")"
done
out=$("$prefix/bin/pelorin-cli" --version 2>&1)
[ "$out" = "pelorin-cli $version" ] || fail "pelorin-cli --version printed '$out', expected 'pelorin-cli $version'"
out=$("$prefix/bin/pelorin-cli" sharpen --level 1 "$data/u16.fits" "$tmp/sharp.fits" 2>&1) ||
  fail "installed sharpen exited $?: $out"
[ -s "$tmp/sharp.fits" ] || fail "installed sharpen wrote no file: $out"
# The grid command loads its plugin from the prefix. Its input: a
# blank 64 x 64 disk with ORVA's keywords (ten header cards, padded to FITS blocks).
for card in "SIMPLE  =                    T" "BITPIX  =                   16" "NAXIS   =                    2" \
            "NAXIS1  =                   64" "NAXIS2  =                   64" "CENTER_X=                   32" \
            "CENTER_Y=                   32" "SOLAR_R =                   25" "DATE-OBS= '2024-05-01T10:00:00'" "END"; do
  printf '%-80s' "$card"
done >"$tmp/disk.fits"
head -c 2080 /dev/zero | tr '\0' ' ' >>"$tmp/disk.fits"
head -c 8640 /dev/zero >>"$tmp/disk.fits"
out=$("$prefix/bin/pelorin-cli" grid "$tmp/disk.fits" "$tmp/grid.png" 2>&1) || fail "installed grid exited $?: $out"
[ -s "$tmp/grid.png" ] || fail "installed grid wrote no picture: $out"

# The window, from the prefix, in English (the installed catalogue), with an empty user folder.
mkdir -p "$tmp/home" "$tmp/config/Brannick"
printf '[App]\nlang=En\n' >"$tmp/config/Brannick/pelorin.conf"
out=$(cd "$tmp" && HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/config" QT_QPA_PLATFORM=offscreen \
      "$prefix/bin/pelorin" --start-check 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "installed pelorin --start-check exited $status: $out"
case "$out" in
  *"shown: Pelorin; Version : $version; "*"Processing"*) ;;
  *) fail "the installed window did not show in English with version $version: $out" ;;
esac
[ -f "$tmp/config/Brannick/pelorin/pelorin_ini.yaml" ] || fail "no ini file in the user's configuration folder: $out"
[ ! -e "$prefix/bin/pelorin_ini.yaml" ] || fail "ini file written beside the installed program"
exit $failed

#!/bin/sh
# A stack, a sharpen and a colourise of the demo series read from TIFF files (written by
# ImageMagick from the PNG files) give the same files as from the PNG files.
#   tiff_inputs.sh PELORIN_CLI
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
"$cli" samples "$work/demo" > /dev/null 2>&1 || { echo "FAIL: samples"; exit 1; }
mkdir "$work/png" "$work/tif"
for t in 091521 091624 091727; do
  cp "$work/demo/stack/_sun_${t}_disk.png" "$work/demo/stack/_sun_${t}_log.txt" "$work/png/"
  cp "$work/demo/stack/_sun_${t}_log.txt" "$work/tif/"
  /usr/bin/convert "$work/demo/stack/_sun_${t}_disk.png" "$work/tif/_sun_${t}_disk.tif" || { echo "FAIL: convert"; exit 1; }
done
run() {
  "$cli" "$@" > "$work/out.txt" 2>&1 || { echo "FAIL: pelorin-cli $*"; cat "$work/out.txt"; failed=1; }
}
same() {
  cmp -s "$1" "$2" || { echo "FAIL: $1 and $2 differ"; failed=1; }
}
run stack --sharp 1 "$work"/png/*_disk.png
run stack --sharp 1 "$work"/tif/*_disk.tif
for f in stack stack_sharp stack_protus; do
  same "$work/png/_sun_091521_disk-sun_091727_disk_$f.png" "$work/tif/_sun_091521_disk-sun_091727_disk_$f.png"
done
run sharpen --level 2 "$work/png/_sun_091521_disk.png" "$work/sharp_png.png"
run sharpen --level 2 "$work/tif/_sun_091521_disk.tif" "$work/sharp_tif.png"
same "$work/sharp_png.png" "$work/sharp_tif.png"
run colorise H-alpha "$work/png/_sun_091624_disk.png" "$work/col_png.png"
run colorise H-alpha "$work/tif/_sun_091624_disk.tif" "$work/col_tif.png"
same "$work/col_png.png" "$work/col_tif.png"
# And back: a TIFF written by pelorin-cli reads as the PNG it was made from.
run sharpen --level 0 "$work/png/_sun_091727_disk.png" "$work/copy.tif"
run sharpen --level 0 "$work/copy.tif" "$work/copy.png"
same "$work/png/_sun_091727_disk.png" "$work/copy.png"
exit $failed

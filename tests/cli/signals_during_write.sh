#!/bin/sh
# A signal in the middle of writing leaves no temporary file and no half output, for every
# command that writes (the grid and gong commands' plugin included): the program is interrupted
# by SIGINT and SIGTERM as it puts its first file in place (raise_at_rename.cpp).
#   signals_during_write.sh PELORIN_CLI SHIM
cli=$1
shim=$2
failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" samples "$tmp/demo" >/dev/null || { echo "FAIL samples"; exit 1; }
d=$tmp/demo
# run NAME ARGS...: the command writes into $out (a fresh folder) and is interrupted.
run() {
  name=$1
  shift
  for sig in INT TERM; do
    out=$tmp/out-$name-$sig
    mkdir -p "$out"
    log=$(cd "$out" && PELORIN_TEST_SIGNAL=$sig LD_PRELOAD="$shim" "$cli" "$@" 2>&1)
    status=$?
    case "$sig:$status" in
      INT:130 | TERM:143) ;;
      *) echo "FAIL $name: exit $status after SIG$sig, expected death by the signal"; echo "$log" | tail -3; failed=1 ;;
    esac
    left=$(find "$out" "$d" -name '.pelorin-tmp-*')
    if [ -n "$left" ]; then
      echo "FAIL $name: SIG$sig left $left"
      failed=1
      rm -f $left
    fi
  done
}
run sharpen sharpen --level 1 "$d/processing/_drift_100000_disk.fits" sharp.png
run crop crop 200 200 "$d/processing/_ha_090000_disk.png" crop.fits
run colorise colorise H-alpha "$d/processing/_ha_090000_disk.png" colour.png
run flatten flatten "$d/processing/_drift_100000_disk.fits" flat.fits
run helium helium "$d/helium/_he_121500_disk.fits" he.fits
run trim ser trim "$d/ser/sun_101500.ser" trim.ser 1 2
run stack stack --workdir . "$d"/stack/_sun_0915*_disk.png "$d"/stack/_sun_0916*_disk.png
run mosaic mosaic --workdir . "$d"/mosaic/_mosa_*_recon.fits
run animate animate --frames 2 --fps 2 --name film --workdir . "$d"/anim/_anim_1405*_disk.png "$d"/anim/_anim_1408*_disk.png
run magnet magnet --workdir . --right "$d"/magnet/droite_*.fits --left "$d"/magnet/gauche_*.fits
run distortion distortion --maps . "$d"/stack/_sun_0915*_disk.png "$d"/stack/_sun_0916*_disk.png
run grid grid "$d/grid/_sun_110237_recon.fits" grid.png
exit $failed

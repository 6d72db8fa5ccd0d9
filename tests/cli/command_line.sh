#!/bin/sh
# pelorin-cli's command line: what --help prints, and the exit code of each kind of call.
#   command_line.sh PELORIN_CLI PICTURES_DIR
cli=$1
pictures=$2
failed=0
# expect CODE WHAT ARGS...: runs the call, checks its exit code, keeps its output in $out.
expect() {
  code=$1
  what=$2
  shift 2
  out=$("$cli" "$@" 2>&1)
  got=$?
  if [ "$got" != "$code" ]; then
    echo "FAIL $what: exit $got, expected $code"
    echo "$out" | head -5
    failed=1
  fi
}
contains() {
  case "$out" in
    *"$1"*) ;;
    *) echo "FAIL: output lacks '$1'"; echo "$out" | head -5; failed=1 ;;
  esac
}

expect 0 "top help" --help
contains "Usage: pelorin-cli"
contains "quality"
contains "stack"
expect 0 "help word" help
expect 2 "no command"
expect 2 "unknown command" nosuch
contains "unknown command 'nosuch'"
for c in stack quality distortion sharpen colorise helium flatten crop samples ser magnet; do
  expect 0 "$c --help" "$c" --help
  contains "Usage: pelorin-cli [options] $c"
done
expect 0 "stack help lists its options" stack --help
contains "--second <NAME>"
contains "--workdir <DIR>"
expect 2 "unknown option" quality --nosuch "$pictures/grey8.png"
contains "Unknown option 'nosuch'"
expect 2 "missing value" stack --sharp
expect 2 "flag with a value" quality --sort=yes "$pictures/grey8.png"
expect 2 "bad number" sharpen --level x "$pictures/grey8.png" out.png
expect 2 "wrong count" crop 1 2
expect 2 "png flag for info" ser info --png x.ser
expect 0 "quality" quality --sort "$pictures/grey16.png" "$pictures/rgb8.png"
contains "grey16.png"
expect 0 "options after files" quality "$pictures/grey16.png" --sort
expect 0 "unreadable file gets -1" quality "$pictures/nosuch.png"
contains "-1"
expect 1 "failed work" sharpen --level 1 "$pictures/nosuch.png" /nonexistent/out.png
# magnet: the fixture series (right fx_d_, two images per series; left fx_g_, one), the eight
# results in --workdir; an incomplete series is a failed run.
magnet=$(dirname "$(dirname "$pictures")")/magnet
work=$(mktemp -d)
expect 0 "magnet" magnet --workdir "$work" --right "$magnet"/fx_d_[br]-*.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
for f in mag_s.fits mag_cont.fits tmp_b+45.fits tmp_r+45.fits tmp_b-45.fits tmp_r-45.fits mag_s.png mag_cont.png; do
  [ -s "$work/$f" ] || { echo "FAIL magnet: $f not written"; failed=1; }
done
rm -rf "$work"
work=$(mktemp -d)
expect 1 "magnet names" magnet --workdir "$work" --right "$magnet"/fx_d_b-1.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
contains "Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents"
[ -e "$work/mag_s.fits" ] && { echo "FAIL magnet names: a result was written"; failed=1; }
rm -rf "$work"
expect 2 "magnet without left files" magnet --right "$magnet"/fx_d_b-1.fits
exit $failed

#!/bin/sh
# pelorin-cli's command line: what --help prints, and the exit code of each kind of call.
#   command_line.sh PELORIN_CLI PICTURES_DIR
cli=$1
pictures=$2
failed=0
# The program's own language (its French lines are quoted below), whatever the machine's.
unset LC_ALL LC_MESSAGES
export LANG=fr_FR.UTF-8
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
for c in stack quality distortion sharpen colorise helium flatten crop samples ser animate magnet angles grid gong mosaic locate; do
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
expect 1 "nothing measured" quality "$pictures/nosuch.png"
contains "-1"
contains "no such file"
expect 2 "animate: bad region" animate --roi 1,2,3 "$pictures/grey16.png"
contains "--roi must be X,Y,W,H"
expect 2 "animate: no rate" animate --fps 0 "$pictures/grey16.png"
expect 1 "animate: one date only" animate "$pictures/grey16.png"
contains "Durée nulle"
work=$(mktemp -d)
expect 0 "animate" animate --frames 2 --fps 2 --name film --workdir "$work" "$pictures/grey16.png" "$pictures/grey16.png"
contains "Animation :  $work/film.mp4"
for f in fr0.png fr1.png film.mp4 film.gif; do
  [ -s "$work/$f" ] || { echo "FAIL animate: no $f"; failed=1; }
done
rm -rf "$work"
expect 1 "failed work" sharpen --level 1 "$pictures/nosuch.png" /nonexistent/out.png
expect 2 "mosaic sharpening" mosaic --sharp 2 "$pictures/grey16.png" "$pictures/grey8.png"
contains "--sharp must be none, 1 or 3"
expect 1 "mosaic of pictures without logs" mosaic "$pictures/grey16.png" "$pictures/grey8.png"
contains "Erreur lecture géométrie"
tmp=$(mktemp -d)
"$cli" samples "$tmp" >/dev/null
expect 0 "locate" locate --pixel-size 2.9 "$tmp/specmap/halpha_pixel_2.9um.png"
echo "$out" | grep -Eq "^Lignes [0-9]+ à [0-9]+ de l'atlas \([0-9]+ lignes\), [0-9.]+ à [0-9.]+ nm, corrélation 0\.9[0-9]+$" ||
  { echo "FAIL locate line: $out"; failed=1; }
expect 0 "locate, comma" locate --pixel-size 2,9 "$tmp/specmap/halpha_pixel_2.9um.png"
expect 0 "locate, the band's lines" locate --lines --pixel-size 2.9 "$tmp/specmap/halpha_pixel_2.9um.png"
echo "$out" | grep -Eq "^656\.281 nm H I \(C H alpha\) : ligne 56[01] de l'image$" ||
  { echo "FAIL locate --lines: $out"; failed=1; }
expect 1 "locate, a picture without a spectrum" locate --flip --pixel-size 2,4 "$pictures/rgb16.png"
expect 1 "locate, a picture too short" locate --pixel-size 4.8 "$pictures/grey8.png"
contains "Profil trop court"
expect 2 "locate without pixel size" locate "$pictures/grey8.png"
expect 2 "locate, pixel size not a number" locate --pixel-size 4.8mm "$pictures/grey8.png"
contains "--pixel-size must be a positive number"
expect 2 "locate without picture" locate --pixel-size 4.8
expect 1 "locate, profile taller than the atlas" locate --pixel-size 100000 "$pictures/grey8.png"
contains "20500"
expect 1 "locate, no such picture" locate --pixel-size 4.8 "$pictures/nosuch.png"
contains "nosuch.png"
# The solar grid: angles of dates, the gridded picture, the GONG addresses without a browser.
expect 0 "angles" angles 2024-01-01 "2024-03-31 00:00:00"
contains "2024-01-01 2.31 -2.94 227.46 2279"
contains "2024-03-31 00:00:00 -26.11 -6.59 121.94 2282"
expect 1 "angles of a bad date" angles 2024-01-01 2024-02-30
contains "2024-01-01 2.31"
expect 2 "grid colour" grid --colour 3 in.fits out.png
expect 2 "grid without output" grid in.fits
expect 1 "grid of a missing file" grid "$pictures/nosuch.fits" out.png
expect 0 "grid" grid --labels --rotate --p-done --colour 2 "$tmp/grid/_sun_110237_recon.fits" "$tmp/g.png"
contains "$tmp/g.png"
[ -s "$tmp/g.png" ] || { echo "FAIL: grid wrote no picture"; failed=1; }
expect 1 "grid of a bad date" grid --date yesterday "$tmp/grid/_sun_110237_recon.fits" "$tmp/h.png"
contains "Date non comprise : \"yesterday\""
[ -e "$tmp/h.png" ] && { echo "FAIL: grid of a bad date wrote a picture"; failed=1; }
expect 1 "grid beyond the pixel limit" grid --max-megapixels 0.5 "$tmp/grid/_sun_110237_recon.fits" "$tmp/h.png"
contains "exceed the limit of 0.5 megapixels"
expect 1 "grid, P not a number" grid --p abc "$tmp/grid/_sun_110237_recon.fits" "$tmp/h.png"
contains "Angle P non valable"
rm -rf "$tmp"
expect 2 "gong without --print-url" gong 2024-01-01
expect 1 "gong with a bad date" gong --print-url 2024-13
contains "GONG : date non valable : 2024-13"
expect 1 "gong to a plain HTTP host elsewhere" gong --print-url 2024-01-01 --host http://evil.example
contains "hôte non valable"
expect 1 "gong on a day that does not exist" gong --print-url 2024-02-30
contains "GONG : date non valable : 2024-02-30"
# A listing served on this machine: the listing address, then the image nearest the time.
www=$(mktemp -d)
mkdir -p "$www/HA/hag/202401/20240101"
{ for i in 0 1 2 3 4 5 6 7 8 9 10; do echo "<head $i>"; done
  echo '<tr><td><a href="20240101000014Bh.jpg">20240101000014Bh.jpg</a></td></tr>'
  echo '<tr><td><a href="20240101101934Lh.jpg">20240101101934Lh.jpg</a></td></tr>'; } > "$www/HA/hag/202401/20240101/index.html"
cp "$pictures/grey.jpg" "$www/HA/hag/202401/20240101/20240101101934Lh.jpg"
echo "not a picture" > "$www/HA/hag/202401/20240101/20240101000014Bh.jpg"
python3 -c '
import functools, http.server, os, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2] + ".tmp", "w").write(str(server.server_port))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()' "$www" "$www/port" 2>/dev/null &
server=$!
for i in $(seq 50); do [ -s "$www/port" ] && break; sleep 0.1; done
port=$(cat "$www/port")
expect 0 "gong" gong --print-url 2024-01-01 --host "http://127.0.0.1:$port"
contains "http://127.0.0.1:$port/HA/hag/202401/20240101/
GONG : image la plus proche de l'observation, à 0 min : http://127.0.0.1:$port/HA/hag/202401/20240101/20240101000014Bh.jpg"
expect 0 "gong nearest the time" gong --print-url 2024-01-01T10:20:30 --host "http://127.0.0.1:$port"
contains "à 1 min : http://127.0.0.1:$port/HA/hag/202401/20240101/20240101101934Lh.jpg"
expect 1 "gong on a day without listing" gong --print-url 2024-01-02 --host "http://127.0.0.1:$port"
contains "GONG : réponse HTTP 404 pour"
# --fetch writes the image once it reads as a JPEG; anything else leaves nothing.
gongdir=$(mktemp -d)
expect 0 "gong --fetch" gong --fetch 2024-01-01T10:20:30 "$gongdir/gong.jpg" --host "http://127.0.0.1:$port"
contains "$gongdir/gong.jpg"
cmp -s "$gongdir/gong.jpg" "$pictures/grey.jpg" || { echo "FAIL gong --fetch: not the served image"; failed=1; }
expect 1 "gong --fetch of a file that is no JPEG" gong --fetch 2024-01-01 "$gongdir/bad.jpg" --host "http://127.0.0.1:$port"
contains "GONG : image non lisible : "
expect 1 "gong --fetch beyond the pixel limit" gong --fetch --max-megapixels 0.000001 2024-01-01T10:20:30 "$gongdir/big.jpg" --host "http://127.0.0.1:$port"
contains "exceed the limit"
[ "$(ls -A "$gongdir")" = "gong.jpg" ] || { echo "FAIL gong --fetch: refused images left files: $(ls -A "$gongdir")"; failed=1; }
expect 2 "gong --fetch to another kind of file" gong --fetch 2024-01-01 "$gongdir/gong.png" --host "http://127.0.0.1:$port"
expect 2 "gong with both --fetch and --print-url" gong --print-url --fetch 2024-01-01 "$gongdir/gong.jpg"
rm -rf "$gongdir"
kill $server
rm -rf "$www"
# Port 9 on this machine refuses: the listing address, then why there is no image.
expect 1 "gong with no server" gong --print-url 2024-01-01T10:20:30 --host http://127.0.0.1:9
contains "http://127.0.0.1:9/HA/hag/202401/20240101/"
contains "GONG : échec de la requête"
# magnet: the fixture series (right fx_d_, two images per series; left fx_g_, one), the nine
# results in --workdir and the colour level; an incomplete series is a failed run.
magnet=$(dirname "$(dirname "$pictures")")/magnet
work=$(mktemp -d)
expect 0 "magnet" magnet --workdir "$work" --right "$magnet"/fx_d_[br]-*.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
for f in mag_s.fits mag_cont.fits tmp_b+45.fits tmp_r+45.fits tmp_b-45.fits tmp_r-45.fits mag_s.png mag_s_color.png mag_cont.png; do
  [ -s "$work/$f" ] || { echo "FAIL magnet: $f not written"; failed=1; }
done
expect 0 "magnet, a colour level" magnet --workdir "$work" --clip 12,5 --right "$magnet"/fx_d_[br]-*.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
contains "Niveau de saturation de mag_s_color.png : 12.5"
expect 2 "magnet, a colour level of 0" magnet --workdir "$work" --clip 0 --right "$magnet"/fx_d_[br]-*.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
rm -rf "$work"
work=$(mktemp -d)
expect 1 "magnet, the same scans for both" magnet --workdir "$work" --right "$magnet"/fx_d_[br]-*.fits --left "$magnet"/fx_d_[br]-*.fits
contains "Erreur mêmes fichiers pour les polarisations droite et gauche"
[ -e "$work/mag_s.fits" ] && { echo "FAIL magnet, the same scans: a result was written"; failed=1; }
expect 1 "magnet names" magnet --workdir "$work" --right "$magnet"/fx_d_b-1.fits --left "$magnet"/fx_g_b-1.fits "$magnet"/fx_g_r-1.fits
contains "Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents"
[ -e "$work/mag_s.fits" ] && { echo "FAIL magnet names: a result was written"; failed=1; }
rm -rf "$work"
expect 2 "magnet without left files" magnet --right "$magnet"/fx_d_b-1.fits
# The language of the messages follows the environment: French for fr, English otherwise.
out=$(LANG=C.UTF-8 "$cli" animate "$pictures/grey16.png" 2>&1)
contains "Zero duration: all images have the same date"
out=$(LC_ALL=en_GB.UTF-8 LANG=fr_FR.UTF-8 "$cli" animate "$pictures/grey16.png" 2>&1)
contains "Zero duration"
out=$(LC_MESSAGES=fr_FR.UTF-8 LANG=C "$cli" animate "$pictures/grey16.png" 2>&1)
contains "Durée nulle : toutes les images ont la même date"
exit $failed

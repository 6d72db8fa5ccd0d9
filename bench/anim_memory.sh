#!/usr/bin/env bash
# Peak memory of a long, large animation: `pelorin-cli animate` on 200 disk images of 2048 x 2048
# (16-bit grey) resampled to 200 frames, frame files, MP4 and GIF written. The creation reads the
# series two images at a time, so its peak stays far below the 1.7 GB the series would take whole.
# Prints the wall-clock, user and system seconds and the peak resident set (maxRSS).
#   bench/anim_memory.sh [BUILD_DIR] [IMAGES]
set -euo pipefail
build=${1:-build}
n=${2:-200}
series=${TMPDIR:-/tmp}/pelorin-bench-anim-2k
if [[ ! -f $series/_big$((n - 1))_disk.png ]]; then
  mkdir -p "$series"
  "$build/pelorin-cli" samples "$series/demo" >/dev/null
  first=$(ls "$series"/demo/anim/*_disk.png | head -1)
  # One disk brought to 2048 x 2048, the same picture under every name: the reading is the same.
  convert "$first" -resize '2048x2048!' -depth 16 "$series/base.png"
  for ((i = 0; i < n; i++)); do ln -f "$series/base.png" "$series/_big${i}_disk.png"; done
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=()
for ((i = 0; i < n; i++)); do files+=("$series/_big${i}_disk.png"); done
/usr/bin/time -v "$build/pelorin-cli" animate --frames "$n" --fps 25 --workdir "$work" "${files[@]}" \
  >/dev/null 2>"$work/time.txt"
grep -E "Elapsed|User time|System time|Maximum resident" "$work/time.txt"

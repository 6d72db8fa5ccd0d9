#!/usr/bin/env bash
# The whole `pelorin-cli animate` process: ten 1000 x 1000 16-bit disk images (bench_anim's
# series) resampled to thirty frames, the frame files, the MP4 and the GIF written.
# Prints each run's wall-clock, user and system seconds, then the median wall-clock time.
# Run it on a quiet machine (uptime's load below 1.5): other work on the cores counts in.
#   bench/anim_cli.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
series=${TMPDIR:-/tmp}/pelorin-bench-anim
# bench_anim writes the series the first time it runs.
[[ -f $series/_anim9_disk.png ]] || "$build/bench/bench_anim" --benchmark_filter=BM_AnimReadSeries >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
walls=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work"/*
  TIMEFORMAT='%R %U %S'
  t=$( { time "$build/pelorin-cli" animate --frames 30 --fps 10 --workdir "$work" \
         "$series"/_anim{0..9}_disk.png >/dev/null 2>&1; } 2>&1 | tail -1)
  read -r wall user sys <<<"$t"
  echo "run $i: ${wall} s wall, ${user} s user, ${sys} s system"
  walls+=("$wall")
done
printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR] = $1} END {print "median wall-clock: " a[int((NR + 1) / 2)] " s"}'

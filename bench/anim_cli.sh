#!/usr/bin/env bash
# The whole `pelorin-cli animate` process: ten 1000 x 1000 16-bit disk images (bench_anim's
# series) resampled to thirty frames, the frame files, the MP4 and the GIF written.
# Prints each run's wall-clock, user and system seconds, then the median wall-clock time.
# With a second build folder, the two builds run in turn (before / after on the same load) and
# each gets its median.
# Run it on a quiet machine (uptime's load below 1.5): other work on the cores counts in.
#   bench/anim_cli.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
builds=("$build")
[[ -n ${3:-} ]] && builds+=("$3")
series=${TMPDIR:-/tmp}/pelorin-bench-anim
# bench_anim writes the series the first time it runs.
[[ -f $series/_anim9_disk.png ]] || "$build/bench/bench_anim" --benchmark_filter=BM_AnimReadSeries >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A walls
for ((i = 0; i < runs; i++)); do
  for b in "${builds[@]}"; do
    rm -f "$work"/*
    TIMEFORMAT='%R %U %S'
    t=$( { time "$b/pelorin-cli" animate --frames 30 --fps 10 --workdir "$work" \
           "$series"/_anim{0..9}_disk.png >/dev/null 2>&1; } 2>&1 | tail -1)
    read -r wall user sys <<<"$t"
    echo "$b run $i: ${wall} s wall, ${user} s user, ${sys} s system"
    walls[$b]="${walls[$b]:-} $wall"
  done
done
for b in "${builds[@]}"; do
  printf '%s\n' ${walls[$b]} | sort -n | awk -v b="$b" '{a[NR] = $1} END {print b ": median wall-clock " a[int((NR + 1) / 2)] " s"}'
done

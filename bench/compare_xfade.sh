#!/usr/bin/env bash
# Times one "Add" (nine transition frames between two 1920x1080 project images, read from and
# written to BMP files) as a whole process, bench/tools/transition_add, beside ffmpeg's xfade
# filter making the same nine frames from the same two files into nine BMP files, for the
# effects both have. Prints the median wall and CPU times and the ratio framewell / ffmpeg
# (below 1 is faster). The wipes and slides give the same frames (the wipes differ in the
# rounding of one boundary column); "fadewhite" and "dissolve" are the nearest xfade relatives
# of "FadeOutIn" and "RandomPoints", not the same pictures.
# In-process times of every effect: build-bench/bench/transition_bench.
# Usage: bench/compare_xfade.sh [BUILD_DIR]   (default build-bench; scripts/bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=7
source bench/common.sh
add="$build/bench/transition_add"
[ -x "$add" ] || { echo "compare_xfade: $add is missing (scripts/bench builds it)"; exit 1; }

make_test_frame "$work/a.bmp" -depth 8
convert "$work/a.bmp" -flop -negate -type TrueColor "$work/b.bmp"
mkdir -p "$work/project"

framewell_add() { # EFFECT
  rm -f "$work"/project/g[2-9].orbek "$work"/project/g10.orbek
  cp "$work/a.bmp" "$work/project/g0.orbek"
  cp "$work/b.bmp" "$work/project/g1.orbek"
  "$add" "$work/project" "$1" 1920 1080
}

ffmpeg_xfade() { # TRANSITION
  ffmpeg -v error -loop 1 -framerate 10 -t 1 -i "$work/a.bmp" -loop 1 -framerate 10 -t 1 -i "$work/b.bmp" \
    -filter_complex "[0:v][1:v]xfade=transition=$1:duration=1:offset=0,trim=start_frame=1:end_frame=10" \
    -fps_mode passthrough -y "$work/out%d.bmp"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "failed" || b == "failed") print "-"; else printf "%.2f", a / b }'; }

# effect name | effect number | xfade transition
pairs=(
  "CrossDissolve|0|fade"
  "LeftRight|2|wiperight"
  "RightLeft|3|wipeleft"
  "UpDown|4|wipedown"
  "DownUp|5|wipeup"
  "MoveLeftRight1|10|slideright"
  "MoveRightLeft1|12|slideleft"
  "MoveUpDown1|14|slidedown"
  "MoveDownUp1|16|slideup"
  "FadeOutIn (similar)|1|fadewhite"
  "RandomPoints (similar)|18|dissolve"
)

printf "Nine transition frames between two 1920x1080 BMP files, whole process, median of %d runs (ms)\n" "$runs"
printf "%-24s %-11s %9s %9s %9s %9s %8s %8s\n" effect xfade fw-wall fw-cpu ff-wall ff-cpu wall-x cpu-x
for pair in "${pairs[@]}"; do
  IFS='|' read -r name number transition <<<"$pair"
  read -r fw_wall fw_cpu <<<"$(median_wall_cpu framewell_add "$number")"
  read -r ff_wall ff_cpu <<<"$(median_wall_cpu ffmpeg_xfade "$transition")"
  printf "%-24s %-11s %9s %9s %9s %9s %8s %8s\n" "$name" "$transition" "$fw_wall" "$fw_cpu" "$ff_wall" "$ff_cpu" \
    "$(ratio "$fw_wall" "$ff_wall")" "$(ratio "$fw_cpu" "$ff_cpu")"
done

#!/usr/bin/env bash
# framewell-cli grab against the ffmpeg program on the three benchmark clips (2 minutes of
# 1920x1080 H.264 at 25 fps, a keyframe every 10 s; x264 ultrafast, veryfast and medium, see
# bench_clip in common.sh). Whole processes, interleaved run by run, median of RUNS:
#   - 12 PNG samples in the middle of each GOP (5, 15, ... 115 s): framewell-cli grab; ffmpeg
#     as a loop of 12 accurate -ss seeks; ffmpeg in one pass with its fps filter;
#   - one exact seek to 57.3 s (7.3 s past the keyframe at 50 s) written as a BMP file.
# The samples of both programs are compared (PSNR, ImageMagick): they must be the same frames.
# Usage: bench/compare_grab.sh [BUILD_DIR]   (default build-bench; scripts/bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=5
source bench/common.sh

times=(5 15 25 35 45 55 65 75 85 95 105 115)
fw_grab() { "$cli" grab "$clip" --in 5 --out 115 --every 10 --format png --dir "$work/out"; }
ff_seeks() {
  for t in "${times[@]}"; do
    ffmpeg -v error -y -ss "$t" -i "$clip" -frames:v 1 "$work/out/$t.png"
  done
}
ff_fps() { ffmpeg -v error -y -ss 5 -i "$clip" -vf fps=1/10 -frames:v 12 "$work/out/%02d.png"; }
fw_one() { "$cli" grab "$clip" --in 57.3 --out 57.3 --every 1 --format bmp --dir "$work/out"; }
ff_one() { ffmpeg -v error -y -ss 57.3 -i "$clip" -frames:v 1 "$work/out/one.bmp"; }
ways=(fw_grab ff_seeks ff_fps fw_one ff_one)

run_us() { # command -> microseconds of the whole run
  rm -rf "$work/out" && mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %9s %9s %6s %9s %6s | %9s %9s %6s | %s\n' clip "fw 12" "ff -ss" ratio "ff fps" ratio "fw 57.3" "ff 57.3" ratio "lowest PSNR fw/ff"
for preset in "${bench_presets[@]}"; do
  clip=$(bench_clip "$preset")

  # Same frames: framewell's samples against ffmpeg's accurate seeks.
  mkdir -p "$work/fw" "$work/ff"
  "$cli" grab "$clip" --in 5 --out 115 --every 10 --format png --dir "$work/fw" >/dev/null
  lowest=inf
  for t in "${times[@]}"; do
    ffmpeg -v error -y -ss "$t" -i "$clip" -frames:v 1 "$work/ff/$t.png"
    fwfile=$(ls "$work/fw" | grep -F "[0.$(printf '%02d.%02d' $((t / 60)) $((t % 60))),00]")
    p=$(compare -metric PSNR "$work/fw/$fwfile" "$work/ff/$t.png" null: 2>&1 || true)
    lowest=$(awk -v a="$lowest" -v b="$p" 'BEGIN {if (b == "inf") b = 1e9; if (a == "inf") a = 1e9; printf "%s", (b < a ? b : a)}')
  done
  rm -rf "$work/fw" "$work/ff"

  declare -A samples=()
  for _ in $(seq "$runs"); do
    for w in "${ways[@]}"; do
      samples[$w]+="$(run_us $w) "
    done
  done
  declare -A med=()
  for w in "${ways[@]}"; do
    med[$w]=$(printf '%s\n' ${samples[$w]} | median_of 0)
  done
  printf '%-10s %9s %9s %6s %9s %6s | %9s %9s %6s | %s dB\n' "$preset" "${med[fw_grab]}" "${med[ff_seeks]}" \
    "$(ratio "${med[fw_grab]}" "${med[ff_seeks]}")" "${med[ff_fps]}" "$(ratio "${med[fw_grab]}" "${med[ff_fps]}")" \
    "${med[fw_one]}" "${med[ff_one]}" "$(ratio "${med[fw_one]}" "${med[ff_one]}")" "$lowest"
  unset samples med
done
echo "(ms, whole processes, median of $runs interleaved runs; ratio framewell/ffmpeg, below 1 is faster)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

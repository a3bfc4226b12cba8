#!/usr/bin/env bash
# framewell-cli grab against the ffmpeg program on the three benchmark clips (2 minutes of
# 1920x1080 H.264 at 25 fps, a keyframe every 10 s; x264 ultrafast, veryfast and medium, see
# bench_clip in common.sh). Whole processes, interleaved run by run, median of RUNS, as wall
# time and as processor time (user + system of all their processes and threads):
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

# Processor time used so far by this shell's finished child processes, in microseconds (from
# the `times` builtin, which must run in the shell that started them).
children_cpu_us() {
  tail -1 "$work/times" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] }
    printf "%d", t * 1e6 }'
}
run_us() { # command -> "WALL CPU" microseconds of the whole run
  rm -rf "$work/out" && mkdir -p "$work/out"
  local t0 t1 c0 c1
  times >"$work/times"
  c0=$(children_cpu_us)
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  times >"$work/times"
  c1=$(children_cpu_us)
  echo "$(((t1 - t0) / 1000)) $((c1 - c0))"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
header() { printf '%-14s %9s %9s %6s %9s %6s | %9s %9s %6s\n' "$1" "fw 12" "ff -ss" ratio "ff fps" ratio "fw 57.3" "ff 57.3" ratio; }
row() { # LABEL FIELD(1 wall, 2 cpu)
  local f=$2 v=()
  for w in "${ways[@]}"; do v+=("$(printf '%s\n' ${samples[$w]} | tr ' ' '\n' | awk -v f="$f" 'NR % 2 == (f % 2)' | median_of 0)"); done
  printf '%-14s %9s %9s %6s %9s %6s | %9s %9s %6s\n' "$1" "${v[0]}" "${v[1]}" "$(ratio "${v[0]}" "${v[1]}")" "${v[2]}" \
    "$(ratio "${v[0]}" "${v[2]}")" "${v[3]}" "${v[4]}" "$(ratio "${v[3]}" "${v[4]}")"
}
for preset in "${bench_presets[@]}"; do
  clip=$(bench_clip "$preset")

  # Same frames: framewell's samples against ffmpeg's accurate seeks.
  mkdir -p "$work/fw" "$work/ff"
  "$cli" grab "$clip" --in 5 --out 115 --every 10 --format png --dir "$work/fw" >/dev/null
  lowest=inf
  for t in "${times[@]}"; do
    ffmpeg -v error -y -ss "$t" -i "$clip" -frames:v 1 "$work/ff/$t.png"
    # ImageMagick reads "[...]" in a name as a frame number: compare a plain copy.
    cp "$work/fw/$(ls "$work/fw" | grep -F "[0.$(printf '%02d.%02d' $((t / 60)) $((t % 60))),00]")" "$work/fw.png"
    p=$(compare -metric PSNR "$work/fw.png" "$work/ff/$t.png" null: 2>&1 || true)
    lowest=$(awk -v a="$lowest" -v b="$p" 'BEGIN {if (b == "inf") b = 1e9; if (a == "inf") a = 1e9; m = b < a ? b : a; if (m == 1e9) print "inf"; else print m}')
  done
  rm -rf "$work/fw" "$work/ff"

  declare -A samples=()
  for _ in $(seq "$runs"); do
    for w in "${ways[@]}"; do
      samples[$w]+="$(run_us $w) "
    done
  done
  echo "== $preset (lowest PSNR between the two programs' samples: $lowest dB; inf: identical)"
  header ""
  row "  wall ms" 1
  row "  cpu ms" 2
  unset samples
done
echo "(whole processes, median of $runs interleaved runs; ratio framewell/ffmpeg, below 1 is faster)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# framewell-cli grab against the ffmpeg program on the three benchmark clips (2 minutes of
# 1920x1080 H.264 at 25 fps, a keyframe every 10 s; x264 ultrafast, veryfast and medium, see
# bench_clip in common.sh). Whole processes, interleaved run by run, median of RUNS, as wall
# time and as processor time (user + system of all their processes and threads):
#   - 12 PNG samples in the middle of each GOP (5, 15, ... 115 s): framewell-cli grab; ffmpeg
#     as a loop of 12 accurate -ss seeks; ffmpeg in one pass with its fps filter;
#   - one exact seek to 57.3 s (7.3 s past the keyframe at 50 s) written as a BMP file;
#   - the limit of both: ffmpeg decoding only the pictures an exact seek needs, the reference
#     pictures from each keyframe to its target (-skip_frame noref), in one process.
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
ff_limit12() { # the 12 stretches as 12 inputs of one process
  local inputs=() outputs=() i=0
  for t in "${times[@]}"; do
    inputs+=(-skip_frame noref -ss $((t - 5)) -t 5.04 -i "$clip")
    outputs+=(-map "$i:v" -f null -)
    i=$((i + 1))
  done
  ffmpeg -v error "${inputs[@]}" "${outputs[@]}"
}
fw_one() { "$cli" grab "$clip" --in 57.3 --out 57.3 --every 1 --format bmp --dir "$work/out"; }
ff_one() { ffmpeg -v error -y -ss 57.3 -i "$clip" -frames:v 1 "$work/out/one.bmp"; }
ff_limit1() { ffmpeg -v error -skip_frame noref -ss 50 -t 7.32 -i "$clip" -f null -; }
ways=(fw_grab ff_seeks ff_fps ff_limit12 fw_one ff_one ff_limit1)
declare -A label=(
  [fw_grab]="framewell-cli grab, 12 samples"
  [ff_seeks]="ffmpeg, 12 accurate -ss seeks"
  [ff_fps]="ffmpeg, one pass, fps filter"
  [ff_limit12]="limit: reference pictures only"
  [fw_one]="framewell-cli grab at 57.3 s"
  [ff_one]="ffmpeg -ss 57.3"
  [ff_limit1]="limit: reference pictures only"
)
# Each way is compared with framewell's run of the same task.
declare -A versus=([ff_seeks]=fw_grab [ff_fps]=fw_grab [ff_limit12]=fw_grab [ff_one]=fw_one [ff_limit1]=fw_one)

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
# Median of one field (1 wall, 2 processor time) of a way's samples, in ms.
med() { printf '%s\n' ${samples[$1]} | awk -v f="$2" 'NR % 2 == (f % 2)' | median_of 0; }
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
  printf '  %-34s %8s %8s %9s %9s\n' "" "wall ms" "cpu ms" "fw/it wall" "fw/it cpu"
  for w in "${ways[@]}"; do
    vs=${versus[$w]:-}
    if [ -n "$vs" ]; then
      printf '  %-34s %8s %8s %9s %9s\n' "${label[$w]}" "$(med $w 1)" "$(med $w 2)" \
        "$(ratio "$(med $vs 1)" "$(med $w 1)")" "$(ratio "$(med $vs 2)" "$(med $w 2)")"
    else
      printf '  %-34s %8s %8s\n' "${label[$w]}" "$(med $w 1)" "$(med $w 2)"
    fi
  done
  unset samples
done
echo "(whole processes, median of $runs interleaved runs; ratio framewell/ffmpeg, below 1 is faster)"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

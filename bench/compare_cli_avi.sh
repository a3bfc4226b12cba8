#!/usr/bin/env bash
# An AVI from 100 PNG files of 640x480 at 10 frames a second with Microsoft Video 1, whole
# processes: framewell-cli avi (the tool behind "Create AVI file from a series of image
# files") beside the ffmpeg program (image2 input, msvideo1 encoder). Runs alternate; prints
# median wall and processor times and their ratios.
# Usage: bench/compare_cli_avi.sh [BUILD_DIR]   (default build-bench; scripts/bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=7
source bench/common.sh

frames="$build/bench/avi-frames-640x480"
if [ ! -f "$frames/100.png" ]; then
  mkdir -p "$frames"
  ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 100 -start_number 1 "$frames/%03d.png"
fi

ff=(ffmpeg -v error -y -f image2 -framerate 10 -i "$frames/%03d.png" -c:v msvideo1 "$work/ff.avi")
fw=("$cli" avi "$work/fw.avi" "$frames" --rate 10)

declare -A t c
for _ in $(seq "$runs"); do
  for name in ff fw; do
    declare -n cmd=$name
    rm -f "$work/$name.avi" "$work/$name.bak"
    /usr/bin/time -f '%e %U %S' -o "$work/time" "${cmd[@]}" >/dev/null
    read -r wall cpu < <(awk '{printf "%d %d\n", $1 * 1e6, ($2 + $3) * 1e6}' "$work/time")
    t[$name]+="$wall "
    c[$name]+="$cpu "
    echo "$name $wall $cpu" >> "$work/log"
  done
done
ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
cpu_ms() { tr ' ' '\n' <<<"${c[$1]}" | grep . | median_of 0; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
frames_of() { ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$1"; }
printf '%-36s %8s ms %8s ms cpu  %s frames\n' "ffmpeg -f image2 -c:v msvideo1" "$(ms ff)" "$(cpu_ms ff)" "$(frames_of "$work/ff.avi")"
printf '%-36s %8s ms %8s ms cpu  %s frames  (framewell/ffmpeg %s wall, %s cpu)\n' "framewell-cli avi" "$(ms fw)" "$(cpu_ms fw)" \
  "$(frames_of "$work/fw.avi")" "$(ratio "$(ms fw)" "$(ms ff)")" "$(ratio "$(cpu_ms fw)" "$(cpu_ms ff)")"
echo "(whole processes, median of $runs, alternating; below 1 is faster; load average $(cut -d' ' -f1 /proc/loadavg))"

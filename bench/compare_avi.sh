#!/usr/bin/env bash
# 100 PNG frames of 640x480 (ffmpeg's testsrc2) to an AVI at 10 frames per second with
# Microsoft Video 1, whole processes: the ffmpeg program (image2 input, msvideo1 encoder) and
# the program's AVI writer through bench/tools/avi_from_images, on one encoder and on
# key-frame-started stretches encoded on every core. Runs alternate, so each peer sees the
# same machine load; prints median times, the ratio to ffmpeg, the PSNR of each file against
# the source frames and the file sizes.
# Usage: bench/compare_avi.sh [BUILD_DIR]   (default build-bench; scripts/bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=7
source bench/common.sh
driver="$build/bench/avi_from_images"

frames="$build/bench/avi-frames-640x480"
if [ ! -f "$frames/100.png" ]; then
  mkdir -p "$frames"
  ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 100 -start_number 1 "$frames/%03d.png"
fi
pngs=("$frames"/*.png)

ff=(ffmpeg -v error -y -f image2 -framerate 10 -i "$frames/%03d.png" -c:v msvideo1 "$work/ff.avi")
fw1=("$driver" "$work/fw1.avi" 10 msvc 1 "${pngs[@]}")
fwn=("$driver" "$work/fwn.avi" 10 msvc 0 "${pngs[@]}")

psnr_of() { # AVI
  ffmpeg -v info -i "$1" -f image2 -framerate 10 -i "$frames/%03d.png" -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p' | tail -1
}

declare -A t c
for name in ff fw1 fwn; do t[$name]="" c[$name]=""; done
for _ in $(seq "$runs"); do
  for name in ff fw1 fwn; do
    # Wall time, and processor time of all threads: the steadier figure on a busy machine.
    declare -n cmd=$name
    /usr/bin/time -f '%e %U %S' -o "$work/time" "${cmd[@]}" >/dev/null
    read -r wall cpu < <(awk '{printf "%d %d\n", $1 * 1e6, ($2 + $3) * 1e6}' "$work/time")
    t[$name]+="$wall "
    c[$name]+="$cpu "
  done
done
ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
cpu_ms() { tr ' ' '\n' <<<"${c[$1]}" | grep . | median_of 0; }
ff_ms=$(ms ff)
ff_cpu=$(cpu_ms ff)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
printf '%-40s %9s %6s %9s %6s %9s %9s %s\n' "" "wall" "" "cpu" "" "PSNR" "size" "frames"
row() { # LABEL NAME FILE
  local m=$(ms "$2") p=$(cpu_ms "$2")
  printf '%-40s %6s ms %5sx %6s ms %5sx %6s dB %5s KiB  %s\n' "$1" "$m" "$(ratio "$m" "$ff_ms")" "$p" "$(ratio "$p" "$ff_cpu")" \
    "$(psnr_of "$3")" "$(( $(stat -c %s "$3") / 1024 ))" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$3")"
}
row "ffmpeg -f image2 -c:v msvideo1" ff "$work/ff.avi"
row "AVI writer, one encoder" fw1 "$work/fw1.avi"
row "AVI writer, stretches on $(nproc) cores" fwn "$work/fwn.avi"
echo "(whole processes, median of $runs, alternating; x = ours / ffmpeg's, below 1 is better;"
echo " PSNR of the RGB pictures against the source frames; load average $(cut -d' ' -f1 /proc/loadavg))"

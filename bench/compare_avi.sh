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

ff() { ffmpeg -v error -y -f image2 -framerate 10 -i "$frames/%03d.png" -c:v msvideo1 "$work/ff.avi"; }
fw1() { "$driver" "$work/fw1.avi" 10 msvc 1 "${pngs[@]}"; }
fwn() { "$driver" "$work/fwn.avi" 10 msvc 0 "${pngs[@]}"; }

psnr_of() { # AVI
  ffmpeg -v info -i "$1" -f image2 -framerate 10 -i "$frames/%03d.png" -lavfi "[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr" \
    -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p' | tail -1
}

declare -A t
for name in ff fw1 fwn; do t[$name]=""; done
for _ in $(seq "$runs"); do
  for name in ff fw1 fwn; do
    t0=$(date +%s%N)
    $name >/dev/null
    t1=$(date +%s%N)
    t[$name]+="$(( (t1 - t0) / 1000 )) "
  done
done
ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
ff_ms=$(ms ff)
row() { # LABEL NAME FILE
  local m=$(ms "$2")
  printf '%-44s %7s ms  %5s x  %6s dB  %7s KiB  %s frames\n' "$1" "$m" "$(awk -v a="$m" -v b="$ff_ms" 'BEGIN {printf "%.2f", a/b}')" \
    "$(psnr_of "$3")" "$(( $(stat -c %s "$3") / 1024 ))" \
    "$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$3")"
}
row "ffmpeg -f image2 -c:v msvideo1" ff "$work/ff.avi"
row "AVI writer, one encoder" fw1 "$work/fw1.avi"
row "AVI writer, stretches on $(nproc) cores" fwn "$work/fwn.avi"
echo "(whole processes, median of $runs, alternating; x = time / ffmpeg's, below 1 is faster)"

#!/usr/bin/env bash
# Splits an AVI file into a video-only AVI and a WAVE file, whole processes: framewell-cli
# split beside the ffmpeg program writing the same two outputs by stream copy
# (-map 0:v:0 -c copy OUT.avi -map 0:a:0 -c copy OUT.wav) and cp of the source. Two sources:
# a 2-minute 1280x720 MPEG-4 + MP3 AVI (about 124 MB) and a 1.2 GB raw-video AVI with PCM
# sound (OpenDML past 1 GB). Runs alternate, so each peer sees the same machine load; prints
# median wall times, the ratios, and each process's peak memory (memory stays flat with size).
# Usage: bench/compare_split.sh [BUILD_DIR]   (default build-bench; scripts/bench builds it)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=5
source bench/common.sh

mpeg4="$build/bench/split-720p-120s-mpeg4-mp3.avi"
if [ ! -f "$mpeg4" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=120 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=120 \
    -c:v mpeg4 -b:v 8M -g 250 -c:a libmp3lame -b:a 128k -f avi "$mpeg4.part" && mv "$mpeg4.part" "$mpeg4"
fi
raw="$build/bench/split-raw-1200mb.avi"
if [ ! -f "$raw" ]; then
  ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i sine=frequency=440:sample_rate=44100 \
    -frames:v 1300 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -shortest -f avi "$raw.part" && mv "$raw.part" "$raw"
fi

for source in "$mpeg4" "$raw"; do
  fw=("$cli" split "$source" --video "$work/v.avi" --audio "$work/a.wav")
  ff=(ffmpeg -v error -y -i "$source" -map 0:v:0 -c copy "$work/v.avi" -map 0:a:0 -c copy "$work/a.wav")
  copy=(cp "$source" "$work/copy.avi")
  declare -A t=() m=()
  for _ in $(seq "$runs"); do
    for name in fw ff copy; do
      declare -n cmd=$name
      rm -f "$work"/*.avi "$work"/*.wav
      sync
      /usr/bin/time -f '%e %M' -o "$work/time" "${cmd[@]}" >/dev/null
      read -r wall rss < "$work/time"
      t[$name]+="$(awk -v w="$wall" 'BEGIN {printf "%d", w * 1e6}') "
      m[$name]=$rss
    done
  done
  ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
  fw_ms=$(ms fw) ff_ms=$(ms ff) cp_ms=$(ms copy)
  echo "== $(basename "$source") ($(( $(stat -c %s "$source") / 1048576 )) MiB)"
  printf '%-34s %7s ms  %6s MiB peak\n' "framewell-cli split" "$fw_ms" "$(( m[fw] / 1024 ))"
  printf '%-34s %7s ms  %6s MiB peak  (framewell/ffmpeg %s)\n' "ffmpeg -c copy (same two outputs)" "$ff_ms" "$(( m[ff] / 1024 ))" \
    "$(awk -v a="$fw_ms" -v b="$ff_ms" 'BEGIN {printf "%.2f", a/b}')"
  printf '%-34s %7s ms  %6s MiB peak  (framewell/cp %s)\n' "cp of the source" "$cp_ms" "$(( m[copy] / 1024 ))" \
    "$(awk -v a="$fw_ms" -v b="$cp_ms" 'BEGIN {printf "%.2f", a/b}')"
  unset t m
done
echo "(whole processes, median of $runs, alternating; below 1 is faster; load average $(cut -d' ' -f1 /proc/loadavg))"

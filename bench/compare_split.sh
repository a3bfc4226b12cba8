#!/usr/bin/env bash
# Splits an AVI file into a video-only AVI and a WAVE file, whole processes: framewell-cli
# split beside the ffmpeg program writing the same two outputs by stream copy
# (-map 0:v:0 -c copy OUT.avi -map 0:a:0 -c copy OUT.wav) and cp of the source. Two sources:
# a 2-minute 1280x720 MPEG-4 + MP3 AVI (about 124 MB) and a 1.2 GB raw-video AVI with PCM
# sound (OpenDML past 1 GB). Runs alternate, so each peer sees the same machine load; prints
# median wall and processor (user + system) times, the ratios, and each process's peak memory
# (memory stays flat with size). On a busy machine the processor time is the steadier figure.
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
  declare -A t=() c=() m=()
  for _ in $(seq "$runs"); do
    for name in fw ff copy; do
      declare -n cmd=$name
      rm -f "$work"/*.avi "$work"/*.wav
      sync
      /usr/bin/time -f '%e %U %S %M' -o "$work/time" "${cmd[@]}" >/dev/null
      read -r wall cpu rss < <(awk '{printf "%d %d %d\n", $1 * 1e6, ($2 + $3) * 1e6, $4}' "$work/time")
      t[$name]+="$wall "
      c[$name]+="$cpu "
      m[$name]=$rss
    done
  done
  ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
  cpu_ms() { tr ' ' '\n' <<<"${c[$1]}" | grep . | median_of 0; }
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
  echo "== $(basename "$source") ($(( $(stat -c %s "$source") / 1048576 )) MiB)"
  printf '%-34s %8s %8s %10s %s\n' "" "wall ms" "cpu ms" "peak MiB" "framewell/peer (wall, cpu)"
  for name in fw ff copy; do
    label=$([ $name = fw ] && echo "framewell-cli split" || ([ $name = ff ] && echo "ffmpeg -c copy (same two outputs)" || echo "cp of the source"))
    extra=""
    [ $name != fw ] && extra="$(ratio "$(ms fw)" "$(ms $name)"), $(ratio "$(cpu_ms fw)" "$(cpu_ms $name)")"
    printf '%-34s %8s %8s %10s %s\n' "$label" "$(ms $name)" "$(cpu_ms $name)" "$(( m[$name] / 1024 ))" "$extra"
  done
  unset t c m
done
echo "(whole processes, median of $runs, alternating; below 1 is faster; load average $(cut -d' ' -f1 /proc/loadavg))"

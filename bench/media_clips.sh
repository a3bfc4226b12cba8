#!/usr/bin/env bash
# Runs bench/media_bench on the three benchmark clips (x264 ultrafast, veryfast and medium; see
# bench_clip in common.sh), each twice in the same run: with the decoder as built, and with its
# decoded-frame cache and its skipping of non-reference pictures switched off, which is the
# decoder without either (every seek decodes every picture from its keyframe).
# Usage: bench/media_clips.sh [BUILD_DIR] [media_bench options, e.g. --benchmark_filter=StepBack]
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=1
source bench/common.sh
shift || true
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for preset in "${bench_presets[@]}"; do
  clip=$(bench_clip "$preset")
  echo "=== $preset: $(basename "$clip")"
  echo "--- cache and skipping on"
  FW_BENCH_CLIP=$clip "$build/bench/media_bench" "$@"
  # Without the cache each step back decodes from the keyframe: 25 steps from the end of the
  # GOP show it, and walking the memory benchmark's 1000 steps would take an hour.
  echo "--- both off"
  FW_BENCH_CLIP=$clip FW_BENCH_CACHE_MB=0 FW_BENCH_SKIP=0 FW_BENCH_STEPS=25 "$build/bench/media_bench" \
    --benchmark_filter=-Memory "$@"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

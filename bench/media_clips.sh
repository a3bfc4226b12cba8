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
  echo "--- both off"
  FW_BENCH_CLIP=$clip FW_BENCH_CACHE_MB=0 FW_BENCH_SKIP=0 "$build/bench/media_bench" "$@"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# Shared by the compare_*.sh scripts: sourced after `cd` to the project root with $1 the
# build folder. Sets build, cli, runs (RUNS or the given default) and a work folder removed on
# exit, and offers the helpers below.
build=${1:-build-bench}
cli="$build/src/cli/framewell-cli"
runs=${RUNS:-$bench_default_runs}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Median of the microsecond counts on stdin, printed in milliseconds with DIGITS decimals.
median_of() { # DIGITS
  sort -n | awk -v d="$1" '{a[NR]=$1} END {printf "%." d "f", a[int((NR+1)/2)]/1000}'
}

# Median over $runs runs of a command as "wall cpu" in milliseconds with one decimal
# (median_digits=N before the call for another count); cpu is
# user + system time of the process and its children, which other work on a shared machine
# disturbs far less than the wall time.
median_wall_cpu() { # command...
  local walls=() cpus=()
  for _ in $(seq "$runs"); do
    local t0 t1 cpu
    t0=$(date +%s%N)
    cpu=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>&1; } 2>&1 ) || { echo "failed failed"; return; }
    t1=$(date +%s%N)
    walls+=($(((t1 - t0) / 1000)))
    cpus+=($(awk -v c="$cpu" 'BEGIN { split(c, p, " "); printf "%d", (p[1] + p[2]) * 1000000 }'))
  done
  local digits=${median_digits:-1}
  echo "$(printf '%s\n' "${walls[@]}" | median_of "$digits") $(printf '%s\n' "${cpus[@]}" | median_of "$digits")"
}

# A photograph-like 1920x1080 picture: a gradient with noise, so codecs, histograms and
# colour caches see real variety. The output format follows OUT's prefix or extension.
make_test_frame() { # OUT [convert options...]
  local out=$1
  shift
  convert -size 1920x1080 gradient:navy-orange \( -size 1920x1080 xc: +noise Gaussian -attenuate 0.2 \) \
    -compose blend -define compose:args=10 -composite -type TrueColor "$@" "$out"
}

# A benchmark clip: 2 minutes of 1920x1080 at 25 fps, H.264 with a keyframe every 250 frames
# (10 s, none added at scene changes), made once by ffmpeg and kept in the build folder; prints
# its path. PRESET is x264's: "ultrafast" (no B-frames, the cheapest H.264 to decode),
# "veryfast" (B-frames, as phones and cameras encode) or "medium" (B-frames, more reference
# frames, slower to decode).
bench_clip() { # PRESET
  local preset=$1
  local clip="$build/bench/bench-clip-1080p-120s-g250-$preset.mp4"
  if [ ! -f "$clip" ]; then
    mkdir -p "$build/bench"
    echo "making $clip with ffmpeg..." >&2
    ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=120 \
      -c:v libx264 -preset "$preset" -g 250 -sc_threshold 0 -pix_fmt yuv420p -f mp4 "$clip.part" && mv "$clip.part" "$clip"
  fi
  echo "$clip"
}

# The three clips every media benchmark runs on.
bench_presets=(ultrafast veryfast medium)

#!/usr/bin/env bash
# The GIF animator's command line against its peers, whole processes, runs alternating so each
# peer sees the same machine load:
#   (1) 50 testsrc2 frames of 640x360 shown 500 ms each to an animated GIF: framewell-cli gif
#       (and with --optimize) beside ffmpeg's two-pass palette and ImageMagick with 236
#       colours; time, peak memory, size and PSNR of the shown frames against the sources;
#   (2) 100 frames of 640x480 at 10 frames a second to AVI: framewell-cli gif OUT.avi beside
#       ffmpeg's msvideo1; time and PSNR;
#   (3) the GIF of (1) split to PNG files: framewell-cli gif OUT.png beside ffmpeg -i and
#       convert -coalesce.
# Usage: bench/compare_gif.sh [BUILD_DIR]   (default build-bench; RUNS=n sets the runs)
set -euo pipefail
cd "$(dirname "$0")/.."
bench_default_runs=5
source bench/common.sh

frames="$build/bench/gif-frames-640x360"
if [ ! -f "$frames/050.png" ]; then
  mkdir -p "$frames"
  ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=2 -frames:v 50 -start_number 1 "$frames/%03d.png"
fi
avi_frames="$build/bench/avi-frames-640x480"
if [ ! -f "$avi_frames/100.png" ]; then
  mkdir -p "$avi_frames"
  ffmpeg -v error -y -f lavfi -i testsrc2=size=640x480:rate=10 -frames:v 100 -start_number 1 "$avi_frames/%03d.png"
fi
pngs=("$frames"/*.png)
avi_pngs=("$avi_frames"/*.png)

fw=("$cli" gif "$work/fw.gif" "${pngs[@]}" --delay 500)
fwo=("$cli" gif "$work/fwo.gif" "${pngs[@]}" --delay 500 --optimize)
ff=(sh -c "ffmpeg -v error -y -framerate 2 -i '$frames/%03d.png' -vf palettegen '$work/pal.png' && \
ffmpeg -v error -y -framerate 2 -i '$frames/%03d.png' -i '$work/pal.png' -lavfi paletteuse '$work/ff.gif'")
im=(convert -delay 50 "${pngs[@]}" -colors 236 -loop 0 "$work/im.gif")
fwavi=("$cli" gif "$work/fw.avi" "${avi_pngs[@]}" --delay 100)
ffavi=(ffmpeg -v error -y -f image2 -framerate 10 -i "$avi_frames/%03d.png" -c:v msvideo1 "$work/ff.avi")

declare -A t m c
# Runs each named command $runs times, alternating: wall time, processor time (user + system,
# all threads and children: the steadier figure on a busy machine) and peak resident set.
measure() { # NAME...
  for n in "$@"; do t[$n]="" m[$n]="" c[$n]=""; done
  for _ in $(seq "$runs"); do
    for n in "$@"; do
      declare -n cmd=$n
      /usr/bin/time -f '%e %M %U %S' -o "$work/time" "${cmd[@]}" >/dev/null
      read -r wall kib cpu < <(awk '{printf "%d %d %d\n", $1 * 1e6, $2, ($3 + $4) * 1e6}' "$work/time")
      t[$n]+="$wall "
      m[$n]+="$kib "
      c[$n]+="$cpu "
    done
  done
}
measure fw fwo ff im fwavi ffavi
ms() { tr ' ' '\n' <<<"${t[$1]}" | grep . | median_of 0; }
cpu() { tr ' ' '\n' <<<"${c[$1]}" | grep . | median_of 0; }
peak() { tr ' ' '\n' <<<"${m[$1]}" | grep . | sort -n | tail -1 | awk '{printf "%d", $1 / 1024}'; }

psnr_of() { # FILE SOURCE-PATTERN RATE
  ffmpeg -v info -i "$1" -f image2 -framerate "$3" -i "$2" \
    -lavfi "[0:v]format=rgb24,fps=$3[a];[1:v]format=rgb24[b];[a][b]psnr" -f null - 2>&1 |
    sed -n 's/.*PSNR.* average:\([0-9.]*\).*/\1/p' | tail -1
}
echo "(1) 50 frames 640x360, 500 ms each, to GIF"
printf '  %-34s %8s %8s %9s %9s %9s\n' "" wall cpu peak size PSNR
row() { # LABEL NAME FILE
  printf '  %-34s %5s ms %5s ms %5s MiB %5s KiB %6s dB\n' "$1" "$(ms "$2")" "$(cpu "$2")" "$(peak "$2")" "$(( $(stat -c %s "$3") / 1024 ))" \
    "$(psnr_of "$3" "$frames/%03d.png" 2)"
}
row "framewell-cli gif" fw "$work/fw.gif"
row "framewell-cli gif --optimize" fwo "$work/fwo.gif"
row "ffmpeg palettegen + paletteuse" ff "$work/ff.gif"
row "convert -colors 236" im "$work/im.gif"

echo "(2) 100 frames 640x480 at 10 frames a second to AVI (msvideo1)"
printf '  %-34s %5s ms %5s ms %5s MiB %6s dB\n' "framewell-cli gif OUT.avi" "$(ms fwavi)" "$(cpu fwavi)" "$(peak fwavi)" \
  "$(psnr_of "$work/fw.avi" "$avi_frames/%03d.png" 10)"
printf '  %-34s %5s ms %5s ms %5s MiB %6s dB\n' "ffmpeg -c:v msvideo1" "$(ms ffavi)" "$(cpu ffavi)" "$(peak ffavi)" \
  "$(psnr_of "$work/ff.avi" "$avi_frames/%03d.png" 10)"

echo "(3) the GIF of (1) split to PNG files"
mkdir -p "$work/s1" "$work/s2" "$work/s3"
split_fw=("$cli" gif "$work/s1/f.png" "$work/fw.gif")
split_ff=(ffmpeg -v error -y -i "$work/fw.gif" "$work/s2/f%06d.png")
split_im=(convert "$work/fw.gif" -coalesce "$work/s3/f%06d.png")
measure split_fw split_ff split_im
# Our files are flushed to the disk before they take their names (files saved for the user);
# the peers do not flush.
split_row() { # LABEL NAME FOLDER
  printf '  %-34s %5s ms %5s ms %5s KiB (%s files)\n' "$1" "$(ms "$2")" "$(cpu "$2")" "$(du -sk "$3" | cut -f1)" "$(ls "$3" | wc -l)"
}
split_row "framewell-cli gif OUT.png" split_fw "$work/s1"
split_row "ffmpeg -i" split_ff "$work/s2"
split_row "convert -coalesce" split_im "$work/s3"
echo "(whole processes, median of $runs, alternating; peak = largest resident set; PSNR of the"
echo " shown RGB frames against the sources; load average $(cut -d' ' -f1 /proc/loadavg))"

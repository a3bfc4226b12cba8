#!/usr/bin/env bash
# Reading pass rate over a corpus of image-file variants made here by the tools that write them
# (ImageMagick, libtiff's tiffcp/tiffset, exiftool, netpbm). Each file is converted to PNG by
# framewell-cli and compared with ImageMagick's reading of it (upright); a file passes when both
# read it to the same size and the pictures agree within 40 dB PSNR. Files where ImageMagick 6
# itself is known to be wrong are compared with the source picture instead (marked "src").
#
# Usage: bench/variant_corpus.sh [FRAMEWELL_CLI] [WORKDIR]
set -uo pipefail
cli=$(realpath "${1:-build-bench/src/cli/framewell-cli}")
work=${2:-$(mktemp -d)}
mkdir -p "$work"
cd "$work" || exit 1

convert -seed 4 -size 96x64 plasma:fractal -depth 8 src.png
convert src.png -alpha set -channel A -fx "(i+j)/(w+h)" +channel srca.png
convert src.png -colors 60 pal.png

make() { # NAME COMMAND... (the command writes NAME)
  local name=$1
  shift
  "$@" >/dev/null 2>&1 || echo "could not make $name" >&2
}

# BMP
for s in RGB565 RGB555 ARGB4444 ARGB1555; do make bmp-$s.bmp convert srca.png -define bmp:subtype=$s bmp-$s.bmp; done
make bmp2.bmp convert src.png bmp2:bmp2.bmp
make bmp3.bmp convert src.png bmp3:bmp3.bmp
make bmp4a.bmp convert srca.png -define bmp:format=bmp4 bmp4a.bmp
make bmp-rle8.bmp convert pal.png -compress RLE bmp3:bmp-rle8.bmp
make bmp-rle4.bmp convert src.png -colors 16 -compress RLE bmp3:bmp-rle4.bmp
make bmp-1.bmp convert src.png -monochrome bmp-1.bmp
make bmp-ppm4.bmp sh -c "pngtopnm src.png | pnmquant 16 | ppmtobmp -bpp 4 > bmp-ppm4.bmp"
make bmp-os2.bmp sh -c "pngtopnm src.png | ppmtobmp -os2 > bmp-os2.bmp"

# TIFF
for d in 1 2 4 6 8 10 12 14 16 24 32; do make tif-rgb$d.tif convert src.png -depth $d tif-rgb$d.tif; done
for d in 16 32 64; do make tif-float$d.tif convert src.png -define quantum:format=floating-point -depth $d tif-float$d.tif; done
for d in 2 4 12 16; do make tif-grey$d.tif convert src.png -colorspace Gray -depth $d tif-grey$d.tif; done
make tif-cmyk.tif convert src.png -colorspace CMYK tif-cmyk.tif
make tif-cmyk16.tif convert src.png -colorspace CMYK -depth 16 tif-cmyk16.tif
make tif-pal.tif convert pal.png -type Palette tif-pal.tif
make tif-alpha16.tif convert srca.png -depth 16 tif-alpha16.tif
make tif-planes16.tif convert src.png -depth 16 -interlace plane tif-planes16.tif
make tif-tiles.tif tiffcp -t -w 16 -l 16 tif-rgb8.tif tif-tiles.tif
make tif-tiles12.tif tiffcp -t -w 16 -l 16 tif-rgb12.tif tif-tiles12.tif
make tif-planes.tif tiffcp -p separate tif-rgb8.tif tif-planes.tif
make tif-jpeg.tif tiffcp -c jpeg -r 16 tif-rgb8.tif tif-jpeg.tif
make tif-zip.tif tiffcp -c zip:2 tif-rgb8.tif tif-zip.tif
make tif-packbits.tif tiffcp -c packbits tif-rgb8.tif tif-packbits.tif
make tif-fpred.tif convert src.png -define quantum:format=floating-point -depth 32 -compress lzw -define tiff:predictor=3 tif-fpred.tif
for o in 2 3 4 5 6 7 8; do
  cp tif-rgb8.tif tif-o$o.tif && tiffset -s 274 $o tif-o$o.tif
  cp tif-tiles12.tif tif-tiles-o$o.tif && tiffset -s 274 $o tif-tiles-o$o.tif
done

# JPEG
make jpg-plain.jpg convert src.png -quality 92 jpg-plain.jpg
for o in 2 3 4 5 6 7 8; do cp jpg-plain.jpg jpg-o$o.jpg && exiftool -q -overwrite_original -n -Orientation=$o jpg-o$o.jpg; done
make jpg-grey.jpg convert src.png -colorspace Gray jpg-grey.jpg
make jpg-cmyk.jpg convert src.png -colorspace CMYK jpg-cmyk.jpg
make jpg-prog.jpg convert src.png -interlace JPEG jpg-prog.jpg

# Targa
make tga-plain.tga convert src.png tga-plain.tga
make tga-rle.tga convert src.png -compress RLE tga-rle.tga
make tga-pal.tga convert pal.png -type Palette tga-pal.tga
make tga-grey.tga convert src.png -colorspace Gray tga-grey.tga
make tga-alpha.tga convert srca.png tga-alpha.tga
make tga-pam.tga sh -c "pngtopnm src.png | pamtotga > tga-pam.tga"

# GIF, PSD, PCX, PNM
make gif-plain.gif convert pal.png gif-plain.gif
make gif-interlaced.gif convert pal.png -interlace GIF gif-interlaced.gif
make psd-8.psd convert src.png psd-8.psd
make psd-16.psd convert src.png -depth 16 psd-16.psd
make psd-grey.psd convert src.png -colorspace Gray psd-grey.psd
make psd-cmyk.psd convert src.png -colorspace CMYK psd-cmyk.psd
make pcx-24.pcx convert src.png pcx-24.pcx
make pcx-pal.pcx convert pal.png -type Palette pcx-pal.pcx
make pnm-p6.ppm convert src.png pnm-p6.ppm
make pnm-p3.ppm convert src.png -compress none pnm-p3.ppm
make pnm-pam.pam convert srca.png pnm-pam.pam

# ImageMagick 6 reads these wrongly itself: compare with the source picture.
own_reference() {
  case $1 in
    tif-rgb24.tif) echo src.png ;;
    *) echo "" ;;
  esac
}

pass=0
total=0
for f in *.bmp *.tif *.jpg *.tga *.gif *.psd *.pcx *.ppm *.pam; do
  [ -f "$f" ] || continue
  total=$((total + 1))
  out="$f.fw.png"
  if ! "$cli" convert "$f" "$out" >/dev/null 2>"$f.err"; then
    echo "REFUSED  $f: $(cat "$f.err")"
    continue
  fi
  ref=$(own_reference "$f")
  mark=""
  if [ -n "$ref" ]; then
    mark=" (src)"
  else
    ref="$f.im.png"
    convert "$f[0]" -auto-orient -depth 8 "$ref" 2>/dev/null
  fi
  a=$(identify -format "%wx%h" "$out" 2>/dev/null)
  b=$(identify -format "%wx%h" "$ref" 2>/dev/null)
  if [ "$a" != "$b" ]; then
    echo "DIFFERS  $f: size $a vs $b$mark"
    continue
  fi
  db=$(compare -metric PSNR "$out" "$ref" null: 2>&1 | awk '{print $1}')
  if [ "$db" = "inf" ] || awk -v d="$db" 'BEGIN { exit !(d >= 40) }'; then
    pass=$((pass + 1))
  else
    echo "DIFFERS  $f: $db dB$mark"
  fi
done
echo "$pass passed, $((total - pass)) failed"

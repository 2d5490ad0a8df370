#!/usr/bin/env bash
# Draws the two icons with ImageMagick and writes them as committed .ico files (16, 24, 32 and 48
# pixels as bitmaps, 256 as PNG, through icoutils' icotool): z8_view, a sunset over hills (the HDR picture), and z8_host, an arrow out of a
# picture (the conversion). Run again after a change here and commit the results.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The rounded square every icon sits in, as an opacity mask.
convert -size 256x256 xc:black -fill white -draw 'roundrectangle 10,10 245,245 44,44' "$work/mask.png"

convert -size 256x256 gradient:'#1b2a63'-'#ff9f43' \
  -fill '#fff4c8' -draw 'circle 170,100 170,66' \
  -fill '#2b1d4a' -draw 'polygon 0,256 0,196 70,140 126,186 176,150 256,204 256,256' \
  -fill '#140d2a' -draw 'polygon 0,256 0,228 96,200 180,226 256,214 256,256' \
  "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/z8_view.png"

convert -size 256x256 gradient:'#0f4c5c'-'#2a9d8f' \
  -fill '#e9f5f2' -draw 'roundrectangle 40,56 150,200 10,10' \
  -fill '#0f4c5c' -draw 'polygon 56,184 86,136 108,164 122,150 134,184' \
  -fill '#ffd166' -draw 'polygon 136,108 184,108 184,80 232,128 184,176 184,148 136,148' \
  "$work/mask.png" -alpha off -compose CopyOpacity -composite "$work/z8_host.png"

for name in z8_view z8_host; do
  for size in 48 32 24 16; do
    convert "$work/$name.png" -filter Lanczos -resize ${size}x${size} "$work/$name-$size.png"
  done
  # No time chunks: the same drawing gives the same bytes.
  convert "$work/$name.png" -define png:exclude-chunks=date,time,tIME +set date:create +set date:modify \
    -define png:compression-level=9 "PNG32:$work/$name-256.png"
  icotool -c -o "$name.ico" "$work/$name-16.png" "$work/$name-24.png" "$work/$name-32.png" "$work/$name-48.png" \
    --raw="$work/$name-256.png"
done

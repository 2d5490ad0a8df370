#!/usr/bin/env bash
# Codes the phone-like grid's tiles into the given directory (nothing here is committed): 8
# distinct 512 x 512 pictures of a test pattern under noise, so that they carry texture as a
# photograph does, each as an 8-bit Main Still Picture (sRGB, as phones write their grids) and
# the same samples as 10-bit Main 10 signalling BT.2020 PQ, as the HDR path takes them.
# Needs ffmpeg and x265.
set -euo pipefail
dir=$1
mkdir -p "$dir"
for i in 0 1 2 3 4 5 6 7; do
  [ -s "$dir/phone${i}_8.hevc" ] && [ -s "$dir/phone${i}_10.hevc" ] && continue
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=512x512:rate=25,trim=start_frame=$((i * 7)),noise=alls=12:allf=t+u" \
    -frames:v 1 -pix_fmt yuv420p -f rawvideo "$dir/phone$i.yuv"
  common=(--input "$dir/phone$i.yuv" --input-res 512x512 --fps 25 --input-depth 8 --frames 1 --qp 27
    --preset fast --no-info --log-level error --no-progress)
  x265 "${common[@]}" --output-depth 8 --profile mainstillpicture --colorprim bt709 --transfer iec61966-2-1 \
    --colormatrix smpte170m --range full -o "$dir/phone${i}_8.hevc" </dev/null
  x265 "${common[@]}" --output-depth 10 --profile main10 --colorprim bt2020 --transfer smpte2084 \
    --colormatrix bt2020nc --range limited -o "$dir/phone${i}_10.hevc" </dev/null
  rm -f "$dir/phone$i.yuv"
done

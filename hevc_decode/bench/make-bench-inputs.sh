#!/usr/bin/env bash
# Encodes the benchmark pictures into the given directory (nothing here is committed): a 4000 × 4000
# 10-bit Main 10 picture (16,000,000 pixels, the largest a request admits) and 8 distinct 512 × 512
# Main 10 tiles. Each is a two-picture encode, so x265 signals Main 10; the benchmark keeps the
# first access unit. Needs ffmpeg and x265.
set -euo pipefail
dir=$1
mkdir -p "$dir"
encode() {  # name size source-filter
  [ -s "$dir/$1.two.hevc" ] && return
  ffmpeg -v error -y -f lavfi -i "$3" -frames:v 2 -pix_fmt yuv420p10le -f rawvideo "$dir/$1.yuv"
  x265 --input "$dir/$1.yuv" --input-res "$2" --fps 25 --input-depth 10 --output-depth 10 \
    --profile main10 --frames 2 --keyint 1000 --bframes 0 --qp 27 --preset fast --no-info \
    --log-level error --no-progress -o "$dir/$1.two.hevc" </dev/null
  rm -f "$dir/$1.yuv"
}
# Test pattern with noise on it, so the picture carries texture like a photograph.
encode large 4000x4000 "testsrc2=size=4000x4000:rate=25,noise=alls=12:allf=t"
for i in 0 1 2 3 4 5 6 7; do
  encode "tile$i" 512x512 "testsrc2=size=512x512:rate=25,trim=start_frame=$(( i * 7 )),noise=alls=12:allf=t+u"
done

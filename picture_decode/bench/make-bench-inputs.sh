#!/usr/bin/env bash
# Encodes the benchmark pictures into the given directory (nothing here is committed): 8 distinct
# 512 x 512 tiles as phones write their grids (8-bit Main Still Picture, and 10-bit 4:2:0), and a
# 4032 x 3024 AV1 still in 4 x 4 tiles as AVIF writers make it. Needs ffmpeg (libaom-av1) and x265.
set -euo pipefail
dir=$1
mkdir -p "$dir"
# Test pattern with noise on it, so the picture carries texture like a photograph.
tile() {  # index depth
  local name=tile$1_$2 profile=()
  [ -s "$dir/$name.hevc" ] && return
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=512x512:rate=25,trim=start_frame=$(( $1 * 7 )),noise=alls=12:allf=t+u" \
    -frames:v 1 -pix_fmt yuv420p -f rawvideo "$dir/$name.yuv"
  [ "$2" = 8 ] && profile=(--profile mainstillpicture)
  x265 --input "$dir/$name.yuv" --input-res 512x512 --fps 25 --input-depth 8 --output-depth "$2" "${profile[@]}" \
    --frames 1 --qp 27 --preset fast --no-info --log-level error --no-progress -o "$dir/$name.hevc" </dev/null
  rm -f "$dir/$name.yuv"
}
for i in 0 1 2 3 4 5 6 7; do tile "$i" 8; tile "$i" 10; done
if [ ! -s "$dir/still.obu" ]; then
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=4032x3024:rate=25,noise=alls=12:allf=t" -frames:v 1 \
    -pix_fmt yuv420p -c:v libaom-av1 -still-picture 1 -cpu-used 8 -crf 30 -tiles 4x4 -row-mt 1 -f obu "$dir/still.muxed"
  # The OBU muxer starts with a temporal delimiter (12 00), which items leave out.
  tail -c +3 "$dir/still.muxed" >"$dir/still.obu"
fi

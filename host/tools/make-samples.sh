#!/usr/bin/env bash
# Makes the bundled sample HEIF files in samples/: synthetic scenes rendered by FFmpeg, coded by
# x265, stored as HEIF by z8_heif_wrap (the host's fixture tool). The outputs are committed.
#
# Usage: bash host/tools/make-samples.sh [BUILD_DIR]   (default build/default; needs ffmpeg, x265)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
cmake --build "$build" --target z8_heif_wrap >/dev/null
wrap=$build/host/z8_heif_wrap
out=$root/samples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# render NAME FILTERGRAPH SIZE MATRIX RANGE PIXFMT: one raw frame of the scene, twice.
render() {
  ffmpeg -hide_banner -loglevel error -f lavfi -i "$2" -frames:v 1 \
    -vf "scale=out_color_matrix=$4:out_range=$5,format=$6" -f rawvideo -y "$work/$1.one"
  cat "$work/$1.one" "$work/$1.one" >"$work/$1.yuv"
}

# encode NAME SIZE CSP DEPTH PROFILE COLOUR...: two frames so that 4:2:0 10-bit is Main 10
# (a single frame would be signalled as a still-picture profile); the wrapper keeps frame 1.
encode() {
  local name=$1 size=$2 csp=$3 depth=$4 profile=$5
  shift 5
  x265 --log-level error --no-progress --no-info --input "$work/$name.yuv" --input-res "$size" \
    --input-depth "$depth" --output-depth "$depth" --input-csp "$csp" --profile "$profile" --fps 1 \
    --frames 2 --keyint 1000 --min-keyint 1000 --bframes 0 --crf 26 "$@" -o "$work/$name.hevc"
}

hdr_colour=(--colorprim bt2020 --colormatrix bt2020nc)
sdr_colour=(--colorprim bt709 --transfer bt709 --colormatrix bt709)

# HDR, PQ, 2 x 2 grid of 128 x 96 tiles over 240 x 176 (last column and row cropped), 4:2:0.
# Signal values stop at 0.75 (about 1,000 cd/m2 in PQ).
scene="mandelbrot=size=256x192:end_pts=1:maxiter=200,colorlevels=romax=0.75:gomax=0.75:bomax=0.75"
for i in 0 1 2 3; do
  x=$(( (i % 2) * 128 )) y=$(( (i / 2) * 96 ))
  render "pq$i" "$scene,crop=128:96:$x:$y" 128x96 bt2020nc tv yuv420p10le
  encode "pq$i" 128x96 i420 10 main10 "${hdr_colour[@]}" --transfer smpte2084 --range limited
done
"$wrap" "$out/hdr-pq-grid.heic" --nclx 9,16,9,0 --grid 2x2 --size 240x176 "$work"/pq{0,1,2,3}.hevc

# HDR, HLG, single 4:2:2 image turned a quarter anticlockwise.
render hlg "gradients=s=160x96:c0=0x802020:c1=0x204080:c2=0xc0c040:nb_colors=3:x0=0:y0=0:x1=160:y1=96,drawgrid=w=20:h=16:t=1:c=white" \
  160x96 bt2020nc pc yuv422p10le
encode hlg 160x96 i422 10 main422-10 "${hdr_colour[@]}" --transfer arib-std-b67 --range full
"$wrap" "$out/hdr-hlg-422-rotated.heic" --nclx 9,18,9,1 --irot 1 "$work/hlg.hevc"

# SDR, 10-bit BT.709 with the sRGB transfer, 4:2:0.
render sdr10 "testsrc2=size=160x120" 160x120 bt709 tv yuv420p10le
encode sdr10 160x120 i420 10 main10 "${sdr_colour[@]}" --range limited
"$wrap" "$out/sdr-bt709-10bit.heic" --nclx 1,13,1,0 "$work/sdr10.hevc"

# SDR, 8-bit: z8_sdr_pack takes it, z8_hevc_decode cannot decode it.
render sdr8 "testsrc2=size=160x120" 160x120 bt709 tv yuv420p
encode sdr8 160x120 i420 8 main "${sdr_colour[@]}" --range limited
"$wrap" "$out/sdr-bt709-8bit.heic" --nclx 1,1,1,0 "$work/sdr8.hevc"

# Display P3 primaries: neither preflight nor z8_sdr_pack takes it.
"$wrap" "$out/sdr-p3-refused.heic" --nclx 12,13,1,0 "$work/sdr10.hevc"

ls -l "$out"/*.heic

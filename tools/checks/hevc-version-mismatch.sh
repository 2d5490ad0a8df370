#!/usr/bin/env bash
# z8_hevc_decode built to require other FFmpeg libraries than the ones it links must refuse a
# valid request with exit status 3 and write nothing. Checks libavcodec and libavutil in turn,
# each required one micro version above what is linked: Debian's FFmpeg 5.1, then the static
# FFmpeg 8.1 of tools/build-ffmpeg.
set -euo pipefail
cd "$(dirname "$0")/../.."
fixture=testing/hevc/fixtures/main10_420_64x64.hevc
own81=$PWD/build/ffmpeg-8.1/linux/lib/pkgconfig

bash tools/build-ffmpeg linux

packed() {  # library, pkg-config folder (empty: the system's)
  local major minor micro version
  if [ -n "$2" ]; then version=$(PKG_CONFIG_LIBDIR=$2 PKG_CONFIG_PATH= pkg-config --modversion "$1")
  else version=$(pkg-config --modversion "$1"); fi
  IFS=. read -r major minor micro <<<"$version"
  echo $(( major << 16 | minor << 8 | micro ))
}
be32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $1 >> 24 & 255 )) $(( $1 >> 16 & 255 )) $(( $1 >> 8 & 255 )) $(( $1 & 255 )))"; }

request=$(mktemp)
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$request" "$out" "$err"' EXIT
{ printf Z8HEVC01; be32 64; be32 64; be32 "$(stat -c %s "$fixture")"; cat "$fixture"; } >"$request"

for ffmpeg in "" "$own81"; do
  dir=build/hevc-version-mismatch${ffmpeg:+-8.1}
  for lib in avcodec avutil; do
    avcodec=$(packed libavcodec "$ffmpeg") avutil=$(packed libavutil "$ffmpeg")
    printf -v "$lib" '%s' "$(( ${!lib} + 1 ))"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DZ8_COMPONENTS="heif;hevc_decode" -DZ8_TESTS=OFF \
      -DZ8_BENCH=OFF -DZ8_FFMPEG_PKGCONFIG_DIR="$ffmpeg" \
      -DZ8_REQUIRED_AVCODEC_VERSION="$avcodec" -DZ8_REQUIRED_AVUTIL_VERSION="$avutil" >/dev/null
    cmake --build "$dir" --target z8_hevc_decode -j "$(nproc)" >/dev/null
    status=0
    "$dir/hevc_decode/z8_hevc_decode" <"$request" >"$out" 2>"$err" || status=$?
    if [ "$status" != 3 ] || [ -s "$out" ] || [ -s "$err" ]; then
      echo "hevc-version-mismatch: ${ffmpeg:-system FFmpeg}: lib$lib required as $(( ${!lib} )): exit $status," \
        "$(stat -c %s "$out") bytes out, $(stat -c %s "$err") bytes err" >&2
      exit 1
    fi
  done
done
echo "hevc-version-mismatch: exit 3 for libavcodec and libavutil, against FFmpeg 5.1 and 8.1"

#!/usr/bin/env bash
# z8_hevc_decode built to require other FFmpeg libraries than the installed ones must refuse a
# valid request with exit status 3 and write nothing. Checks libavcodec and libavutil in turn,
# each required one micro version above what is installed.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=build/hevc-version-mismatch
fixture=testing/hevc/fixtures/main10_420_64x64.hevc

packed() {
  local major minor micro
  IFS=. read -r major minor micro <<<"$(pkg-config --modversion "$1")"
  echo $(( major << 16 | minor << 8 | micro ))
}
be32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $1 >> 24 & 255 )) $(( $1 >> 16 & 255 )) $(( $1 >> 8 & 255 )) $(( $1 & 255 )))"; }

request=$(mktemp)
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$request" "$out" "$err"' EXIT
{ printf Z8HEVC01; be32 64; be32 64; be32 "$(stat -c %s "$fixture")"; cat "$fixture"; } >"$request"

for lib in avcodec avutil; do
  avcodec="" avutil=""
  printf -v "$lib" '%s' "$(( $(packed "lib$lib") + 1 ))"
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DZ8_COMPONENTS="heif;hevc_decode" -DZ8_TESTS=OFF \
    -DZ8_BENCH=OFF -DZ8_REQUIRED_AVCODEC_VERSION="$avcodec" -DZ8_REQUIRED_AVUTIL_VERSION="$avutil" >/dev/null
  cmake --build "$dir" --target z8_hevc_decode -j "$(nproc)" >/dev/null
  status=0
  "$dir/hevc_decode/z8_hevc_decode" <"$request" >"$out" 2>"$err" || status=$?
  if [ "$status" != 3 ] || [ -s "$out" ] || [ -s "$err" ]; then
    echo "hevc-version-mismatch: lib$lib required as $(( ${!lib} )): exit $status, $(stat -c %s "$out") bytes out, $(stat -c %s "$err") bytes err" >&2
    exit 1
  fi
done
echo "hevc-version-mismatch: exit 3 for libavcodec and libavutil"

#!/usr/bin/env bash
# Builds the fuzz seeds (request streams) from the committed HEVC and AV1 fixtures. Run after
# either make-fixtures.sh changes them: bash picture_decode/fuzz/make-seeds.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
testing=$here/../../testing
seeds=$here/seeds
rm -rf "$seeds" && mkdir -p "$seeds"

be32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $1 >> 24 & 255 )) $(( $1 >> 16 & 255 )) $(( $1 >> 8 & 255 )) $(( $1 & 255 )))"; }
# codec width height file
request() {
  printf Z8PICRQ1; be32 "$1"; be32 "$2"; be32 "$3"; be32 "$(stat -c %s "$4")"; cat "$4"
}
hevc() { request 1 "$1" "$2" "$testing/hevc/fixtures/$3.hevc"; }
av1() { request 2 "$1" "$2" "$testing/av1/fixtures/$3.obu"; }

{ hevc 64 64 main10_420_64x64; printf Z8PICEND; } >"$seeds/hevc-main10"
{ hevc 64 48 rext_444_10bit_gbr_64x48; hevc 62 34 rext_400_12bit_62x34; hevc 62 34 rext_422_12bit_62x34
  printf Z8PICEND; } >"$seeds/hevc-rext-three"
{ av1 64 64 av1_444_8bit_64x64; av1 62 34 av1_400_10bit_62x34; printf Z8PICEND; } >"$seeds/av1-two"
{ hevc 64 64 msp_420_8bit_64x64; av1 64 48 av1_420_10bit_64x48; hevc 64 64 main10_420_64x64_two
  printf Z8PICEND; } >"$seeds/mixed-refused-two-pictures"
printf Z8PICEND >"$seeds/end-marker-only"

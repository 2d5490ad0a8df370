#!/usr/bin/env bash
# Builds the fuzz seeds (request streams) from the committed HEVC fixtures. Run after
# testing/hevc/make-fixtures.sh changes them: bash hevc_decode/fuzz/make-seeds.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../testing/hevc/fixtures
seeds=$here/seeds
rm -rf "$seeds" && mkdir -p "$seeds"

be32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( $1 >> 24 & 255 )) $(( $1 >> 16 & 255 )) $(( $1 >> 8 & 255 )) $(( $1 & 255 )))"; }
# magic width height fixture
request() {
  local file=$fixtures/$4.hevc
  printf '%s' "$1"; be32 "$2"; be32 "$3"; be32 "$(stat -c %s "$file")"; cat "$file"
}

request Z8HEVC01 64 64 main10_420_64x64 >"$seeds/single-main10"
request Z8HEVC01 64 63 rext_422_64x63 >"$seeds/single-rext422-odd-height"
request Z8HEVC01 64 64 main10_420_64x64_two >"$seeds/single-two-pictures"
{ request Z8HEVC02 64 64 main10_420_64x64; request Z8HEVC02 64 64 rext_422_64x64
  request Z8HEVC02 62 34 main10_420_62x34; printf Z8END002; } >"$seeds/multi-three"
{ request Z8HEVC02 64 64 main10_420_64x64; request Z8HEVC02 64 64 main_420_8bit_64x64; printf Z8END002; } \
  >"$seeds/multi-refused-8bit"
printf Z8END002 >"$seeds/end-marker-only"

#!/usr/bin/env bash
# Converts every bundled sample to PNG with z8_host and shows what the programs said.
#
# Usage: bash host/tools/convert-samples.sh [BUILD_DIR] [OUT_DIR]
#   (defaults: build/default and build/samples-png; builds z8_host and the programs first)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/default}
out=${2:-$root/build/samples-png}
cmake --build "$build" --target z8_host_bundle >/dev/null || exit 1
mkdir -p "$out"
for sample in "$root"/samples/*.heic; do
  name=$(basename "$sample" .heic)
  echo "== $name.heic"
  "$build/bin/z8_host" "$sample" "$out/$name.png" 2>&1
  echo "(exit status $?)"
done
echo "PNGs are in $out"

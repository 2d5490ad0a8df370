#!/usr/bin/env bash
# The installed z8_hdr_compute package from a host's point of view: install the release build
# into a temporary prefix, build a consumer project with find_package(z8_hdr_compute), run it.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target z8_hdr_compute
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build/release --prefix "$work/prefix" >/dev/null
cmake -S hdr_compute/tests/consumer -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null
expected=$'level 2\nbt709 0.7986 0.7986 0.7986 0.7187\np3 0.7986 0.7986 0.7986 0.7334'
actual=$("$work/build/consumer_probe")
if [ "$actual" != "$expected" ]; then
  echo "hdr-compute package: consumer printed:"; echo "$actual"; exit 1
fi
echo "hdr-compute package: find_package(z8_hdr_compute) consumer converts"

#!/usr/bin/env bash
# Builds the Windows-facing code with mingw-w64 against the real Windows headers: proof that code
# written once as Windows code still compiles there. Nothing is run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build/windows
targets=(z8_preflight_enum preflight z8_sdr_pack)

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZ8_TESTS=OFF -DZ8_BENCH=OFF -DZ8_COMPONENTS="heif;platform;preflight;sdr_pack" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
echo "windows compile: ${targets[*]} built"

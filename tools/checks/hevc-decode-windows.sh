#!/usr/bin/env bash
# z8_hevc_decode.exe, built with mingw-w64 against the Windows build of FFmpeg 8.1, run under Wine
# on the process tests' request streams and on every committed fixture: its standard output must
# equal the Linux program's (ffmpeg81 preset, same FFmpeg) byte for byte, its exit status too, and
# neither may write to standard error.
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=$(nproc)
win=build/ffmpeg81-windows

bash tools/build-ffmpeg linux windows
cmake --preset ffmpeg81 >/dev/null
cmake --build --preset ffmpeg81 -j "$jobs" --target z8_hevc_decode z8_hevc_decode_write_stream_cases >/dev/null
# The same version pin as the ffmpeg81 preset.
cmake --no-warn-unused-cli -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZ8_TESTS=OFF -DZ8_BENCH=OFF -DZ8_COMPONENTS="heif;hevc_decode" \
  -DZ8_FFMPEG_PKGCONFIG_DIR="$PWD/build/ffmpeg-8.1/windows/lib/pkgconfig" \
  -DZ8_REQUIRED_AVCODEC_VERSION=0x3E1C66 -DZ8_REQUIRED_AVUTIL_VERSION=0x3C1A66 >/dev/null
cmake --build "$win" -j "$jobs" --target z8_hevc_decode >/dev/null

linux=build/ffmpeg81/hevc_decode/z8_hevc_decode
windows=$win/hevc_decode/z8_hevc_decode.exe

# Headless Wine in a prefix of this build's own, made once.
export WINEPREFIX=$PWD/$win/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases"
build/ffmpeg81/hevc_decode/tests/z8_hevc_decode_write_stream_cases "$work/cases"

failed=0
compare() {  # label, input file, program arguments...
  local label=$1 input=$2 lin=0 winst=0
  shift 2
  "$linux" "$@" <"$input" >"$work/lin.out" 2>"$work/lin.err" || lin=$?
  wine "$windows" "$@" <"$input" >"$work/win.out" 2>"$work/win.err" || winst=$?
  if [ "$lin" != "$winst" ] || ! cmp -s "$work/lin.out" "$work/win.out" || [ -s "$work/lin.err" ] ||
     [ -s "$work/win.err" ]; then
    echo "hevc-decode-windows: $label: Linux exit $lin, $(stat -c %s "$work/lin.out") bytes;" \
      "Windows exit $winst, $(stat -c %s "$work/win.out") bytes; stderr $(stat -c %s "$work/lin.err")/$(stat -c %s "$work/win.err") bytes" >&2
    failed=1
  fi
}
count=0
while read -r id label; do
  compare "$label" "$work/cases/$id.in"
  count=$((count + 1))
done <"$work/cases/cases.txt"
compare "an argument with a valid request" "$work/cases/$(awk '/main10_420_64x64 as a single request/ { print $1 }' "$work/cases/cases.txt").in" -
count=$((count + 1))
[ "$failed" -eq 0 ] || exit 1
echo "hevc-decode-windows: $count streams, Windows output and exit status equal to Linux's"

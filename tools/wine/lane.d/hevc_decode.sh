# Sourced by tools/checks/wine-lane.sh. z8_hevc_decode.exe (FFmpeg 8.1 for Windows) against the
# Linux program of the ffmpeg81 preset (the same FFmpeg 8.1 for Linux) on the process tests' request
# streams and on every committed fixture as a single request and as a one-record stream, plus an
# argument with a valid request: records byte for byte, exit statuses, nothing on standard error.
hevc81=$root/build/ffmpeg81
# Brought up to date like the default build (FFmpeg itself is built once and reused).
bash tools/build-ffmpeg linux
cmake --preset ffmpeg81 >/dev/null
cmake --build --preset ffmpeg81 -j "$jobs" --target z8_hevc_decode z8_hevc_decode_write_stream_cases >/dev/null
rm -rf "$lane/hevc"
mkdir -p "$lane/hevc"
"$hevc81/hevc_decode/tests/z8_hevc_decode_write_stream_cases" "$lane/hevc"
hevc_cases=0
while read -r id label; do
  lane_compare "z8_hevc_decode: $label" "$lane/hevc" "$lane/hevc/$id.in" \
    "$hevc81/hevc_decode/z8_hevc_decode" "$win/hevc_decode/z8_hevc_decode.exe"
  hevc_cases=$((hevc_cases + 1))
done <"$lane/hevc/cases.txt"
hevc_valid=$(awk '/main10_420_64x64 as a single request/ { print $1 }' "$lane/hevc/cases.txt")
lane_compare "z8_hevc_decode with an argument" "$lane/hevc" "$lane/hevc/$hevc_valid.in" \
  "$hevc81/hevc_decode/z8_hevc_decode" "$win/hevc_decode/z8_hevc_decode.exe" -
echo "z8_hevc_decode: $((hevc_cases + 1)) streams identical under Wine"
rm -rf "$lane/hevc"

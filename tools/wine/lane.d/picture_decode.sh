# Sourced by tools/checks/wine-lane.sh. z8_picture_decode.exe (FFmpeg 8.1 and dav1d for Windows)
# against the Linux program of the ffmpeg81 preset (the same FFmpeg 8.1 and dav1d for Linux) on the
# process tests' request streams, every committed HEVC and AV1 fixture as a one-record stream and
# all of them in one stream, plus an argument with a valid request: records byte for byte, exit
# statuses, nothing on standard error.
picture81=$root/build/ffmpeg81
bash tools/build-ffmpeg linux
cmake --preset ffmpeg81 >/dev/null
cmake --build --preset ffmpeg81 -j "$jobs" --target z8_picture_decode z8_picture_decode_write_stream_cases >/dev/null
rm -rf "$lane/picture"
mkdir -p "$lane/picture"
"$picture81/picture_decode/tests/z8_picture_decode_write_stream_cases" "$lane/picture"
picture_cases=0
while read -r id label; do
  lane_compare "z8_picture_decode: $label" "$lane/picture" "$lane/picture/$id.in" \
    "$picture81/picture_decode/z8_picture_decode" "$win/picture_decode/z8_picture_decode.exe"
  picture_cases=$((picture_cases + 1))
done <"$lane/picture/cases.txt"
picture_valid=$(awk '/every one-picture fixture in one stream/ { print $1 }' "$lane/picture/cases.txt")
lane_compare "z8_picture_decode with an argument" "$lane/picture" "$lane/picture/$picture_valid.in" \
  "$picture81/picture_decode/z8_picture_decode" "$win/picture_decode/z8_picture_decode.exe" -
echo "z8_picture_decode: $((picture_cases + 1)) streams identical under Wine"
rm -rf "$lane/picture"

# Sourced by tools/checks/wine-lane.sh. The Windows packages (cpack): the user's zip (programs, DLLs,
# README.txt, licence and notices in Windows line endings) and the SDK's zip (headers, import
# libraries, CMake packages, the DLLs), each unpacked into a fresh folder and used in a fresh Wine
# prefix. The user's z8_host.exe converts a sample into the very PNG of the build tree's, and mingw
# projects outside the tree find both libraries in the SDK with find_package, link them and run.
pkg=$lane/package
pkg_started=$(date +%s)
rm -rf "$pkg"
mkdir -p "$pkg"
(cd "$win" && cpack -G ZIP -B "$pkg/cpack") >"$pkg/cpack.log" 2>&1 ||
  { cat "$pkg/cpack.log"; echo "wine lane: cpack failed"; exit 1; }
zip=$(ls "$pkg"/cpack/z8-[0-9]*-windows-x64.zip)
sdk_zip=$(ls "$pkg"/cpack/z8-sdk-*-windows-x64.zip)
unzip -q "$zip" -d "$pkg/z8"
unzip -q "$sdk_zip" -d "$pkg/sdk"
# Exactly these files, so that nothing for developers reaches a user and nothing is missing.
user_files="LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt bin/Z8HdrPane.dll bin/preflight.exe bin/z8_hdr_compute.dll
bin/z8_hevc_decode.exe bin/z8_host.exe bin/z8_picture_decode.exe bin/z8_sdr_pack.exe bin/z8_view.exe"
sdk_files="LICENSE.txt README.md THIRD-PARTY-NOTICES.txt bin/Z8HdrPane.dll bin/z8_hdr_compute.dll include/z8/hdr_compute.h
include/z8/hdr_pane.h lib/cmake/Z8HdrPane/Z8HdrPaneConfig.cmake lib/cmake/Z8HdrPane/Z8HdrPaneConfigVersion.cmake
lib/cmake/Z8HdrPane/Z8HdrPaneTargets-release.cmake lib/cmake/Z8HdrPane/Z8HdrPaneTargets.cmake
lib/cmake/z8_hdr_compute/z8_hdr_computeConfig.cmake lib/cmake/z8_hdr_compute/z8_hdr_computeConfigVersion.cmake
lib/cmake/z8_hdr_compute/z8_hdr_compute_targets-release.cmake lib/cmake/z8_hdr_compute/z8_hdr_compute_targets.cmake
lib/libZ8HdrPane.dll.a lib/libz8_hdr_compute.dll.a"
for side in z8:"$user_files" sdk:"$sdk_files"; do
  folder=${side%%:*}
  got=$(cd "$pkg/$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  want=$(tr ' ' '\n' <<<"${side#*:}" | grep . | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "$want" ] || { echo "wine lane: the $folder zip holds: $got"; echo "  instead of: $want"; exit 1; }
done
# Every line of the texts for Windows users ends in CR LF.
for text in z8/README.txt z8/LICENSE.txt z8/THIRD-PARTY-NOTICES.txt sdk/THIRD-PARTY-NOTICES.txt; do
  [ "$(grep -c $'\r$' "$pkg/$text")" = "$(wc -l <"$pkg/$text")" ] && [ "$(tail -c 1 "$pkg/$text" | xxd -p)" = 0a ] ||
    { echo "wine lane: $text has a line without CR LF"; exit 1; }
done
# The notices name and carry the licence of everything the programs link statically, and the FFmpeg
# inside z8_hevc_decode.exe says of itself that it is LGPL, configured without GPL or non-free parts.
for name in "FFmpeg" "GNU LESSER GENERAL PUBLIC LICENSE" "libpng" "PNG Reference Library License version 2" "zlib" \
            "Jean-loup Gailly and Mark Adler" "libjpeg-turbo" "Independent JPEG Group" "libdeflate" "Eric Biggers" \
            "expat" "Thai Open Source Software Center" "dav1d" "VideoLAN and dav1d authors" "libavif" "Joe Drago" \
            "libaom" "Alliance for Open Media Patent License 1.0" "mingw-w64" \
            "Zope Public License" "snapshot.debian.org/package/ffmpeg/" "snapshot.debian.org/package/dav1d/"; do
  grep -qF "$name" "$pkg/z8/THIRD-PARTY-NOTICES.txt" || { echo "wine lane: THIRD-PARTY-NOTICES.txt does not name $name"; exit 1; }
done
for decoder in z8_hevc_decode z8_picture_decode; do
  for library in libavcodec libavutil; do
    grep -qaF "$library license: LGPL version 2.1 or later" "$pkg/z8/bin/$decoder.exe" ||
      { echo "wine lane: the $library in $decoder.exe does not say LGPL version 2.1 or later"; exit 1; }
  done
  strings "$pkg/z8/bin/$decoder.exe" >"$pkg/$decoder.strings"
  ffmpeg_configuration=$(grep -m1 -e '--disable-everything' "$pkg/$decoder.strings" || true)
  [ -n "$ffmpeg_configuration" ] || { echo "wine lane: no FFmpeg configuration in $decoder.exe"; exit 1; }
  ! grep -qE -e '--enable-(gpl|nonfree|version3)' <<<"$ffmpeg_configuration" ||
    { echo "wine lane: FFmpeg in $decoder.exe was configured with: $ffmpeg_configuration"; exit 1; }
done
cp samples/hdr-pq-grid.heic "$pkg/sample.heic"
(cd "$pkg" && "$root/tools/wine/run" "$win/bin/z8_host.exe" sample.heic from-build.png >/dev/null)

# The consumers, built with the mingw toolchain against the unpacked SDK only.
for consumer in hdr_compute/tests/consumer:z8_hdr_compute:consumer_probe hdr_pane/tests/consumer:Z8HdrPane:pane_consumer; do
  IFS=: read -r source package program <<<"$consumer"
  cmake -S "$source" -B "$pkg/$program" --toolchain "$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -D"${package}_DIR=$pkg/sdk/lib/cmake/$package" >"$pkg/$program.log" 2>&1 &&
    cmake --build "$pkg/$program" >>"$pkg/$program.log" 2>&1 ||
    { cat "$pkg/$program.log"; echo "wine lane: the $package consumer did not build against the SDK"; exit 1; }
  cp "$pkg/$program/$program.exe" "$pkg/sdk/bin/"
done

(
  export WINEPREFIX=$pkg/prefix
  trap 'wineserver -k 2>/dev/null || true' EXIT
  cd "$pkg"
  "$root/tools/wine/run" z8/bin/z8_host.exe sample.heic installed.png >installed.out
  cmp from-build.png installed.png || { echo "wine lane: the packaged z8_host.exe wrote another PNG"; exit 1; }
  compute=$("$root/tools/wine/run" sdk/bin/consumer_probe.exe --expect-no-device | tr -d '\r')
  pane=$("$root/tools/wine/run" sdk/bin/pane_consumer.exe | tr -d '\r')
  [ "$compute" = "no device" ] && [ "$pane" = "Z8HdrPane 2" ] ||
    { echo "wine lane: the consumers printed: $compute / $pane"; exit 1; }
  echo "package: $(basename "$zip") ($(stat -c %s "$zip") bytes) in a fresh prefix: z8_host.exe wrote the build's PNG" \
    "($(stat -c %s installed.png) bytes); notices for FFmpeg (LGPL 2.1+, no GPL part in either decoder), dav1d," \
    "libpng, zlib, libjpeg-turbo, libdeflate, expat, libavif, libaom, mingw-w64"
  echo "package: $(basename "$sdk_zip") ($(stat -c %s "$sdk_zip") bytes): find_package consumers: z8_hdr_compute" \
    "(no device under Wine), $pane"
)
echo "package: done in $(( $(date +%s) - pkg_started ))s"
rm -rf "$pkg"

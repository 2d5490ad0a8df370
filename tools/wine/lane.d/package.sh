# Sourced by tools/checks/wine-lane.sh. The Windows package: the windows build's install tree as
# one zip (cpack), unpacked into a fresh folder and run in a fresh Wine prefix. Its z8_host.exe
# converts a sample into the very PNG of the build tree's, and mingw projects outside the tree
# find both libraries with find_package, link them and run.
pkg=$lane/package
pkg_started=$(date +%s)
rm -rf "$pkg"
mkdir -p "$pkg"
(cd "$win" && cpack -G ZIP -B "$pkg/cpack") >"$pkg/cpack.log" 2>&1 ||
  { cat "$pkg/cpack.log"; echo "wine lane: cpack failed"; exit 1; }
zip=$(ls "$pkg"/cpack/z8-*-windows-x64.zip)
unzip -q "$zip" -d "$pkg/z8"
for f in README.md bin/preflight.exe bin/z8_sdr_pack.exe bin/z8_hevc_decode.exe bin/z8_picture_decode.exe bin/z8_host.exe \
         bin/z8_view.exe bin/z8_hdr_compute.dll bin/Z8HdrPane.dll include/z8/hdr_compute.h include/z8/hdr_pane.h \
         lib/libz8_hdr_compute.dll.a lib/libZ8HdrPane.dll.a lib/cmake/z8_hdr_compute/z8_hdr_computeConfig.cmake \
         lib/cmake/Z8HdrPane/Z8HdrPaneConfig.cmake; do
  [ -f "$pkg/z8/$f" ] || { echo "wine lane: $(basename "$zip") has no $f"; exit 1; }
done
cp samples/hdr-pq-grid.heic "$pkg/sample.heic"
(cd "$pkg" && "$root/tools/wine/run" "$win/bin/z8_host.exe" sample.heic from-build.png >/dev/null)

# The consumers, built with the mingw toolchain against the unpacked package only.
for consumer in hdr_compute/tests/consumer:z8_hdr_compute:consumer_probe hdr_pane/tests/consumer:Z8HdrPane:pane_consumer; do
  IFS=: read -r source package program <<<"$consumer"
  cmake -S "$source" -B "$pkg/$program" --toolchain "$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -D"${package}_DIR=$pkg/z8/lib/cmake/$package" >"$pkg/$program.log" 2>&1 &&
    cmake --build "$pkg/$program" >>"$pkg/$program.log" 2>&1 ||
    { cat "$pkg/$program.log"; echo "wine lane: the $package consumer did not build against the package"; exit 1; }
  cp "$pkg/$program/$program.exe" "$pkg/z8/bin/"
done

(
  export WINEPREFIX=$pkg/prefix
  trap 'wineserver -k 2>/dev/null || true' EXIT
  cd "$pkg"
  "$root/tools/wine/run" z8/bin/z8_host.exe sample.heic installed.png >installed.out
  cmp from-build.png installed.png || { echo "wine lane: the packaged z8_host.exe wrote another PNG"; exit 1; }
  compute=$("$root/tools/wine/run" z8/bin/consumer_probe.exe --expect-no-device | tr -d '\r')
  pane=$("$root/tools/wine/run" z8/bin/pane_consumer.exe | tr -d '\r')
  [ "$compute" = "no device" ] && [ "$pane" = "Z8HdrPane 2" ] ||
    { echo "wine lane: the consumers printed: $compute / $pane"; exit 1; }
  echo "package: $(basename "$zip") ($(stat -c %s "$zip") bytes) in a fresh prefix: z8_host.exe wrote the build's PNG" \
    "($(stat -c %s installed.png) bytes); find_package consumers: z8_hdr_compute (no device under Wine), $pane"
)
echo "package: done in $(( $(date +%s) - pkg_started ))s"
rm -rf "$pkg"

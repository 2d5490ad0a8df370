# Sourced by tools/checks/wine-lane.sh. z8_view.exe in a Wine desktop on a virtual X display, on
# a bundled sample and on an Ultra HDR JPEG and PNGs made by the Linux z8_host: window tree and
# titles from the X server, the status line and information from the window, the picture's pixels
# captured from the screen and compared with the files, the start screen, zoom, drag, full screen,
# a long status line, closing while loading; WM_CLOSE must end it with status 0.
if [ -x "$win/bin/z8_view.exe" ]; then
  stage "z8_view.exe under Wine"
  rm -rf "$lane/viewer"
  mkdir -p "$lane/viewer"
  cp samples/hdr-pq-grid.heic "$lane/viewer/"
  "$linux/bin/z8_host" --gainmap --compute "$linux/hdr_compute/libz8_hdr_compute.so" samples/hdr-pq-grid.heic \
    "$lane/viewer/hdr-pq-grid.jpg" >/dev/null
  "$linux/bin/z8_host" samples/hdr-pq-grid.heic "$lane/viewer/hdr-pq-grid.png" >/dev/null
  "$linux/bin/z8_host" samples/sdr-bt709-10bit.heic "$lane/viewer/sdr-bt709-10bit.png" >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" bash tools/wine/viewer-session "$win" "$lane/viewer" \
    >"$lane/viewer/session.log" 2>&1 || status=$?
  cat "$lane/viewer/session.log"
  [ "$status" -eq 0 ] || { echo "wine lane: z8_view.exe failed"; exit 1; }
fi

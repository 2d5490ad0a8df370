# Sourced by tools/checks/wine-lane.sh. z8_view.exe in a Wine desktop on a virtual X display, on
# a bundled sample, on an Ultra HDR JPEG and PNGs made by the Linux z8_host, and on a phone's
# picture only the general road shows: window tree and titles from the X server, the status line
# and information from the window, the picture's pixels captured from the screen and compared
# with the files, the start screen, zoom, drag, full screen, a move to a monitor of 150%, a long
# status line, closing while loading; WM_CLOSE must end it with status 0.
if [ -x "$win/bin/z8_view.exe" ]; then
  stage "z8_view.exe under Wine"
  # The pictures in a folder of drive C: where a user keeps them, so that the viewer, its
  # information panel and the README's screenshots name C:\users\Public\Pictures\samples and
  # not this machine's build folder.
  pictures=$WINEPREFIX/drive_c/users/Public/Pictures/samples
  rm -rf "$lane/viewer" "$pictures"
  mkdir -p "$lane/viewer" "$pictures"
  cp samples/hdr-pq-grid.heic "$pictures/"
  "$linux/bin/z8_host" --gainmap --compute "$linux/hdr_compute/libz8_hdr_compute.so" samples/hdr-pq-grid.heic \
    "$pictures/hdr-pq-grid.jpg" >/dev/null
  "$linux/bin/z8_host" samples/hdr-pq-grid.heic "$pictures/hdr-pq-grid.png" >/dev/null
  "$linux/bin/z8_host" samples/sdr-bt709-10bit.heic "$pictures/sdr-bt709-10bit.png" >/dev/null
  # The general road's picture, and the Linux z8_host's PNG of it outside the folder the viewer
  # steps through.
  "$linux/viewer/tests/z8_view_write_lane_pictures" "$pictures"
  "$linux/bin/z8_host" "$pictures/phone-grid.heic" "$lane/viewer/phone-grid.png" >/dev/null
  wineserver -k 2>/dev/null || true
  wineserver -w
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" bash tools/wine/viewer-session "$win" "$pictures" "$lane/viewer" \
    >"$lane/viewer/session.log" 2>&1 || status=$?
  cat "$lane/viewer/session.log"
  [ "$status" -eq 0 ] || { echo "wine lane: z8_view.exe failed"; exit 1; }
fi

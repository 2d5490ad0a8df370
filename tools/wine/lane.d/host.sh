# Sourced by tools/checks/wine-lane.sh. z8_host.exe against the Linux z8_host: every file of the
# table above (bundled samples, every HEIF fixture the Linux tests write, the lane's own files) in
# HDR PNG mode, the SDR modes (which need the compute library: under Wine it opens no device), and
# the faults that apply on Windows. Outputs byte for byte (cmp), the same exit statuses and messages.
host_dir=$lane/host
host_started=$(date +%s)
linux_host=$linux/bin/z8_host
win_host=$win/bin/z8_host.exe
[ -x "$linux_host" ] || cmake --build --preset default -j "$jobs" --target z8_host_bundle >/dev/null
rm -rf "$host_dir"
mkdir -p "$host_dir/runs/linux" "$host_dir/runs/wine" "$host_dir/faults"

# One side of a run, in folder DIR: status, standard output and standard error beside STEM.
host_run() {
  local dir=$1 stem=$2 side=$3 status=0
  shift 3
  local run=("$linux_host")
  [ "$side" = linux ] || run=("$root/tools/wine/run" "$win_host")
  (cd "$dir" && "${run[@]}" "$@" </dev/null >"$stem.out" 2>"$stem.err") || status=$?
  echo "$status" >"$stem.status"
}
# Both sides of a row of the table, each in its own folder, with the same relative names, so
# that every message is the same text.
host_cell() {
  local row=$1 side
  for side in linux wine; do
    host_run "$host_dir/runs/$side" "$host_dir/runs/$side/$row" "$side" "../../../files/${names[$row]}" "$row.png"
  done
}
# The same comparison as the table's, plus the PNG: both or neither, and byte for byte. Windows
# joins paths with backslashes where Linux uses slashes: the texts are compared with every
# backslash read as a slash (in copies beside them, STEM.slashed.out and .err).
slashed() {
  local stem=$1 stream
  for stream in out err; do tr '\\' / <"$stem.$stream" >"$stem.slashed.$stream"; done
  cp "$stem.status" "$stem.slashed.status"
}
host_same() {
  local a=$1 b=$2
  slashed "$a"
  slashed "$b"
  same "$a.slashed" "$b.slashed" || return 1
  [ -e "$a.png" ] || { [ ! -e "$b.png" ]; return; }
  cmp -s "$a.png" "$b.png"
}
host_difference() {
  local a=$1 b=$2 label=$3
  echo "wine lane: z8_host DIFFERENCE on $label"
  echo "  exit status: Linux $(cat "$a.status"), Wine $(cat "$b.status")"
  cmp -s "$a.slashed.out" "$b.slashed.out" || show_difference "$a.slashed.out" "$b.slashed.out" "standard output"
  cmp -s "$a.slashed.err" "$b.slashed.err" || show_difference "$a.slashed.err" "$b.slashed.err" "standard error"
  if [ -e "$a.png" ] || [ -e "$b.png" ]; then
    { [ -e "$a.png" ] && [ -e "$b.png" ]; } || { echo "  the PNG was written on one side only"; exit 1; }
    show_difference "$a.png" "$b.png" "PNG"
  fi
  exit 1
}

# A program that hangs: ended at its deadline of 30 s on both sides, so it runs meanwhile. Its
# folder is named for this lane's process, so the check for leftover programs below cannot see
# the hung programs of another lane running on the same machine.
hang_name=hung-tools-$$
hang_tools=$host_dir/faults/$hang_name
mkdir -p "$hang_tools/linux" "$hang_tools/wine"
printf '#!/bin/sh\nexec sleep 120\n' >"$hang_tools/linux/preflight"
chmod +x "$hang_tools/linux/preflight"
cp "$win/testing/z8_hung_program.exe" "$hang_tools/wine/preflight.exe"
for side in linux wine; do
  mkdir -p "$host_dir/faults/hang-$side"
  host_run "$host_dir/faults/hang-$side" "$host_dir/faults/hang-$side/run" "$side" \
    --tools "../$hang_name/$side" ../../../files/hdr-pq-grid.heic out.png &
done

export -f host_run host_cell slashed
export host_dir linux_host win_host
printf '%s\n' "${!names[@]}" | xargs -P "$jobs" -I{} bash -c 'mapfile -t names <"$lane/names"; host_cell {}'
printf '%-40s %10s %s\n' file bytes "z8_host (HDR PNG)"
written=0
for row in "${!names[@]}"; do
  l=$host_dir/runs/linux/$row w=$host_dir/runs/wine/$row
  host_same "$l" "$w" || host_difference "$l" "$w" "${names[$row]}"
  png=none
  [ ! -e "$l.png" ] || { png="identical $(stat -c %s "$l.png") bytes"; written=$((written + 1)); }
  printf '%-40s %10s status=%s png=%s\n' "${names[$row]}" "$(stat -c %s "$files/${names[$row]}")" "$(cat "$l.status")" "$png"
done
echo "z8_host: ${#names[@]} files, $written PNGs byte-identical under Wine"

# AVIF: libavif and libaom built for Windows from the Debian sources the Linux build links, so
# the same report and the same file, byte for byte, from each sample z8_host converts.
avif_dir=$host_dir/avif
for sample in hdr-pq-grid hdr-hlg-422-rotated sdr-bt709-10bit; do
  for side in linux wine; do
    mkdir -p "$avif_dir/$side"
    host_run "$avif_dir/$side" "$avif_dir/$side.$sample" "$side" "../../../files/$sample.heic" "$sample.avif"
    # host_same compares the file beside the stem named .png.
    cp "$avif_dir/$side/$sample.avif" "$avif_dir/$side.$sample.png" 2>/dev/null || true
  done
  l=$avif_dir/linux.$sample w=$avif_dir/wine.$sample
  [ "$(cat "$l.status")" = 0 ] && [ -s "$l.png" ] || { cat "$l.err"; echo "wine lane: z8_host wrote no AVIF of $sample"; exit 1; }
  host_same "$l" "$w" || host_difference "$l" "$w" "$sample.heic to AVIF"
  printf '%-40s status=0, avif=identical %s bytes: %s\n' "z8_host $sample.heic out.avif" "$(stat -c %s "$l.png")" \
    "$(sed -n 's/.* (\(.*\))$/\1/p' "$l.out")"
done

# Folder mode: the samples, and a mixed folder (a file cut short, a text file, a name outside
# ASCII, a name with spaces, two names whose outputs would collide); on both sides the same lines,
# summary and status, and the same files in the output folder, byte for byte.
host_folder() {  # label, then the files of its input folder (copied from samples/ or made here)
  local label=$1 side
  for side in linux wine; do
    local dir=$host_dir/folders/$label/$side
    mkdir -p "$dir/in"
    "${@:2}" "$dir/in"
    host_run "$dir" "$dir/run" "$side" --jobs 3 in out
  done
  local l=$host_dir/folders/$label/linux w=$host_dir/folders/$label/wine
  host_same "$l/run" "$w/run" || host_difference "$l/run" "$w/run" "folder $label"
  diff -r "$l/out" "$w/out" >/dev/null ||
    { diff -r "$l/out" "$w/out" | head -5; echo "wine lane: z8_host folder $label wrote other files under Wine"; exit 1; }
  printf '%-40s status=%s, %s files written, identical: %s\n' "z8_host folder $label" "$(cat "$l/run.status")" \
    "$(ls "$l/out" | wc -l)" "$(tail -n 1 "$l/run.out")"
  grep 'renamed' "$l/run.out" | sed 's/^/  /' || true
}
samples_folder() { cp samples/*.heic "$1/"; }
mixed_folder() {
  cp samples/hdr-pq-grid.heic "$1/übergröße ü.heic"
  cp samples/hdr-hlg-422-rotated.heic "$1/with space.heic"
  head -c 1000 samples/hdr-pq-grid.heic >"$1/cut-short.heic"
  echo "not an image" >"$1/text.heic"
  cp samples/sdr-bt709-10bit.heic "$1/a.heic"
  cp samples/hdr-pq-grid.heic "$1/a.heic.heic"
  # Apart on Linux, one name on Windows: the second is renamed on both.
  cp samples/hdr-hlg-422-rotated.heic "$1/B.heic"
  cp samples/sdr-bt709-10bit.heic "$1/b.HEIC"
}
# Names that differ by case outside ASCII: one file on Windows, so each later one is renamed, on
# both sides alike, and each picture keeps its own output.
case_folder() {
  cp samples/hdr-pq-grid.heic "$1/$(printf '\303\211').heic"             # É
  cp samples/hdr-hlg-422-rotated.heic "$1/$(printf '\303\251').heic"     # é
  cp samples/sdr-bt709-10bit.heic "$1/$(printf '\303\204').heic"         # Ä
  cp samples/hdr-hlg-422-rotated.heic "$1/$(printf '\303\244').heic"     # ä
}
host_folder samples samples_folder
host_folder mixed mixed_folder
host_folder case case_folder
[ "$(ls "$host_dir/folders/case/wine/out" | wc -l)" -eq 4 ] ||
  { ls "$host_dir/folders/case/wine/out"; echo "wine lane: z8_host folder case did not write four outputs"; exit 1; }

# A camera's file (Exif and XMP) under a name outside ASCII: its metadata is read by the same
# UTF-8 path as its pixels, so the PNG carries it on both sides, byte for byte.
camera_dir=$host_dir/camera
mkdir -p "$camera_dir/fixtures"
metadata_tests=$linux/host/tests/z8_host_process_tests
[ -x "$metadata_tests" ] || cmake --build --preset default -j "$jobs" --target z8_host_process_tests >/dev/null
Z8_FIXTURE_DUMP_DIR=$camera_dir/fixtures "$metadata_tests" --gtest_filter='MetadataProcess.HdrPng*' \
  >"$camera_dir/fixture-run.log" 2>&1 || { cat "$camera_dir/fixture-run.log"; echo "wine lane: no camera file"; exit 1; }
camera=$(ls "$camera_dir/fixtures"/*.heic | head -n 1)
for side in linux wine; do
  mkdir -p "$camera_dir/$side"
  cp "$camera" "$camera_dir/$side/Kamera über.heic"
  host_run "$camera_dir/$side" "$camera_dir/$side.run" "$side" "Kamera über.heic" out.png
  cp "$camera_dir/$side/out.png" "$camera_dir/$side.run.png" 2>/dev/null || true
done
host_same "$camera_dir/linux.run" "$camera_dir/wine.run" ||
  host_difference "$camera_dir/linux.run" "$camera_dir/wine.run" "a camera file named outside ASCII"
grep -q eXIf "$camera_dir/linux.run.png" || { echo "wine lane: the camera file's PNG carries no Exif"; exit 1; }
printf '%-40s status=%s, png=identical, with its Exif\n' "z8_host, camera file named outside ASCII" \
  "$(cat "$camera_dir/linux.run.status")"
# Its AVIF, whose Exif and XMP libavif writes: the same file on both sides.
for side in linux wine; do
  host_run "$camera_dir/$side" "$camera_dir/$side.avif-run" "$side" "Kamera über.heic" out.avif
  cp "$camera_dir/$side/out.avif" "$camera_dir/$side.avif-run.png" 2>/dev/null || true
done
host_same "$camera_dir/linux.avif-run" "$camera_dir/wine.avif-run" ||
  host_difference "$camera_dir/linux.avif-run" "$camera_dir/wine.avif-run" "a camera file to AVIF"
grep -q Exif "$camera_dir/linux.avif-run.png" && grep -q 'x:xmpmeta' "$camera_dir/linux.avif-run.png" ||
  { echo "wine lane: the camera file's AVIF carries no Exif or XMP"; exit 1; }
printf '%-40s status=%s, avif=identical %s bytes, with its Exif and XMP\n' "z8_host, camera file to AVIF" \
  "$(cat "$camera_dir/linux.avif-run.status")" "$(stat -c %s "$camera_dir/linux.avif-run.png")"

# Command lines that convert nothing: help, version, usage errors.
for case in "--version" "" "--bogus a b" "--jobs 999 a b" "--sdr --gainmap a b" "missing.heic out.png"; do
  read -r -a args <<<"$case"
  lane_compare "z8_host $case" "$host_dir" /dev/null "$linux_host" "$win_host" "${args[@]}"
done

# The help: the same text on both sides but for how a user stops z8_host (signals on Linux;
# Ctrl+C and the console on Windows), and /? gives it on Windows.
help_dir=$host_dir/help
mkdir -p "$help_dir"
host_run "$help_dir" "$help_dir/linux" linux --help
host_run "$help_dir" "$help_dir/wine" wine --help
host_run "$help_dir" "$help_dir/slash" wine '/?'
stop_free() {
  perl -0pe 's/\n\n(SIGTERM, SIGINT or SIGHUP|Ctrl\+C or Ctrl\+Break).*?\n\n/\n\nSTOP\n\n/s;
             s/\n  (128\+N|129 or 130) .*\z/\nSTOPPED\n/s' "$1"
}
cmp -s <(stop_free "$help_dir/linux.out") <(stop_free "$help_dir/wine.out") &&
  grep -q '^Ctrl+C or Ctrl+Break, or closing the console window, ends every program' "$help_dir/wine.out" &&
  cmp -s "$help_dir/wine.out" "$help_dir/slash.out" && [ "$(cat "$help_dir/slash.status")" = 0 ] ||
  { diff <(stop_free "$help_dir/linux.out") <(stop_free "$help_dir/wine.out") | head; echo "wine lane: z8_host.exe's help"; exit 1; }
printf '%-40s status=0, the same but for Ctrl+C and the console; /? too\n' "z8_host --help"

# INPUT alone: the PNG beside it under its stem, the same on both sides; a second run keeps it.
for side in linux wine; do
  mkdir -p "$host_dir/beside/$side"
  cp samples/hdr-pq-grid.heic "$host_dir/beside/$side/photo.heic"
  host_run "$host_dir/beside/$side" "$host_dir/beside/$side.first" "$side" photo.heic
  host_run "$host_dir/beside/$side" "$host_dir/beside/$side.again" "$side" photo.heic
done
cmp -s "$host_dir/beside/linux/photo.png" "$host_dir/beside/wine/photo.png" &&
  same "$host_dir/beside/linux.again" "$host_dir/beside/wine.again" &&
  [ "$(cat "$host_dir/beside/wine.again.err")" = "z8_host: photo.png already exists; z8_host --overwrite replaces it." ] ||
  { cat "$host_dir/beside/wine.first.err" "$host_dir/beside/wine.again.err"; echo "wine lane: z8_host.exe IN alone"; exit 1; }
printf '%-40s status=0, photo.png identical; again: status %s, kept\n' "z8_host photo.heic" \
  "$(cat "$host_dir/beside/wine.again.status")"

# A path beyond MAX_PATH (260), in and out: the same messages and the same PNG.
long_dir=$(printf 'folder-of-fifty-characters-for-a-path-that-is-long%.0s/' 1 2 3 4 5 6)
for side in linux wine; do
  mkdir -p "$host_dir/long/$side/$long_dir"
  cp samples/hdr-pq-grid.heic "$host_dir/long/$side/${long_dir}in.heic"
  host_run "$host_dir/long/$side" "$host_dir/long/$side.run" "$side" "${long_dir}in.heic" "${long_dir}out.png"
  cp "$host_dir/long/$side/${long_dir}out.png" "$host_dir/long/$side.run.png" 2>/dev/null || true
done
host_same "$host_dir/long/linux.run" "$host_dir/long/wine.run" ||
  host_difference "$host_dir/long/linux.run" "$host_dir/long/wine.run" "a path of ${#long_dir} characters"
[ -e "$host_dir/long/linux.run.png" ] || { echo "wine lane: z8_host wrote no PNG on a long path"; exit 1; }
printf '%-40s status=%s, png=identical\n' "z8_host, path of $((${#long_dir} + 7)) characters" \
  "$(cat "$host_dir/long/linux.run.status")"

# A folder beyond MAX_PATH, named relatively and, under Wine, in the \\?\ form: its files are
# converted or refused as on Linux (the C++ library's directory iterator saw an empty folder there).
long_folder=$host_dir/long-folder
for side in linux wine; do
  mkdir -p "$long_folder/$side/$long_dir"
  cp samples/hdr-pq-grid.heic samples/sdr-p3-refused.heic "$long_folder/$side/$long_dir"
  host_run "$long_folder/$side" "$long_folder/$side.run" "$side" --jobs 2 "$long_dir" out
  cp "$long_folder/$side/out/hdr-pq-grid.png" "$long_folder/$side.run.png" 2>/dev/null || true
done
host_same "$long_folder/linux.run" "$long_folder/wine.run" ||
  host_difference "$long_folder/linux.run" "$long_folder/wine.run" "a folder of ${#long_dir} characters"
grep -qxF 'converted hdr-pq-grid.heic -> out\hdr-pq-grid.png' "$long_folder/wine.run.out" ||
  { cat "$long_folder/wine.run.out"; echo "wine lane: z8_host.exe did not convert in a long folder"; exit 1; }
# Wine's drive Z: is the root of the Linux file system.
extended='\\?\Z:'$(tr / '\\' <<<"$long_folder/wine/$long_dir")
host_run "$long_folder/wine" "$long_folder/extended.run" wine "$extended" extended-out
# As on Linux: the same status and summary.
[ "$(cat "$long_folder/extended.run.status")" = "$(cat "$long_folder/linux.run.status")" ] &&
  [ "$(tail -n 1 "$long_folder/extended.run.out")" = "$(tail -n 1 "$long_folder/linux.run.out")" ] &&
  cmp -s "$long_folder/wine/extended-out/hdr-pq-grid.png" "$long_folder/linux.run.png" ||
  { cat "$long_folder/extended.run.out" "$long_folder/extended.run.err"; echo "wine lane: the \\?\ form of a long folder"; exit 1; }
printf '%-40s status=%s, %s, png=identical\n' "z8_host folder of ${#long_dir} characters" \
  "$(cat "$long_folder/linux.run.status")" "$(tail -n 1 "$long_folder/linux.run.out")"
printf '%-40s status=%s, the same\n' "z8_host folder in the \\?\ form (${#extended})" \
  "$(cat "$long_folder/extended.run.status")"

# The SDR modes: on Linux the compute library runs on Vulkan; under Wine it opens no device, so
# status 10 and the message that says so, and no file.
for mode in --sdr --gainmap; do
  for sample in hdr-pq-grid hdr-hlg-422-rotated; do
    stem=$host_dir/faults/$sample$mode
    host_run "$host_dir/faults" "$stem.linux" linux "$mode" "../../files/$sample.heic" "$sample$mode.linux.image"
    host_run "$host_dir/faults" "$stem.wine" wine "$mode" "../../files/$sample.heic" "$sample$mode.wine.image"
    [ "$(cat "$stem.linux.status")" = 0 ] && [ -s "$stem.linux.image" ] ||
      { cat "$stem.linux.err"; echo "wine lane: z8_host $mode on Linux did not convert $sample"; exit 1; }
    [ "$(cat "$stem.wine.status")" = 10 ] && [ ! -e "$stem.wine.image" ] &&
      grep -qxF "z8_host: z8_hdr_compute opened no device (z8_hdr_open returned null): the SDR rendition needs a Direct3D 11 device with compute shaders, which the graphics driver (or Windows' WARP) provides; under Wine the library's shaders cannot be compiled, so --sdr and --gainmap do not work there." "$stem.wine.err" ||
      { cat "$stem.wine.err"; echo "wine lane: z8_host.exe $mode on $sample: not status 10 as expected"; exit 1; }
    printf '%-40s Linux status=0, Wine status=10 (no device)\n' "z8_host $mode $sample"
  done
done

# OUTPUT that names a device: refused before any work, as /dev/null is on Linux.
fault_line() {  # label, expected status, expected standard error, stem
  [ "$(cat "$4.status")" = "$2" ] && [ "$(cat "$4.err")" = "$3" ] && [ ! -s "$4.out" ] ||
    { echo "wine lane: $1: status $(cat "$4.status"), $(cat "$4.err")"; exit 1; }
  printf '%-40s status=%s: %s\n' "$1" "$2" "${3#z8_host: }"
}
cp samples/hdr-pq-grid.heic "$host_dir/faults/in.heic"
host_run "$host_dir/faults" "$host_dir/faults/devnull" linux in.heic /dev/null
fault_line "Linux: OUTPUT /dev/null" 9 \
  "z8_host: /dev/null exists and is not a regular file; z8_host replaces only regular files." "$host_dir/faults/devnull"
for device in NUL CON COM1 nul.png 'out\LPT1.png' '\\.\NUL'; do
  stem=$host_dir/faults/device-$(tr -c 'A-Za-z0-9' _ <<<"$device")
  host_run "$host_dir/faults" "$stem" wine in.heic "$device"
  fault_line "Wine: OUTPUT $device" 9 \
    "z8_host: $device exists and is not a regular file; z8_host replaces only regular files." "$stem"
done
# A compute library that crashes in a call: the guard ends z8_host with status 13 and names the call.
host_run "$host_dir/faults" "$host_dir/faults/crash" wine --sdr --compute "$win/testing/z8_crashing_compute.dll" in.heic \
  crash.png
fault_line "Wine: z8_hdr_compute crashes in a call" 13 \
  "z8_host: z8_hdr_compute crashed in z8_hdr_dispatch (exception 0xC0000005)." "$host_dir/faults/crash"
[ ! -e "$host_dir/faults/crash.png" ] || { echo "wine lane: z8_host.exe wrote an image after the crash"; exit 1; }
# OUTPUT that is the input under another name: the same file by volume and index.
for other in ./in.heic IN.HEIC; do
  stem=$host_dir/faults/same-$(tr -c 'A-Za-z0-9' _ <<<"$other")
  host_run "$host_dir/faults" "$stem" wine in.heic "$other"
  fault_line "Wine: OUTPUT $other for in.heic" 9 "z8_host: $other is the input file itself." "$stem"
done
host_run "$host_dir/faults" "$host_dir/faults/same-linux" linux in.heic ./in.heic
fault_line "Linux: OUTPUT ./in.heic for in.heic" 9 "z8_host: ./in.heic is the input file itself." \
  "$host_dir/faults/same-linux"
cmp -s samples/hdr-pq-grid.heic "$host_dir/faults/in.heic" || { echo "wine lane: the input was changed"; exit 1; }

wait
for side in linux wine; do
  fault_line "$side: a program that hangs" 12 \
    "z8_host: preflight did not finish in the time z8_host allows for its input and was ended (z8_host --help gives the deadlines)." \
    "$host_dir/faults/hang-$side/run"
done
# A stop request while a program hangs, for one file and for a folder: SIGINT on Linux, and under
# Wine the Ctrl-C it becomes. Status 130 and the same line on both sides, no program left running.
host_stop() {  # label, side, arguments
  local label=$1 side=$2 dir=$host_dir/faults/stop-$1-$2 pid status=0
  shift 2
  mkdir -p "$dir"
  cp samples/hdr-pq-grid.heic "$dir/a.heic"
  cp samples/hdr-hlg-422-rotated.heic "$dir/b.heic"
  local run=("$linux_host")
  [ "$side" = linux ] || run=("$root/tools/wine/run" "$win_host")
  (cd "$dir" && exec "${run[@]}" --tools "../$hang_name/$side" "$@" </dev/null >out.txt 2>err.txt) &
  pid=$!
  sleep 3
  kill -INT "$pid"
  wait "$pid" || status=$?
  echo "$status" >"$dir/run.status"
  # Wine turns SIGINT into the Ctrl+C event; each side names it in its own words.
  local line="z8_host: stopped by SIGINT (signal 2)."
  [ "$side" = linux ] || line="z8_host: stopped by Ctrl+C."
  [ "$status" = 130 ] && [ "$(cat "$dir/err.txt")" = "$line" ] ||
    { cat "$dir/err.txt"; echo "wine lane: z8_host on $side, $label: status $status after SIGINT"; exit 1; }
  # Ended within 10 s: under load Wine takes a while to tear a process down.
  local waited=0
  while pgrep -f "$hang_name/$side/preflight" >/dev/null && [ "$waited" -lt 10 ]; do
    sleep 1
    waited=$((waited + 1))
  done
  ! pgrep -f "$hang_name/$side/preflight" >/dev/null ||
    { echo "wine lane: z8_host on $side, $label: a program outlived the stop"; exit 1; }
  printf '%-40s status=130: %s no program left\n' "$side: SIGINT, $label" "${line#z8_host: }"
}
# Both sides at once: each looks only for its own program.
for args in "one file:a.heic a.png" "folder:--jobs 2 . out"; do
  read -r -a stop_args <<<"${args#*:}"
  host_stop "${args%%:*}" linux "${stop_args[@]}" &
  linux_stop=$!
  host_stop "${args%%:*}" wine "${stop_args[@]}" &
  wine_stop=$!
  wait "$linux_stop" && wait "$wine_stop" || exit 1
done

leftover=$(find "$host_dir" -name '.z8-*' | wc -l)
[ "$leftover" -eq 0 ] || { echo "wine lane: z8_host left $leftover temporary files"; exit 1; }
echo "z8_host: done in $(( $(date +%s) - host_started ))s"
rm -rf "$host_dir"

#!/usr/bin/env bash
# The Windows lane: builds every deliverable with the windows preset, runs its tests under Wine,
# then runs the Windows programs under Wine on the same inputs as the Linux builds and requires
# byte-identical standard output, identical standard error and the same exit status.
# Inputs: the bundled samples, every HEIF fixture the Linux tests write, and the lane's own files
# (a path outside ASCII, exactly 64 MiB and one byte more).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
started=$(date +%s)
stage_started=$started
# Seconds of each stage, for what the lane adds to CI's time.
stage() {
  local now
  now=$(date +%s)
  [ -z "${stage_name:-}" ] || echo "wine lane: $stage_name took $((now - stage_started))s"
  stage_name=$1 stage_started=$now
  echo "== $1"
}
linux=$root/build/default
win=$root/build/windows
lane=$win/lane
jobs=${Z8_JOBS:-$(nproc)}
export LC_ALL=C.UTF-8  # Wine turns the UTF-8 command line into the wide one

# The Linux builds to compare with, brought up to date (at once when tools/test-all has just made
# them): a Linux build older than the sources would show differences that are not there.
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" >/dev/null

stage "windows build"
bash tools/build-ffmpeg windows  # z8_hevc_decode's FFmpeg; tools/test-all has made it already
bash tools/build-windows-libs    # z8_host.exe's libraries; likewise
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# A case of tools/wine/flakes (its first field, before " # ").
flaky() { grep -v '^#' tools/wine/flakes | sed 's/ # .*//' | grep -Fxq -- "$1"; }

stage "windows tests under Wine"
export WINEPREFIX=$win/wineprefix
# The prefix's server ends with the lane, not 60 s later.
trap 'wineserver -k 2>/dev/null || true' EXIT
tools/wine/run cmd /c exit 0  # boots the prefix once, before the parallel tests
if ! ctest --preset windows -j "$jobs"; then
  # Only a test on the flakes list gets a second run; any other failure ends the lane here.
  while IFS=: read -r _ name; do
    flaky "$name" || { echo "wine lane: $name failed and is not on tools/wine/flakes"; exit 1; }
    echo "wine lane: $name failed; it is on tools/wine/flakes, running it again"
  done <"$win/Testing/Temporary/LastTestsFailed.log"
  ctest --preset windows --rerun-failed
fi

rm -rf "$lane"
mkdir -p "$lane/files" "$lane/runs"
files=$lane/files

stage "fixtures from the Linux tests"
# Every HEIF file the Linux tests write or feed to a program, kept once by content.
for t in preflight/tests/preflight_tests preflight/tests/headers_only_tests \
         sdr_pack/tests/z8_sdr_pack_process_tests sdr_pack/tests/z8_sdr_pack_tests; do
  Z8_FIXTURE_DUMP_DIR=$files "$linux/$t" >"$lane/fixture-run.log" 2>&1 \
    || { cat "$lane/fixture-run.log"; echo "wine lane: $t failed while writing fixtures"; exit 1; }
done
# The files the general road takes (ICC, nclx of any code points, no colour, transforms, alpha,
# 4:4:4, monochrome, 12-bit, AVIF), as its process tests build them: z8_host.exe must convert each
# as the Linux z8_host does.
Z8_FIXTURE_DUMP_DIR=$files "$linux/host/tests/z8_host_process_tests" --gtest_filter='GeneralRoad.*' \
  >"$lane/fixture-run.log" 2>&1 || { cat "$lane/fixture-run.log"; echo "wine lane: the general road's tests failed while writing fixtures"; exit 1; }
cp samples/*.heic "$files/"
cp samples/hdr-pq-grid.heic "$files/übergröße-画像 ü.heic"
# A valid file padded with a free box to exactly 64 MiB, and the same with one byte more.
be32() { printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 >> 24 & 255)) $(($1 >> 16 & 255)) $(($1 >> 8 & 255)) $(($1 & 255)))"; }
pad() {
  local size=$(($2 - $(stat -c %s samples/hdr-pq-grid.heic)))
  { cat samples/hdr-pq-grid.heic; be32 "$size"; printf free; head -c $((size - 8)) /dev/zero; } >"$files/$1"
}
pad exactly-64MiB.heic 67108864
pad 64MiB-and-1.heic 67108865

modes=(plan headers-only packets packets-stdin sdr-pack)
mapfile -t names < <(cd "$files" && ls | LC_ALL=C sort)
stage "Linux and Wine on ${#names[@]} files x ${#modes[@]} modes"

# One cell: both builds on one file in one mode; outputs kept under runs/ROW.MODE.{linux,wine}.
cell() {
  local row=$1 mode=$2 name=${names[$1]} side
  for side in linux wine; do
    local pre=() exe_pf exe_sp stem=$lane/runs/$row.$mode.$side
    if [ "$side" = linux ]; then
      exe_pf=$linux/preflight/preflight exe_sp=$linux/sdr_pack/z8_sdr_pack
    else
      pre=("$root/tools/wine/run") exe_pf=$win/preflight/preflight.exe exe_sp=$win/sdr_pack/z8_sdr_pack.exe
    fi
    local cmd=() input=/dev/null
    case $mode in
      plan) cmd=("$exe_pf" "$name") ;;
      headers-only) cmd=("$exe_pf" --headers-only "$name") ;;
      packets) cmd=("$exe_pf" --packets "$name") ;;
      packets-stdin) cmd=("$exe_pf" --packets -) input=$name ;;
      sdr-pack) cmd=("$exe_sp") input=$name ;;
    esac
    local status=0
    (cd "$files" && "${pre[@]}" "${cmd[@]}" <"$input" >"$stem.out" 2>"$stem.err") || status=$?
    echo "$status" >"$stem.status"
  done
}
export -f cell
export lane files linux win root
cells=()
for row in "${!names[@]}"; do for mode in "${modes[@]}"; do cells+=("$row $mode"); done; done
# Bash arrays do not cross into the workers: they get the names from a file.
printf '%s\n' "${names[@]}" >"$lane/names"
printf '%s\n' "${cells[@]}" | xargs -P "$jobs" -L 1 bash -c \
  'mapfile -t names <"$lane/names"; cell "$0" "$1"'

# The table, in file order; the first difference stops the lane and is shown.
show_difference() {
  local a=$1 b=$2 what=$3 offset
  offset=$(cmp "$a" "$b" 2>/dev/null | grep -o 'byte [0-9]*' | grep -o '[0-9]*' || true)
  if [ -z "$offset" ]; then
    echo "  $what: one is a prefix of the other ($(stat -c %s "$a") bytes on Linux, $(stat -c %s "$b") under Wine)"
    offset=$(( $(stat -c %s "$a") < $(stat -c %s "$b") ? $(stat -c %s "$a") : $(stat -c %s "$b") ))
    offset=$((offset + 1))
  else
    echo "  $what: first difference at byte $offset"
  fi
  local from=$(( offset > 33 ? offset - 33 : 0 ))
  echo "  Linux:"; xxd -s "$from" -l 64 "$a" | sed 's/^/    /'
  echo "  Wine:";  xxd -s "$from" -l 64 "$b" | sed 's/^/    /'
}
printf '%-40s %10s' file bytes; printf ' %13s' "${modes[@]}"; echo
same() {
  cmp -s "$1.status" "$2.status" && cmp -s "$1.out" "$2.out" && cmp -s "$1.err" "$2.err"
}
reruns=0
for row in "${!names[@]}"; do
  line=$(printf '%-40s %10s' "${names[$row]}" "$(stat -c %s "$files/${names[$row]}")")
  for mode in "${modes[@]}"; do
    l=$lane/runs/$row.$mode.linux w=$lane/runs/$row.$mode.wine
    # Only a cell on the flakes list is run again; any other difference is believed at once.
    if ! same "$l" "$w" && flaky "${names[$row]} $mode"; then
      echo "wine lane: ${names[$row]} in mode $mode differed; it is on tools/wine/flakes, running it again"
      reruns=$((reruns + 1))
      cell "$row" "$mode"
    fi
    ls_=$(cat "$l.status") ws=$(cat "$w.status")
    if ! same "$l" "$w"; then
      echo "$line"
      echo "wine lane: DIFFERENCE on ${names[$row]} in mode $mode"
      echo "  exit status: Linux $ls_, Wine $ws"
      cmp -s "$l.out" "$w.out" || show_difference "$l.out" "$w.out" "standard output"
      cmp -s "$l.err" "$w.err" || show_difference "$l.err" "$w.err" "standard error"
      exit 1
    fi
    line+=$(printf ' %13s' "status=$ls_")
  done
  echo "$line"
done
# One comparison outside the table: both builds with the same arguments and standard input, run
# in folder DIR. Usage: lane_compare LABEL DIR STDIN LINUX_PROGRAM WINDOWS_PROGRAM [ARGUMENT...]
lane_compare() {
  local label=$1 dir=$2 input=$3 linux_program=$4 windows_program=$5 side status
  shift 5
  for side in linux wine; do
    local run=("$linux_program")
    [ "$side" = linux ] || run=("$root/tools/wine/run" "$windows_program")
    status=0
    (cd "$dir" && "${run[@]}" "$@" <"$input" >"$lane/one.$side.out" 2>"$lane/one.$side.err") || status=$?
    echo "$status" >"$lane/one.$side.status"
  done
  if ! same "$lane/one.linux" "$lane/one.wine"; then
    echo "wine lane: DIFFERENCE for $label"
    echo "  exit status: Linux $(cat "$lane/one.linux.status"), Wine $(cat "$lane/one.wine.status")"
    cmp -s "$lane/one.linux.out" "$lane/one.wine.out" || show_difference "$lane/one.linux.out" "$lane/one.wine.out" "standard output"
    cmp -s "$lane/one.linux.err" "$lane/one.wine.err" || show_difference "$lane/one.linux.err" "$lane/one.wine.err" "standard error"
    exit 1
  fi
  printf '%-40s status=%s, %s bytes out\n' "$label" "$(cat "$lane/one.linux.status")" "$(stat -c %s "$lane/one.linux.out")"
}

# A decoder program of FOLDER built by the ffmpeg81 preset (the same FFmpeg 8.1 for Linux) against
# its Windows build, on every stream its PROGRAM_write_stream_cases writes, then with an argument
# and the stream whose label holds VALID_LABEL. Usage: lane_decoder_streams FOLDER PROGRAM VALID_LABEL
lane_decoder_streams() {
  local folder=$1 program=$2 valid_label=$3
  local build81=$root/build/ffmpeg81 dir=$lane/$folder cases=0 id label valid
  # Brought up to date like the default build (FFmpeg itself is built once and reused).
  bash tools/build-ffmpeg linux
  cmake --preset ffmpeg81 >/dev/null
  cmake --build --preset ffmpeg81 -j "$jobs" --target "$program" "${program}_write_stream_cases" >/dev/null
  rm -rf "$dir"
  mkdir -p "$dir"
  "$build81/$folder/tests/${program}_write_stream_cases" "$dir"
  while read -r id label; do
    lane_compare "$program: $label" "$dir" "$dir/$id.in" "$build81/$folder/$program" "$win/$folder/$program.exe"
    cases=$((cases + 1))
  done <"$dir/cases.txt"
  valid=$(awk -v want="$valid_label" 'index($0, want) { print $1 }' "$dir/cases.txt")
  lane_compare "$program with an argument" "$dir" "$dir/$valid.in" \
    "$build81/$folder/$program" "$win/$folder/$program.exe" -
  echo "$program: $((cases + 1)) streams identical under Wine"
  rm -rf "$dir"
}

# Command lines that never reach a file: usage, missing and empty operands.
: >"$files/empty.heic"
for case in "" "--bogus x" "a b c" "--headers-only" "missing.heic" "--packets missing.heic" "empty.heic" \
            "--headers-only empty.heic" "--packets -"; do
  read -r -a args <<<"$case"
  lane_compare "preflight $case" "$files" /dev/null "$linux/preflight/preflight" "$win/preflight/preflight.exe" "${args[@]}"
done
lane_compare "z8_sdr_pack (empty input)" "$files" /dev/null "$linux/sdr_pack/z8_sdr_pack" "$win/sdr_pack/z8_sdr_pack.exe"

# Binary standard output: compared packet streams held line-feed bytes that came through untranslated.
lf_streams=0
for f in "$lane"/runs/*.packets*.wine.out; do
  [ "$(tr -dc '\n' <"$f" | wc -c)" -eq 0 ] || lf_streams=$((lf_streams + 1))
done
[ "$lf_streams" -gt 0 ] || { echo "wine lane: no packet stream with a line-feed byte was compared"; exit 1; }
echo "wine lane: every cell identical ($reruns listed flaky cells run again); $lf_streams packet streams with line-feed bytes passed untranslated"

# Further programs: each tools/wine/lane.d/*.sh is sourced here and may call lane_compare or
# lane_decoder_streams, using $linux and $win (the two build folders) and $lane (a scratch folder).
for plugin in tools/wine/lane.d/*.sh; do
  [ -e "$plugin" ] || continue
  echo "== $plugin"
  # shellcheck source=/dev/null
  source "$plugin"
done

stage "preflight.exe --enum-only: Media Foundation of Wine"
enumerate() {
  local status=0
  tools/wine/run "$win/preflight/preflight.exe" --enum-only >"$lane/enum.out" 2>"$lane/enum.err" || status=$?
  cat "$lane/enum.out"
  bash tools/wine/check-enumeration "$lane/enum.out" "$lane/enum.err" "$status"
}
if ! enumerate; then
  flaky "preflight.exe --enum-only" || { echo "wine lane: the enumeration failed and is not on tools/wine/flakes"; exit 1; }
  echo "wine lane: the enumeration failed; it is on tools/wine/flakes, running it again"
  enumerate
fi

# The libraries, loaded by the Windows test host in a Wine desktop on a virtual X display: the
# pane needs a real window, and Wine's Direct3D needs a display to find an adapter. The prefix's
# headless session ends first so that the desktop starts on that display.
libraries=()
[ ! -f hdr_compute/CMakeLists.txt ] || libraries+=("compute $win/hdr_compute/z8_hdr_compute.dll")
[ ! -f hdr_pane/CMakeLists.txt ] || libraries+=("pane $win/hdr_pane/Z8HdrPane.dll")
if [ ${#libraries[@]} -gt 0 ]; then
  stage "libraries under Wine, loaded by z8_library_host"
  wineserver -k 2>/dev/null || true
  wineserver -w
  printf '%s\n' "${libraries[@]}" >"$lane/libraries"
  status=0
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    export Z8_WINE_DISPLAY=$DISPLAY
    status=0
    while read -r kind dll; do
      echo "-- $kind: $dll"
      tools/wine/run "$0/library_host/z8_library_host.exe" "$kind" "$dll" || status=1
    done <"$1"
    # Wine leaves the display before the display goes away.
    wineserver -k; wineserver -w
    exit $status' "$win" "$lane/libraries" 2>"$lane/library-host.err" || status=$?
  [ "$status" -eq 0 ] || { cat "$lane/library-host.err"; echo "wine lane: the library host failed"; exit 1; }
fi

stage done
rm -rf "$lane/runs"
echo "wine lane passed in $(( $(date +%s) - started ))s"

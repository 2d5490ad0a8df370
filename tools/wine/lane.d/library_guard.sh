# Sourced by tools/checks/wine-lane.sh. z8_host.exe with stand-ins for z8_hdr_compute (built
# with the Windows tests, rendition/tests/windows) that call exit as they load or in a call, with
# a C run time of their own or with msvcrt shared with z8_host, or crash on a thread of their own
# between calls while z8_host writes its output: each ends with status 13 and one line, nothing on
# standard output and no file left beside the input, where a silent 0 (or a left temporary file)
# was. In a folder, the worker's answer says so; a stop request while a call hangs stays a stop.
guard_dir=$lane/library-guard
guard_fakes=$win/rendition/tests/windows
rm -rf "$guard_dir"
mkdir -p "$guard_dir"

# One run of z8_host.exe in a fresh folder NAME holding in.heic (and in/a.heic), with the fake
# VARIANT: its status, standard output and standard error, and the folder's files afterwards,
# each against what is expected. Usage: guard_check NAME VARIANT STATUS OUT ERR FILES ARGUMENT...
guard_check() {
  local name=$1 variant=$2 status=$3 out=$4 err=$5 files=$6 dir=$guard_dir/$1 got=0
  shift 6
  mkdir -p "$dir/in"
  cp samples/hdr-pq-grid.heic "$dir/in.heic"
  cp samples/hdr-pq-grid.heic "$dir/in/a.heic"
  (cd "$dir" && "$root/tools/wine/run" "$win_host" --compute "$guard_fakes/z8_guard_fake_$variant.dll" "$@" \
    </dev/null >"$guard_dir/$name.out" 2>"$guard_dir/$name.err") || got=$?
  [ -z "$out" ] || out+=$'\n'
  [ -z "$err" ] || err+=$'\n'
  # A file removed while z8_host still had it open goes with its handle, which Wine closes a moment
  # after the process's end is seen (Windows closes them first): waited for, up to 3 s.
  local left tries=0
  while :; do
    left=$(cd "$dir" && find . -mindepth 1 ! -name in.heic ! -path ./in ! -path ./in/a.heic | sort | tr '\n' ' ')
    [ "$left" != "$files" ] && [ "$tries" -lt 30 ] || break
    sleep 0.1
    tries=$((tries + 1))
  done
  if [ "$got" != "$status" ] || [ "$(cat "$guard_dir/$name.out"; echo .)" != "$out." ] ||
    [ "$(cat "$guard_dir/$name.err"; echo .)" != "$err." ] || [ "$left" != "$files" ]; then
    echo "wine lane: z8_host.exe with $variant ($name): status $got (expected $status)"
    echo "  standard output:"; sed 's/^/    /' "$guard_dir/$name.out"
    echo "  standard error:"; sed 's/^/    /' "$guard_dir/$name.err"
    echo "  files left: [$left] (expected [$files])"
    exit 1
  fi
  local first
  first=$(head -n 1 "$guard_dir/$name.err")
  [ -n "$first" ] || first=$(head -n 1 "$guard_dir/$name.out")
  printf '%-40s status=%s: %s\n' "z8_host.exe, $name" "$status" "${first#z8_host: }"
}
win_host=${win_host:-$win/bin/z8_host.exe}
for row in "exit_load:its loading" "exit_open:z8_hdr_open" "exit_dispatch:z8_hdr_dispatch" "exit_close:z8_hdr_close" \
           "exit_dispatch_shared:z8_hdr_dispatch"; do
  guard_check "${row%%:*}" "${row%%:*}" 13 "" \
    "z8_host: z8_hdr_compute ended the program in ${row#*:} (it called exit)." "" --sdr in.heic out.png
done
guard_check crash_later crash_later 13 "" \
  "z8_host: z8_hdr_compute crashed between calls, on a thread of its own (exception 0xC0000005)." "" --sdr in.heic out.png
guard_check folder-exit_dispatch exit_dispatch 11 \
  $'failed a.heic: status 13: z8_hdr_compute ended the program in z8_hdr_dispatch (it called exit).\n1 file: 0 converted, 0 refused, 1 failed' \
  "" "./out " --sdr in out
# The stand-ins work when nothing goes wrong: the exits of a run that went well are no library's.
guard_check working working 0 \
  $'preflight: HDR_HEADER_PLAN_ONLY primary=1 width=240 height=176 cols=2 rows=2 tiles=4 nclx=9,16,9,0 color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=128 tile_height=96 native_decode=0\n'\
"wrote out.png (240x176, 8-bit RGB, cICP 1/13/0/1, SDR rendition in BT.709 of HDR, BT.2100 PQ, peak 1000 cd/m2, white 1000 cd/m2)" \
  "" "./out.png " --sdr in.heic out.png

# Ctrl+C (SIGINT, which Wine turns into it) while z8_hdr_dispatch hangs: status 130 and the stop's
# line only, not the library's exit.
stop_dir=$guard_dir/stop
mkdir -p "$stop_dir"
cp samples/hdr-pq-grid.heic "$stop_dir/in.heic"
(cd "$stop_dir" && exec "$root/tools/wine/run" "$win_host" --compute "$guard_fakes/z8_guard_fake_hang_dispatch.dll" \
  --sdr in.heic out.png </dev/null >"$guard_dir/stop.out" 2>"$guard_dir/stop.err") &
stop_pid=$!
sleep 4
kill -INT "$stop_pid"
stop_status=0
wait "$stop_pid" || stop_status=$?
[ "$stop_status" = 130 ] && [ ! -s "$guard_dir/stop.out" ] &&
  [ "$(cat "$guard_dir/stop.err"; echo .)" = $'z8_host: stopped by Ctrl+C.\n.' ] &&
  [ "$(ls -A "$stop_dir")" = in.heic ] ||
  { cat "$guard_dir/stop.err"; echo "wine lane: z8_host.exe, Ctrl+C in a hung call: status $stop_status"; exit 1; }
printf '%-40s status=130: stopped by Ctrl+C.\n' "z8_host.exe, Ctrl+C in a hung call"
rm -rf "$guard_dir"

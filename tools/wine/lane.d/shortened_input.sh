# Sourced by tools/checks/wine-lane.sh. A file cut short while preflight.exe and z8_sdr_pack.exe
# write its tiles from it (their standard output a pipe the lane stops reading, then the file
# shortened from Linux, which Wine cannot refuse as Windows would): each ends as a failed read,
# as on Linux, and not by a signal. preflight: status 2, nothing on standard error;
# z8_sdr_pack: status 1, its stream cut and followed by the line for SDR_INPUT_READ.
short_dir=$lane/shortened
rm -rf "$short_dir"
mkdir -p "$short_dir"
# The benchmark's 64 MiB grids (HDR and SDR), which it writes on its first run.
"$linux/preflight/bench/plan_mode_bench" --benchmark_filter=NONE >/dev/null 2>&1 || true
short_sources=("$linux/preflight/bench/tmp/hdr-grid-64mib.heic" "$linux/preflight/bench/tmp/sdr-grid-64mib.heic")
for f in "${short_sources[@]}"; do
  [ -s "$f" ] || { echo "wine lane: $f is missing (built by preflight/bench/plan_mode_bench)"; exit 1; }
done
# One run: SIDE MODE; prints "status<TAB>bytes out<TAB>last line".
short_run() {
  local side=$1 mode=$2 file=$short_dir/input.heic source pre=() exe_pf exe_sp cmd=() input=/dev/null
  source=${short_sources[0]}
  [ "$mode" != sdr-pack ] || source=${short_sources[1]}
  cp "$source" "$file"
  if [ "$side" = linux ]; then
    exe_pf=$linux/preflight/preflight exe_sp=$linux/sdr_pack/z8_sdr_pack
  else
    pre=("$root/tools/wine/run") exe_pf=$win/preflight/preflight.exe exe_sp=$win/sdr_pack/z8_sdr_pack.exe
  fi
  case $mode in
    packets) cmd=("$exe_pf" --packets input.heic) ;;
    packets-stdin) cmd=("$exe_pf" --packets -) input=input.heic ;;
    sdr-pack) cmd=("$exe_sp") input=input.heic ;;
  esac
  (
    cd "$short_dir"
    { "${pre[@]}" "${cmd[@]}" <"$input" 2>"$short_dir/err" || echo $? >"$short_dir/status"; } |
      { head -c 4096 >"$short_dir/out"; truncate -s 1000000 "$file"; cat >>"$short_dir/out"; }
  )
  [ -e "$short_dir/status" ] || echo 0 >"$short_dir/status"
  printf '%s\t%s\t%s\n' "$(cat "$short_dir/status")" "$(stat -c %s "$short_dir/out")" \
    "$(tail -c 24 "$short_dir/out" | tr -d '\0' | tr '\n' '|')$(cat "$short_dir/err")"
  rm -f "$short_dir/status"
}
for mode in packets packets-stdin sdr-pack; do
  expected=2
  [ "$mode" != sdr-pack ] || expected=1
  for side in linux wine; do
    IFS=$'\t' read -r status bytes tail < <(short_run "$side" "$mode")
    if [ "$status" != "$expected" ] || [ "$bytes" -ge 60000000 ]; then
      echo "wine lane: shortened input, $mode on $side: status $status (expected $expected), $bytes bytes out, ends '$tail'"
      exit 1
    fi
    if [ "$mode" = sdr-pack ] && [[ "$tail" != *"Z8SDRREJ:SDR_INPUT_READ|" ]]; then
      echo "wine lane: shortened input, $mode on $side: the stream does not end with the SDR_INPUT_READ line: '$tail'"
      exit 1
    fi
  done
done
echo "shortened input: preflight --packets (path, standard input) and z8_sdr_pack end as a failed read on Linux and under Wine"
rm -rf "$short_dir"

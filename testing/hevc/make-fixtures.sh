#!/usr/bin/env bash
# Encodes the committed HEVC fixtures with x265 and records, for each one, what a HEIF writer and a
# decoder test need: hvcC fields read back by ffprobe, the colour the encoder was told to signal, and
# the MD5 of the raw planes that the FFmpeg command-line tool decodes from it.
#
# Then encodes the known pictures of the host's round-trip tests: Y'CbCr planes computed from
# known R'G'B' values (include/z8/testing/known_picture.h), coded losslessly.
#
# Run from anywhere: bash testing/hevc/make-fixtures.sh. Needs g++, x265, ffmpeg, ffprobe, xxd, md5sum.
# Outputs (committed): testing/hevc/fixtures/*.hevc, testing/hevc/fixtures.txt, testing/hevc/known/*.hevc.
# Tests never run this script; they read the committed outputs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures
manifest=$here/fixtures.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# H.273 code points of the names x265 and FFmpeg share.
h273() {
  case "$1" in
    gbr) echo 0 ;; bt709) echo 1 ;; bt2020 | bt2020nc) echo 9 ;; smpte2084) echo 16 ;; arib-std-b67) echo 18 ;;
    *) echo "unknown colour name $1" >&2; exit 1 ;;
  esac
}
# FFmpeg's AVChromaLocation numbers for the names ffprobe prints.
av_chroma_location() {
  case "$1" in
    unspecified) echo 0 ;; left) echo 1 ;; center) echo 2 ;; topleft) echo 3 ;; top) echo 4 ;;
    bottomleft) echo 5 ;; bottom) echo 6 ;; *) echo "unknown chroma location $1" >&2; exit 1 ;;
  esac
}
profile_idc() {
  case "$1" in
    Main) echo 1 ;; "Main 10") echo 2 ;; "Main Still Picture") echo 3 ;; Rext) echo 4 ;;
    *) echo "unknown profile $1" >&2; exit 1 ;;
  esac
}

# Byte offsets of every start code in a file, as "offset length" lines (length 3 or 4).
start_codes() {
  local hex i
  hex=$(xxd -p "$1" | tr -d '\n')
  for i in $(grep -ob '000001' <<<"$hex" | cut -d: -f1); do
    (( i % 2 == 0 )) || continue
    if (( i >= 2 )) && [ "${hex:i-2:2}" = "00" ]; then
      echo "$(( i / 2 - 1 )) 4"
    else
      echo "$(( i / 2 )) 3"
    fi
  done
}

# Rewrites every three-byte start code as 00 00 00 01, so every NAL unit sits behind four bytes.
normalise_start_codes() {
  local file=$1 hex
  hex=$(xxd -p "$file" | tr -d '\n')
  local result="" pos=0 off len
  while read -r off len; do
    if [ "$len" = 3 ]; then
      result+="${hex:pos:off*2-pos}00"
      pos=$(( off * 2 ))
    fi
  done < <(start_codes "$file")
  result+="${hex:pos}"
  xxd -r -p <<<"$result" >"$file.tmp"
  mv "$file.tmp" "$file"
}

# Cuts the stream after its first picture: keeps everything before the second VCL NAL unit.
keep_first_access_unit() {
  local file=$1 off len type vcl=0
  while read -r off len; do
    type=$(( 0x$(xxd -s $(( off + len )) -l 1 -p "$file") >> 1 & 0x3f ))
    if (( type < 32 )); then
      vcl=$(( vcl + 1 ))
      if (( vcl == 2 )); then
        head -c "$off" "$file" >"$file.tmp"
        mv "$file.tmp" "$file"
        return
      fi
    fi
  done < <(start_codes "$file")
  echo "$file: no second picture to cut at" >&2
  exit 1
}

# name csp depth size frames keep prim transfer matrix range chromaloc [pattern]
# frames=2 with keep=first gives Main / Main 10 (x265 signals a still-picture or intra profile
# for a one-frame encode, which for 10-bit 4:2:0 is the range extensions profile).
# pattern: testsrc2 (the default: bars, gradients, moving shapes) or ramp (smooth light from black
# to about 1,700 cd/m2 in PQ, grey, for a gain map that may be stored smaller than the picture).
fixtures=(
  "main10_420_64x64     i420 10 64x64 2 first bt2020 smpte2084    bt2020nc limited 2"
  "rext_422_64x64       i422 10 64x64 2 first bt2020 arib-std-b67 bt2020nc full    0"
  "main_420_8bit_64x64  i420 8  64x64 2 first bt709  bt709        bt709    limited 0"
  "rext_420_64x64       i420 10 64x64 1 all   bt2020 smpte2084    bt2020nc limited 0"
  "rext_422_64x63       i422 10 64x63 2 first bt2020 arib-std-b67 bt2020nc limited 1"
  "main10_420_62x34     i420 10 62x34 2 first bt2020 smpte2084    bt2020nc full    0"
  "main10_420_64x64_two i420 10 64x64 2 all   bt2020 smpte2084    bt2020nc limited 2"
  "main10_420_ramp_128x96 i420 10 128x96 2 first bt2020 smpte2084 bt2020nc limited 0 ramp"
  # Every other layout a camera or phone writes, for the general decoder: a still-picture profile,
  # 4:4:4 (also with the identity matrix, which FFmpeg decodes as GBR planes), monochrome as alpha
  # planes are coded, 12 bits.
  "msp_420_8bit_64x64   i420 8  64x64 1 all   bt709  bt709        bt709    limited 0"
  "rext_444_8bit_64x64  i444 8  64x64 1 all   bt709  bt709        bt709    full    0"
  "rext_444_10bit_gbr_64x48 i444 10 64x48 1 all bt709 bt709       gbr      full    0"
  "rext_400_8bit_64x64  i400 8  64x64 1 all   bt709  bt709        bt709    full    0"
  "rext_400_12bit_62x34 i400 12 62x34 1 all   bt709  bt709        bt709    full    0"
  "rext_420_12bit_64x64 i420 12 64x64 1 all   bt2020 smpte2084    bt2020nc limited 0"
  "rext_422_12bit_62x34 i422 12 62x34 1 all   bt2020 arib-std-b67 bt2020nc full    0"
)

{
  echo "# Generated by make-fixtures.sh; one fixture per line, key=value fields."
  echo "# chroma = chroma_format_idc; level = general_level_idc; pictures = coded pictures in the file;"
  echo "# primaries/transfer/matrix/full_range/chroma_loc_signalled = what x265 was told to signal;"
  echo "# av_chroma_location = what FFmpeg reports for it; planes_md5 = md5 of the decoded planes"
  echo "# (ffmpeg -threads 1, raw video in the native format, every picture), planes_bytes their size."
} >"$manifest"

for line in "${fixtures[@]}"; do
  read -r name csp depth size frames keep prim trc matrix range loc pattern <<<"$line"
  width=${size%x*}
  height=${size#*x}
  case "$csp" in i400) sub=400 ;; i420) sub=420 ;; i422) sub=422 ;; i444) sub=444 ;; esac
  if [ "$sub" = 400 ]; then raw_fmt=gray; else raw_fmt=yuv${sub}p; fi
  [ "$depth" = 8 ] || raw_fmt=${raw_fmt}${depth}le
  # What the decoder gives: the identity matrix's planes are named G, B, R, in coded order.
  decoded_fmt=$raw_fmt
  [ "$matrix" = gbr ] && decoded_fmt=${raw_fmt/yuv444p/gbrp}

  # A synthetic test pattern (bars, gradients, moving shapes), not flat content.
  # It is drawn at even size and cropped after conversion, since testsrc2 draws 4:2:0 and would
  # round an odd height away.
  case "${pattern:-testsrc2}" in
    testsrc2) source="testsrc2=size=${width}x$(( (height + 1) / 2 * 2 )):rate=25" filters="format=$raw_fmt" ;;
    # Luma codes along the diagonal from 64 (black) to 784; neutral chroma.
    ramp) source="nullsrc=size=${width}x$(( (height + 1) / 2 * 2 )):rate=25"
      filters="format=$raw_fmt,geq=lum='64+720*(X+Y)/(W+H-2)':cb=512:cr=512" ;;
    *) echo "$name: unknown pattern $pattern" >&2; exit 1 ;;
  esac
  ffmpeg -v error -y -f lavfi -i "$source" \
    -vf "$filters,crop=$width:$height:0:0" -frames:v "$frames" -f rawvideo "$work/$name.yuv"
  case "$sub" in
    400) chroma_samples=0 ;;
    444) chroma_samples=$(( width * height )) ;;
    420) chroma_samples=$(( (width + 1) / 2 * ((height + 1) / 2) )) ;;
    422) chroma_samples=$(( (width + 1) / 2 * height )) ;;
  esac
  [ "$(stat -c %s "$work/$name.yuv")" = "$(( frames * (width * height + 2 * chroma_samples) * (depth > 8 ? 2 : 1) ))" ] ||
    { echo "$name: raw input has the wrong size" >&2; exit 1; }

  profile_args=()
  if [ "$frames" = 2 ]; then
    case "$csp-$depth" in
      i420-8) profile_args=(--profile main) ;;
      i420-10) profile_args=(--profile main10) ;;
      i422-10) profile_args=(--profile main422-10) ;;
    esac
  fi
  [ "$frames-$csp-$depth" = 1-i420-8 ] && profile_args=(--profile mainstillpicture)
  # One thread and no wavefronts keep the output reproducible; --no-info drops the SEI that
  # carries x265's option string; a 16-pixel CTU admits pictures smaller than 64 rows.
  timeout 60 x265 --input "$work/$name.yuv" --input-res "$size" --fps 25 --input-depth "$depth" \
    --output-depth "$depth" --input-csp "$csp" "${profile_args[@]}" --frames "$frames" \
    --keyint 1000 --bframes 0 --ctu 16 --qp 30 --no-info --pools none --frame-threads 1 --no-wpp \
    --colorprim "$prim" --transfer "$trc" --colormatrix "$matrix" --range "$range" --chromaloc "$loc" \
    --log-level error --no-progress -o "$work/$name.hevc" </dev/null
  file=$work/$name.hevc
  normalise_start_codes "$file"
  [ "$keep" = first ] && keep_first_access_unit "$file"
  if start_codes "$file" | grep -q ' 3$'; then echo "$name: three-byte start code left" >&2; exit 1; fi

  probe() { ffprobe -v error -select_streams v:0 -show_entries "$1" -of default=nw=1:nk=1 "$file" | head -n1; }
  got_width=$(probe stream=width)
  got_height=$(probe stream=height)
  got_fmt=$(probe stream=pix_fmt)
  got_profile=$(probe stream=profile)
  got_level=$(probe stream=level)
  pictures=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of default=nw=1:nk=1 "$file")
  [ "$got_width" = "$width" ] && [ "$got_height" = "$height" ] || {
    echo "$name: decoded size ${got_width}x${got_height}, wanted $size" >&2; exit 1; }
  [ "$got_fmt" = "$decoded_fmt" ] || { echo "$name: format $got_fmt, wanted $decoded_fmt" >&2; exit 1; }

  # The decoder must report exactly the colour the encoder was told to signal.
  fprobe() { ffprobe -v error -select_streams v:0 -show_entries "frame=$1" -of default=nw=1:nk=1 "$file" | head -n1; }
  [ "$(fprobe color_primaries)" = "$prim" ] && [ "$(fprobe color_transfer)" = "$trc" ] &&
    [ "$(fprobe color_space)" = "$matrix" ] || { echo "$name: colour not as signalled" >&2; exit 1; }
  case "$range" in full) want_range=pc; full=1 ;; limited) want_range=tv; full=0 ;; esac
  [ "$(fprobe color_range)" = "$want_range" ] || { echo "$name: range not as signalled" >&2; exit 1; }
  av_loc=$(av_chroma_location "$(fprobe chroma_location)")

  planes_md5=$(ffmpeg -v error -threads 1 -i "$file" -f rawvideo -pix_fmt "$decoded_fmt" - | md5sum | cut -d' ' -f1)
  planes_bytes=$(ffmpeg -v error -threads 1 -i "$file" -f rawvideo -pix_fmt "$decoded_fmt" - | wc -c)
  case "$sub" in 400) chroma=0 ;; 420) chroma=1 ;; 422) chroma=2 ;; 444) chroma=3 ;; esac

  cp "$file" "$out/$name.hevc"
  echo "name=$name file=$name.hevc width=$width height=$height chroma=$chroma bit_depth=$depth" \
    "profile=$(profile_idc "$got_profile") level=$got_level pictures=$pictures" \
    "primaries=$(h273 "$prim") transfer=$(h273 "$trc") matrix=$(h273 "$matrix") full_range=$full" \
    "chroma_loc_signalled=$loc av_chroma_location=$av_loc" \
    "planes_md5=$planes_md5 planes_bytes=$planes_bytes" >>"$manifest"
  echo "$name: $(stat -c %s "$out/$name.hevc") bytes, profile $got_profile, level $got_level"
done

# The known pictures, listed with their sizes and colour by make_planes.
make_known_pictures() {
  local known=$here/known
  g++ -std=c++20 -O2 -Wall -Wextra -I "$here/include" -o "$work/make_planes" "$known/make_planes.cpp"
  "$work/make_planes" "$work" >"$work/list.txt"

  rm -f "$known"/*.hevc
  while read -r name width height chroma matrix range depth; do
    if [ "$chroma" = 420 ]; then csp=i420; profile=main10; else csp=i422; profile=main422-10; fi
    [ "$depth" = 8 ] && profile=main
    case "$matrix" in
      9) colour=(--colorprim bt2020 --transfer smpte2084 --colormatrix bt2020nc) ;;
      1) colour=(--colorprim bt709 --transfer bt709 --colormatrix bt709) ;;
      5) colour=(--colorprim bt709 --transfer bt709 --colormatrix bt470bg) ;;
    esac
    # Two frames, no B-frames and no second key frame: x265 then signals Main 10 (a one-frame
    # encode would signal a still-picture profile). The tests keep the first access unit.
    x265 --log-level error --input "$work/$name.yuv" --input-res "${width}x${height}" --input-depth "$depth" \
      --input-csp "$csp" --output-depth "$depth" --profile "$profile" --fps 1 --frames 2 \
      --keyint 1000 --min-keyint 1000 --bframes 0 --ctu 16 --min-cu-size 8 --no-info --no-progress --lossless \
      "${colour[@]}" --range "$range" -o "$known/$name.hevc"
  done <"$work/list.txt"
  ls -l "$known"/*.hevc | awk '{s += $5} END {print NR " known pictures, " s " bytes"}'
}
make_known_pictures

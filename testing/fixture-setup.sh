# Sourced by the make-fixtures.sh scripts of the folders below: where the outputs go, a scratch
# folder removed on exit, and the H.273 code points of the colour names the encoders share.
here=$(cd "$(dirname "$0")" && pwd)
out=$here/fixtures
manifest=$here/fixtures.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

h273() {
  case "$1" in
    gbr) echo 0 ;; bt709) echo 1 ;; bt2020 | bt2020nc) echo 9 ;; smpte2084) echo 16 ;; arib-std-b67) echo 18 ;;
    *) echo "unknown colour name $1" >&2; exit 1 ;;
  esac
}

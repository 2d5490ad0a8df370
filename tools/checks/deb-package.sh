#!/usr/bin/env bash
# The Debian package on a fresh machine: the release build as a .deb (cpack), installed with
# apt-get into a minimal Debian (debootstrap minbase of this machine's release, in a chroot) that
# has nothing else; the z8_host it puts on the PATH converts a sample into the release build's PNG.
# The minimal system is made once and kept under build/fresh-debian.
set -euo pipefail
cd "$(dirname "$0")/../.."
say() { echo "deb package: $*"; }
fail() { say "$*"; exit 1; }
. tools/lib/debian-source.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
rm -f build/release/z8_*.deb
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls build/release/z8_*_amd64.deb)
say "$(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
# Its copyright file, in Debian's machine-readable format.
copyright=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/z8/copyright) || fail "no /usr/share/doc/z8/copyright"
[ "${copyright%%$'\n'*}" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "/usr/share/doc/z8/copyright is not in Debian's format"

cache=$PWD/build/fresh-debian
pristine=$cache/minbase.tgz
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ ! -f "$pristine" ]; then
  # The machine's own Debian mirror, as its apt sources name it (either form of entry).
  mirror=$(mirror_entry | head -n 1 | cut -f 1)
  [ -n "$mirror" ] || fail "no Debian entry for this release in the apt sources"
  rm -rf "$cache/root"
  mkdir -p "$cache"
  say "making a minimal $codename"
  debootstrap --variant=minbase "$codename" "$cache/root" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log"; say "debootstrap failed"; exit 1; }
  tar -C "$cache/root" -czf "$pristine" .
  rm -rf "$cache/root"
fi
root=$(mktemp -d "$cache/run-XXXX")
cleanup() {
  umount -l "$root/proc" 2>/dev/null || true
  umount -l "$root/dev" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
tar -C "$root" -xzf "$pristine"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
cp samples/hdr-pq-grid.heic "$root/tmp/sample.heic"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  DEBIAN_FRONTEND=noninteractive /bin/bash -c '
    set -e
    apt-get update -q >/tmp/apt.log 2>&1
    apt-get install -y -q --no-install-recommends /tmp/z8_*.deb >>/tmp/apt.log 2>&1
    echo "z8_host on the PATH: $(command -v z8_host)"
    cd /tmp && z8_host sample.heic sample.png' >"$cache/chroot.log" 2>&1 ||
  { cat "$cache/chroot.log"; tail -20 "$root/tmp/apt.log" 2>/dev/null; say "the package did not install or convert"; exit 1; }
cat "$cache/chroot.log"
expected=$(mktemp -d)
build/release/bin/z8_host samples/hdr-pq-grid.heic "$expected/sample.png" >/dev/null
cmp "$expected/sample.png" "$root/tmp/sample.png"
rm -rf "$expected"
say "installed with apt-get on a fresh $codename, its z8_host converts a sample into the release build's PNG"

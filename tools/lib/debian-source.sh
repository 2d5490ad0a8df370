# Fetching a Debian source package through a private apt configuration, for the build scripts
# (sourced; the script defines say and fail). One deb-src entry, derived from the machine's own
# apt sources (same mirror, same keyring); the system's apt never sees it, so no binary package
# can come from it. Trust: apt checks the suite's signed InRelease with the keyring of the
# existing entry, the Sources index against InRelease and every downloaded file against the
# Sources index; the .dsc is then checked against its pinned SHA-256, the other files against the
# .dsc's Checksums-Sha256 and, again, by dpkg-source -x. An expired InRelease (a mirror that
# serves a frozen snapshot) is accepted: the pin, not the index's freshness, decides what is built.

# Every Debian entry of this machine that lists its own release, as "mirror<TAB>keyring" lines.
mirror_entry() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || fail "no VERSION_CODENAME in /etc/os-release"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk -v codename="$codename" '
      BEGIN { RS = ""; FS = "\n" }
      {
        uris = ""; suites = ""; signed = ""; types = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) uris = substr($i, 6)
          else if ($i ~ /^Suites:/) suites = " " substr($i, 8) " "
          else if ($i ~ /^Signed-By:/) signed = substr($i, 11)
          else if ($i ~ /^Types:/) types = " " substr($i, 7) " "
        }
        if (types ~ / deb / && suites ~ (" " codename " ")) {
          gsub(/^ +| +$/, "", uris); gsub(/^ +| +$/, "", signed)
          split(uris, u, " ")
          print u[1] "\t" signed
          exit
        }
      }' "$f"
  done
  # The one-line form, where a machine still has it.
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    awk -v codename="$codename" '
      $1 == "deb" {
        signed = ""; i = 2
        if ($2 ~ /^\[/) {
          for (; i <= NF; i++) {
            if ($i ~ /signed-by=/) { signed = $i; sub(/.*signed-by=/, "", signed); sub(/\]$/, "", signed) }
            if ($i ~ /\]$/) { i++; break }
          }
        }
        if ($(i + 1) == codename) { print $i "\t" signed; exit }
      }' "$f"
  done
}

# apt options that use only the private configuration under $1.
apt_opts() {
  local apt=$1
  printf '%s\n' -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/sources.list.d" \
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/preferences.d" \
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Debug::NoLocking=1" \
    -o "APT::Sandbox::User=$(id -un)" \
    -o "Acquire::Check-Valid-Until=false"
}

# fetch_debian_source WORK SUITE PACKAGE VERSION DSC_SHA256 DEST: fetches PACKAGE=VERSION from
# SUITE into WORK (apt state, downloads, log) and unpacks it into DEST, once.
fetch_debian_source() {
  local work=$1 suite=$2 package=$3 version=$4 sha256=$5 dest=$6
  [ -f "$dest/.unpacked" ] && return
  local entry uri keyring
  entry=$(mirror_entry | head -n 1)
  [ -n "$entry" ] || fail "no Debian entry for this release in /etc/apt/sources.list.d/*.sources"
  IFS=$'\t' read -r uri keyring <<<"$entry"
  local apt=$work/apt
  rm -rf "$apt" "$dest" "$work/download"
  mkdir -p "$apt/sources.list.d" "$apt/preferences.d" "$apt/lists/partial" "$apt/cache/archives/partial" \
    "$work/download"
  {
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    [ -n "$keyring" ] && echo "Signed-By: $keyring"
  } >"$apt/sources.list.d/source.sources"
  local opts
  mapfile -t opts < <(apt_opts "$apt")
  say "fetching the index of $suite's source packages"
  apt-get "${opts[@]}" -q update >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get update failed"; }
  say "fetching $package $version"
  (cd "$work/download" && apt-get "${opts[@]}" -q source --download-only "$package=$version") \
    >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get source failed"; }
  local dsc
  dsc=$(ls "$work"/download/"${package}"_*.dsc)
  echo "$sha256  $dsc" | sha256sum --check --strict --quiet || fail "$(basename "$dsc") is not the pinned one"
  # Every file the .dsc names, with the SHA-256 it gives.
  (cd "$work/download" && awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $1 "  " $3 }' \
    "$dsc" | sha256sum --check --strict --quiet) || fail "checksums of $dsc do not match"
  say "checksums of $(basename "$dsc") verified"
  # dpkg-source checks them too; the uploader's signature cannot be checked without debian-keyring,
  # which the archive signature above makes unnecessary.
  dpkg-source --no-copy -x "$dsc" "$dest" >>"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "dpkg-source -x failed"; }
  touch "$dest/.unpacked"
}

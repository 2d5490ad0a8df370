# Sourced by tools/checks/wine-lane.sh. The installer (packaging/windows/make-msi) in a fresh Wine
# prefix, in each scope: installed silently, its files, its registry entries (z8_view offered under
# "Open with" for .heic, .heif and .hif and the default of none of them), the Start-menu shortcut's
# target, a conversion by the installed z8_host.exe into the build's PNG, and a silent uninstall
# after which the prefix's files and registry are as before the install.
msi_started=$(date +%s)
msi_dir=$lane/installer
rm -rf "$msi_dir"
mkdir -p "$msi_dir"
packaging/windows/make-msi "$win" >"$msi_dir/make-msi.log" 2>&1 ||
  { cat "$msi_dir/make-msi.log"; echo "wine lane: the installer was not built"; exit 1; }
msi=$(tail -n 1 "$msi_dir/make-msi.log")
product_code=$(msiinfo export "$msi" Property | awk -F '\t' '$1 == "ProductCode" { print $2 }' | tr -d '\r')
# Windows Installer keys its records by the product code and by its packed form (each group's
# hexadecimal digits reversed, the last two groups byte by byte).
packed=$(tr -d '{}-' <<<"$product_code" | sed -E 's/^(.{8})(.{4})(.{4})(.{16})$/\1 \2 \3 \4/' |
  awk '{ out = ""; for (i = 1; i <= 3; i++) for (j = length($i); j > 0; j--) out = out substr($i, j, 1)
         for (j = 1; j < length($4); j += 2) out = out substr($4, j + 1, 1) substr($4, j, 1); print out }')
trace_codes="$(tr -d '{}' <<<"$product_code")|$packed"
cp "$msi" "$msi_dir/z8.msi"
cp samples/hdr-pq-grid.heic "$msi_dir/sample.heic"
(cd "$msi_dir" && "$root/tools/wine/run" "$win/bin/z8_host.exe" sample.heic from-build.png >/dev/null)
(
  export WINEPREFIX=$msi_dir/prefix
  # No menu entries of the host's desktop from the shortcut.
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  trap 'wineserver -k 2>/dev/null || true' EXIT
  cd "$msi_dir"
  wine_run() { "$root/tools/wine/run" "$@"; }
  fail() { echo "wine lane: installer ($scope): $*"; exit 1; }
  # The prefix's files and registry, to compare before the install and after the uninstall.
  state() {
    wine_run reg export HKLM hklm.reg /y >/dev/null && wine_run reg export HKCU hkcu.reg /y >/dev/null
    {
      cat hklm.reg hkcu.reg | iconv -f UTF-16 -t UTF-8 | tr -d '\r'
      (cd prefix/drive_c && find . -path ./windows -prune -o -path './users/*/Temp' -prune -o -print | LC_ALL=C sort)
    } >"$1"
  }
  # The entries under KEY, as reg query /s prints them, appended as KEY<TAB>NAME<TAB>VALUE lines to
  # entries.txt (KEY in the short form of its hive, NAME "(Default)" for a key's default value).
  read_tree() {
    wine_run reg query "$1" /s 2>/dev/null | tr -d '\r' | awk -F '    ' '
      /^HKEY_/ { key = $0; sub(/^HKEY_LOCAL_MACHINE/, "HKLM", key); sub(/^HKEY_CURRENT_USER/, "HKCU", key); next }
      $1 == "" && $3 ~ /^REG_/ { value = $4; for (i = 5; i <= NF; i++) value = value FS $i; print key "\t" $2 "\t" value }' \
      >>entries.txt || true  # a key that is not there shows as entries that are missing
  }
  # The value of one entry; fails when there is none.
  entry() { awk -F '\t' -v k="$1" -v n="$2" '$1 == k && $2 == n { print $3; found = 1 } END { exit !found }' entries.txt; }
  wine_run cmd /c exit 0
  state before.txt
  # scope, msiexec properties, the expected folder and hive
  for case in "machine||C:\\Program Files\\Z8|HKLM" \
              "user, with the SDK|ADDLOCAL=ALL ALLUSERS=|C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Z8|HKCU"; do
    scope_started=$(date +%s)
    IFS='|' read -r scope properties folder hive <<<"$case"
    read -r -a props <<<"$properties"
    status=0
    # The properties last: an empty ALLUSERS= must end the command line, or it takes what follows.
    wine_run msiexec /i z8.msi /qn /l*v install.log "${props[@]}" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "msiexec /i ended with status $status"
    log=$(tr -d '\r' <install.log)
    installdir=$(sed -n 's/^Property(S): INSTALLDIR = \(.*\)\\$/\1/p' <<<"$log" | tail -n 1)
    [ "$installdir" = "$folder" ] || fail "installed into '$installdir', not '$folder'"
    unix_dir=$(wine_run winepath -u "$installdir" | tr -d '\r')
    for f in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt bin/z8_view.exe bin/z8_host.exe bin/preflight.exe \
             bin/z8_sdr_pack.exe bin/z8_hevc_decode.exe bin/z8_picture_decode.exe bin/z8_hdr_compute.dll bin/Z8HdrPane.dll; do
      [ -f "$unix_dir/$f" ] || fail "no $f in $installdir"
    done
    case $scope in
      *SDK*) for f in include/z8/hdr_compute.h include/z8/hdr_pane.h lib/libz8_hdr_compute.dll.a lib/libZ8HdrPane.dll.a \
                    lib/cmake/z8_hdr_compute/z8_hdr_computeConfig.cmake lib/cmake/Z8HdrPane/Z8HdrPaneConfig.cmake; do
               [ -f "$unix_dir/$f" ] || fail "no $f in $installdir"
             done ;;
      *) [ ! -e "$unix_dir/include" ] && [ ! -e "$unix_dir/lib" ] || fail "the SDK was installed without being asked for" ;;
    esac

    viewer="$installdir\\bin\\z8_view.exe"
    classes="$hive\\Software\\Classes"
    command="\"$viewer\" \"%1\""
    : >entries.txt
    for key in "$classes\\Applications\\z8_view.exe" "$classes\\z8.heif" "$classes\\.heic" "$classes\\.heif" "$classes\\.hif" \
               "$hive\\Software\\z8" "$hive\\Software\\RegisteredApplications"; do
      read_tree "$key"
    done
    for key in "$classes\\Applications\\z8_view.exe\\shell\\open\\command" "$classes\\z8.heif\\shell\\open\\command"; do
      [ "$(entry "$key" "(Default)")" = "$command" ] || fail "$key is '$(entry "$key" "(Default)" || true)', not '$command'"
    done
    for ext in .heic .heif .hif; do
      entry "$classes\\Applications\\z8_view.exe\\SupportedTypes" "$ext" >/dev/null || fail "SupportedTypes lacks $ext"
      entry "$classes\\$ext\\OpenWithProgids" z8.heif >/dev/null || fail "$ext\\OpenWithProgids lacks z8.heif"
      default=$(entry "$classes\\$ext" "(Default)" || true)
      [ -z "$default" ] || [ "$default" = "(value not set)" ] || fail "$ext was given the default '$default'"
      [ "$(entry "$hive\\Software\\z8\\z8_view\\Capabilities\\FileAssociations" "$ext")" = z8.heif ] ||
        fail "the capabilities do not list $ext"
    done
    [ "$(entry "$hive\\Software\\RegisteredApplications" "z8 viewer")" = 'Software\z8\z8_view\Capabilities' ] ||
      fail "z8 viewer is not among the registered applications"
    # Wine's msi writes the uninstall entry of a user's install in HKLM as well.
    wine_run reg query "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product_code" >/dev/null 2>&1 ||
      fail "no entry under Uninstall for $product_code"

    menu=$(sed -n 's/^Property(S): ProgramMenuFolder = \(.*\)$/\1/p' <<<"$log" | tail -n 1)
    shortcut="$(wine_run winepath -u "$menu" | tr -d '\r')/z8 viewer.lnk"
    [ -f "$shortcut" ] || fail "no shortcut z8 viewer.lnk in $menu"
    target=$(lnkinfo "$shortcut" | sed -n 's/^[[:space:]]*Local path[[:space:]]*: //p')
    [ "$target" = "$viewer" ] || fail "the shortcut points at '$target', not '$viewer'"

    rm -f installed.png
    wine_run "$installdir\\bin\\z8_host.exe" sample.heic installed.png >/dev/null || fail "the installed z8_host.exe failed"
    cmp -s from-build.png installed.png || fail "the installed z8_host.exe wrote another PNG"

    status=0
    wine_run msiexec /x z8.msi /qn "${props[@]}" >/dev/null 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "msiexec /x ended with status $status"
    state after.txt
    # What Wine itself changes meanwhile (its devices, the installer's own bookkeeping keys) may differ;
    # nothing that names the product, the viewer or the extensions may be new.
    diff before.txt after.txt >state.diff || true
    if sed -n 's/^> //p' state.diff | grep -iE "z8|\.heic|\.heif|\.hif|$trace_codes" >leftovers.txt; then
      head -20 leftovers.txt
      fail "the uninstall left the entries above"
    fi
    echo "installer ($scope): $installdir, $hive entries, shortcut -> $target, the build's PNG; uninstalled without a" \
      "trace ($(( $(date +%s) - scope_started ))s)"
  done
)
echo "installer: $(basename "$msi") ($(stat -c %s "$msi") bytes), done in $(( $(date +%s) - msi_started ))s"
rm -rf "$msi_dir"

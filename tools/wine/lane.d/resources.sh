# Sourced by tools/checks/wine-lane.sh. The resources of every Windows program and DLL the build
# makes for a user, read back from the binaries (tools/wine/check-resources): version information
# of the project's version, manifests, icons.
res_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win/CMakeCache.txt")
res_binaries=()
for res_target in preflight/preflight.exe sdr_pack/z8_sdr_pack.exe hevc_decode/z8_hevc_decode.exe \
                  picture_decode/z8_picture_decode.exe bin/z8_host.exe bin/z8_view.exe hdr_compute/z8_hdr_compute.dll \
                  hdr_pane/Z8HdrPane.dll; do
  [ -f "$win/$res_target" ] && res_binaries+=("$win/$res_target")
done
tools/wine/check-resources "$res_version" "${res_binaries[@]}"
echo "resources: ${#res_binaries[@]} binaries carry version $res_version and what each needs"

# Windows resources, compiled by windres into each binary: every program and DLL gets version
# information from the project's version; every program a manifest (Windows 10 and 11, long
# paths, asInvoker); the two a user starts an icon. Included once every folder is known.
if(NOT WIN32)
  return()
endif()
enable_language(RC)

# z8_windows_resources(TARGET DESCRIPTION TEXT [ICON FILE] [GUI] [UTF8])
#   GUI:  per-monitor DPI awareness v2 and the common controls 6 (the open dialog, the status line).
#   UTF8: the UTF-8 active code page, for a program that writes texts the system gives in that
#         code page (error messages from the C and C++ run times) into its UTF-8 output.
function(z8_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GUI;UTF8" "DESCRIPTION;ICON" "")
  if(NOT TARGET ${target})
    return()
  endif()
  get_target_property(type ${target} TYPE)
  get_target_property(output ${target} OUTPUT_NAME)
  if(NOT output)
    set(output ${target})
  endif()
  set(Z8_RC_NAME ${output})
  set(Z8_RC_DESCRIPTION ${arg_DESCRIPTION})
  set(Z8_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(Z8_RC_VERSION_DOTS "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(dir ${CMAKE_BINARY_DIR}/resources)
  set(Z8_RC_EXTRA "")
  set(depends "")
  if(type STREQUAL "EXECUTABLE")
    set(Z8_RC_FILE ${output}${CMAKE_EXECUTABLE_SUFFIX})
    set(Z8_RC_FILETYPE VFT_APP)
    set(Z8_MANIFEST_SETTINGS "")
    set(Z8_MANIFEST_DEPENDENCIES "")
    if(arg_GUI)
      string(APPEND Z8_MANIFEST_SETTINGS
        "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>\n"
        "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>\n")
      string(APPEND Z8_MANIFEST_DEPENDENCIES
        "  <dependency>\n    <dependentAssembly>\n"
        "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""
        " processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
        "    </dependentAssembly>\n  </dependency>\n")
    endif()
    if(arg_UTF8)
      string(APPEND Z8_MANIFEST_SETTINGS
        "      <activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>\n")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${dir}/${target}.manifest @ONLY)
    # 1 is the manifest a process is started with (CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST).
    string(APPEND Z8_RC_EXTRA "1 24 \"${dir}/${target}.manifest\"\n")
    list(APPEND depends ${dir}/${target}.manifest)
  else()
    set(prefix "")
    get_target_property(prefix ${target} PREFIX)
    if(NOT prefix AND NOT prefix STREQUAL "")
      set(prefix ${CMAKE_SHARED_LIBRARY_PREFIX})
    endif()
    set(Z8_RC_FILE ${prefix}${output}${CMAKE_SHARED_LIBRARY_SUFFIX})
    set(Z8_RC_FILETYPE VFT_DLL)
  endif()
  if(arg_ICON)
    # The first icon group is the one Explorer and the taskbar show.
    string(APPEND Z8_RC_EXTRA "1 ICON \"${arg_ICON}\"\n")
    list(APPEND depends ${arg_ICON})
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  set_source_files_properties(${dir}/${target}.rc TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()

set(icons ${PROJECT_SOURCE_DIR}/packaging/icons)
z8_windows_resources(preflight DESCRIPTION "z8 preflight: checks HDR HEIF images")
z8_windows_resources(z8_sdr_pack DESCRIPTION "z8 SDR packetizer")
z8_windows_resources(z8_hevc_decode DESCRIPTION "z8 HEVC tile decoder (FFmpeg)")
z8_windows_resources(z8_picture_decode DESCRIPTION "z8 picture decoder: HEVC and AV1 (FFmpeg, dav1d)")
z8_windows_resources(z8_host DESCRIPTION "z8 converter: HEIF to PNG and JPEG" ICON ${icons}/z8_host.ico UTF8)
z8_windows_resources(z8_view DESCRIPTION "z8 viewer" ICON ${icons}/z8_view.ico GUI UTF8)
z8_windows_resources(z8_hdr_compute DESCRIPTION "z8 HDR compute library (Direct3D 11)")
z8_windows_resources(z8_hdr_pane DESCRIPTION "z8 HDR presentation pane (Direct3D 11)")

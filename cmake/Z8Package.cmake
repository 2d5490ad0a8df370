# Packages a user installs (cpack in a build folder). On Windows two zips: the programs a user runs
# (bin/ with the five programs and both DLLs, README.txt, the licence and the notices) and the SDK a
# developer builds against (include/, lib/ with the import libraries and the CMake package files,
# the DLLs in bin/ that those files name); the installer (packaging/windows) holds both. On Linux a
# .deb whose dependencies are the Debian libraries its files link, with its copyright file.
if(WIN32)
  # The versions and sources of what the programs link statically, as the build scripts fetch them.
  file(STRINGS ${PROJECT_SOURCE_DIR}/tools/build-ffmpeg ffmpeg_lines REGEX "^(version|debian_version|dsc_sha256|dav1d_debian_version|dav1d_dsc_sha256)=")
  foreach(line IN LISTS ffmpeg_lines)
    string(REGEX REPLACE "^([a-z0-9_]+)=([^ ]+).*" "\\1;\\2" pair "${line}")
    list(GET pair 0 key)
    list(GET pair 1 value)
    set(ffmpeg_${key} ${value})
  endforeach()
  set(Z8_NOTICE_FFMPEG_VERSION ${ffmpeg_version})
  set(Z8_NOTICE_FFMPEG_DEBIAN ${ffmpeg_debian_version})
  string(REPLACE ":" "%3A" Z8_NOTICE_FFMPEG_DEBIAN_URL ${ffmpeg_debian_version})
  set(Z8_NOTICE_FFMPEG_DSC ${ffmpeg_dsc_sha256})
  set(Z8_NOTICE_DAV1D_DEBIAN ${ffmpeg_dav1d_debian_version})
  string(REGEX REPLACE "-[^-]+$" "" Z8_NOTICE_DAV1D_VERSION ${ffmpeg_dav1d_debian_version})
  set(Z8_NOTICE_DAV1D_DSC ${ffmpeg_dav1d_dsc_sha256})
  file(STRINGS ${PROJECT_SOURCE_DIR}/tools/build-windows-libs lib_lines REGEX "^  \"[a-z0-9.-]+ [^ ]+ [0-9a-f]+\"$")
  set(Z8_NOTICE_DEBIAN_LIBS "")
  foreach(line IN LISTS lib_lines)
    string(REGEX REPLACE "^  \"([^ ]+) ([^ ]+) .*" "\\1;\\2" pair "${line}")
    list(GET pair 0 package)
    list(GET pair 1 debian_version)
    # 1:1.2.13.dfsg-1 -> 1.2.13: no epoch, no Debian revision, no repack suffix.
    string(REGEX REPLACE "^[0-9]+:|-[^-]+$|\\.dfsg.*" "" upstream ${debian_version})
    string(REGEX REPLACE "[0-9.]+$" "" short ${package})
    string(REPLACE "-" "_" short ${short})
    string(TOUPPER ${short} short)
    set(Z8_NOTICE_${short}_VERSION ${upstream})
    set(Z8_NOTICE_${short}_DEBIAN ${debian_version})
    list(APPEND Z8_NOTICE_DEBIAN_LIBS "${package} ${debian_version}")
  endforeach()
  list(JOIN Z8_NOTICE_DEBIAN_LIBS ", " Z8_NOTICE_DEBIAN_LIBS)

  # Texts for Windows users, with Windows line endings.
  set(texts ${CMAKE_BINARY_DIR}/packaging)
  function(z8_windows_text source destination)
    file(READ ${source} text)
    string(CONFIGURE "${text}" text @ONLY)
    foreach(extra IN LISTS ARGN)
      file(READ ${extra} more)
      get_filename_component(title ${extra} NAME_WLE)
      string(APPEND text "\n\n--------------------------------------------------------------------------\n"
             "Licence text: ${title}\n--------------------------------------------------------------------------\n\n${more}")
    endforeach()
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${destination} "${text}")
  endfunction()
  set(licenses ${PROJECT_SOURCE_DIR}/packaging/licenses)
  z8_windows_text(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${texts}/README.txt)
  z8_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${texts}/LICENSE.txt)
  z8_windows_text(${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt.in ${texts}/THIRD-PARTY-NOTICES.txt
    ${licenses}/ffmpeg-LGPL-2.1.txt ${licenses}/libpng.txt ${licenses}/zlib.txt ${licenses}/libjpeg-turbo.txt
    ${licenses}/libdeflate.txt ${licenses}/expat.txt ${licenses}/dav1d.txt ${licenses}/libavif.txt
    ${licenses}/libaom.txt ${licenses}/lcms2.txt ${licenses}/mingw-w64-runtime.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt.in ${PROJECT_SOURCE_DIR}/tools/build-ffmpeg
    ${PROJECT_SOURCE_DIR}/tools/build-windows-libs)

  install(FILES ${texts}/README.txt ${texts}/LICENSE.txt ${texts}/THIRD-PARTY-NOTICES.txt DESTINATION . COMPONENT Runtime)
  install(FILES ${texts}/LICENSE.txt ${texts}/THIRD-PARTY-NOTICES.txt DESTINATION . COMPONENT Development)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT Development)
  # The installer: cmake --build --preset windows --target msi (packaging/windows/make-msi).
  set(msi_depends "")
  foreach(target preflight z8_sdr_pack z8_hevc_decode z8_picture_decode z8_host z8_view z8_hdr_compute z8_hdr_pane)
    if(TARGET ${target})
      list(APPEND msi_depends ${target})
    endif()
  endforeach()
  add_custom_target(msi COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/make-msi ${CMAKE_BINARY_DIR}
                    DEPENDS ${msi_depends} USES_TERMINAL VERBATIM)
  # The library folders install for developers; the programs load the same DLLs.
  foreach(library z8_hdr_compute z8_hdr_pane)
    if(TARGET ${library})
      install(TARGETS ${library} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
    endif()
  endforeach()
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME z8)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HDR HEIF stills to PNG and JPEG: preflight, z8_sdr_pack, z8_hevc_decode, the two libraries, z8_host and its z8_picture_decode")
set(CPACK_PACKAGE_CONTACT "z8 developers <z8@localhost>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL Runtime Development)
  set(CPACK_ARCHIVE_RUNTIME_FILE_NAME z8-${PROJECT_VERSION}-windows-x64)
  set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME z8-sdk-${PROJECT_VERSION}-windows-x64)
  # bin/, include/, lib/ at the top of each zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  # The dependencies are what dpkg-shlibdeps finds the files linked against; the pane's display
  # world ships in the package itself.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/platform)
  # z8_hdr_compute finds a Vulkan driver at run time; Mesa's lavapipe serves a machine without GPU.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mesa-vulkan-drivers)
endif()
include(CPack)

# Packages a user installs (cpack in a build folder): on Windows the install tree as one zip
# (bin/ with the programs, z8_host and both DLLs; include/; lib/ with the import libraries and the
# CMake package files; the README), on Linux a .deb whose dependencies are the Debian libraries
# its files link.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME z8)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HDR HEIF stills to PNG and JPEG: preflight, z8_sdr_pack, z8_hevc_decode, the two libraries, z8_host and its z8_picture_decode")
set(CPACK_PACKAGE_CONTACT "z8 developers <z8@localhost>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME z8-${PROJECT_VERSION}-windows-x64)
  # bin/, include/, lib/ at the top of the zip.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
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

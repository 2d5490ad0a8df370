# The FFmpeg libraries (libavcodec, libavutil) the decoder programs link, as the target z8_ffmpeg
# (global: every folder that includes this file sees the one target).
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
# Empty: the system's FFmpeg. Otherwise the pkg-config folder of a static FFmpeg build such as
# tools/build-ffmpeg makes, searched alone so that no system FFmpeg can stand in for it.
set(Z8_FFMPEG_PKGCONFIG_DIR "" CACHE PATH "pkg-config folder of a static FFmpeg to build against")
if(Z8_FFMPEG_PKGCONFIG_DIR STREQUAL "")
  pkg_check_modules(Z8_FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil)
  add_library(z8_ffmpeg ALIAS PkgConfig::Z8_FFMPEG)
else()
  set(ENV{PKG_CONFIG_LIBDIR} "${Z8_FFMPEG_PKGCONFIG_DIR}")
  set(ENV{PKG_CONFIG_PATH} "")
  pkg_check_modules(Z8_FFMPEG_OWN REQUIRED libavcodec libavutil)
  message(STATUS "FFmpeg from ${Z8_FFMPEG_PKGCONFIG_DIR}: libavcodec ${Z8_FFMPEG_OWN_libavcodec_VERSION}, "
                 "libavutil ${Z8_FFMPEG_OWN_libavutil_VERSION}")
  add_library(z8_ffmpeg INTERFACE)
  target_include_directories(z8_ffmpeg SYSTEM INTERFACE ${Z8_FFMPEG_OWN_STATIC_INCLUDE_DIRS})
  target_link_directories(z8_ffmpeg INTERFACE ${Z8_FFMPEG_OWN_STATIC_LIBRARY_DIRS})
  target_link_libraries(z8_ffmpeg INTERFACE ${Z8_FFMPEG_OWN_STATIC_LIBRARIES} ${Z8_FFMPEG_OWN_STATIC_LDFLAGS_OTHER})
endif()

# The FFmpeg libraries (libavcodec, libavutil) the decoder programs link: z8_ffmpeg for
# z8_hevc_decode (HEVC only), z8_ffmpeg_general for z8_picture_decode (HEVC and AV1), each made by
# its program's folder with z8_ffmpeg_target.
include_guard(GLOBAL)
# Empty: the system's FFmpeg. Otherwise the pkg-config folder of a static FFmpeg build such as
# tools/build-ffmpeg makes, searched alone so that no system FFmpeg can stand in for it.
set(Z8_FFMPEG_PKGCONFIG_DIR "" CACHE PATH "pkg-config folder of a static FFmpeg for z8_hevc_decode")
set(Z8_GENERAL_FFMPEG_PKGCONFIG_DIR "" CACHE PATH
    "pkg-config folder of a static FFmpeg with an AV1 decoder for z8_picture_decode")

# TARGET from the pkg-config folder DIR, or from the system's FFmpeg where DIR is empty.
function(z8_ffmpeg_target target prefix dir)
  # In the calling folder's scope: the module's variables are not global.
  find_package(PkgConfig REQUIRED)
  if(dir STREQUAL "")
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL libavcodec libavutil)
    add_library(${target} ALIAS PkgConfig::${prefix})
    return()
  endif()
  set(libdir "$ENV{PKG_CONFIG_LIBDIR}")
  set(path "$ENV{PKG_CONFIG_PATH}")
  set(ENV{PKG_CONFIG_LIBDIR} "${dir}")
  set(ENV{PKG_CONFIG_PATH} "")
  pkg_check_modules(${prefix} REQUIRED libavcodec libavutil)
  set(ENV{PKG_CONFIG_LIBDIR} "${libdir}")
  set(ENV{PKG_CONFIG_PATH} "${path}")
  message(STATUS "FFmpeg from ${dir}: libavcodec ${${prefix}_libavcodec_VERSION}, "
                 "libavutil ${${prefix}_libavutil_VERSION}")
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${${prefix}_STATIC_INCLUDE_DIRS})
  target_link_directories(${target} INTERFACE ${${prefix}_STATIC_LIBRARY_DIRS})
  target_link_libraries(${target} INTERFACE ${${prefix}_STATIC_LIBRARIES} ${${prefix}_STATIC_LDFLAGS_OTHER})
endfunction()

# What both decoder programs do alike with FFmpeg, header only (ffmpeg/include): each links it
# beside its own FFmpeg target.
add_library(z8_ffmpeg_decoding INTERFACE)
target_include_directories(z8_ffmpeg_decoding INTERFACE ${PROJECT_SOURCE_DIR}/ffmpeg/include)

/*
 * Encodes an RGB image with libpng into a hidden temporary file beside the target, then renames it
 * over the target, so a reader of that path meets the earlier file or the complete new one.
 * writePngAtomically handles the file and its removal on failure, while encode handles the libpng
 * structures. libpng errors reach onError, which stores the message in PngFailure and jumps back
 * into encode. An empty returned string means success.
 */
#include "png_output.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace z8::host {
namespace {

struct PngFailure {
  std::string message;
};

// libpng requires that an error handler does not return, so this jumps to the setjmp in encode,
// which then sees 1.
void onError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}

// Replaces libpng's default, which prints warnings to standard error.
void onWarning(png_structp, png_const_charp) {}

// Kept apart from the caller's frame so that setjmp sees no automatic variables change.
bool encode(FILE* file, const RgbImage& image, const PngColour& colour, PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
  if (!png) {
    failure.message = "cannot create the PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    failure.message = "cannot create the PNG writer";
    return false;
  }
  // Returns 0 at first and nonzero after a jump from onError; it must precede the writing calls,
  // and the message is already stored when this branch runs.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // Fast settings: zlib is the slowest stage of a conversion (about 2 s for a textured
  // 12-megapixel 16-bit picture at level 1); higher levels cost seconds more and save little.
  png_set_compression_level(png, 1);
  // One fixed filter, the difference from the row above, spares libpng from trying several on each
  // row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  // libpng refuses sides over 1,000,000 by default; PNG itself allows 2^31 - 1.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_IHDR(png, info, image.width, image.height, int(image.bitDepth), PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (colour.srgbChunk) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (colour.iccProfile)
    png_set_iCCP(png, info, colour.iccName, PNG_COMPRESSION_TYPE_BASE, colour.iccProfile->data(),
                 png_uint_32(colour.iccProfile->size()));
  png_write_info(png, info);
  // libpng 1.6.39 has no cICP support; the chunk must come before IDAT, so write it by hand
  // between the header chunks and the image data.
  png_byte cicp[4] = {colour.primaries, colour.transfer, colour.matrix, colour.fullRange};
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("cICP"), cicp, sizeof cicp);
  // No byte swapping is requested, so 16-bit rows must already hold the high byte first, as PNG
  // stores them.
  for (uint32_t y = 0; y < image.height; ++y) png_write_row(png, image.row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// "a.png" gives ".", "/a.png" gives "/" and "out/a.png" gives "out".
std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// mkstemp creates files for the owner alone; this yields the mode an ordinary creation would get,
// for example 0644 under a mask of 022. The mask can be read only by setting it, so the second
// call puts it back.
mode_t creationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string writePngAtomically(const std::string& path, const RgbImage& image, const PngColour& colour) {
  if (path.empty() || path.back() == '/') return "the output path names no file";
  // Rename cannot cross file systems, so the temporary file shares the target's directory:
  // "out/a.png" starts from "out/.a.png.tmp-XXXXXX".
  std::string tmpl = directoryOf(path) + "/." + baseName(path) + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return "cannot create a temporary file in " + directoryOf(path) + ": " + std::strerror(errno);
  std::string tmp(name.data());
  ::fchmod(fd, creationMode());
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    // Copied first because close and unlink may change errno.
    std::string e = std::strerror(errno);
    ::close(fd);
    ::unlink(tmp.c_str());
    return "cannot write " + tmp + ": " + e;
  }
  PngFailure failure;
  bool ok = encode(file, image, colour, failure);
  // The stdio buffer must reach the kernel before fsync can put it on disk, and both precede the
  // rename so that the final name does not refer to unwritten data.
  if (ok && std::fflush(file) != 0) ok = false, failure.message = std::strerror(errno);
  if (ok && ::fsync(::fileno(file)) != 0) ok = false, failure.message = std::strerror(errno);
  // Closes even after a failure, but keeps the first error's message.
  if (std::fclose(file) != 0 && ok) ok = false, failure.message = std::strerror(errno);
  if (!ok) {
    ::unlink(tmp.c_str());
    return "cannot write the PNG: " + failure.message;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string e = std::strerror(errno);
    ::unlink(tmp.c_str());
    return "cannot move the PNG into place at " + path + ": " + e;
  }
  return {};
}

}  // namespace z8::host

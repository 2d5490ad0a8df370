/*
 * Decodes a PNG held in memory into three samples a pixel by way of libpng. Dimensions, cICP and
 * the ICC profile are read first, because they decide whether the picture is accepted and at which
 * depth its rows are delivered. Errors, the reader's own included, go through png_error and come
 * back as one refusal.
 */
#include "z8/view/png_image.h"

#include <png.h>

#include <cstring>
#include <string>

#include "z8/colour/display_p3_icc.h"
#include "z8/view/ultra_hdr_jpeg.h"

namespace z8::view {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr png_byte kCicp[5] = {'c', 'I', 'C', 'P', 0};

// The read position stays at or below the size of the bytes, so the subtraction in readFromMemory
// cannot wrap.
struct Source {
  std::span<const uint8_t> bytes;
  size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep to, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (count > source->bytes.size() - source->at) png_error(png, "the file ends inside the picture");
  std::memcpy(to, source->bytes.data() + source->at, count);
  source->at += count;
}

void fail(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  // libpng requires that its error handler not return. The text is stored first, since the code
  // after setjmp in readPng quotes it.
  png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

bool looksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

Outcome<PngImage> readPng(std::span<const uint8_t> bytes) {
  if (!looksLikePng(bytes)) return Failure{ExitStatus::refused, "it is not a PNG"};
  std::string why;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, fail, ignoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is also null when png is, so one test covers both failures.
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Failure{ExitStatus::internalError, "libpng could not start"};
  }
  PngImage image;
  Source source{bytes};
  std::vector<png_bytep> rows;
  std::vector<uint8_t> pixels;
  // libpng reports its errors by a long jump here; nothing with a destructor is made between.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Failure{ExitStatus::refused, "its PNG data is damaged (" + why + ")"};
  }
  png_set_read_fn(png, &source, readFromMemory);
  png_set_user_limits(png, 65535, 65535);
  // Must come before png_read_info, which reads the chunks ahead of the picture data.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kCicp, 1);
  png_read_info(png, info);
  image.width = png_get_image_width(png, info);
  image.height = png_get_image_height(png, info);
  image.bitDepth = png_get_bit_depth(png, info);
  if (uint64_t(image.width) * image.height > kMaxJpegPixels) png_error(png, "too many pixels");
  png_unknown_chunkp chunks = nullptr;
  const int count = png_get_unknown_chunks(png, info, &chunks);
  for (int i = 0; i < count; ++i)
    if (std::memcmp(chunks[i].name, "cICP", 4) == 0 && chunks[i].size == 4) image.transfer = chunks[i].data[1];
  png_charp name = nullptr;
  png_bytep profile = nullptr;
  png_uint_32 profileBytes = 0;
  int compression = 0;
  // Without a profile displayP3 keeps its default; with one, only an exact byte match is accepted.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profileBytes)) {
    const std::vector<uint8_t>& p3 = colour::displayP3IccProfile();
    image.displayP3 = profileBytes == p3.size() && std::memcmp(profile, p3.data(), p3.size()) == 0;
    if (!image.displayP3) png_error(png, "a colour profile the viewer does not read");
  }
  // Palettes, low-bit grey and transparency are expanded first, then grey becomes RGB and alpha is
  // dropped, which leaves three channels whatever the input.
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  if (image.hdr())
    png_set_expand_16(png);
  else
    png_set_scale_16(png);
  // Row size and depth describe the transformed rows only after this call.
  png_read_update_info(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  const int depth = png_get_bit_depth(png, info);
  if (png_get_channels(png, info) != 3 || rowBytes != size_t(image.width) * 3 * (depth / 8))
    png_error(png, "an unexpected layout");
  pixels.resize(rowBytes * image.height);
  rows.resize(image.height);
  // The row pointers point into pixels, so it must not be resized after this.
  for (uint32_t y = 0; y < image.height; ++y) rows[y] = pixels.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // PNG stores 16-bit samples high byte first: 0x12, 0x34 becomes 0x1234.
  image.rgb.resize(size_t(image.width) * image.height * 3);
  for (size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = depth == 16 ? uint16_t(pixels[2 * i] << 8 | pixels[2 * i + 1]) : pixels[i];
  return image;
}

}  // namespace z8::view

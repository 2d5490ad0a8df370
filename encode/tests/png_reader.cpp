/*
 * Reads a PNG file twice: libpng supplies the header fields, colour chunks and samples, then a
 * plain walk over the raw bytes lists the chunks. The entry point owns the file handle, the libpng
 * structs and the row buffer, and lends them to the decoding step, so they outlive a jump out of
 * it. The raw walk comes last and opens the path afresh, so it only sees files that libpng has
 * read to the end. Lookup by chunk type then works on the list it filled.
 */
#include "png_reader.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <csetjmp>
#include <stdexcept>

namespace z8::testing {
namespace {

void onWarning(png_structp, png_const_charp) {}

// Holds no objects of its own: a libpng error jumps out of it.
void readBody(png_structp png, png_infop info, PngContents& c, std::vector<uint8_t>& row) {
  // This libpng does not know cICP: keep it as an unknown chunk to look at.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, reinterpret_cast<png_const_bytep>("cICP\0"), 1);
  // Handles the chunks ahead of the image data, so the request to keep cICP has to come before it.
  png_read_info(png, info);
  c.width = png_get_image_width(png, info);
  c.height = png_get_image_height(png, info);
  c.bitDepth = png_get_bit_depth(png, info);
  c.colourType = png_get_color_type(png, info);
  int intent = 0;
  c.srgb = png_get_sRGB(png, info, &intent) != 0;
  png_charp iccName = nullptr;
  png_bytep icc = nullptr;
  png_uint_32 iccSize = 0;
  int compression = 0;
  // Name and profile belong to the info struct, so both are copied before readPng destroys it.
  if (png_get_iCCP(png, info, &iccName, &compression, &icc, &iccSize) != 0) {
    c.iccName = iccName;
    c.icc.assign(icc, icc + iccSize);
  }
  row.resize(png_get_rowbytes(png, info));
  size_t channels = png_get_channels(png, info);
  c.samples.reserve(size_t(c.width) * c.height * channels);
  for (uint32_t y = 0; y < c.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    // At 16 bits a sample is two bytes, high byte first: 0x12, 0x34 gives 0x1234.
    for (size_t i = 0; i < size_t(c.width) * channels; ++i)
      c.samples.push_back(c.bitDepth == 16 ? uint16_t((row[2 * i] << 8) | row[2 * i + 1]) : row[i]);
  }
  // Takes in the chunks behind the image data too, so the unknown chunks are looked up only after
  // it. With several cICP chunks the last one stays in c.cicp.
  png_read_end(png, info);
  png_unknown_chunkp unknowns = nullptr;
  int count = png_get_unknown_chunks(png, info, &unknowns);
  for (int i = 0; i < count; ++i)
    if (std::memcmp(unknowns[i].name, "cICP", 4) == 0)
      c.cicp = std::vector<uint8_t>(unknowns[i].data, unknowns[i].data + unknowns[i].size);
}

void readChunks(const std::string& path, PngContents& c) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Skips the 8-byte PNG signature.
  size_t pos = 8;
  while (pos + 8 <= b.size()) {
    uint32_t length =
        (uint32_t(b[pos]) << 24) | (uint32_t(b[pos + 1]) << 16) | (uint32_t(b[pos + 2]) << 8) | b[pos + 3];
    std::string type(reinterpret_cast<const char*>(&b[pos + 4]), 4);
    c.chunkOrder.push_back(type);
    // The loop condition keeps pos + 8 within the size, so this subtraction cannot wrap.
    if (length > b.size() - pos - 8) throw std::runtime_error("chunk runs past the end: " + path);
    c.chunks.emplace_back(
        type, std::vector<uint8_t>(b.begin() + std::ptrdiff_t(pos + 8), b.begin() + std::ptrdiff_t(pos + 8 + length)));
    // Length, type and CRC take 12 bytes besides the data: a 13-byte IHDR at 8 puts the next chunk
    // at 33. The CRC is stepped over, not checked.
    pos += 12 + size_t(length);
  }
}

}  // namespace

PngContents readPng(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, onWarning);
  png_infop info = png_create_info_struct(png);
  PngContents c;
  std::vector<uint8_t> row;
  png_init_io(png, f);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // read what the writer may write
  // A libpng error in readBody lands here with a nonzero value; the structs and the file are
  // released before the throw.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    throw std::runtime_error("not a readable PNG: " + path);
  }
  readBody(png, info, c, row);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  readChunks(path, c);
  return c;
}

std::optional<std::vector<uint8_t>> PngContents::chunk(const std::string& type) const {
  std::optional<std::vector<uint8_t>> found;
  for (const auto& [t, data] : chunks)
    if (t == type) {
      // The scan goes on after a match so that a duplicate throws instead of one being picked.
      if (found) throw std::runtime_error("more than one " + type + " chunk");
      found = data;
    }
  return found;
}

}  // namespace z8::testing

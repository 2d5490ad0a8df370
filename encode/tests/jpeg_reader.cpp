/*
 * Decodes JPEGs through libjpeg and digs out their metadata by hand. A fatal libjpeg error jumps
 * back into decode, and decodeJpeg turns that into an exception. The segment readers work on the
 * raw bytes instead: they step from marker to marker by the big-endian lengths, stop at the start
 * of scan or at a length that does not fit, and return what they have so far rather than throw.
 */
#include "jpeg_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

namespace z8::testing {
namespace {

struct ErrorJump {
  // Must stay the first member: libjpeg hands onError a pointer to this manager, and the cast back
  // to ErrorJump relies on both sharing one address.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void onError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1); }
void onMessage(j_common_ptr) {}

bool decode(const std::vector<uint8_t>& bytes, JpegPicture& p) {
  jpeg_decompress_struct info{};
  ErrorJump e{};
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = onError;
  e.manager.output_message = onMessage;
  // Set before the first call that can fail, since error_exit must not return to libjpeg. A jump
  // arrives here as 1 and takes the cleanup branch.
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  p.width = info.output_width;
  p.height = info.output_height;
  p.components = info.output_components;
  p.samples.resize(size_t(p.width) * p.height * unsigned(p.components));
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = p.samples.data() + size_t(info.output_scanline) * p.width * unsigned(p.components);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

uint32_t be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

}  // namespace

JpegPicture decodeJpeg(const std::vector<uint8_t>& bytes) {
  JpegPicture p;
  if (!decode(bytes, p)) throw std::runtime_error("libjpeg cannot decode the picture");
  return p;
}

std::vector<std::pair<int, std::string>> appSegments(const std::vector<uint8_t>& j) {
  std::vector<std::pair<int, std::string>> out;
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return out;
  size_t at = 2;
  while (at + 4 <= j.size() && j[at] == 0xFF && j[at + 1] != 0xDA) {
    // The length counts its own two bytes but not the marker: with at = 2 and length 16, the
    // payload is 14 bytes from 6 and the next marker is at 20.
    size_t length = be(&j[at + 2], 2);
    if (length < 2 || at + 2 + length > j.size()) break;
    if (j[at + 1] >= 0xE0 && j[at + 1] <= 0xEF)
      out.emplace_back(j[at + 1] - 0xE0, std::string(reinterpret_cast<const char*>(&j[at + 4]), length - 2));
    at += 2 + length;
  }
  return out;
}

std::string xmpOf(const std::vector<uint8_t>& jpeg) {
  // The explicit 29 keeps the closing NUL, which is part of the signature.
  static const std::string kNamespace("http://ns.adobe.com/xap/1.0/\0", 29);
  for (const auto& [n, payload] : appSegments(jpeg))
    if (n == 1 && payload.rfind(kNamespace, 0) == 0) return payload.substr(kNamespace.size());
  return {};
}

std::map<std::string, std::string> xmpAttributes(const std::string& xmp) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while ((at = xmp.find("=\"", at)) != std::string::npos) {
    // Searches back from the equals sign: in ` tiff:Orientation="1"` that sign is at 17 and the
    // space at 0, so the name is the 16 characters between.
    size_t nameStart = xmp.find_last_of(" \n\t<", at);
    size_t valueEnd = xmp.find('"', at + 2);
    if (nameStart == std::string::npos || valueEnd == std::string::npos) break;
    out[xmp.substr(nameStart + 1, at - nameStart - 1)] = xmp.substr(at + 2, valueEnd - at - 2);
    at = valueEnd + 1;
  }
  return out;
}

MpfIndex mpfOf(const std::vector<uint8_t>& j) {
  MpfIndex index;
  size_t at = 2;
  while (at + 4 <= j.size() && j[at] == 0xFF && j[at + 1] != 0xDA) {
    size_t length = be(&j[at + 2], 2);
    if (length < 2 || at + 2 + length > j.size()) break;
    if (j[at + 1] == 0xE2 && length >= 6 && std::memcmp(&j[at + 4], "MPF\0", 4) == 0) {
      const uint8_t* t = &j[at + 8];
      const size_t room = length - 6;
      index.base = at + 8;
      // A little-endian index is not parsed: it returns with base set but found false.
      if (room < 8 || std::memcmp(t, "MM\0\x2A", 4) != 0) return index;
      uint32_t ifd = be(t + 4, 4);
      if (ifd + 2 > room) return index;
      uint32_t count = be(t + ifd, 2);
      for (uint32_t i = 0; i < count && ifd + 2 + 12 * (i + 1) <= room; ++i) {
        const uint8_t* e = t + ifd + 2 + 12 * i;
        if (be(e, 2) != 0xB002) continue;
        uint32_t bytes = be(e + 4, 4), offset = be(e + 8, 4);
        // Entries take 16 bytes each, so 32 bytes give two; the last four bytes of each are not
        // kept.
        if (bytes % 16 || offset + bytes > room) return index;
        for (uint32_t k = 0; k < bytes / 16; ++k)
          index.entries.push_back(
              {be(t + offset + 16 * k, 4), be(t + offset + 16 * k + 4, 4), be(t + offset + 16 * k + 8, 4)});
        index.found = true;
      }
      return index;
    }
    at += 2 + length;
  }
  return index;
}

}  // namespace z8::testing

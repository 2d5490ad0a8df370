// Request streams for tests, built the way a host writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "z8/bytes.h"

namespace z8::hevc::test {

inline std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Magic, header and payload; the length field is the payload's size unless given.
inline std::string request(std::string_view magic, uint32_t width, uint32_t height, const std::string& payload,
                           int64_t lengthField = -1) {
  std::vector<uint8_t> header(magic.begin(), magic.end());
  appendBe32(header, width);
  appendBe32(header, height);
  appendBe32(header, lengthField >= 0 ? uint32_t(lengthField) : uint32_t(payload.size()));
  return bytesOf(header) + payload;
}

inline std::string single(uint32_t w, uint32_t h, const std::string& payload) {
  return request("Z8HEVC01", w, h, payload);
}
inline std::string record(uint32_t w, uint32_t h, const std::string& payload) {
  return request("Z8HEVC02", w, h, payload);
}
inline std::string repeated(const std::string& s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

inline constexpr std::string_view kEnd = "Z8END002";
inline constexpr size_t kHeaderBytes = 52;

}  // namespace z8::hevc::test

// Request streams for tests, built the way a host writes them, and the fixtures as requests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "z8/bytes.h"
#include "z8/testing/av1_fixtures.h"
#include "z8/testing/hevc_fixtures.h"
#include "z8/wire/picture_decode.h"

namespace z8::picture_decode::test {

inline std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

inline constexpr uint32_t kHevc = wire::kPictureCodecHevc;
inline constexpr uint32_t kAv1 = wire::kPictureCodecAv1;
inline constexpr std::string_view kEnd = "Z8PICEND";

// Magic, header and payload; the length field is the payload's size unless given.
inline std::string request(uint32_t codec, uint32_t width, uint32_t height, const std::string& payload,
                           int64_t lengthField = -1) {
  std::vector<uint8_t> header;
  wire::appendPictureRequest(
      header, {codec, width, height, lengthField >= 0 ? uint32_t(lengthField) : uint32_t(payload.size())});
  return bytesOf(header) + payload;
}

inline std::string hevcPayload(std::string_view name) { return bytesOf(z8::testing::hevcFixture(name).annexB); }
inline std::string hevcRequest(std::string_view name) {
  const auto& fx = z8::testing::hevcFixture(name);
  return request(kHevc, fx.width, fx.height, bytesOf(fx.annexB));
}

// The first OBU of an item's data: its sequence header, as av1C's configuration OBUs repeat it.
inline std::string sequenceHeaderObu(const z8::testing::Av1Fixture& fx) {
  // obu_header, then a one-byte leb128 size in these small fixtures.
  return std::string(fx.obus.begin(), fx.obus.begin() + 2 + fx.obus.at(1));
}
inline std::string av1Payload(std::string_view name) { return bytesOf(z8::testing::av1Fixture(name).obus); }
// As a host sends an AVIF item: av1C's configuration OBUs, then the item's data.
inline std::string av1Request(std::string_view name) {
  const auto& fx = z8::testing::av1Fixture(name);
  return request(kAv1, fx.width, fx.height, sequenceHeaderObu(fx) + bytesOf(fx.obus));
}

inline std::string repeated(const std::string& s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

}  // namespace z8::picture_decode::test

/*
 * Extracts the first picture of an Annex B stream and wraps it as an hvc1 item. firstCodedPicture
 * splits the stream, sorts the units by type and reads size, format and depth from the first SPS.
 * pictureItem then copies those values into the hvcC and ispe properties, so the item describes
 * the same picture that its payload carries.
 */
#include "z8/testing/coded_picture.h"

#include <stdexcept>

namespace z8::testing {
namespace {

std::vector<Bytes> splitAnnexB(const Bytes& s) {
  std::vector<Bytes> units;
  // npos means no start code has been seen yet; bytes before the first one are dropped.
  size_t i = 0, start = std::string::npos;
  while (i + 3 <= s.size()) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      if (start != std::string::npos) {
        // For 00 00 00 01 the match is at the second zero, so the first would otherwise stay on
        // the previous unit. A NAL unit cannot end in a zero byte, so trimming loses no data.
        size_t end = i;
        while (end > start && s[end - 1] == 0) --end;  // the zero of a 4-byte start code
        units.emplace_back(s.begin() + long(start), s.begin() + long(end));
      }
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  if (start != std::string::npos) units.emplace_back(s.begin() + long(start), s.end());
  return units;
}

int nalType(const Bytes& u) { return u.empty() ? -1 : (u[0] >> 1) & 0x3F; }

// Bit reader over an RBSP (emulation prevention bytes removed).
class Bits {
 public:
  explicit Bits(const Bytes& nal) {
    // Starts at 2 to skip the two-byte NAL unit header.
    for (size_t i = 2; i < nal.size(); ++i) {
      // The test looks at the raw bytes, not rbsp_, so in 00 00 03 00 00 03 both 3s are removed.
      if (i >= 4 && nal[i] == 3 && nal[i - 1] == 0 && nal[i - 2] == 0) continue;
      rbsp_.push_back(nal[i]);
    }
  }
  uint32_t u(unsigned n) {
    uint32_t v = 0;
    for (unsigned k = 0; k < n; ++k) {
      if (pos_ / 8 >= rbsp_.size()) throw std::runtime_error("SPS ends early");
      v = (v << 1) | ((rbsp_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return v;
  }
  uint32_t ue() {
    unsigned zeros = 0;
    while (u(1) == 0) ++zeros;
    // Exp-Golomb: for 00101, two zeros are counted and the 1 is consumed, then u(2) gives 1, so
    // the result is 1 + 4 - 1 = 4.
    return (zeros ? u(zeros) : 0) + (1u << zeros) - 1;
  }

 private:
  Bytes rbsp_;
  size_t pos_ = 0;
};

void readSps(const Bytes& sps, CodedPicture& p) {
  Bits b(sps);
  b.u(4);  // sps_video_parameter_set_id
  uint32_t maxSubLayersMinus1 = b.u(3);
  b.u(1);  // temporal_id_nesting
  // Sub-layers would put extra fields after the level, and every later read would be out of step.
  if (maxSubLayersMinus1 != 0) throw std::runtime_error("SPS with sub-layers");
  b.u(3);  // profile space, tier
  p.profile = uint8_t(b.u(5));
  b.u(32);           // compatibility flags
  // 48 bits, split because u() returns at most 32.
  b.u(32), b.u(16);  // constraint flags
  p.level = uint8_t(b.u(8));
  b.ue();  // sps_seq_parameter_set_id
  p.chromaFormat = uint8_t(b.ue());
  if (p.chromaFormat == 3) b.u(1);
  uint32_t width = b.ue(), height = b.ue();
  // Window offsets count chroma samples. In 4:2:0, a coded 64x40 with right 1 and bottom 3 becomes
  // 62x34.
  uint32_t subW = p.chromaFormat == 1 || p.chromaFormat == 2 ? 2 : 1;
  uint32_t subH = p.chromaFormat == 1 ? 2 : 1;
  if (b.u(1)) {
    uint32_t left = b.ue(), right = b.ue(), top = b.ue(), bottom = b.ue();
    width -= subW * (left + right);
    height -= subH * (top + bottom);
  }
  p.width = width;
  p.height = height;
  p.bitDepth = uint8_t(b.ue() + 8);
  // CodedPicture has one bitDepth for both, so unequal depths cannot be represented.
  if (b.ue() + 8 != p.bitDepth) throw std::runtime_error("luma and chroma bit depths differ");
}

}  // namespace

CodedPicture firstCodedPicture(const Bytes& annexB) {
  CodedPicture p;
  bool inPicture = false;
  for (Bytes& u : splitAnnexB(annexB)) {
    int type = nalType(u);
    if (type == 32)
      p.vps.push_back(std::move(u));
    else if (type == 33)
      p.sps.push_back(std::move(u));
    else if (type == 34)
      p.pps.push_back(std::move(u));
    else if (type >= 0 && type <= 31) {
      // The top bit after the two-byte header is first_slice_segment_in_pic_flag; a picture's
      // further slices have it clear and are kept.
      bool firstSlice = u.size() > 2 && (u[2] & 0x80);
      if (firstSlice && inPicture) break;  // the next picture begins
      inPicture = true;
      p.slices.push_back(std::move(u));
    }
  }
  if (p.vps.empty() || p.sps.empty() || p.pps.empty() || p.slices.empty())
    throw std::runtime_error("stream lacks a parameter set or a picture");
  // Runs after the emptiness check because front() needs at least one SPS.
  readSps(p.sps.front(), p);
  return p;
}

z8::testing::Item pictureItem(uint32_t id, const CodedPicture& picture, std::vector<z8::testing::PropertyRef> extra) {
  z8::testing::HvccFields config;
  config.profileIdc = picture.profile;
  config.levelIdc = picture.level;
  config.chromaFormatIdc = picture.chromaFormat;
  config.bitDepthLuma = picture.bitDepth;
  config.bitDepthChroma = picture.bitDepth;
  // Must equal the length size given to lengthPrefixed below, or a reader would split the payload
  // wrongly.
  config.nalLengthSize = 4;
  config.arrays = std::vector<z8::testing::HvccArray>{{32, picture.vps}, {33, picture.sps}, {34, picture.pps}};
  z8::testing::Item item;
  item.id = id;
  item.type = "hvc1";
  item.properties = {{z8::testing::hvcC(config)}, {z8::testing::ispe(picture.width, picture.height)}};
  for (auto& p : extra) item.properties.push_back(std::move(p));
  item.payload = z8::testing::lengthPrefixed(picture.slices, 4);
  return item;
}

}  // namespace z8::testing

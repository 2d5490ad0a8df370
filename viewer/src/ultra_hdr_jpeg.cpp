/*
 * Reads a JPEG from memory, together with the gain map that may follow it as a second JPEG, and
 * renders the result as linear HDR or as 8-bit SDR. readJpeg walks the segments for XMP, colour
 * profile and multi-picture index, decodes the primary, and follows the index only if the XMP
 * announces a gain map. The map then goes through the same walk and decode, with its parameters
 * taken from its own XMP. hdrOf combines both pictures, while sdrOf uses the primary alone.
 */
#include "z8/view/ultra_hdr_jpeg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "z8/colour/display_p3_icc.h"
#include "z8/encode/gain_map_jpeg.h"
#include "z8/encode/xmp_packet.h"
#include "z8/view/light.h"

namespace z8::view {
namespace {

// The lengths are given because each signature contains its closing null byte, which a plain
// literal would lose.
constexpr std::string_view kXmpSignature("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kIccSignature("ICC_PROFILE\0", 12);
constexpr std::string_view kMpfSignature("MPF\0", 4);
constexpr uint16_t kMpEntryTag = 0xB002;
constexpr uint32_t kMpEntryBytes = 16;
// A profile this long is not the one-segment profile the toolkit writes.
constexpr size_t kMaxIccBytes = 1 << 20;

Failure refused(std::string why) { return {ExitStatus::refused, std::move(why)}; }

// The segments of one JPEG before its first scan, each read by its own length.
struct Segments {
  std::string_view xmp;  // after its signature
  // Profile segments are joined in file order, without their signature and the two bytes after it.
  std::vector<uint8_t> icc;
  bool iccSeen = false;
  std::span<const uint8_t> mpf;  // after its signature: the TIFF header and what follows
  size_t mpfBase = 0;            // file offset of that TIFF header
  bool complete = false;         // a start of scan was reached
};

// Starts past the two-byte start marker. Malformed input ends the walk early with whatever was
// found, so callers must test complete. The xmp and mpf views point into j, which has to outlive
// the result.
Segments walk(std::span<const uint8_t> j) {
  Segments s;
  size_t at = 2;
  while (at < j.size()) {
    // Fill bytes before a marker.
    if (j[at] != 0xFF) return s;
    while (at < j.size() && j[at] == 0xFF) ++at;
    if (at >= j.size()) return s;
    const uint8_t marker = j[at++];
    // Entropy-coded data follows the scan header, so stepping by segment length cannot go on past
    // it.
    if (marker == 0xDA) {
      s.complete = true;
      return s;
    }
    // These markers carry no length field, so reading one after them would misinterpret the bytes
    // that follow.
    if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) return s;
    if (2 > j.size() - at) return s;
    const size_t length = size_t(j[at]) << 8 | j[at + 1];
    // The length counts its own two bytes: 16 means a payload of 14, and anything below 2 is
    // malformed. Comparing with what remains keeps the subspan inside the file.
    if (length < 2 || length > j.size() - at) return s;
    std::span<const uint8_t> payload = j.subspan(at + 2, length - 2);
    std::string_view text(reinterpret_cast<const char*>(payload.data()), payload.size());
    if (marker == 0xE1 && text.starts_with(kXmpSignature) && s.xmp.empty()) {
      s.xmp = text.substr(kXmpSignature.size());
    } else if (marker == 0xE2 && text.starts_with(kIccSignature) && payload.size() >= kIccSignature.size() + 2) {
      // Set even when the segment adds no bytes, so that an empty or oversized profile is still
      // compared in readJpeg and not taken for sRGB.
      s.iccSeen = true;
      if (s.icc.size() + payload.size() <= kMaxIccBytes)
        s.icc.insert(s.icc.end(), payload.begin() + std::ptrdiff_t(kIccSignature.size() + 2), payload.end());
    } else if (marker == 0xE2 && text.starts_with(kMpfSignature) && s.mpf.empty()) {
      s.mpf = payload.subspan(kMpfSignature.size());
      s.mpfBase = at + 2 + kMpfSignature.size();
    }
    at += length;
  }
  return s;
}

// Big- or little-endian reads inside the multi-picture index, each checked against its size.
struct TiffReader {
  std::span<const uint8_t> bytes;
  bool big = true;
  bool ok = true;

  uint32_t read(uint64_t offset, int n) {
    // Subtracting from the size avoids a sum that could wrap. A failure leaves ok false for good,
    // so callers may do several reads and test once.
    if (offset > bytes.size() || uint64_t(n) > bytes.size() - offset) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      // The bytes 0x12, 0x34 read as 0x1234 in big-endian order and 0x3412 in little-endian order.
      const uint8_t b = bytes[size_t(offset) + size_t(big ? i : n - 1 - i)];
      v = v << 8 | b;
    }
    return v;
  }
};

struct MpEntry {
  // The offset counts from the TIFF header, not from the start of the file; readJpeg adds mpfBase
  // to it.
  uint32_t size = 0, offset = 0;
};

// The entries of the multi-picture index; empty when it cannot be read.
std::vector<MpEntry> mpEntries(std::span<const uint8_t> mpf) {
  if (mpf.size() < 8) return {};
  TiffReader r{mpf};
  if (mpf[0] == 'I' && mpf[1] == 'I')
    r.big = false;
  else if (mpf[0] != 'M' || mpf[1] != 'M')
    return {};
  if (r.read(2, 2) != 0x2A) return {};
  const uint32_t ifd = r.read(4, 4);
  const uint32_t count = r.read(ifd, 2);
  std::vector<MpEntry> entries;
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    // A directory is a two-byte count followed by 12-byte fields. The sum is done in 64 bits
    // because ifd comes from the file and may be close to the 32-bit limit.
    const uint64_t field = uint64_t(ifd) + 2 + 12 * uint64_t(i);
    if (r.read(field, 2) != kMpEntryTag) continue;
    const uint32_t bytes = r.read(field + 4, 4), offset = r.read(field + 8, 4);
    // The list must be whole 16-byte entries, at most 64 of them; 32 bytes means two pictures.
    if (!r.ok || bytes % kMpEntryBytes != 0 || bytes / kMpEntryBytes > 64) return {};
    for (uint32_t k = 0; k < bytes / kMpEntryBytes; ++k)
      entries.push_back(
          {r.read(uint64_t(offset) + kMpEntryBytes * k + 4, 4), r.read(uint64_t(offset) + kMpEntryBytes * k + 8, 4)});
    // An entry running past the end discards the whole list, as its failed reads have put zeros in
    // it.
    return r.ok ? entries : std::vector<MpEntry>{};
  }
  return {};
}

// The gain-map namespace's properties in an XMP packet, read as XML whatever prefix binds it;
// none where the packet does not parse.
using Properties = std::map<std::string, std::string, std::less<>>;

Properties gainMapProperties(std::string_view xmp) {
  return encode::xmpProperties(xmp, encode::kGainMapNamespace).value_or(Properties{});
}

std::optional<std::string_view> attribute(const Properties& properties, std::string_view name) {
  const auto found = properties.find(name);
  if (found == properties.end()) return std::nullopt;
  // The view refers to the string held in the map, so it must not be used after the properties are
  // gone.
  return found->second;
}

// The format's fields are fractions of a 32-bit numerator and denominator (ISO 21496-1): none is
// larger than the largest numerator.
constexpr double kLargestField = 2147483647.0;

// Reads one number of the gain map's XMP; `fallback` where the format gives a default.
bool number(const Properties& xmp, std::string_view name, std::optional<double> fallback, double& out,
            std::string& why) {
  const std::optional<std::string_view> text = attribute(xmp, name);
  if (!text) {
    if (fallback) {
      out = *fallback;
      return true;
    }
    why = "its gain map's XMP gives no hdrgm:" + std::string(name);
    return false;
  }
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, out);
  // The whole text must be consumed, so "1.5x" is refused. from_chars also accepts "inf" and
  // "nan", hence the test for finite values.
  if (error != std::errc() || stop != end || !std::isfinite(out)) {
    why = "its gain map's XMP gives hdrgm:" + std::string(name) + " as \"" + std::string(*text) + "\", not a number";
    return false;
  }
  if (std::fabs(out) > kLargestField) {
    why = "its gain map's XMP gives hdrgm:" + std::string(name) + " as \"" + std::string(*text) +
          "\", beyond what the format holds";
    return false;
  }
  return true;
}

struct Decoded {
  uint32_t width = 0, height = 0;
  int components = 0;
  std::vector<uint8_t> samples;
};

// One component where the JPEG has one (a gain map), else RGB.
bool decode(std::span<const uint8_t> bytes, Decoded& out, std::string& why) {
  // Refuses a picture by its header before memory is set aside for it. The row callback relies on
  // the dimensions and sample buffer prepared here.
  auto check = [&](const encode::JpegHeader& h) {
    if (h.cmyk) {
      why = "it is a CMYK JPEG";
      return false;
    }
    // Widened to 64 bits first, so that a large width times height cannot wrap below the limit.
    if (uint64_t(h.width) * h.height > kMaxJpegPixels) {
      why = "its " + std::to_string(h.width) + " x " + std::to_string(h.height) +
            " pixels are more than the viewer holds (" + std::to_string(kMaxJpegPixels) + ")";
      return false;
    }
    out.width = h.width;
    out.height = h.height;
    out.components = h.components == 1 ? 1 : 3;
    out.samples.resize(size_t(out.width) * out.height * unsigned(out.components));
    return true;
  };
  auto row = [&](uint32_t y, const uint8_t* samples) {
    const size_t stride = size_t(out.width) * unsigned(out.components);
    std::memcpy(out.samples.data() + size_t(y) * stride, samples, stride);
  };
  std::string error;
  const bool decoded = encode::decodeJpeg(bytes, false, check, row, error);
  // With an empty error, why keeps the reason that check gave.
  if (!decoded && !error.empty()) why = "libjpeg cannot decode it: " + error;
  return decoded;
}

Outcome<GainMap> readGainMap(std::span<const uint8_t> bytes) {
  const Segments s = walk(bytes);
  std::string why;
  GainMap map;
  colour::GainMapValues& v = map.values;
  if (!s.complete || s.xmp.empty()) return refused("its gain map has no XMP");
  const Properties xmp = gainMapProperties(s.xmp);
  // A missing Version also fails this comparison, whereas a missing BaseRenditionIsHDR passes the
  // next one.
  if (attribute(xmp, "Version") != "1.0") return refused("its gain map is not of gain-map version 1.0");
  if (attribute(xmp, "BaseRenditionIsHDR") == "True")
    return refused("its primary is the HDR rendition, which the viewer does not read");
  // Stops at the first field that fails, so why describes that one. GainMapMax and HDRCapacityMax
  // have no default and must be present.
  if (!number(xmp, "GainMapMin", 0.0, v.minLog2, why) || !number(xmp, "GainMapMax", std::nullopt, v.maxLog2, why) ||
      !number(xmp, "Gamma", 1.0, v.gamma, why) || !number(xmp, "OffsetSDR", 1.0 / 64, v.offsetSdr, why) ||
      !number(xmp, "OffsetHDR", 1.0 / 64, v.offsetHdr, why) ||
      !number(xmp, "HDRCapacityMin", 0.0, v.capacityMin, why) ||
      !number(xmp, "HDRCapacityMax", std::nullopt, v.capacityMax, why))
    return refused(why);
  // hdrOf divides by gamma, so zero must not get through.
  if (!(v.gamma > 0)) return refused("its gain map's gamma is not positive");
  // Equal values are allowed and simply give the same boost for every code.
  if (v.maxLog2 < v.minLog2) return refused("its gain map's GainMapMax is below its GainMapMin");
  Decoded d;
  if (!decode(bytes, d, why)) return refused("its gain map cannot be read: " + why);
  map.width = d.width;
  map.height = d.height;
  map.components = d.components;
  map.codes = std::move(d.samples);
  return map;
}

// The gain map's code for a primary pixel, sampled bilinearly where the map is smaller.
double codeAt(const GainMap& map, uint32_t x, uint32_t y, uint32_t width, uint32_t height, int c) {
  // A one-component map gives the same code to all three channels.
  const int k = map.components == 3 ? c : 0;
  if (map.width == width && map.height == height)
    return map.codes[(size_t(y) * width + x) * size_t(map.components) + size_t(k)];
  // Aligns pixel centres. With a map 2 wide and a primary 4 wide, x = 1 gives 1.5 * 2 / 4 - 0.5 =
  // 0.25, a quarter of the way from column 0 to column 1. At x = 0 the result is -0.25, which
  // clamps to 0.
  const double fx = std::clamp((x + 0.5) * map.width / width - 0.5, 0.0, double(map.width - 1));
  const double fy = std::clamp((y + 0.5) * map.height / height - 0.5, 0.0, double(map.height - 1));
  const uint32_t x0 = uint32_t(fx), y0 = uint32_t(fy);
  // In the last column or row the neighbour is the sample itself, which keeps the lookup inside
  // the map.
  const uint32_t x1 = std::min(x0 + 1, map.width - 1), y1 = std::min(y0 + 1, map.height - 1);
  const double ax = fx - x0, ay = fy - y0;
  auto at = [&](uint32_t px, uint32_t py) {
    return double(map.codes[(size_t(py) * map.width + px) * size_t(map.components) + size_t(k)]);
  };
  return (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
}

}  // namespace

bool looksLikeJpeg(std::span<const uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Outcome<JpegImage> readJpeg(std::span<const uint8_t> bytes) {
  if (!looksLikeJpeg(bytes)) return refused("it is not a JPEG");
  const Segments s = walk(bytes);
  if (!s.complete) return refused("its JPEG segments end before the picture");
  JpegImage image;
  if (s.iccSeen) {
    // Only a byte-for-byte match with the toolkit's own profile is accepted; without a profile,
    // displayP3 keeps its default.
    if (s.icc != colour::displayP3IccProfile())
      return refused("it carries a colour profile the viewer does not read (only sRGB and the toolkit's Display P3)");
    image.displayP3 = true;
  }
  std::string why;
  Decoded d;
  if (!decode(bytes, d, why)) return refused(why);
  image.primary.width = d.width;
  image.primary.height = d.height;
  // Grey is copied to all three channels, so the rendering code can rely on RGB.
  if (d.components == 1) {
    image.primary.rgb.resize(d.samples.size() * 3);
    for (size_t i = 0; i < d.samples.size(); ++i)
      image.primary.rgb[3 * i] = image.primary.rgb[3 * i + 1] = image.primary.rgb[3 * i + 2] = d.samples[i];
  } else {
    image.primary.rgb = std::move(d.samples);
  }

  // A gain map is read only where the primary names one: its XMP in the gain-map namespace and
  // a second picture in its multi-picture index.
  const bool announces = !s.xmp.empty() && attribute(gainMapProperties(s.xmp), "Version").has_value();
  // Without an announced gain map the primary alone is a valid result. From here on, a fault in
  // the index or the map refuses the whole file and does not fall back to the primary.
  if (!announces) return image;
  const std::vector<MpEntry> entries = mpEntries(s.mpf);
  if (entries.size() < 2) return refused("it names a gain map but has no readable multi-picture index");
  const MpEntry& second = entries[1];
  // Each test keeps the subtraction in the next from wrapping. In a file of 1000 bytes with
  // mpfBase 100 and offset 700, the map may take up to 200 bytes.
  if (second.offset > bytes.size() || s.mpfBase > bytes.size() - second.offset ||
      second.size > bytes.size() - s.mpfBase - second.offset || second.size == 0)
    return refused("its gain map lies outside the file");
  Outcome<GainMap> map = readGainMap(bytes.subspan(s.mpfBase + second.offset, second.size));
  if (!map.ok()) return map.failure();
  image.gainMap = std::move(map.value());
  return image;
}

LinearPicture hdrOf(const JpegImage& image) {
  const SdrPicture& p = image.primary;
  LinearPicture out{p.width, p.height, std::vector<float>(p.rgb.size())};
  std::array<double, 256> linear{};
  // Only 256 codes exist, so both curves are tabulated once and not computed for every sample.
  for (int c = 0; c < 256; ++c) linear[size_t(c)] = srgbToLinear(c / 255.0);
  std::array<double, 256> boost{};
  if (image.gainMap)
    for (int c = 0; c < 256; ++c) boost[size_t(c)] = std::exp2(colour::gainMapBoost(uint8_t(c), image.gainMap->values));
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      const size_t i = (size_t(y) * p.width + x) * 3;
      Rgb v{linear[p.rgb[i]], linear[p.rgb[i + 1]], linear[p.rgb[i + 2]]};
      if (const auto& map = image.gainMap) {
        const colour::GainMapValues& g = map->values;
        for (int c = 0; c < 3; ++c) {
          // The result is whole when the map matches the primary in size, and often fractional
          // when it is interpolated. With gamma 1, minLog2 0 and maxLog2 2, a code of 127.5 gives
          // 2^1, a boost of 2.
          const double code = codeAt(*map, x, y, p.width, p.height, c);
          // Whole codes take the table; a sampled code between two takes its own power.
          const double b = code == std::floor(code)
                               ? boost[size_t(code)]
                               : std::exp2(g.minLog2 + (g.maxLog2 - g.minLog2) * std::pow(code / 255, 1 / g.gamma));
          // The offsets are added before the boost and removed after it, in linear light. With
          // both at 1/64, a value of 0.5 and a boost of 4 give 0.515625 * 4 - 0.015625 = 2.046875.
          v[size_t(c)] = (v[size_t(c)] + g.offsetSdr) * b - g.offsetHdr;
        }
      }
      // Comes after the boost, so the gain applies to the primary's own channels. Colours outside
      // BT.709 may turn negative and are kept so in the float output.
      if (image.displayP3) v = displayP3ToBt709(v);
      for (int c = 0; c < 3; ++c) out.rgb[i + size_t(c)] = float(v[size_t(c)] * kSdrWhiteScrgb);
    }
  return out;
}

SdrPicture sdrOf(const JpegImage& image) {
  // sRGB pictures are returned with their codes untouched, avoiding a needless round trip through
  // linear light.
  if (!image.displayP3) return image.primary;
  SdrPicture out = image.primary;
  for (size_t i = 0; i < out.rgb.size(); i += 3) {
    // All three channels are read before any is overwritten, since each output depends on more
    // than one input.
    const Rgb v = displayP3ToBt709(
        {srgbToLinear(out.rgb[i] / 255.0), srgbToLinear(out.rgb[i + 1] / 255.0), srgbToLinear(out.rgb[i + 2] / 255.0)});
    // linearToSrgb limits its result to 0 to 1, so the rounded code fits a byte. Full P3 red has a
    // linear red of about 1.225 with green and blue below zero, and ends as (255, 0, 0).
    for (int c = 0; c < 3; ++c) out.rgb[i + size_t(c)] = uint8_t(std::lround(linearToSrgb(v[size_t(c)]) * 255));
  }
  return out;
}

}  // namespace z8::view

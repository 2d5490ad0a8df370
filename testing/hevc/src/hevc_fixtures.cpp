/*
 * Builds HevcFixture records from the compiled-in manifest and streams, and serves them by name.
 * loadAll fills the fields of each record from its manifest line, then splitNalUnits divides the
 * stream into parameter sets and picture units. all() caches the records for both lookup
 * functions, and lengthPrefixedPictureNals repacks the picture units on request.
 */
#include "z8/testing/hevc_fixtures.h"

#include <stdexcept>

#include "z8/testing/fixture_manifest.h"

namespace z8::testing {
namespace detail {
// Declared extern because a namespace-scope const otherwise has internal linkage.
extern const EmbeddedFixtures kHevcFixtures;
}
namespace {

// Splits an Annex B stream whose every NAL unit sits behind 00 00 00 01.
void splitNalUnits(HevcFixture& fx) {
  const auto& b = fx.annexB;
  // The bounds test comes first, so probing near the end of the stream never reads past it.
  auto isStart = [&](size_t i) {
    return i + 4 <= b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1;
  };
  if (!isStart(0)) throw std::runtime_error(fx.name + ": does not begin with 00 00 00 01");
  size_t begin = 4;
  // Runs up to and including b.size(), which acts as a final boundary and emits the last unit.
  // With units of 5 and 7 bytes the stream is 20 long: the second start code is at 9, giving [4,
  // 9), and the end gives [13, 20).
  for (size_t i = 4; i <= b.size(); ++i) {
    if (i != b.size() && !isStart(i)) continue;
    HevcNalUnit nal;
    nal.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(i));
    // Also catches a stream that ends right after a start code, and guards the read of bytes[0]
    // below.
    if (nal.bytes.size() < 2) throw std::runtime_error(fx.name + ": NAL unit shorter than its header");
    nal.type = (nal.bytes[0] >> 1) & 0x3f;
    bool parameterSet = nal.type == kHevcNalVps || nal.type == kHevcNalSps || nal.type == kHevcNalPps;
    (parameterSet ? fx.parameterSets : fx.pictureNals).push_back(std::move(nal));
    begin = i + 4;
    // Together with the loop's ++i this moves to begin, past the four start-code bytes.
    i += 3;
  }
}

std::vector<HevcFixture> loadAll() {
  std::vector<HevcFixture> all;
  for (const ManifestFields& f : manifestLines(detail::kHevcFixtures)) {
    HevcFixture fx;
    fx.name = manifestField(f, "name");
    fx.annexB = manifestFile(detail::kHevcFixtures, f);
    fx.width = static_cast<uint32_t>(manifestInt(f, "width"));
    fx.height = static_cast<uint32_t>(manifestInt(f, "height"));
    fx.chromaFormatIdc = manifestInt(f, "chroma");
    fx.bitDepth = manifestInt(f, "bit_depth");
    fx.profileIdc = manifestInt(f, "profile");
    fx.levelIdc = manifestInt(f, "level");
    fx.pictures = manifestInt(f, "pictures");
    fx.colourPrimaries = manifestInt(f, "primaries");
    fx.transferCharacteristics = manifestInt(f, "transfer");
    fx.matrixCoefficients = manifestInt(f, "matrix");
    fx.fullRange = manifestInt(f, "full_range") != 0;
    fx.chromaLocSignalled = manifestInt(f, "chroma_loc_signalled");
    fx.avChromaLocation = manifestInt(f, "av_chroma_location");
    fx.planesMd5 = manifestField(f, "planes_md5");
    fx.planesBytes = std::stoull(manifestField(f, "planes_bytes"));
    // Needs annexB, and name for its error messages, so it follows both assignments.
    splitNalUnits(fx);
    all.push_back(std::move(fx));
  }
  return all;
}

const std::vector<HevcFixture>& all() {
  // Loaded once, on first use; if loadAll throws, the next call tries again.
  static const std::vector<HevcFixture> fixtures = loadAll();
  return fixtures;
}

}  // namespace

std::vector<uint8_t> HevcFixture::lengthPrefixedPictureNals() const {
  std::vector<uint8_t> out;
  for (const auto& nal : pictureNals) {
    // The length excludes its own four bytes: a unit of 291 bytes (0x123) is preceded by 00 00 01
    // 23.
    auto n = static_cast<uint32_t>(nal.bytes.size());
    out.push_back(uint8_t(n >> 24));
    out.push_back(uint8_t(n >> 16));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n));
    out.insert(out.end(), nal.bytes.begin(), nal.bytes.end());
  }
  return out;
}

std::vector<std::string> hevcFixtureNames() {
  std::vector<std::string> names;
  for (const auto& fx : all()) names.push_back(fx.name);
  return names;
}

const HevcFixture& hevcFixture(std::string_view name) {
  // Exact, case-sensitive match in manifest order; the reference points into the cached vector.
  for (const auto& fx : all())
    if (fx.name == name) return fx;
  throw std::invalid_argument("no HEVC fixture named " + std::string(name));
}

}  // namespace z8::testing

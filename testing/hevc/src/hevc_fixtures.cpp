#include "z8/testing/hevc_fixtures.h"

#include <map>
#include <sstream>
#include <stdexcept>

#include "embedded_fixtures.h"

namespace z8::testing {
namespace {

using Fields = std::map<std::string, std::string, std::less<>>;

Fields parseLine(const std::string& line) {
  Fields fields;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    auto eq = word.find('=');
    if (eq == std::string::npos) throw std::runtime_error("manifest word without '=': " + word);
    fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return fields;
}

const std::string& field(const Fields& f, std::string_view key) {
  auto it = f.find(key);
  if (it == f.end()) throw std::runtime_error("manifest line lacks " + std::string(key));
  return it->second;
}

int intField(const Fields& f, std::string_view key) { return std::stoi(field(f, key)); }

const detail::EmbeddedFile& fileNamed(const std::string& name) {
  for (size_t i = 0; i < detail::kHevcFixtureFileCount; ++i)
    if (name == detail::kHevcFixtureFiles[i].name) return detail::kHevcFixtureFiles[i];
  throw std::runtime_error("fixture file not embedded: " + name);
}

// Splits an Annex B stream whose every NAL unit sits behind 00 00 00 01.
void splitNalUnits(HevcFixture& fx) {
  const auto& b = fx.annexB;
  auto isStart = [&](size_t i) {
    return i + 4 <= b.size() && b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1;
  };
  if (!isStart(0)) throw std::runtime_error(fx.name + ": does not begin with 00 00 00 01");
  size_t begin = 4;
  for (size_t i = 4; i <= b.size(); ++i) {
    if (i != b.size() && !isStart(i)) continue;
    HevcNalUnit nal;
    nal.bytes.assign(b.begin() + static_cast<std::ptrdiff_t>(begin), b.begin() + static_cast<std::ptrdiff_t>(i));
    if (nal.bytes.size() < 2) throw std::runtime_error(fx.name + ": NAL unit shorter than its header");
    nal.type = (nal.bytes[0] >> 1) & 0x3f;
    bool parameterSet = nal.type == kHevcNalVps || nal.type == kHevcNalSps || nal.type == kHevcNalPps;
    (parameterSet ? fx.parameterSets : fx.pictureNals).push_back(std::move(nal));
    begin = i + 4;
    i += 3;
  }
}

std::vector<HevcFixture> loadAll() {
  std::vector<HevcFixture> all;
  std::istringstream lines{std::string(detail::kHevcFixtureManifest)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    Fields f = parseLine(line);
    HevcFixture fx;
    fx.name = field(f, "name");
    const auto& file = fileNamed(field(f, "file"));
    fx.annexB.assign(file.data, file.data + file.size);
    fx.width = static_cast<uint32_t>(intField(f, "width"));
    fx.height = static_cast<uint32_t>(intField(f, "height"));
    fx.chromaFormatIdc = intField(f, "chroma");
    fx.bitDepth = intField(f, "bit_depth");
    fx.profileIdc = intField(f, "profile");
    fx.levelIdc = intField(f, "level");
    fx.pictures = intField(f, "pictures");
    fx.colourPrimaries = intField(f, "primaries");
    fx.transferCharacteristics = intField(f, "transfer");
    fx.matrixCoefficients = intField(f, "matrix");
    fx.fullRange = intField(f, "full_range") != 0;
    fx.chromaLocSignalled = intField(f, "chroma_loc_signalled");
    fx.avChromaLocation = intField(f, "av_chroma_location");
    fx.planesMd5 = field(f, "planes_md5");
    fx.planesBytes = std::stoull(field(f, "planes_bytes"));
    splitNalUnits(fx);
    all.push_back(std::move(fx));
  }
  return all;
}

const std::vector<HevcFixture>& all() {
  static const std::vector<HevcFixture> fixtures = loadAll();
  return fixtures;
}

}  // namespace

std::vector<uint8_t> HevcFixture::lengthPrefixedPictureNals() const {
  std::vector<uint8_t> out;
  for (const auto& nal : pictureNals) {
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
  for (const auto& fx : all())
    if (fx.name == name) return fx;
  throw std::invalid_argument("no HEVC fixture named " + std::string(name));
}

}  // namespace z8::testing

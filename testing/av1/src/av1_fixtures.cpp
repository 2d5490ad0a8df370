#include "z8/testing/av1_fixtures.h"

#include <map>
#include <sstream>
#include <stdexcept>

#include "embedded_av1_fixtures.h"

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

const detail::EmbeddedAv1File& fileNamed(const std::string& name) {
  for (size_t i = 0; i < detail::kAv1FixtureFileCount; ++i)
    if (name == detail::kAv1FixtureFiles[i].name) return detail::kAv1FixtureFiles[i];
  throw std::runtime_error("fixture file not embedded: " + name);
}

std::vector<Av1Fixture> loadAll() {
  std::vector<Av1Fixture> all;
  std::istringstream lines{std::string(detail::kAv1FixtureManifest)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    Fields f = parseLine(line);
    Av1Fixture fx;
    fx.name = field(f, "name");
    const auto& file = fileNamed(field(f, "file"));
    fx.obus.assign(file.data, file.data + file.size);
    fx.width = static_cast<uint32_t>(intField(f, "width"));
    fx.height = static_cast<uint32_t>(intField(f, "height"));
    fx.chroma = intField(f, "chroma");
    fx.bitDepth = intField(f, "bit_depth");
    fx.profile = intField(f, "profile");
    fx.colourPrimaries = intField(f, "primaries");
    fx.transferCharacteristics = intField(f, "transfer");
    fx.matrixCoefficients = intField(f, "matrix");
    fx.fullRange = intField(f, "full_range") != 0;
    fx.planesMd5 = field(f, "planes_md5");
    fx.planesBytes = std::stoull(field(f, "planes_bytes"));
    all.push_back(std::move(fx));
  }
  return all;
}

const std::vector<Av1Fixture>& all() {
  static const std::vector<Av1Fixture> fixtures = loadAll();
  return fixtures;
}

}  // namespace

std::vector<std::string> av1FixtureNames() {
  std::vector<std::string> names;
  for (const auto& fx : all()) names.push_back(fx.name);
  return names;
}

const Av1Fixture& av1Fixture(std::string_view name) {
  for (const auto& fx : all())
    if (fx.name == name) return fx;
  throw std::invalid_argument("no AV1 fixture named " + std::string(name));
}

}  // namespace z8::testing

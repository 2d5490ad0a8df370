/*
 * Turns the compiled-in manifest and its files into Av1Fixture records and finds them by name.
 * loadAll makes one record per manifest line, and all() keeps the result in a static that both
 * public functions read. The first call to either therefore does the loading, and a malformed
 * number surfaces there as an exception.
 */
#include "z8/testing/av1_fixtures.h"

#include <stdexcept>

#include "z8/testing/fixture_manifest.h"

namespace z8::testing {
namespace detail {
// Without extern, a const at namespace scope would be local to this file.
extern const EmbeddedFixtures kAv1Fixtures;
}
namespace {

std::vector<Av1Fixture> loadAll() {
  std::vector<Av1Fixture> all;
  for (const ManifestFields& f : manifestLines(detail::kAv1Fixtures)) {
    Av1Fixture fx;
    fx.name = manifestField(f, "name");
    fx.obus = manifestFile(detail::kAv1Fixtures, f);
    fx.width = static_cast<uint32_t>(manifestInt(f, "width"));
    fx.height = static_cast<uint32_t>(manifestInt(f, "height"));
    fx.chroma = manifestInt(f, "chroma");
    fx.bitDepth = manifestInt(f, "bit_depth");
    fx.profile = manifestInt(f, "profile");
    fx.colourPrimaries = manifestInt(f, "primaries");
    fx.transferCharacteristics = manifestInt(f, "transfer");
    fx.matrixCoefficients = manifestInt(f, "matrix");
    fx.fullRange = manifestInt(f, "full_range") != 0;
    fx.planesMd5 = manifestField(f, "planes_md5");
    fx.planesBytes = std::stoull(manifestField(f, "planes_bytes"));
    all.push_back(std::move(fx));
  }
  return all;
}

const std::vector<Av1Fixture>& all() {
  // Never modified after loading, so references handed out by av1Fixture stay valid until static
  // destruction.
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

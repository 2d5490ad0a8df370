// The committed fixture files and manifest, compiled in by CMake (see CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

namespace z8::testing::detail {

struct EmbeddedAv1File {
  const char* name;
  const uint8_t* data;
  size_t size;
};

extern const EmbeddedAv1File kAv1FixtureFiles[];
extern const size_t kAv1FixtureFileCount;
extern const char kAv1FixtureManifest[];

}  // namespace z8::testing::detail

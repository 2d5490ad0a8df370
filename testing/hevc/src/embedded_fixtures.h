// The committed fixture files and manifest, compiled in by CMake (see CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

namespace z8::testing::detail {

struct EmbeddedFile {
  const char* name;
  const uint8_t* data;
  size_t size;
};

extern const EmbeddedFile kHevcFixtureFiles[];
extern const size_t kHevcFixtureFileCount;
extern const char kHevcFixtureManifest[];

}  // namespace z8::testing::detail

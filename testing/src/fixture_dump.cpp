#include "z8/testing/fixture_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace z8::testing {

void dumpFixture(const void* data, size_t size) {
  const char* dir = std::getenv("Z8_FIXTURE_DUMP_DIR");
  if (dir == nullptr || *dir == '\0' || size == 0) return;
  // FNV-1a: the same fixture written by many tests is kept once.
  uint64_t hash = 0xcbf29ce484222325u;
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 0x100000001b3u;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.heic", static_cast<unsigned long long>(hash));
  std::filesystem::path path = std::filesystem::path(dir) / name;
  std::error_code error;
  if (std::filesystem::exists(path, error)) return;
  // Written under a temporary name first: tests run in parallel.
  std::filesystem::path partial = path;
  partial += ".part" + std::to_string(reinterpret_cast<uintptr_t>(&hash));
  {
    std::ofstream out(partial, std::ios::binary);
    out.write(static_cast<const char*>(data), std::streamsize(size));
  }
  std::filesystem::rename(partial, path, error);
}

}  // namespace z8::testing

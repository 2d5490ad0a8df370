// Files for process tests, removed with the fixture.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "z8/testing/heif_builder.h"

namespace z8::preflight::fixtures {

class TempDir {
 public:
  // A fresh folder of a random name (mkdtemp is POSIX only; this also builds for Windows).
  TempDir() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("z8-preflight-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
    }
    if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string file(const std::string& name, const z8::testing::Bytes& bytes) const {
    std::string p = path_ + "/" + name;
    z8::testing::writeFile(p, bytes);
    return p;
  }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace z8::preflight::fixtures

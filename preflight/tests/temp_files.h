// Files for process tests, removed with the fixture.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "z8/testing/heif_builder.h"

namespace z8::preflight::fixtures {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "z8-preflight-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : throw std::runtime_error("mkdtemp");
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

// Shared pieces of the z8_host process tests: a scratch folder, a tools folder holding links
// to the real programs (or fakes), and HEIF files built from the committed x265 fixtures.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "z8/testing/coded_picture.h"
#include "z8/testing/heif_builder.h"
#include "z8/testing/process.h"

namespace z8::testing {

namespace fs = std::filesystem;
namespace t = z8::testing;

#ifdef Z8_PATH_PREFLIGHT
inline const char* kPreflightPath = Z8_PATH_PREFLIGHT;
#else
inline const char* kPreflightPath = nullptr;
#endif
#ifdef Z8_PATH_Z8_SDR_PACK
inline const char* kSdrPackPath = Z8_PATH_Z8_SDR_PACK;
#else
inline const char* kSdrPackPath = nullptr;
#endif
#ifdef Z8_PATH_Z8_HEVC_DECODE
inline const char* kDecoderPath = Z8_PATH_Z8_HEVC_DECODE;
#else
inline const char* kDecoderPath = nullptr;
#endif

inline bool allProgramsBuilt() { return kPreflightPath && kSdrPackPath && kDecoderPath; }

// One of the bundled samples, by its stem.
inline std::string sample(const std::string& name) { return std::string(Z8_HOST_SAMPLES) + "/" + name + ".heic"; }

inline fs::path scratch(const std::string& name) {
  fs::path dir = fs::path(Z8_HOST_TEST_TMP) / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

inline std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A tools folder with links to the real programs that `names` lists.
inline fs::path toolsWith(const fs::path& dir, const std::vector<std::string>& names) {
  fs::create_directories(dir);
  for (const auto& n : names) {
    const char* target = n == "preflight" ? kPreflightPath : n == "z8_sdr_pack" ? kSdrPackPath : kDecoderPath;
    if (target) fs::create_symlink(target, dir / n);
  }
  return dir;
}

inline void writeScript(const fs::path& path, const std::string& body) {
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

inline z8::testing::CodedPicture fixturePicture(const std::string& name) {
  return z8::testing::firstCodedPicture(t::readFile(std::string(Z8_KNOWN_PICTURES) + "/" + name + ".hevc"));
}

struct Nclx {
  uint16_t primaries, transfer, matrix;
  bool full;
};

inline std::vector<t::PropertyRef> primaryProperties(Nclx c, int rotation) {
  std::vector<t::PropertyRef> props = {{t::colrNclx(c.primaries, c.transfer, c.matrix, c.full)}};
  if (rotation > 0) props.push_back({t::irot(uint8_t(rotation)), true});
  return props;
}

inline t::Bytes singleImage(const std::string& fixture, Nclx colour, int rotation = 0) {
  t::HeifFile f;
  f.items.push_back(z8::testing::pictureItem(1, fixturePicture(fixture), primaryProperties(colour, rotation)));
  return f.build();
}

// A 2 x 2 grid of the fixture's four tiles (`<stem>_tile0` ... `_tile3`) over width x height.
inline t::Bytes gridImage(const std::string& stem, uint32_t width, uint32_t height, Nclx colour, int rotation = 0) {
  t::HeifFile f;
  auto props = primaryProperties(colour, rotation);
  props.insert(props.begin(), {t::ispe(width, height)});
  f.items.push_back(t::gridItem(1, 2, 2, width, height, props));
  t::Reference dimg{"dimg", 1, {}};
  // Ids not ascending, to show that the grid order comes from the reference.
  const uint32_t ids[] = {5, 3, 4, 2};
  for (uint32_t i = 0; i < 4; ++i) {
    f.items.push_back(z8::testing::pictureItem(ids[i], fixturePicture(stem + "_tile" + std::to_string(i))));
    dimg.toItemIds.push_back(ids[i]);
  }
  f.references.push_back(dimg);
  return f.build();
}

inline t::ProcessResult runHost(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {Z8_HOST_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return t::runProcess(argv);
}

}  // namespace z8::testing

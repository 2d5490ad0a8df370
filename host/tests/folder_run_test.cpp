#include "folder_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace z8::host {
namespace {

namespace fs = std::filesystem;

TEST(FolderRun, PicksHeifFilesInNameOrderAndNamesTheirOutputs) {
  fs::path dir = fs::temp_directory_path() / ("z8_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub.heic");
  for (const char* name : {"b.HEIC", "a.heif", "a.hif", "c.hif", "notes.txt", "heic", "d.heic.bak"})
    std::ofstream(dir / name) << "x";
  fs::create_symlink(dir / "c.hif", dir / "e.heic");
  std::string error;
  auto files = folderFiles(dir.string(), OutputMode::gainMapJpeg, error);
  EXPECT_EQ(error, "");
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& f : files) got.emplace_back(f.input, f.output);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"a.heif", "a.heif.jpg"}, {"a.hif", "a.hif.jpg"}, {"b.HEIC", "b.jpg"}, {"c.hif", "c.jpg"}, {"e.heic", "e.jpg"}}));
  EXPECT_EQ(folderFiles(dir.string(), OutputMode::sdrPng, error)[2].output, "b.png");
  folderFiles((dir / "missing").string(), OutputMode::hdrPng, error);
  EXPECT_NE(error.find("cannot read the folder"), std::string::npos);
  fs::remove_all(dir);
}

TEST(FolderRun, ListsTheReasonTokensOfARefusal) {
  struct Row {
    std::string out, tokens;
  } rows[] = {
      {"preflight: REJECT reason=PRIMARY_NOT_EXPLICIT_HDR native_decode=0\nz8_sdr_pack: Z8SDRREJ:SDR_COLOR_NOT_PROVEN\n",
       "PRIMARY_NOT_EXPLICIT_HDR, SDR_COLOR_NOT_PROVEN"},
      {"preflight: HDR_PLAN ok\npreflight --packets: REJECT reason=TILE_PACKET_BUDGET\n", "TILE_PACKET_BUDGET"},
      {"", "no reason given"},
  };
  for (const auto& row : rows) EXPECT_EQ(refusalTokens(row.out), row.tokens) << row.out;
}

}  // namespace
}  // namespace z8::host

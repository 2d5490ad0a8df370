#include "z8/host/folder_run.h"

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
  auto files = folderFiles(dir.string(), OutputMode::gainMapJpeg);
  ASSERT_TRUE(files.ok()) << files.failure().message;
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& f : files.value()) got.emplace_back(f.input, f.output);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"a.heif", "a.heif.jpg"},
                                                                   {"a.hif", "a.hif.jpg"},
                                                                   {"b.HEIC", "b.jpg"},
                                                                   {"c.hif", "c.jpg"},
                                                                   {"e.heic", "e.jpg"}}));
  EXPECT_EQ(folderFiles(dir.string(), OutputMode::sdrPng).value()[2].output, "b.png");
  auto missing = folderFiles((dir / "missing").string(), OutputMode::hdrPng);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, ExitStatus::inputUnreadable);
  EXPECT_EQ(missing.failure().message.rfind("cannot read the folder " + (dir / "missing").string() + ": ", 0), 0u);
  fs::remove_all(dir);
}

std::string contents(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  return text;
}

TEST(FolderRun, DrawsAProgressLineOnlyWhenAskedAndClearsItBeforeEachLine) {
  fs::path dir = fs::temp_directory_path() / ("z8_progress_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  for (const char* name : {"a.heic", "b.heic"}) std::ofstream(dir / "in" / name) << "x";
  // A worker that converts nothing and says it did.
  fs::path worker = dir / "worker";
  std::ofstream(worker) << "#!/bin/sh\nexit 0\n";
  fs::permissions(worker, fs::perms::owner_all);
  for (bool progress : {false, true}) {
    FolderOptions o;
    o.inputDir = (dir / "in").string();
    o.outputDir = (dir / "out").string();
    o.worker = worker.string();
    o.progress = progress;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    auto tally = convertFolder(o, out, err);
    ASSERT_TRUE(tally.ok()) << tally.failure().message;
    EXPECT_EQ(tally.value().status(), ExitStatus::ok);
    const std::string o1 = o.outputDir;
    EXPECT_EQ(contents(out), "converted a.heic -> " + o1 + "/a.png\nconverted b.heic -> " + o1 +
                                 "/b.png\n"
                                 "2 files: 2 converted, 0 refused, 0 failed\n");
    EXPECT_EQ(contents(err), progress ? "\r\033[K[0/2] converting\r\033[K\r\033[K[1/2] converting\r\033[K"
                                        "\r\033[K[2/2] converting\r\033[K"
                                      : "");
    std::fclose(out);
    std::fclose(err);
  }
  fs::remove_all(dir);
}

TEST(FolderRun, ListsTheReasonTokensOfARefusal) {
  struct Row {
    std::string out, tokens;
  } rows[] = {
      {"preflight: REJECT reason=PRIMARY_NOT_EXPLICIT_HDR native_decode=0\nz8_sdr_pack: "
       "Z8SDRREJ:SDR_COLOR_NOT_PROVEN\n",
       "PRIMARY_NOT_EXPLICIT_HDR, SDR_COLOR_NOT_PROVEN"},
      {"preflight: HDR_PLAN ok\npreflight --packets: REJECT reason=TILE_PACKET_BUDGET\n", "TILE_PACKET_BUDGET"},
      {"", "no reason given"},
  };
  for (const auto& row : rows) EXPECT_EQ(refusalTokens(row.out), row.tokens) << row.out;
}

}  // namespace
}  // namespace z8::host

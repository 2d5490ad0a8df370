#include "z8/view/folder_steps.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace z8::view {
namespace {

namespace fs = std::filesystem;

TEST(FolderSteps, LeftAndRightGoRoundTheFoldersImagesByName) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("z8_view_folder_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub.heic");  // a folder with an image's name is passed over
  for (const char* name : {"b.JPG", "a.heic", "C.hif", "notes.txt", "d.jpeg", "e.HEIF", "jpg"})
    std::ofstream(dir / name) << "x";
  std::vector<std::string> names;
  for (const fs::path& p : folderImages(dir)) names.push_back(p.filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"a.heic", "b.JPG", "C.hif", "d.jpeg", "e.HEIF"}));

  struct Case {
    const char* from;
    int direction;
    const char* to;
  } cases[] = {
      {"a.heic", 1, "b.JPG"},   {"C.hif", -1, "b.JPG"},     {"e.HEIF", 1, "a.heic"},
      {"a.heic", -1, "e.HEIF"}, {"gone.heic", 1, "a.heic"},
  };
  for (const Case& c : cases) EXPECT_EQ(stepInFolder(dir / c.from, c.direction), dir / c.to) << c.from;

  const fs::path lone = dir / "sub.heic";
  std::ofstream(lone / "only.hif") << "x";
  EXPECT_EQ(stepInFolder(lone / "only.hif", 1), lone / "only.hif");
  EXPECT_EQ(stepInFolder(dir / "missing-folder" / "x.heic", 1), fs::path());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace z8::view

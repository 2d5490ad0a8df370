/*
 * Checks the listing of a folder's images and the steps from one to the next, on real files in a
 * temporary folder. The listing is compared first, since the expected steps follow its order.
 * Later parts add to the same folder or make it the current one, so their order matters, and the
 * folder is removed at the end.
 */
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
  for (const char* name : {"b.JPG", "a.heic", "C.hif", "notes.txt", "d.jpeg", "e.HEIF", "jpg", "f.png", "c2.AVIF"})
    std::ofstream(dir / name) << "x";
  std::vector<std::string> names;
  for (const fs::path& p : folderImages(dir)) names.push_back(p.filename().string());
  // Case does not count in the order or the extension: C.hif comes before c2.AVIF because a dot
  // sorts before a digit. The file called just jpg has no extension and is left out.
  EXPECT_EQ(names, (std::vector<std::string>{"a.heic", "b.JPG", "C.hif", "c2.AVIF", "d.jpeg", "e.HEIF", "f.png"}));

  struct Case {
    const char* from;
    int direction;
    const char* to;
  } cases[] = {
      {"a.heic", 1, "b.JPG"},  {"C.hif", -1, "b.JPG"},     {"f.png", 1, "a.heic"},
      {"a.heic", -1, "f.png"}, {"gone.heic", 1, "a.heic"},
  };
  for (const Case& c : cases) EXPECT_EQ(stepInFolder(dir / c.from, c.direction), dir / c.to) << c.from;

  // A name relative to the current folder, as a command line gives it, steps the same way.
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  EXPECT_EQ(stepInFolder("a.heic", 1), dir / "b.JPG");
  EXPECT_EQ(stepInFolder(fs::path("..") / dir.filename() / "b.JPG", -1),
            fs::absolute(fs::path("..") / dir.filename() / "a.heic"));
  // The current folder belongs to the whole process, and Windows does not remove a folder that is
  // in use as one.
  fs::current_path(before);

  const fs::path lone = dir / "sub.heic";
  std::ofstream(lone / "only.hif") << "x";
  EXPECT_EQ(stepInFolder(lone / "only.hif", 1), lone / "only.hif");
  EXPECT_EQ(stepInFolder(dir / "missing-folder" / "x.heic", 1), fs::path());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace z8::view

/*
 * Finds the image next to a given one in its folder. A step lists the folder afresh, keeps the
 * regular files with a known image ending, sorts them without regard to ASCII case and moves by
 * the direction, wrapping round at both ends. Nothing is kept between calls, so files added or
 * removed meanwhile count at the next step.
 */
#include "z8/view/folder_steps.h"

#include <algorithm>
#include <string>

#include "z8/base/folder_listing.h"
#include "z8/base/path_facts.h"
#include "z8/base/utf8_path.h"

namespace z8::view {
namespace {

namespace fs = std::filesystem;

fs::path::string_type folded(fs::path::string_type s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  return s;
}

}  // namespace

bool isImageName(const fs::path& path) {
  const fs::path::string_type ext = folded(path.extension().native());
  for (const char* known : {".heic", ".heif", ".hif", ".avif", ".jpg", ".jpeg", ".png"})
    if (ext == fs::path(known).native()) return true;
  return false;
}

std::vector<fs::path> folderImages(const fs::path& folder) {
  std::vector<fs::path> images;
  // Through the platform's listing: the C++ library's finds nothing in a long folder on Windows.
  const std::string dir = utf8Of(folder);
  for (const FolderEntry& entry : listFolder(dir).entries) {
    const fs::path name = pathFromUtf8(entry.name);
    if (!entry.error.empty() || !isImageName(name)) continue;
    const std::string path = pathInFolder(dir, entry.name);
    if (inspectPath(path, PathAccess::lookOnly).kind == PathKind::regular) images.push_back(pathFromUtf8(path));
  }
  std::sort(images.begin(), images.end(), [](const fs::path& a, const fs::path& b) {
    const auto fa = folded(a.filename().native()), fb = folded(b.filename().native());
    // Names equal but for case, such as A.jpg and a.jpg, fall back to their exact spelling, so
    // their order does not depend on the listing's.
    return fa != fb ? fa < fb : a.filename().native() < b.filename().native();
  });
  return images;
}

fs::path stepInFolder(const fs::path& given, int direction) {
  // A relative name (from the command line) steps through its folder like a full one.
  std::error_code error;
  const fs::path current = given.is_absolute() ? given : fs::absolute(given, error);
  if (error) return {};
  const std::vector<fs::path> images = folderImages(current.parent_path());
  if (images.empty()) return {};
  const auto at =
      std::find_if(images.begin(), images.end(), [&](const fs::path& p) { return p.filename() == current.filename(); });
  // A file that is gone or not listed leads to the first image, whatever the direction.
  if (at == images.end()) return images.front();
  const auto count = std::ptrdiff_t(images.size());
  // The first remainder may be negative: at 0 of 5 with direction -1, (-1 % 5 + 5) % 5 gives 4,
  // the last image.
  const std::ptrdiff_t index = ((at - images.begin() + direction) % count + count) % count;
  return images[size_t(index)];
}

}  // namespace z8::view

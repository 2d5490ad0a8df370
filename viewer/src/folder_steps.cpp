#include "z8/view/folder_steps.h"

#include <algorithm>
#include <string>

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
  for (const char* known : {".heic", ".heif", ".hif", ".jpg", ".jpeg"})
    if (ext == fs::path(known).native()) return true;
  return false;
}

std::vector<fs::path> folderImages(const fs::path& folder) {
  std::vector<fs::path> images;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file(error) && isImageName(it->path())) images.push_back(it->path());
  std::sort(images.begin(), images.end(), [](const fs::path& a, const fs::path& b) {
    const auto fa = folded(a.filename().native()), fb = folded(b.filename().native());
    return fa != fb ? fa < fb : a.filename().native() < b.filename().native();
  });
  return images;
}

fs::path stepInFolder(const fs::path& current, int direction) {
  const std::vector<fs::path> images = folderImages(current.parent_path());
  if (images.empty()) return {};
  const auto at = std::find(images.begin(), images.end(), current);
  if (at == images.end()) return images.front();
  const auto count = std::ptrdiff_t(images.size());
  const std::ptrdiff_t index = ((at - images.begin() + direction) % count + count) % count;
  return images[size_t(index)];
}

}  // namespace z8::view

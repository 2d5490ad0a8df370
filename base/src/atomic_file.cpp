// What the atomic writers of both platforms share: the names they use.
#include "z8/base/atomic_file.h"

#include <cstdio>

#include "z8/base/path_facts.h"

namespace z8 {

std::string folderOf(const std::string& path) {
  const size_t cut = path.find_last_of(kPathSeparators);
  if (cut == std::string::npos) return ".";
  if (cut == 0) return path.substr(0, 1);
  return path.substr(0, cut);
}

// Short whatever the target's name, so that every name the file system takes can be written; a
// digest of the name keeps the temporary files of different targets apart.
std::string temporaryPrefixFor(const std::string& path) {
  const size_t cut = path.find_last_of(kPathSeparators);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a
  for (unsigned char c : name) digest = (digest ^ c) * 0x100000001b3u;
  char text[32];
  std::snprintf(text, sizeof text, "/.z8-%016llx-", static_cast<unsigned long long>(digest));
  return folderOf(path) + text;
}

}  // namespace z8

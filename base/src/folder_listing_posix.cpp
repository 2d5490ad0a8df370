/*
 * Lists the names in a folder through opendir and readdir, and joins a folder's path with a name.
 * A listing ends with either its entries or an error text, not both.
 */
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include "z8/base/folder_listing.h"

namespace z8 {

FolderListing listFolder(const std::string& folder) {
  FolderListing listing;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    listing.error = std::strerror(errno);
    return listing;
  }
  for (;;) {
    // readdir tells its end from its failure only by errno.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) {
        listing.error = std::strerror(errno);
        // A partial listing is dropped, so it cannot pass for the whole folder.
        listing.entries.clear();
      }
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") listing.entries.push_back({name, {}});
  }
  ::closedir(dir);
  return listing;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Both "a" and "a/" joined with "b" give "a/b".
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace z8

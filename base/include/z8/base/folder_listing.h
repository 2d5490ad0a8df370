// The names in a folder, through the platform's own calls: on Windows in the extended-length form
// where the folder's path is long, which the C++ library's directory iterator cannot list.
#pragma once

#include <string>
#include <vector>

namespace z8 {

struct FolderEntry {
  std::string name;   // UTF-8 on Windows, the bytes of the name on POSIX
  std::string error;  // why the name could not be read whole; empty when it was
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // every entry but . and .., in the order the system gives
  std::string error;                 // why the folder could not be listed to its end; then no entries
};

FolderListing listFolder(const std::string& folder);

// `name` inside `folder`, joined with the platform's separator (none added after one).
std::string pathInFolder(const std::string& folder, const std::string& name);

}  // namespace z8

// The names a loaded module exports, read from its image's export directory.
#pragma once

#include <windows.h>

#include <set>
#include <string>

namespace z8::windows {

struct ExportTable {
  std::set<std::string> names;
  unsigned functionCount = 0;  // entries in the address table; more than the names means ordinal-only exports
};

ExportTable exportsOf(HMODULE module);

}  // namespace z8::windows

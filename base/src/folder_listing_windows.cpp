#include <windows.h>

#include "z8/base/folder_listing.h"
#include "z8/base/windows_path.h"
#include "z8/base/windows_system.h"

namespace z8 {
namespace {

// A name with a lone surrogate has no UTF-8 form: it is shown with U+FFFD in its place, and the
// entry says it cannot be used.
FolderEntry entryFor(const wchar_t* wide) {
  if (std::optional<std::string> name = utf8FromWide(wide)) return {*name, {}};
  std::string shown;
  for (const wchar_t* c = wide; *c; ++c) {
    const std::optional<std::string> one = utf8FromWide(std::wstring(1, *c));
    shown += one ? *one : "\xEF\xBF\xBD";
  }
  return {shown, "its name is not valid Unicode"};
}

}  // namespace

FolderListing listFolder(const std::string& folder) {
  FolderListing listing;
  // Full and, where long, extended before the pattern is added: the pattern alone may pass 260.
  std::optional<std::wstring> path = systemPath(folder);
  if (!path) {
    listing.error = systemErrorText(ERROR_INVALID_NAME);
    return listing;
  }
  std::u16string pattern(path->begin(), path->end());
  if (pattern.back() != u'\\') pattern += u'\\';
  pattern = extendedLengthPath(pattern + u"*");
  WIN32_FIND_DATAW found{};
  HANDLE h = ::FindFirstFileExW(reinterpret_cast<const wchar_t*>(pattern.c_str()), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // A folder with no entry at all (a drive's root can be one) is an empty listing.
    if (code != ERROR_FILE_NOT_FOUND) listing.error = systemErrorText(code);
    return listing;
  }
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") listing.entries.push_back(entryFor(found.cFileName));
  } while (::FindNextFileW(h, &found));
  const DWORD code = ::GetLastError();
  ::FindClose(h);
  if (code != ERROR_NO_MORE_FILES) {
    listing.error = systemErrorText(code);
    listing.entries.clear();
  }
  return listing;
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
  return windowsPathInFolder(folder, name);
}

}  // namespace z8

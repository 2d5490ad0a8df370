#include "z8/base/windows_path.h"

#include <array>

namespace z8 {
namespace {

// MAX_PATH less the room CreateDirectoryW keeps for an 8.3 name: the shortest path the legacy
// form can fail on.
constexpr size_t kLegacyPathLimit = 260 - 12;

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool equalsUpper(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != b[i]) return false;
  return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool isWindowsDeviceName(std::string_view path) {
  if (path.size() >= 4 && isSeparator(path[0]) && isSeparator(path[1]) && path[2] == '.' && isSeparator(path[3]))
    return true;
  const size_t cut = path.find_last_of("\\/:");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  // The extension and trailing spaces or dots do not count: "nul.png" and "NUL " are devices.
  name = name.substr(0, name.find('.'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kPlain = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kPlain)
    if (equalsUpper(name, device)) return true;
  if (name.size() < 4) return false;
  const std::string_view stem = name.substr(0, 3), digit = name.substr(3);
  if (!equalsUpper(stem, "COM") && !equalsUpper(stem, "LPT")) return false;
  // COM1-9 and LPT1-9, 0 too, and the superscript digits 1, 2, 3 (U+00B9, U+00B2, U+00B3).
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" || digit == "\xC2\xB2" ||
         digit == "\xC2\xB3";
}

std::u16string extendedLengthPath(std::u16string_view fullPath) {
  const std::u16string path(fullPath);
  if (path.size() < kLegacyPathLimit || path.rfind(u"\\\\?\\", 0) == 0 || path.rfind(u"\\\\.\\", 0) == 0) return path;
  if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') return u"\\\\?\\" + path;
  if (path.rfind(u"\\\\", 0) == 0) return u"\\\\?\\UNC\\" + path.substr(2);
  return path;
}

std::string windowsPathInFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  for (char& c : path)
    if (c == '/') c = '\\';
  const bool driveAlone = path.size() == 2 && path[1] == ':';
  if (!path.empty() && path.back() != '\\' && !driveAlone) path += '\\';
  return path.append(name);
}

}  // namespace z8

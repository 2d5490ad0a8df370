/*
 * Carries text and paths between the program's UTF-8 and the UTF-16 of the wide Windows calls, and
 * words Win32 error codes as POSIX systems do. A path is converted first, then made absolute by
 * the system, and last put through extendedLengthPath. Conversions and systemPath answer nullopt
 * on failure, so callers must check before use.
 */
#include "z8/base/windows_system.h"

#include <vector>

#include "z8/base/utf16.h"
#include "z8/base/windows_path.h"

namespace z8 {

std::optional<std::wstring> wideFromUtf8(const std::string& text) {
  std::optional<std::u16string> u = utf16FromUtf8(text);
  if (!u) return std::nullopt;
  // wchar_t is 16 bits on Windows, so units copy one for one, surrogate pairs included.
  return std::wstring(u->begin(), u->end());
}

std::optional<std::string> utf8FromWide(const std::wstring& text) {
  return utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::optional<std::wstring> systemPath(const std::string& path) {
  std::optional<std::wstring> wide = wideFromUtf8(path);
  if (!wide || wide->empty()) return std::nullopt;
  std::vector<wchar_t> full(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = ::GetFullPathNameW(wide->c_str(), DWORD(full.size()), full.data(), nullptr);
    if (n == 0) return std::nullopt;
    // On success n leaves out the terminator; when the buffer is too small it is the size needed,
    // terminator included. A result of 300 characters first gives 301, then 300 in the resized
    // buffer.
    if (n < full.size()) {
      std::u16string longForm = extendedLengthPath(std::u16string(full.begin(), full.begin() + n));
      return std::wstring(longForm.begin(), longForm.end());
    }
    full.resize(n);
  }
  return std::nullopt;
}

std::string systemErrorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH: return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "Permission denied";
    case ERROR_FILENAME_EXCED_RANGE: return "File name too long";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
    case ERROR_BAD_EXE_FORMAT: return "Exec format error";
    case ERROR_DIRECTORY: return "Not a directory";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS: return "File exists";
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return "Broken pipe";
    case ERROR_WRITE_PROTECT: return "Read-only file system";
    case ERROR_CANCELLED: return "Operation canceled";
    default: return "Windows error " + std::to_string(code);
  }
}

}  // namespace z8

// The Windows boundary, for the Windows pieces only: paths as the wide file functions take them,
// and system errors in the words the POSIX pieces use, so that both platforms report alike.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace z8 {

// A UTF-8 path as a full, wide path; in the extended-length form where it is long.
// Nothing when the path is not UTF-8 or cannot be made full.
std::optional<std::wstring> systemPath(const std::string& path);

std::optional<std::wstring> wideFromUtf8(const std::string& text);
std::optional<std::string> utf8FromWide(const std::wstring& text);

// GetLastError's code as the C library's strerror would word the nearest POSIX error.
std::string systemErrorText(DWORD code);

}  // namespace z8

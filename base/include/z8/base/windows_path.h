// Rules of Windows path names that decide what a path means, as pure functions so that they are
// tested everywhere; the Windows pieces of the host apply them at the system boundary.
#pragma once

#include <string>
#include <string_view>

namespace z8 {

// True when the path names a device rather than a file: the device namespace (\\.\X), or a last
// component that Windows maps to a device in any folder (NUL, CON, PRN, AUX, COM0-9, LPT0-9,
// CONIN$, CONOUT$; any case, with or without an extension or trailing spaces).
bool isWindowsDeviceName(std::string_view path);

// The form of a full path (as GetFullPathNameW gives it: backslashes, no . or ..) that the file
// functions take beyond MAX_PATH: \\?\C:\... or \\?\UNC\server\share\...; shorter paths and
// paths already in a namespace come back as they are.
std::u16string extendedLengthPath(std::u16string_view fullPath);

// `name` inside `folder` as Windows writes paths: the folder's slashes turned to backslashes,
// then one backslash before the name (none after a drive alone, "C:", which names its current
// folder, nor after a separator).
std::string windowsPathInFolder(std::string_view folder, std::string_view name);

}  // namespace z8

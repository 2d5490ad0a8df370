/*
 * Inspects paths and opens files for reading through Win32 handles. Both functions convert the
 * name with systemPath first and report failures as system error text. inspectPath closes its
 * handle before returning, while openForReading passes its handle on to a C runtime descriptor.
 */
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "z8/base/path_facts.h"
#include "z8/base/windows_path.h"
#include "z8/base/windows_system.h"

namespace z8 {

PathFacts inspectPath(const std::string& path, PathAccess access) {
  PathFacts facts;
  // A device is refused by its name: opening COM1 or CON may wait on hardware or a console.
  if (isWindowsDeviceName(path)) {
    facts.kind = PathKind::other;
    return facts;
  }
  std::optional<std::wstring> name = systemPath(path);
  if (!name) {
    facts.error = systemErrorText(ERROR_INVALID_NAME);
    return facts;
  }
  // With GENERIC_READ the open itself proves that the contents can be read; the attribute right
  // alone is enough to describe a file.
  const DWORD rights = access == PathAccess::read ? GENERIC_READ : FILE_READ_ATTRIBUTES;
  // Backup semantics open folders too; sharing everything leaves the file usable by others.
  HANDLE h = ::CreateFileW(name->c_str(), rights, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    facts.error = systemErrorText(::GetLastError());
    return facts;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    facts.kind = PathKind::other;
  } else if (!::GetFileInformationByHandle(h, &info)) {
    facts.error = systemErrorText(::GetLastError());
  } else {
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.kind = folder ? PathKind::directory : PathKind::regular;
    // The size comes in two 32-bit halves, widened before the shift: high 1 and low 5 make
    // 4294967301.
    facts.size = folder ? 0 : (uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    facts.identity = {info.dwVolumeSerialNumber, (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  ::CloseHandle(h);
  return facts;
}

int openForReading(const std::string& path, std::string& error) {
  std::optional<std::wstring> name = systemPath(path);
  if (!name) {
    error = systemErrorText(ERROR_INVALID_NAME);
    return -1;
  }
  HANDLE h = ::CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = systemErrorText(::GetLastError());
    return -1;
  }
  // On success the descriptor owns the handle, and closing the descriptor closes both; on failure
  // the handle is still ours to close. Binary mode keeps line ends and Ctrl+Z bytes as they are.
  int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    // _open_osfhandle reports through errno, not the last error, so the code is named here.
    error = systemErrorText(ERROR_TOO_MANY_OPEN_FILES);
    ::CloseHandle(h);
  }
  return fd;
}

}  // namespace z8

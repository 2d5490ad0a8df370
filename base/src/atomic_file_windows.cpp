// Whole files written atomically on Windows: a temporary file in the target's folder, flushed
// to disk, then moved over the target with MoveFileExW (replace, write-through).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "z8/base/atomic_file.h"
#include "z8/base/stop_signals.h"
#include "z8/base/windows_system.h"

namespace z8 {
namespace {

constexpr int kNameAttempts = 100;

std::string randomSuffix(std::mt19937& random) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(6, 'x');
  for (char& c : s) c = kLetters[random() % (sizeof kLetters - 1)];
  return s;
}

// A new temporary file, opened as a C run-time descriptor; -1 with `error` set when none can be made.
int createTemporary(const std::string& prefix, std::string& name, std::string& error) {
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = prefix + randomSuffix(random);
    std::optional<std::wstring> wide = systemPath(name);
    if (!wide) {
      error = systemErrorText(ERROR_INVALID_NAME);
      return -1;
    }
    // Shared for deletion: a program that must end while the file is being written removes it
    // still open (it goes with the last handle).
    HANDLE h = ::CreateFileW(wide->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      error = systemErrorText(::GetLastError());
      return -1;
    }
    int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0) {
      error = std::strerror(errno);
      ::CloseHandle(h);
      ::DeleteFileW(wide->c_str());
    }
    return fd;
  }
  error = systemErrorText(ERROR_FILE_EXISTS);
  return -1;
}

void removeFile(const std::string& path) {
  if (std::optional<std::wstring> wide = systemPath(path)) ::DeleteFileW(wide->c_str());
}

}  // namespace

std::string writeAllTo(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const unsigned piece = unsigned(std::min<size_t>(bytes.size() - done, size_t(1) << 30));
    int n = ::_write(fd, bytes.data() + done, piece);
    if (n <= 0) return n < 0 ? std::strerror(errno) : "short write";
    done += size_t(n);
  }
  return {};
}

std::string writeAtomically(const std::string& path, const std::string& what, const ContentWriter& write) {
  if (path.empty() || path.back() == '/' || path.back() == '\\') return "the output path names no file";
  // The temporary file is made and later moved with stop requests held off, so a stop request
  // either removes it or finds it in place under its final name.
  StopCleanup cleanup;
  std::string tmp, error = systemErrorText(ERROR_CANCELLED);
  int fd = -1;
  holdingStop([&] {
    if (stopRequested()) return;
    fd = createTemporary(temporaryPrefixFor(path), tmp, error);
    if (fd >= 0) cleanup.hold([tmp] { removeFile(tmp); });
  });
  if (fd < 0) return "cannot create a temporary file in " + folderOf(path) + ": " + error;
  std::string problem = write(fd);
  if (problem.empty() && !::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))))
    problem = systemErrorText(::GetLastError());
  if (::_close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  if (problem.empty()) {
    const std::optional<std::wstring> from = systemPath(tmp), to = systemPath(path);
    holdingStop([&] {
      if (from && to && ::MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        cleanup.release();
      else
        problem = "cannot move " + what + " into place at " + path + ": " +
                  systemErrorText(from && to ? ::GetLastError() : ERROR_INVALID_NAME);
    });
    if (problem.empty()) return {};
  } else {
    problem = "cannot write " + what + ": " + problem;
  }
  removeFile(tmp);
  return problem;
}

std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  return writeAtomically(path, "the file", [&](int fd) { return writeAllTo(fd, bytes); });
}

}  // namespace z8

/*
 * Builds the content under a temporary name in the target's own directory and renames it over the
 * target at the end. writeAtomically fixes the order (create, set mode, write through a callback,
 * sync, close, rename), and an empty string means success at every level.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace z8::host {
namespace {

std::string directoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// umask can only be read by setting it, so the second call restores it. mkstemp creates files as
// 0600; a mask of 022 gives 0644 here, as for an ordinary new file.
mode_t creationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string temporaryPrefixFor(const std::string& path) { return directoryOf(path) + "/." + baseName(path) + ".tmp-"; }

std::string writeAllTo(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A short write moves `done` forward and the loop sends the rest; EINTR retries the same
    // range.
    if (n > 0)
      done += size_t(n);
    else if (n < 0 && errno != EINTR)
      return std::strerror(errno);
  }
  return {};
}

std::string writeAtomically(const std::string& path, const std::string& what, const ContentWriter& write) {
  if (path.empty() || path.back() == '/') return "the output path names no file";
  std::string tmpl = temporaryPrefixFor(path) + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  // mkstemp rewrites the X's in place, so it needs a writable, terminated buffer.
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return "cannot create a temporary file in " + directoryOf(path) + ": " + std::strerror(errno);
  const std::string tmp(name.data());
  ::fchmod(fd, creationMode());
  std::string failure = write(fd);
  // Syncing before the rename keeps the target name from pointing at content not yet on disk.
  if (failure.empty() && ::fsync(fd) != 0) failure = std::strerror(errno);
  if (::close(fd) != 0 && failure.empty()) failure = std::strerror(errno);
  if (!failure.empty()) {
    ::unlink(tmp.c_str());
    return "cannot write " + what + ": " + failure;
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    std::string e = std::strerror(errno);
    ::unlink(tmp.c_str());
    return "cannot move " + what + " into place at " + path + ": " + e;
  }
  return {};
}

std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  return writeAtomically(path, "the file", [&](int fd) { return writeAllTo(fd, bytes); });
}

}  // namespace z8::host

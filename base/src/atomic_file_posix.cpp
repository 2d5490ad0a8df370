/*
 * Replaces a whole file in one step: the new bytes go to a temporary file in the target's folder,
 * are synced, and a rename puts them under the final name. writeFileAtomically passes
 * writeAtomically a callback that runs writeAllTo on the open descriptor. Problems travel back as
 * text, and an empty string means success.
 */
#include "z8/base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "z8/base/stop_signals.h"

namespace z8 {
namespace {

// mkstemp makes its file with mode 0600, so the usual mode is worked out here: a mask of 022 gives
// 0644. umask tells the old mask only while setting a new one, hence two calls.
mode_t creationMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string writeAllTo(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (n == 0)
      return "short write";  // no progress: trying again would spin
    else if (errno != EINTR)
      return std::strerror(errno);
  }
  return {};
}

std::string writeAtomically(const std::string& path, const std::string& what, const ContentWriter& write) {
  if (path.empty() || path.back() == '/') return "the output path names no file";
  std::string tmpl = temporaryPrefixFor(path) + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  // The temporary file is made and later renamed with stop requests held off, so a stop request
  // either removes it or finds it in place under its final name.
  StopCleanup cleanup;
  // ECANCELED is what gets reported when a stop request came first and mkstemp did not run.
  int fd = -1, failure = ECANCELED;
  holdingStop([&] {
    if (stopRequested()) return;
    fd = ::mkstemp(name.data());
    failure = errno;
    if (fd >= 0) cleanup.hold([tmp = std::string(name.data())] { ::unlink(tmp.c_str()); });
  });
  if (fd < 0) return "cannot create a temporary file in " + folderOf(path) + ": " + std::strerror(failure);
  const std::string tmp(name.data());
  ::fchmod(fd, creationMode());
  std::string problem = write(fd);
  if (problem.empty() && ::fsync(fd) != 0) problem = std::strerror(errno);
  // Closed even after a failure, but the first problem is the one kept.
  if (::close(fd) != 0 && problem.empty()) problem = std::strerror(errno);
  if (problem.empty()) {
    holdingStop([&] {
      if (::rename(tmp.c_str(), path.c_str()) != 0)
        problem = "cannot move " + what + " into place at " + path + ": " + std::strerror(errno);
      else
        cleanup.release();
    });
    if (problem.empty()) return {};
  } else {
    problem = "cannot write " + what + ": " + problem;
  }
  ::unlink(tmp.c_str());
  return problem;
}

std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  return writeAtomically(path, "the file", [&](int fd) { return writeAllTo(fd, bytes); });
}

}  // namespace z8

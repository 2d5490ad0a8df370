/*
 * Reports what a path names and opens files for reading, through POSIX calls. A successful stat
 * goes through describe; failure turns errno into text, so it has to run before another call can
 * change errno.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "z8/base/path_facts.h"

namespace z8 {
namespace {

PathFacts describe(const struct stat& st) {
  PathFacts facts;
  facts.kind = S_ISREG(st.st_mode) ? PathKind::regular : S_ISDIR(st.st_mode) ? PathKind::directory : PathKind::other;
  // Only a regular file reports its st_size; a folder or device gets 0.
  facts.size = facts.kind == PathKind::regular ? uint64_t(st.st_size) : 0;
  facts.identity = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return facts;
}

PathFacts failure() {
  PathFacts facts;
  facts.error = std::strerror(errno);
  return facts;
}

}  // namespace

PathFacts inspectPath(const std::string& path, PathAccess access) {
  struct stat st {};
  if (access == PathAccess::lookOnly) return ::stat(path.c_str(), &st) == 0 ? describe(st) : failure();
  // Not blocking, so that a FIFO is refused instead of waiting for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failure();
  // Asks the open descriptor, not the path again, so the facts belong to the very file that proved
  // readable.
  PathFacts facts = ::fstat(fd, &st) == 0 ? describe(st) : failure();
  ::close(fd);
  return facts;
}

int openForReading(const std::string& path, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) error = std::strerror(errno);
  return fd;
}

}  // namespace z8

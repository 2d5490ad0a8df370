#include "z8/base/standard_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace z8 {
namespace {

// Every request builds its decoder, frames and record afresh. glibc would hand each large block
// back to the system when freed, so every request paid page faults on new memory again (about
// 15% of a 256-tile stream's time; a 48-tile 12 MP grid: 360 ms on one processor instead of
// 130 ms); kept in the heap, the next request reuses it.
void keepFreedBlocksForReuse() {
#ifdef __GLIBC__
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace

bool setBinaryMode(std::FILE* stream) {
#ifdef _WIN32
  return _setmode(_fileno(stream), _O_BINARY) != -1;
#else
  (void)stream;
  return true;
#endif
}

void reportBrokenPipesAsWriteErrors() {
#ifndef _WIN32
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool writeUnlessStuck(std::FILE* stream, std::string_view text, double seconds) {
#ifdef _WIN32
  (void)seconds;
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
#else
  if (std::fflush(stream) != 0) return false;
  const int fd = ::fileno(stream);
  const int wait = int(seconds * 1000);
  for (size_t at = 0; at < text.size();) {
    // Ready for writing means room for PIPE_BUF bytes at least, so no larger write is made.
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, wait);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0 || (ready.revents & (POLLERR | POLLNVAL))) return false;
    const ssize_t w = ::write(fd, text.data() + at, std::min<size_t>(PIPE_BUF, text.size() - at));
    if (w < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (w <= 0) return false;
    at += size_t(w);
  }
  return true;
#endif
}

int runOnStandardStreams(int argumentCount, int (*run)(int, ByteSource&, ByteSink&), int streamsStatus,
                         int failureStatus) {
  reportBrokenPipesAsWriteErrors();
  if (!setBinaryMode(stdin) || !setBinaryMode(stdout)) return streamsStatus;
  keepFreedBlocksForReuse();
  StdioSource in(stdin);
  StdioSink out(stdout);
  try {
    return run(argumentCount, in, out);
  } catch (...) { return failureStatus; }
}

}  // namespace z8

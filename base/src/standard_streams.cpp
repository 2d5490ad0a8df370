#include "z8/base/standard_streams.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <csignal>
#endif

namespace z8 {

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

}  // namespace z8

#include <limits.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

#include <csignal>
#include <vector>

#include "process_setup.h"

namespace z8::host {

const char kStopHelp[] =
    "SIGTERM, SIGINT or SIGHUP ends every program z8_host started (folders: every worker) and\n"
    "removes every temporary file; z8_host then exits with 128 plus the signal's number.\n";
const char kStopStatus[] = "128+N";
const char kStopStatusMeaning[] =
    "ended by signal N (SIGTERM, SIGINT or SIGHUP): every program and worker ended, every temporary file removed";

bool isHelpSwitch(const std::string& argument) { return argument == "--help"; }

std::string ownProgramPath() {
  std::vector<char> buf(PATH_MAX + 1, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  return n <= 0 ? std::string() : std::string(buf.data(), size_t(n));
}

void prepareProcess() {
  // A closed pipe on standard output shows as a failed write, not as the end of z8_host halfway
  // through writing its output.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // Large buffers (decoder replies, the file's bytes, coded strips) from the system and back to
  // it when freed. Left to itself, glibc raises this bound to the largest buffer freed so far,
  // and the next ones of that size then stay in its heaps after use: 4 MiB more at the HDR
  // PNG's peak on a 12-megapixel grid.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace z8::host

int main(int argc, char** argv) { return z8::host::hostMain(argc, argv); }

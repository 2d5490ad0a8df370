#include "z8/testing/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <thread>

#include "z8/base/child_process.h"
#include "z8/testing/fixture_dump.h"

namespace z8::testing {
namespace {

// Closes the descriptor when the run is over, whatever way it ends.
struct OpenFile {
  int fd = -1;
  OpenFile(const std::string& path, int flags) {
    if (!path.empty()) {
      fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
      if (fd < 0) throw std::runtime_error("cannot open " + path);
    }
  }
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether `pid` names a process that has not ended: state Z (a zombie) has.
bool running(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace

bool processEndsSoon(int pid) {
  for (int i = 0; i < 300 && running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !running(pid);
}

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  OpenFile in(options.stdinPath, O_RDONLY);
  OpenFile out(options.stdoutPath, O_WRONLY | O_CREAT | O_TRUNC);

  ChildInput input;
  input.fd = in.fd;
  input.closed = options.stdinPath.empty() && options.closeStdin;
  if (options.stdinPath.empty() && !options.closeStdin) {
    dumpFixture(options.stdinBytes.data(), options.stdinBytes.size());
    input.bytes = {reinterpret_cast<const uint8_t*>(options.stdinBytes.data()), options.stdinBytes.size()};
  }
  // A test sees everything the program wrote.
  ChildOutput output;
  output.cap = std::numeric_limits<size_t>::max();
  output.errorCap = std::numeric_limits<size_t>::max();
  output.fd = out.fd;
  OpenFile gone("", 0);
  if (options.readerGone) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    ::close(fds[0]);
    gone.fd = output.fd = fds[1];
  }

  std::vector<std::string> args(argv.begin() + 1, argv.end());
  ChildResult r = runChild(argv[0], args, input, output);
  if (!r.started) throw std::runtime_error("cannot start " + argv[0]);

  ProcessResult result;
  result.exitStatus = r.exited ? r.exitStatus : 128 + r.signal;
  result.out.assign(r.out.begin(), r.out.end());
  result.err = std::move(r.err);
  return result;
}

}  // namespace z8::testing

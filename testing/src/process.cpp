/*
 * Runs a program as a child process and collects its exit status, standard output and standard
 * error. One way hands the whole run to runChild, after turning the options into descriptors that
 * close themselves on return or throw. The other spawns the program itself over two pipes, so that
 * the caller can act while the output is left unread. Both need a non-empty argv and throw when
 * the program cannot be started.
 */
#include "z8/testing/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <thread>

#include "z8/base/child_process.h"
#include "z8/testing/fixture_dump.h"

extern char** environ;

namespace z8::testing {
namespace {

// Closes the descriptor when the run is over, whatever way it ends.
struct OpenFile {
  // Stays -1 for an empty path, so the destructor has nothing to close.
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
  // The name in parentheses may itself hold spaces or ')', so the state is looked for after the
  // last one: in "42 (a) b) Z 1" it is the Z two places on. A process already reaped has no stat
  // file, which leaves the text empty and gives false.
  size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace

bool processEndsSoon(int pid) {
  // Up to 300 waits of 10 ms, about 3 seconds.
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
    // With the read end already closed, the child's writes to standard output find no reader. This
    // replaces any stdoutPath descriptor, and `gone` closes the write end on return.
    gone.fd = output.fd = fds[1];
  }

  std::vector<std::string> args(argv.begin() + 1, argv.end());
  ChildResult r = runChild(argv[0], args, input, output);
  if (!r.started) throw std::runtime_error("cannot start " + argv[0]);

  ProcessResult result;
  // The shell's convention: a child ended by signal 9 gives 137.
  result.exitStatus = r.exited ? r.exitStatus : 128 + r.signal;
  result.out.assign(r.out.begin(), r.out.end());
  result.err = std::move(r.err);
  return result;
}

ProcessResult runProcessPausingOutput(const std::vector<std::string>& argv, const std::string& stdinPath,
                                      size_t firstBytes, const std::function<void()>& meanwhile) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.empty() ? "/dev/null" : stdinPath.c_str(), O_RDONLY, 0);
  // The copies at 1 and 2 survive the exec, while O_CLOEXEC drops the original pipe ends in the
  // child.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  ProcessResult result;
  auto readInto = [](int fd, std::string& text, size_t most) {
    char buffer[65536];
    // `most` bounds the total in `text`, so the later call appends to what the first one read.
    while (text.size() < most) {
      const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, most - text.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text.append(buffer, size_t(n));
    }
  };
  if (spawned == 0) {
    // Stops at firstBytes or at end of output; during meanwhile() a child that fills the pipe
    // blocks.
    readInto(out[0], result.out, firstBytes);
    meanwhile();
    readInto(out[0], result.out, std::numeric_limits<size_t>::max());
    readInto(err[0], result.err, std::numeric_limits<size_t>::max());
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  ::close(out[0]);
  ::close(err[0]);
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  return result;
}

}  // namespace z8::testing

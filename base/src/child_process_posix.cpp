#include "z8/base/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "deadline.h"
#include "running_children.h"

extern char** environ;

namespace z8 {
namespace {

std::atomic<bool> sharedGroup{false};
std::atomic<Shortage> firstShortage{Shortage::none};

// The start failed with `error`: a shortage when the system refused a resource.
void noteStartFailure(ChildResult& result, int error) {
  result.startError = std::strerror(error);
  result.shortage = error == EMFILE || error == ENFILE ? Shortage::openFiles
                    : error == EAGAIN                  ? Shortage::processes
                    : error == ENOMEM                  ? Shortage::memory
                                                       : Shortage::none;
  Shortage none = Shortage::none;
  if (result.shortage != Shortage::none) firstShortage.compare_exchange_strong(none, result.shortage);
}

}  // namespace

void childrenJoinOwnGroup() { sharedGroup = true; }

Shortage startShortage() { return firstShortage; }

namespace detail {

pid_t killTargetOf(pid_t child) { return sharedGroup ? child : -child; }

}  // namespace detail
namespace {

constexpr size_t kChunk = 256 * 1024;

// How often the runner looks whether the child itself has ended while its pipes stay open.
constexpr int kExitCheckMilliseconds = 20;
// After the child's group was ended, what it wrote is read for this long at most: a process that
// left the group may hold the pipes for ever.
constexpr int kDrainMilliseconds = 1000;

// A child that stops reading must give us EPIPE, not kill the host.
void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// Our ends and the child's ends of its three standard streams.
struct ChildPipes {
  Pipe in, out, err;
  bool feedsBytes = false;   // standard input is the caller's bytes
  bool readsOutput = false;  // standard output comes back to us

  void closeChildEnds() { closeFd(in.read), closeFd(out.write), closeFd(err.write); }
  void closeOurEnds() { closeFd(in.write), closeFd(out.read), closeFd(err.read); }
};

using detail::Deadline;

std::optional<std::string> executableProblem(const std::string& program) {
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) return "not an executable file";
  return std::nullopt;
}

bool openPipes(const ChildInput& input, const ChildOutput& output, ChildPipes& pipes) {
  pipes.feedsBytes = input.fd < 0 && !input.closed;
  pipes.readsOutput = output.fd < 0;
  if ((pipes.feedsBytes && !pipes.in.open()) || (pipes.readsOutput && !pipes.out.open()) || !pipes.err.open()) {
    int failure = errno;
    pipes.closeChildEnds();
    pipes.closeOurEnds();
    errno = failure;
    return false;
  }
  return true;
}

// Returns posix_spawn's error number; the child's ends of the pipes are closed either way.
int spawn(const std::string& program, const std::vector<std::string>& args, const ChildInput& input,
          const ChildOutput& output, ChildPipes& pipes, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.closed)
    posix_spawn_file_actions_addclose(&actions, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, pipes.feedsBytes ? pipes.in.read : input.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, pipes.readsOutput ? pipes.out.write : output.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, pipes.err.write, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with SIGPIPE as a shell would give it, not ignored as it is here: each
  // program decides for itself what a reader that went away means. It gets no blocked signals
  // (the stop handling blocks some here), and a process group of its own, so that ending it ends
  // whatever it started too.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, sharedGroup ? ::getpgrp() : 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  int rc = detail::startRegisteredChild(
      [&](pid_t& started) {
        return ::posix_spawn(&started, program.c_str(), &actions, &attributes, argv.data(), environ);
      },
      output.graceSeconds, pid);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  pipes.closeChildEnds();
  return rc;
}

// One started child: its pipes, its deadline and what has come back so far.
class RunningChild {
 public:
  RunningChild(pid_t pid, ChildPipes& pipes, const ChildInput& input, const ChildOutput& output, ChildResult& result)
      : pid_(pid),
        pipes_(pipes),
        input_(input),
        output_(output),
        result_(result),
        chunk_(kChunk),
        deadline_(output.deadlineSeconds) {
    prepareInput();
    result_.out.reserve(std::min(output_.expected, output_.cap));
  }

  // Writes the request while reading the answer: a child that fills its output pipe before it
  // has read all of its input would otherwise deadlock with us. A child that has ended is done
  // even while something it started holds its pipes: that goes with its group.
  void exchange() {
    while (pipes_.out.read >= 0 || pipes_.err.read >= 0) {
      if (deadline_.passed()) {
        endOverdue();
        break;
      }
      if (leaderEnded()) {
        ::kill(detail::killTargetOf(pid_), SIGKILL);
        drain();
        break;
      }
      int wait = deadline_.limited() ? std::min(int(deadline_.millisecondsLeft(60'000)), kExitCheckMilliseconds)
                                     : kExitCheckMilliseconds;
      if (!poll(wait)) break;
    }
    pipes_.closeOurEnds();
  }

  // A child may close its streams and still run on: the deadline holds for its exit too. The
  // group is ended before the child is reaped, while its id cannot yet name another group.
  void reap() {
    while (!result_.timedOut && !leaderEnded(!deadline_.limited())) {
      if (deadline_.passed()) {
        endOverdue();
        break;
      }
      ::usleep(2000);
    }
    if (result_.timedOut) awaitGrace();
    ::kill(detail::killTargetOf(pid_), SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    detail::forgetChild(pid_);
    if (WIFEXITED(status)) {
      result_.exited = true;
      result_.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result_.signal = WTERMSIG(status);
    }
  }

 private:
  // Whether the child itself has ended, without reaping it.
  bool leaderEnded(bool block = false) const {
    siginfo_t info{};
    int flags = WEXITED | WNOWAIT | (block ? 0 : WNOHANG);
    while (::waitid(P_PID, id_t(pid_), &info, flags) != 0)
      if (errno != EINTR) return true;
    return info.si_pid == pid_;
  }

  // False when polling failed for good.
  bool poll(int milliseconds) {
    pollfd fds[3];
    int n = 0;
    int inIdx = -1, outIdx = -1, errIdx = -1;
    if (pipes_.in.write >= 0) fds[inIdx = n++] = {pipes_.in.write, POLLOUT, 0};
    if (pipes_.out.read >= 0) fds[outIdx = n++] = {pipes_.out.read, POLLIN, 0};
    if (pipes_.err.read >= 0) fds[errIdx = n++] = {pipes_.err.read, POLLIN, 0};
    if (::poll(fds, nfds_t(n), milliseconds) < 0) return errno == EINTR;
    if (inIdx >= 0 && fds[inIdx].revents) feedInput();
    if (outIdx >= 0 && fds[outIdx].revents) readOutput();
    if (errIdx >= 0 && fds[errIdx].revents) readError();
    return true;
  }

  // What the ended group left in the pipes, up to their end or for a short while.
  void drain() {
    closeFd(pipes_.in.write);
    Deadline bound(kDrainMilliseconds / 1000.0);
    while ((pipes_.out.read >= 0 || pipes_.err.read >= 0) && !bound.passed())
      if (!poll(int(bound.millisecondsLeft(60'000)))) break;
  }

  // A child given a grace period was asked to end; it gets that long before it is killed.
  void awaitGrace() {
    Deadline grace(output_.graceSeconds);
    while (grace.limited() && !grace.passed() && !leaderEnded()) ::usleep(2000);
  }
  // Empty input is closed at once; otherwise it is written without blocking as the pipe drains.
  void prepareInput() {
    if (!pipes_.feedsBytes) return;
    if (input_.bytes.empty())
      closeFd(pipes_.in.write);
    else
      ::fcntl(pipes_.in.write, F_SETFL, ::fcntl(pipes_.in.write, F_GETFL) | O_NONBLOCK);
  }

  void feedInput() {
    size_t todo = std::min(kChunk, input_.bytes.size() - written_);
    ssize_t w = ::write(pipes_.in.write, input_.bytes.data() + written_, todo);
    if (w > 0) written_ += size_t(w);
    // A child that closed its input early has decided already; its status tells us how.
    if ((w < 0 && errno != EAGAIN && errno != EINTR) || written_ == input_.bytes.size()) closeFd(pipes_.in.write);
  }

  void readOutput() {
    ssize_t r = ::read(pipes_.out.read, chunk_.data(), chunk_.size());
    if (r > 0) {
      if (result_.out.size() + size_t(r) > output_.cap) {
        result_.outputOverflow = true;
        ::kill(detail::killTargetOf(pid_), SIGKILL);
        closeFd(pipes_.out.read);
        closeFd(pipes_.in.write);
      } else {
        result_.out.insert(result_.out.end(), chunk_.begin(), chunk_.begin() + r);
      }
    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
      closeFd(pipes_.out.read);
    }
  }

  // Standard error past its cap is read and dropped, so the child never blocks on it.
  void readError() {
    ssize_t r = ::read(pipes_.err.read, chunk_.data(), chunk_.size());
    if (r > 0) {
      const size_t cap = output_.errorCap;
      size_t keep = std::min(size_t(r), cap - std::min(cap, result_.err.size()));
      result_.err.append(reinterpret_cast<const char*>(chunk_.data()), keep);
    } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
      closeFd(pipes_.err.read);
    }
  }

  void endOverdue() {
    result_.timedOut = true;
    ::kill(detail::killTargetOf(pid_), output_.graceSeconds > 0 ? SIGTERM : SIGKILL);
    pipes_.closeOurEnds();
  }

  pid_t pid_;
  ChildPipes& pipes_;
  const ChildInput& input_;
  const ChildOutput& output_;
  ChildResult& result_;
  std::vector<uint8_t> chunk_;
  size_t written_ = 0;
  Deadline deadline_;
};

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildInput& input,
                     const ChildOutput& output) {
  ignoreSigpipe();
  ChildResult result;
  if (std::optional<std::string> problem = executableProblem(program)) {
    result.startError = *problem;
    return result;
  }
  ChildPipes pipes;
  if (!openPipes(input, output, pipes)) {
    noteStartFailure(result, errno);
    return result;
  }
  pid_t pid = 0;
  if (int rc = spawn(program, args, input, output, pipes, pid); rc != 0) {
    noteStartFailure(result, rc);
    pipes.closeOurEnds();
    return result;
  }
  result.started = true;

  RunningChild child(pid, pipes, input, output, result);
  child.exchange();
  child.reap();
  return result;
}

}  // namespace z8

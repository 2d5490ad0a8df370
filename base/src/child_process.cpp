/*
 * Runs a program to its end and gathers its output, error text and exit status in one ChildResult.
 * runChild checks the program, opens pipes only for streams the caller gave no descriptor for,
 * spawns the child, serves the pipes from one poll loop, then reaps it. Failures up to the spawn
 * are reported in startError; a passed deadline or too much output kills the child and sets a
 * flag.
 */
#include "z8/base/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

extern char** environ;

namespace z8 {
namespace {

constexpr size_t kChunk = 256 * 1024;

// A child that stops reading must give us EPIPE, not kill the host.
void ignoreSigpipe() {
  static std::once_flag once;
  std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

struct Pipe {
  int read = -1;
  int write = -1;
  bool open() {
    int fds[2];
    // With O_CLOEXEC the child keeps only the copies made on descriptors 0 to 2. If it inherited
    // the write end of its own input, that input would not reach end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
};

// The -1 makes a repeated call do nothing and tells the poll loop that this stream is finished.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const ChildInput& input, const ChildOutput& output) {
  const size_t outputCap = output.cap;
  const size_t kStderrCap = output.errorCap;
  ignoreSigpipe();
  ChildResult result;

  struct stat st {};
  if (::stat(program.c_str(), &st) != 0) {
    result.startError = std::strerror(errno);
    return result;
  }
  if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    result.startError = "not an executable file";
    return result;
  }

  Pipe in, out, err;
  // A closed input wins over a descriptor, and the bytes are used only when neither is given.
  bool useBytes = input.fd < 0 && !input.closed;
  bool readOutput = output.fd < 0;
  if ((useBytes && !in.open()) || (readOutput && !out.open()) || !err.open()) {
    // Taken before the closes below, which may change errno.
    result.startError = std::strerror(errno);
    closeFd(in.read), closeFd(in.write), closeFd(out.read), closeFd(out.write);
    closeFd(err.read), closeFd(err.write);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.closed) posix_spawn_file_actions_addclose(&actions, 0);
  else posix_spawn_file_actions_adddup2(&actions, useBytes ? in.read : input.fd, 0);
  posix_spawn_file_actions_adddup2(&actions, readOutput ? out.write : output.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  // The child starts with SIGPIPE as a shell would give it, not ignored as it is here: each
  // program decides for itself what a reader that went away means.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // Our copies of the child's ends must go: out.read and err.read reach end of file only once no
  // write end is open, and the loop below waits for that.
  closeFd(in.read);
  closeFd(out.write);
  closeFd(err.write);
  if (rc != 0) {
    // posix_spawn returns its error number, so errno is not consulted.
    result.startError = std::strerror(rc);
    closeFd(in.write), closeFd(out.read), closeFd(err.read);
    return result;
  }
  result.started = true;

  // Empty input is closed at once so the child sees its end. Otherwise the pipe is made
  // non-blocking, since a large write could wait for a child that is itself waiting for us to
  // read.
  if (useBytes) {
    if (input.bytes.empty()) closeFd(in.write);
    else ::fcntl(in.write, F_SETFL, ::fcntl(in.write, F_GETFL) | O_NONBLOCK);
  }
  result.out.reserve(std::min(output.expected, outputCap));

  // Write the request while reading the answer: a child that fills its output pipe before
  // it has read all of its input would otherwise deadlock with us.
  size_t written = 0;
  std::vector<uint8_t> chunk(kChunk);
  using Clock = std::chrono::steady_clock;
  const bool limited = output.deadlineSeconds > 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(output.deadlineSeconds));
  auto millisecondsLeft = [&] {
    if (!limited) return -1;  // poll without a timeout
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A wait may end before the deadline, which the loop then checks again: with 90 seconds left,
    // poll waits at most 60 and then about 30.
    return int(std::clamp<long long>(left, 0, 60'000));
  };
  // Closing the pipes does not reap the child; the blocking waitpid further down does.
  auto endOverdue = [&] {
    result.timedOut = true;
    ::kill(pid, SIGKILL);
    closeFd(in.write), closeFd(out.read), closeFd(err.read);
  };
  while (out.read >= 0 || err.read >= 0) {
    if (limited && Clock::now() >= deadline) {
      endOverdue();
      break;
    }
    pollfd fds[3];
    int n = 0;
    int inIdx = -1, outIdx = -1, errIdx = -1;
    // A closed pipe gets no slot and its index stays -1, so the slots of the others shift down.
    if (in.write >= 0) fds[inIdx = n++] = {in.write, POLLOUT, 0};
    if (out.read >= 0) fds[outIdx = n++] = {out.read, POLLIN, 0};
    if (err.read >= 0) fds[errIdx = n++] = {err.read, POLLIN, 0};
    if (::poll(fds, nfds_t(n), millisecondsLeft()) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event counts, hang-up and error included: the write or read itself then shows what
    // happened.
    if (inIdx >= 0 && fds[inIdx].revents) {
      size_t todo = std::min(kChunk, input.bytes.size() - written);
      ssize_t w = ::write(in.write, input.bytes.data() + written, todo);
      if (w > 0) written += size_t(w);
      // A child that closed its input early has decided already; its status tells us how.
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.bytes.size()) closeFd(in.write);
    }
    if (outIdx >= 0 && fds[outIdx].revents) {
      ssize_t r = ::read(out.read, chunk.data(), chunk.size());
      if (r > 0) {
        // Checked before appending, so the kept output stays within the cap: with a cap of 100 and
        // 90 bytes held, a read of 20 is dropped whole.
        if (result.out.size() + size_t(r) > outputCap) {
          result.outputOverflow = true;
          ::kill(pid, SIGKILL);
          closeFd(out.read);
          closeFd(in.write);
        } else {
          result.out.insert(result.out.end(), chunk.begin(), chunk.begin() + r);
        }
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(out.read);
      }
    }
    if (errIdx >= 0 && fds[errIdx].revents) {
      ssize_t r = ::read(err.read, chunk.data(), chunk.size());
      if (r > 0) {
        // The inner min keeps the subtraction from wrapping. With a cap of 100 and 90 bytes held,
        // a read of 20 keeps 10; later reads keep none but still empty the pipe, so the child does
        // not block on it.
        size_t keep = std::min(size_t(r), kStderrCap - std::min(kStderrCap, result.err.size()));
        result.err.append(reinterpret_cast<const char*>(chunk.data()), keep);
      } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
        closeFd(err.read);
      }
    }
  }
  closeFd(in.write);
  closeFd(out.read);
  closeFd(err.read);

  int status = 0;
  // A child may close its streams and still run on: the deadline holds for its exit too.
  while (limited && !result.timedOut) {
    // Zero means the child is still running, so the loop sleeps 2 ms and asks again.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (Clock::now() >= deadline) {
      endOverdue();
      break;
    }
    ::usleep(2000);
  }
  // Only these two cases still have a child to reap; otherwise the loop above has already
  // collected its status, and a second wait would find no child.
  if (!limited || result.timedOut) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace z8

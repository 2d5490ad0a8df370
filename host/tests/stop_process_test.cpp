// z8_host under a stop request (SIGTERM, SIGINT or SIGHUP), in a single file and in a folder:
// whatever it is doing, every program and worker it started ends, no temporary file stays, one
// line says why, and the status is 128 plus the signal's number.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host_test_support.h"
#include "z8/base/cpu_count.h"

extern char** environ;

namespace z8::testing {
namespace {

using namespace std::chrono_literals;

std::string contents(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// z8_host started without waiting for it, its standard output and error going to files.
class Launched {
 public:
  // `outFd`, when given, is standard output instead of the file.
  Launched(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment, const fs::path& dir,
           int outFd = -1)
      : out_(dir / "stdout"), err_(dir / "stderr") {
    // The extra variables replace any of the same name.
    std::vector<std::string> env = extraEnvironment;
    for (char** e = environ; *e; ++e) {
      std::string_view entry(*e);
      auto named = [&](const std::string& extra) {
        return entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
      };
      if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(), named)) env.push_back(*e);
    }
    std::vector<char*> envp, argv = {const_cast<char*>(Z8_HOST_PATH)};
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0)
      posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
      posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawn(&pid_, Z8_HOST_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Launched() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int number) const { ::kill(pid_, number); }
  // The wait status, or -1 when z8_host was still running after `limit` (it is killed then).
  int await(std::chrono::seconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) return -1;
      std::this_thread::sleep_for(5ms);
    }
    reaped_ = true;
    return status;
  }
  std::string out() const { return contents(out_); }
  std::string err() const { return contents(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  bool reaped_ = false;
};

bool appears(const fs::path& path, std::chrono::seconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!fs::exists(path))
    if (std::chrono::steady_clock::now() > until)
      return false;
    else
      std::this_thread::sleep_for(5ms);
  return true;
}

TEST(StopProcess, EndsEveryChildRemovesEveryTemporaryFileAndSaysSo) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  struct Row {
    const char* label;
    bool folder;
    bool programHangs;  // else the output's fsync is under way
    int signal;
    const char* name;
  } rows[] = {
      {"file, output being made durable", false, false, SIGTERM, "SIGTERM"},
      {"file, a program running", false, true, SIGINT, "SIGINT"},
      {"folder, outputs being made durable", true, false, SIGHUP, "SIGHUP"},
      {"folder, programs running", true, true, SIGTERM, "SIGTERM"},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path dir = scratch("stop" + std::to_string(index++));
    const fs::path tools = toolsWith(dir / "tools", {"z8_sdr_pack", "z8_hevc_decode"});
    const fs::path pids = dir / "pids", mark = dir / "mark";
    // Every preflight run notes its own pid, its parent's (in a folder, the worker's) and, when it
    // hangs, that of a process it leaves behind.
    writeScript(tools / "preflight",
                row.programHangs
                    ? "sleep 60 & echo $$ $! $PPID >> " + pids.string() + "; touch " + mark.string() + "; wait"
                    : "echo $$ $PPID >> " + pids.string() + "; exec " + kPreflightPath + " \"$@\"");
    const fs::path in = dir / "in", out = dir / "out";
    fs::create_directories(in);
    fs::create_directories(out);
    for (const char* name : {"a", "b", "c"}) fs::copy_file(sample("hdr-pq-grid"), in / (std::string(name) + ".heic"));
    std::vector<std::string> args = {"--tools", tools.string()};
    if (row.folder)
      args.insert(args.end(), {"--jobs", "2", in.string(), out.string()});
    else
      args.insert(args.end(), {(in / "a.heic").string(), (out / "a.png").string()});
    const char* asan = std::getenv("ASAN_OPTIONS");
    Launched host(args,
                  {"LD_PRELOAD=" + std::string(Z8_SLOW_FSYNC), "Z8_TEST_FSYNC_MARK=" + mark.string(),
                   // The preloaded test library comes before the sanitizer's run time.
                   std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"},
                  dir);
    ASSERT_TRUE(host.started());
    ASSERT_TRUE(appears(mark, 60s));
    host.signal(row.signal);
    int status = host.await(30s);
    ASSERT_NE(status, -1) << "z8_host did not end";
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + row.signal);
    EXPECT_EQ(host.err(),
              "z8_host: stopped by " + std::string(row.name) + " (signal " + std::to_string(row.signal) + ").\n");
    // A folder's report still accounts for every file: none was converted.
    EXPECT_EQ(host.out(), row.folder ? "stopped a.heic: not converted\nstopped b.heic: not converted\n"
                                       "stopped c.heic: not converted\n"
                                       "3 files: 0 converted, 0 refused, 0 failed, 3 stopped\n"
                                     : "");
    EXPECT_EQ(entries(out), std::vector<std::string>{});
    std::istringstream started(contents(pids));
    int pid = 0;
    while (started >> pid) EXPECT_TRUE(t::processEndsSoon(pid)) << "process " << pid << " still runs";
  }
}

// Stopped, a folder run still lists every file: those finished (also one whose line waited for an
// earlier file still under way) with their usual lines, the others as not converted.
TEST(StopProcess, AStoppedFolderRunListsWhichFilesItFinished) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  // Two files at once, so that one finishes while an earlier one is still under way.
  if (z8::usableCpuCount() < 2) GTEST_SKIP() << "one processor runs one file at a time";
  const fs::path dir = scratch("stop-listing");
  const fs::path tools = toolsWith(dir / "tools", {"z8_sdr_pack", "z8_hevc_decode"});
  // preflight hangs for the files named *hangs*, each of which leaves a mark.
  writeScript(tools / "preflight", "case \"$1\" in *hangs*) touch \"$1.mark\"; exec sleep 60;; esac\nexec " +
                                       std::string(kPreflightPath) + " \"$@\"");
  const fs::path in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  for (const char* name : {"a", "b-hangs", "c", "d-hangs", "e"})
    fs::copy_file(sample("hdr-pq-grid"), in / (std::string(name) + ".heic"));
  Launched host({"--tools", tools.string(), "--jobs", "2", in.string(), out.string()}, {}, dir);
  ASSERT_TRUE(host.started());
  // a and b first; a's worker goes on to c, and after it to d: then both hang and e waits.
  ASSERT_TRUE(appears(in / "b-hangs.heic.mark", 60s));
  ASSERT_TRUE(appears(in / "d-hangs.heic.mark", 60s));
  host.signal(SIGINT);
  const int status = host.await(30s);
  ASSERT_NE(status, -1) << "z8_host did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  const std::string o = out.string();
  EXPECT_EQ(host.out(), "converted a.heic -> " + o +
                            "/a.png\n"
                            "stopped b-hangs.heic: not converted\n"
                            "converted c.heic -> " +
                            o +
                            "/c.png\n"
                            "stopped d-hangs.heic: not converted\n"
                            "stopped e.heic: not converted\n"
                            "5 files: 2 converted, 0 refused, 0 failed, 3 stopped\n");
  EXPECT_EQ(host.err(), "z8_host: stopped by SIGINT (signal 2).\n");
  EXPECT_EQ(entries(out), (std::vector<std::string>{"a.png", "c.png"}));
}

// Standard output a pipe that is full and never read: the stop gives up its list and ends.
TEST(StopProcess, AStopDoesNotWaitForAReaderThatReadsNothing) {
  const fs::path dir = scratch("stop-stuck-output");
  const fs::path tools = toolsWith(dir / "tools", {"z8_sdr_pack", "z8_hevc_decode"});
  const fs::path mark = dir / "mark";
  writeScript(tools / "preflight", "touch " + mark.string() + "; exec sleep 60");
  const fs::path in = dir / "in";
  fs::create_directories(in);
  fs::copy_file(sample("hdr-pq-grid"), in / "a.heic");
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, 'x');
  while (::write(fds[1], block.data(), block.size()) > 0) {}
  ::fcntl(fds[1], F_SETFL, 0);
  Launched host({"--tools", tools.string(), in.string(), (dir / "out").string()}, {}, dir, fds[1]);
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(appears(mark, 60s));
  host.signal(SIGTERM);
  const int status = host.await(30s);
  ::close(fds[0]);
  ::close(fds[1]);
  ASSERT_NE(status, -1) << "z8_host did not end";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143) << status;
  EXPECT_EQ(host.err(), "z8_host: stopped by SIGTERM (signal 15).\n");
}

// A worker killed outside z8_host's hands (by the system, say) cannot end its programs: they
// share its process group, which the parent ends as it reaps the worker.
TEST(StopProcess, AKilledWorkersHungProgramEndsWithIt) {
  const fs::path dir = scratch("killed-worker");
  const fs::path tools = toolsWith(dir / "tools", {"z8_sdr_pack", "z8_hevc_decode"});
  const fs::path pids = dir / "pids", mark = dir / "mark";
  writeScript(tools / "preflight",
              "echo $$ $PPID >> " + pids.string() + "; touch " + mark.string() + "; exec sleep 60");
  const fs::path in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  fs::copy_file(sample("hdr-pq-grid"), in / "a.heic");
  Launched host({"--tools", tools.string(), "--jobs", "1", in.string(), out.string()}, {}, dir);
  ASSERT_TRUE(host.started());
  ASSERT_TRUE(appears(mark, 60s));
  std::istringstream started(contents(pids));
  int program = 0, worker = 0;
  ASSERT_TRUE(started >> program >> worker);
  ::kill(worker, SIGKILL);
  const int status = host.await(30s);
  ASSERT_NE(status, -1) << "z8_host did not end";
  EXPECT_EQ(host.out(), "failed a.heic: its worker was ended by signal 9\n1 file: 0 converted, 0 refused, 1 failed\n");
  EXPECT_TRUE(t::processEndsSoon(program)) << "the worker's preflight " << program << " still runs";
}

}  // namespace
}  // namespace z8::testing

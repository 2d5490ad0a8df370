// A folder run under real resource limits: too few open files for every worker at once slows it
// down instead of failing the files; a limit that even one worker cannot live with fails each
// file with a sentence naming what ran out.
#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>

#include "host_test_support.h"
#include "z8/host/folder_run.h"

#if defined(__SANITIZE_ADDRESS__)
#define Z8_UNDER_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Z8_UNDER_SANITIZERS 1
#endif
#endif

namespace z8::testing {
namespace {

// The calling thread's processors given back as they were when this ends; while it lives, at most
// `count` of them (and what the thread starts) unless that is all.
class FewerProcessors {
 public:
  explicit FewerProcessors(int count = CPU_SETSIZE) {
    ::sched_getaffinity(0, sizeof(saved_), &saved_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0; cpu < CPU_SETSIZE && kept_ < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &fewer), ++kept_;
    ::sched_setaffinity(0, sizeof(fewer), &fewer);
  }
  ~FewerProcessors() { ::sched_setaffinity(0, sizeof(saved_), &saved_); }
  int kept() const { return kept_; }

 private:
  cpu_set_t saved_;
  int kept_ = 0;
};

fs::path folderOfSamples(const fs::path& dir, int count) {
  fs::create_directories(dir / "in");
  for (int i = 1; i <= count; ++i) {
    std::string name = "p";
    name.append(std::to_string(i)).append(".heic");
    fs::copy_file(sample("hdr-pq-grid"), dir / "in" / name);
  }
  return dir / "in";
}

// Twelve descriptors hold a worker on one processor, but not the parent's pipes to four
// workers: the run goes on with fewer at once, and every file is converted.
TEST(FolderShortage, ConvertsEveryFileWhenOpenFilesAllowFewerWorkersAtOnce) {
#ifdef Z8_UNDER_SANITIZERS
  // The undefined-behaviour checker tests memory through a pipe of its own; with every
  // descriptor taken it calls a thread's start a bad member call.
  GTEST_SKIP() << "the sanitizers need descriptors of their own, which this limit takes";
#endif
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  FewerProcessors four(4);
  if (four.kept() < 4) GTEST_SKIP() << "four processors are needed for four workers at once";
  const fs::path dir = scratch("shortage-files");
  const fs::path in = folderOfSamples(dir, 6), out = dir / "out";
  auto r = t::runProcess(
      {"/bin/sh", "-c", "ulimit -n 12 && exec \"$0\" \"$@\"", Z8_HOST_PATH, "--jobs", "4", in.string(), out.string()});
  std::string expected;
  for (int i = 1; i <= 6; ++i)
    expected += "converted p" + std::to_string(i) + ".heic -> " + out.string() + "/p" + std::to_string(i) + ".png\n";
  EXPECT_EQ(r.out, expected + "6 files: 6 converted, 0 refused, 0 failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 0);
}

// Eight descriptors are too few for the parent to start one worker.
TEST(FolderShortage, FailsEachFileWithASentenceWhenNotEvenOneWorkerCanStart) {
  const fs::path dir = scratch("shortage-parent");
  const fs::path in = folderOfSamples(dir, 2), out = dir / "out";
  auto r = t::runProcess(
      {"/bin/sh", "-c", "ulimit -n 8 && exec \"$0\" \"$@\"", Z8_HOST_PATH, "--jobs", "2", in.string(), out.string()});
  EXPECT_EQ(r.out,
            "failed p1.heic: the system allows no more open files, even with one file converted at a time\n"
            "failed p2.heic: the system allows no more open files, even with one file converted at a time\n"
            "2 files: 0 converted, 0 refused, 2 failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 11);
  EXPECT_EQ(entries(out), std::vector<std::string>{});
}

// The workers alone under the limit, each z8_host itself behind a shell that sets it: one that
// cannot start its programs (eight descriptors) or any thread (a default stack larger than any
// address space, as a process limit would refuse one) says so, and its file fails with the
// sentence once it has met the shortage alone.
TEST(FolderShortage, NamesWhatRanOutForAWorkerThatMeetsTheShortageAlone) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  struct Row {
    const char* label;
    const char* limit;
    const char* sentence;
  } rows[] = {
      {"open files", "ulimit -n 8", "the system allows no more open files, even with one file converted at a time"},
      {"threads", "ulimit -s 4000000000",
       "the system allows no more processes or threads, even with one file converted at a time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path dir = scratch(std::string("shortage-worker-") + row.limit[7]);
    const fs::path in = folderOfSamples(dir, 2), out = dir / "out";
    writeScript(dir / "worker", std::string(row.limit) + " && exec " + Z8_HOST_PATH + " \"$@\"");
    // convertFolder confines the calling thread to a slice of the processors.
    FewerProcessors afterwards;
    z8::host::FolderOptions options;
    options.inputDir = in.string();
    options.outputDir = out.string();
    options.worker = (dir / "worker").string();
    options.jobs = 2;
    std::FILE* lines = std::tmpfile();
    std::FILE* progress = std::tmpfile();
    auto tally = z8::host::convertFolder(options, lines, progress);
    ASSERT_TRUE(tally.ok()) << tally.failure().message;
    EXPECT_EQ(tally.value().status(), ExitStatus::someFilesFailed);
    std::rewind(lines);
    std::string text;
    for (int c; (c = std::fgetc(lines)) != EOF;) text += char(c);
    EXPECT_EQ(text, "failed p1.heic: " + std::string(row.sentence) + "\nfailed p2.heic: " + row.sentence +
                        "\n2 files: 0 converted, 0 refused, 2 failed\n");
    std::fclose(lines);
    std::fclose(progress);
    EXPECT_EQ(entries(out), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace z8::testing

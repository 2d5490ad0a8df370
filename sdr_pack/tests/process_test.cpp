// The program as a child process: every reason token, exact bytes, the input limits and every
// exit status, with standard error always empty.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "answer.h"
#include "z8/sdr_pack/reject.h"
#include "z8/testing/preloaded.h"
#include "z8/testing/process.h"

namespace z8::sdr_pack {
namespace {

using namespace fixtures;
using testing::Bytes;
using testing::ProcessOptions;
using testing::ProcessResult;

ProcessResult run(const Bytes& file, std::vector<std::string> args = {}, ProcessOptions options = {}) {
  args.insert(args.begin(), Z8_SDR_PACK_PATH);
  options.stdinBytes.assign(file.begin(), file.end());
  return testing::runProcess(args, options);
}

// A file in the temporary folder for the length of a test.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes)
      : path_(
            (std::filesystem::temp_directory_path() / ("z8-sdr-pack-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string()) {
    testing::writeFile(path_, bytes);
  }
  ~TempFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Standard input redirected from a file, which the program maps instead of reading.
ProcessResult runOnFile(const Bytes& file) {
  TempFile input(file);
  ProcessOptions options;
  options.stdinPath = input.path();
  return testing::runProcess({Z8_SDR_PACK_PATH}, options);
}

void expectProcessAnswer(const Case& c, const ProcessResult& result) {
  expectAnswer(c, {result.exitStatus, result.out});
  EXPECT_EQ(result.err, "") << c.label;
}

// One table per group; rows marked for a process run cover every token a file can raise.
TEST(Process, EveryTokenOfTheTables) {
  for (auto table : {colourCases, pixiCases, rotationCases, propertyOrderCases, otherPropertyCases, geometryCases,
                     gridStructureCases, codecCases, fileCases})
    for (const auto& c : table())
      if (c.process) expectProcessAnswer(c, run(c.file));
}

// The same answers, byte for byte, from a file on standard input as from a pipe.
TEST(Process, AFileOnStandardInputAnswersAsAPipeDoes) {
  Bytes over = sdrImage(64, 64).build();
  over.resize(67108865, 0);
  Bytes exactly = over;
  exactly.resize(67108864);
  std::vector<Bytes> files = {{}, over, exactly, sdrImage(1920, 1080).build(), sdrGrid().build()};
  for (auto table : {colourCases, gridStructureCases, codecCases, fileCases})
    for (const auto& c : table())
      if (c.process) files.push_back(c.file);
  for (const Bytes& file : files) {
    SCOPED_TRACE(file.size());
    const ProcessResult piped = run(file), mapped = runOnFile(file);
    EXPECT_EQ(mapped.exitStatus, piped.exitStatus);
    EXPECT_EQ(mapped.out, piped.out);
    EXPECT_EQ(mapped.err, "");
  }
}

// The file is cut short the moment the program maps it, so the checks read past its new end:
// the line for a failed read and nothing else, no signal.
TEST(Process, AFileShortenedBeforeItIsCheckedIsAFailedRead) {
  HeifFile f = sdrImage(64, 64);
  f.items[0].payload = testing::lengthPrefixed(std::vector<Bytes>(64, Bytes(65536, 0x26)));
  TempFile input(f.build());
  ProcessOptions options;
  options.stdinPath = input.path();
  EXPECT_EQ(testing::runProcess({Z8_SDR_PACK_PATH}, options).out.substr(0, 8), "Z8SDRPK2") << "whole";
  ProcessResult cut;
  {
    testing::Preloaded shortening(SHORTEN_ON_MAP_PATH);
    cut = testing::runProcess({Z8_SDR_PACK_PATH}, options);
  }
  EXPECT_EQ(std::filesystem::file_size(input.path()), 4096u) << "the file was cut";
  EXPECT_EQ(cut.exitStatus, 0);
  EXPECT_EQ(cut.out, rejectLine(reason::kInputRead));
  EXPECT_EQ(cut.err, "");
}

// The file is cut short while the program writes its tiles from it: a failed read, whose line
// follows the part of the stream already out, and no signal.
TEST(Process, AFileShortenedWhileBeingWrittenOutIsAFailedRead) {
  HeifFile f = sdrImage(64, 64);
  f.items[0].payload = testing::lengthPrefixed(std::vector<Bytes>(64, Bytes(65536, 0x26)));
  const Bytes bytes = f.build();
  TempFile input(bytes);
  const ProcessResult whole = testing::runProcessPausingOutput({Z8_SDR_PACK_PATH}, input.path(), 56, [] {});
  EXPECT_EQ(whole.exitStatus, 0);
  ASSERT_GT(whole.out.size(), bytes.size() - 4096) << "the tiles go out in full";
  const ProcessResult cut = testing::runProcessPausingOutput(
      {Z8_SDR_PACK_PATH}, input.path(), 56, [&] { std::filesystem::resize_file(input.path(), bytes.size() / 2); });
  const std::string line = rejectLine(reason::kInputRead);
  EXPECT_EQ(cut.exitStatus, kStatusStreamFailed);
  ASSERT_GT(cut.out.size(), line.size());
  EXPECT_EQ(cut.out.substr(0, 8), "Z8SDRPK2");
  EXPECT_EQ(cut.out.substr(cut.out.size() - line.size()), line);
  EXPECT_LT(cut.out.size(), whole.out.size());
  EXPECT_EQ(cut.err, "");
}

TEST(Process, EmptyOrClosedInputIsAReadFailure) {
  expectProcessAnswer({"empty input", {}, reason::kInputRead}, run({}));
  ProcessOptions closed;
  closed.closeStdin = true;
  expectProcessAnswer({"closed input", {}, reason::kInputRead}, run({}, {}, closed));
}

TEST(Process, InputOneByteOverTheCapIsRefusedWhateverItHolds) {
  Bytes file = sdrImage(64, 64).build();
  file.resize(67108865, 0);
  expectProcessAnswer({"64 MiB + 1", {}, reason::kInputBounds}, run(file));
}

TEST(Process, RecordsReachingTheBudgetAreRefused) {
  // Three tiles share one 23 MiB payload: 69 MiB of records from a 23 MiB file.
  GridLayout layout;
  layout.rows = 1;
  layout.columns = 3;
  layout.imageWidth = 1536;
  layout.imageHeight = 512;
  HeifFile f = sdrGrid(layout);
  f.items[3].payload = testing::lengthPrefixed(std::vector<Bytes>(23, Bytes(1 << 20, 0x26)));
  for (size_t i : {1, 2}) {
    f.items[i].payload.clear();
    f.items[i].extents = {{0, f.items[3].payload.size(), 0}};
  }
  expectProcessAnswer({"shared 23 MiB payload", {}, reason::kTileBytes}, run(f.build()));
}

TEST(Process, WritesTheExactStream) {
  Bytes single = expectedStream({1920, 1080, 1920, 1080, 1, 1, 1, 0, 0, 1, 8, 1}, {1});
  ProcessResult a = run(sdrImage(1920, 1080).build());
  EXPECT_EQ(a.exitStatus, 0);
  EXPECT_EQ(a.out, std::string(single.begin(), single.end()));
  EXPECT_EQ(a.err, "");

  HeifFile grid = sdrGrid();
  grid.references[0].toItemIds = {5, 3, 4, 2};
  Bytes gridStream = expectedStream({1000, 600, 512, 512, 2, 2, 1, 0, 0, 1, 8, 1}, {5, 3, 4, 2});
  ProcessResult b = run(grid.build());
  EXPECT_EQ(b.exitStatus, 0);
  EXPECT_EQ(b.out, std::string(gridStream.begin(), gridStream.end()));
  EXPECT_EQ(b.err, "");
}

TEST(Process, ArgumentsChangeNothing) {
  for (const Bytes& file : {sdrImage(64, 64).build(), sdrImage(64, 64, {}).build(), Bytes{}}) {
    ProcessResult plain = run(file);
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-", "input.heic", "--packets"}}) {
      ProcessResult withArgs = run(file, args);
      EXPECT_EQ(withArgs.exitStatus, plain.exitStatus);
      EXPECT_EQ(withArgs.out, plain.out);
      EXPECT_EQ(withArgs.err, "");
    }
  }
}

// A full device takes what fits in the stdio buffer: a small stream fails only at the final
// flush (status 1); a stream larger than the buffer fails in fwrite, and then the reject line
// cannot be flushed either (status 2), nor can any other reject line.
TEST(Process, FullStandardOutput) {
  ProcessOptions full;
  full.stdoutPath = "/dev/full";
  HeifFile large = sdrImage(64, 64);
  large.items[0].payload = testing::lengthPrefixed({Bytes(65536, 0x26)});
  struct Row {
    const char* label;
    Bytes file;
    int status;
  };
  const Row rows[] = {
      {"small stream", sdrImage(64, 64).build(), 1},
      {"stream larger than the stdio buffer", large.build(), 2},
      {"reject line", sdrImage(64, 64, {}).build(), 2},
  };
  for (const auto& row : rows) {
    ProcessResult r = run(row.file, {}, full);
    EXPECT_EQ(r.exitStatus, row.status) << row.label;
    EXPECT_EQ(r.out, "") << row.label;
    EXPECT_EQ(r.err, "") << row.label;
  }
}

// A reader that went away is a failed write too, with the same statuses, not a signal.
TEST(Process, StandardOutputWhoseReaderIsGone) {
  ProcessOptions gone;
  gone.readerGone = true;
  HeifFile large = sdrImage(64, 64);
  large.items[0].payload = testing::lengthPrefixed({Bytes(65536, 0x26)});
  EXPECT_EQ(run(sdrImage(64, 64).build(), {}, gone).exitStatus, 1) << "small stream";
  EXPECT_EQ(run(large.build(), {}, gone).exitStatus, 2) << "stream larger than the stdio buffer";
  EXPECT_EQ(run(sdrImage(64, 64, {}).build(), {}, gone).exitStatus, 2) << "reject line";
}

#if defined(__SANITIZE_ADDRESS__)
#define Z8_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Z8_UNDER_ASAN 1
#endif
#endif

// Allocation failure is the exception other than a refusal: status 3 and no output.
TEST(Process, AllocationFailureEndsWithStatus3) {
#ifdef Z8_UNDER_ASAN
  GTEST_SKIP() << "the address-space limit is incompatible with the sanitizer's shadow memory";
#else
  // With 80 MiB of address space, growing the input buffer from 32 to 64 MiB fails.
  ProcessResult r = testing::runProcess({"/bin/sh", "-c", "ulimit -v 81920 && exec \"$0\"", Z8_SDR_PACK_PATH},
                                        std::string(48 << 20, 'A'));
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
#endif
}

}  // namespace
}  // namespace z8::sdr_pack

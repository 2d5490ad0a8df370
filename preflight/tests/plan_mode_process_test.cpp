// preflight in plan mode, run as a process: exact lines, empty standard error, exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "hdr_fixtures.h"
#include "plan_cases.h"
#include "preflight_process.h"
#include "temp_files.h"
#include "z8/testing/process.h"

namespace z8::preflight {
namespace {

using namespace fixtures;
using z8::testing::runProcess;

// Runs the built preflight on small files written to a temporary folder and compares what comes
// back. The exit status separates the outcomes: 0 for an accepted image, 1 for a refused one, 2
// for unusable input or arguments, 3 for output that could not be written. Tests that leave
// standard output alone go through runOn; those that break it call runProcess directly, because
// runOn takes no options.
TEST(PlanModeProcess, EveryRefusalPrintsItsReasonOnStandardOutputAndExitsOne) {
  TempDir dir;
  for (const auto& c : rejectCases()) {
    SCOPED_TRACE(c.label);
    // Each turn overwrites the same case.heic, which works because the process has ended before
    // the next case is written.
    auto r = runOn({dir.file("case.heic", c.file())});
    EXPECT_EQ(r.out, reject(c.reason));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 1);
  }
}

// The rows are shared with the in-process plan test, so a row added to the table is checked here
// too.
TEST(PlanModeProcess, AcceptedImagesPrintTheirPlanLine) {
  const std::vector<AcceptCase>& cases = acceptCases();
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = runOn({dir.file("case.heic", c.file())});
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
  }
}

// A file padded with a free box to exactly `size` bytes.
Bytes acceptedFileOfSize(uint64_t size) {
  HeifFile f = singleImage(64, 64);
  uint64_t base = f.build().size();
  // A box header takes 8 bytes besides its payload: with a base of 600 bytes and a size of
  // 67108864, the payload is 67108256. The size must be at least base + 8, or the unsigned
  // subtraction wraps round.
  f.trailingBoxes = {freeBox(size - base - 8)};
  return f.build();
}

TEST(PlanModeProcess, InputErrorsExitTwoWithoutOutput) {
  TempDir dir;
  std::string exactly64MiB = dir.file("max.heic", acceptedFileOfSize(67108864));
  std::string oneByteMore = dir.file("over.heic", acceptedFileOfSize(67108865));
  struct Case {
    const char* label;
    std::vector<std::string> args;
  };
  // A lone --headers-only is taken as the name of a file that does not exist, so it ends silently
  // like the missing file, without the usage line.
  const std::vector<Case> cases = {
      {"missing file", {dir.path("absent.heic")}},
      {"empty file", {dir.file("empty.heic", {})}},
      {"file one byte over 64 MiB", {oneByteMore}},
      {"--headers-only alone names a file", {"--headers-only"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = runOn(c.args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 2);
  }
  // The other side of the limit: 64 x 1024 x 1024 = 67108864 bytes still pass, while one more is
  // refused above.
  auto r = runOn({exactly64MiB});
  EXPECT_EQ(r.exitStatus, 0) << "exactly 64 MiB is read";
  EXPECT_EQ(r.out.substr(0, 20), "HDR_HEADER_PLAN_ONLY");
}

TEST(PlanModeProcess, ADirectoryIsAnInputErrorInEveryFileMode) {
  // An empty name makes path() return the folder itself with a trailing slash.
  TempDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {dir.path("")}, {"--headers-only", dir.path("")}, {"--packets", dir.path("")}}) {
    SCOPED_TRACE(args[0]);
    auto r = runOn(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 2);
  }
}

// The status is 2 as for unreadable input; only the line on standard error tells the two apart.
TEST(PlanModeProcess, ArgumentsThatDoNotFitPrintTheUsageLine) {
  TempDir dir;
  std::string file = dir.file("ok.heic", singleImage(64, 64).build());
  const std::vector<std::vector<std::string>> cases = {
      {}, {"--verbose", file}, {"--Packets", file}, {"--headers-only", file, "extra"}, {file, file, file}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.size());
    auto r = runOn(args);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "usage: preflight [--headers-only|--packets] <file>|--enum-only\n");
    EXPECT_EQ(r.exitStatus, 2);
  }
}

TEST(PlanModeProcess, ALineThatCannotBeWrittenIsNotReportedAsSuccess) {
  TempDir dir;
  z8::testing::ProcessOptions options;
  // Linux fails every write to this device as if the disk were full, so status 3 has to replace
  // the one the image would otherwise get.
  options.stdoutPath = "/dev/full";
  for (const auto& file : {singleImage(64, 64).build(), withPrimaryProps({})}) {
    auto r = runProcess({kPreflight, dir.file("case.heic", file)}, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 3);
  }
  auto listing = runProcess({kPreflight, "--enum-only"}, options);
  EXPECT_EQ(listing.err, "");
  EXPECT_EQ(listing.exitStatus, 3) << "decoder listing";
}

// A reader that went away is a failed write in every mode, not a signal.
TEST(PlanModeProcess, AReaderThatWentAwayIsAFailedWrite) {
  TempDir dir;
  z8::testing::ProcessOptions options;
  options.readerGone = true;
  const std::string file = dir.file("case.heic", singleImage(64, 64).build());
  const std::vector<std::vector<std::string>> runs = {
      {file}, {"--headers-only", file}, {"--packets", file}, {"--enum-only"}};
  // The arguments are never empty here, which the front() labels rely on.
  for (const auto& args : runs) {
    std::vector<std::string> argv = {kPreflight};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = runProcess(argv, options);
    EXPECT_EQ(r.exitStatus, 3) << args.front();
    EXPECT_EQ(r.err, "") << args.front();
  }
}

}  // namespace
}  // namespace z8::preflight

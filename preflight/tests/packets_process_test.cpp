// preflight --packets and --enum-only, run as a process.
#include <gtest/gtest.h>

#include <filesystem>

#include "hdr_fixtures.h"
#include "preflight_process.h"
#include "z8/preflight/packet_stream.h"
#include "z8/testing/preloaded.h"
#include "temp_files.h"
#include "z8/testing/process.h"

namespace z8::preflight {
namespace {

using namespace fixtures;
using z8::testing::ProcessOptions;
using z8::testing::runProcess;

constexpr char kPreflight[] = PREFLIGHT_PATH;

std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// What the stream must carry for a tile: the placeholder parameter sets of the default hvcC,
// then the tile's one coded unit, each behind 00 00 00 01.
Bytes expectedBitstream(const Item& tile) {
  Bytes out;
  for (const Bytes& unit : {Bytes{0x40, 0x01, 0x0C, 0x01}, Bytes{0x42, 0x01, 0x01, 0x02}, Bytes{0x44, 0x01, 0xC0, 0xF7},
                            Bytes(tile.payload.begin() + 4, tile.payload.end())})
    out = concat({out, Bytes{0, 0, 0, 1}, unit});
  return out;
}

Bytes header(std::initializer_list<uint32_t> words) {
  ByteWriter w;
  w.code("Z8HI").code("FPK2");
  for (uint32_t v : words) w.u32(v);
  return w.bytes();
}

Bytes record(const Item& tile) {
  Bytes bits = expectedBitstream(tile);
  return concat({ByteWriter().u32(tile.id).u32(bits.size()).bytes(), bits});
}

TEST(PacketsProcess, SingleImageStreamIsHeaderThenOneRecord) {
  TempDir dir;
  HeifFile f = singleImage(64, 32, {{nclxPq(true)}, {irot(3)}});
  auto r = runProcess({kPreflight, "--packets", dir.file("single.heic", f.build())}, std::string());
  // primary width height cols rows tileW tileH tiles chroma profile transfer full rotation
  Bytes expected = concat({header({1, 64, 32, 1, 1, 64, 32, 1, 1, 2, 16, 1, 3}), record(f.items[0])});
  EXPECT_EQ(r.out, asString(expected));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(PacketsProcess, GridRecordsFollowTheDerivedImageOrder) {
  TempDir dir;
  HeifFile f = gridImage({2, 2, 1000, 600, 512, 512}, {{nclxHlg()}});
  f.references[0].toItemIds = {5, 3, 4, 2};  // not ascending
  auto r = runProcess({kPreflight, "--packets", dir.file("grid.heic", f.build())}, std::string());
  Bytes expected = concat({header({1, 1000, 600, 2, 2, 512, 512, 4, 1, 2, 18, 0, 0}), record(*findItem(f, 5)),
                           record(*findItem(f, 3)), record(*findItem(f, 4)), record(*findItem(f, 2))});
  EXPECT_EQ(r.out, asString(expected));
  EXPECT_EQ(r.exitStatus, 0);
}

TEST(PacketsProcess, StandardInputOperandReadsTheFileFromStandardInput) {
  TempDir dir;
  HeifFile f = singleImage(64, 32);
  auto fromFile = runProcess({kPreflight, "--packets", dir.file("single.heic", f.build())}, std::string());
  auto fromStdin = runProcess({kPreflight, "--packets", "-"}, asString(f.build()));
  EXPECT_EQ(fromStdin.exitStatus, 0);
  EXPECT_EQ(fromStdin.out, fromFile.out);

  // A file redirected to standard input is mapped, with the same answers.
  ProcessOptions redirected;
  redirected.stdinPath = dir.file("stdin.heic", f.build());
  auto fromRedirect = runProcess({kPreflight, "--packets", "-"}, redirected);
  EXPECT_EQ(fromRedirect.exitStatus, 0);
  EXPECT_EQ(fromRedirect.out, fromFile.out);
  redirected.stdinPath = dir.file("empty.heic", {});
  EXPECT_EQ(runProcess({kPreflight, "--packets", "-"}, redirected).exitStatus, 2);

  auto empty = runProcess({kPreflight, "--packets", "-"}, std::string());
  EXPECT_EQ(empty.exitStatus, 2);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");

  // Only packets mode gives "-" its meaning; elsewhere it is a file name.
  auto plan = runProcess({kPreflight, "-"}, asString(f.build()));
  EXPECT_EQ(plan.exitStatus, 2);
  EXPECT_EQ(plan.out, "");
}

TEST(PacketsProcess, RefusalGoesToStandardErrorAndNothingToStandardOutput) {
  TempDir dir;
  auto r = runProcess(
      {kPreflight, "--packets", dir.file("sdr.heic", singleImage(64, 64, {{colrNclx(1, 1, 1, false)}}).build())},
      std::string());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "REJECT reason=PRIMARY_NOT_EXPLICIT_HDR\n");
  EXPECT_EQ(r.exitStatus, 1);
}

// Tiles sharing one 4 MiB hvcC: every bitstream repeats the parameter sets, so a small file
// reaches the 72 MiB budget.
Bytes gridOverPacketBudget(uint32_t tiles) {
  HvccFields big;
  big.arrays = std::vector<HvccArray>{{33, std::vector<Bytes>(64, Bytes(65000, 0x42))}};
  HeifFile f = gridImage({1, tiles, 64 * tiles, 64, 64, 64});
  f.sharedProperties = {hvcC(big)};
  for (auto& item : f.items) {
    if (item.type != "hvc1") continue;
    item.properties.erase(item.properties.begin());  // own hvcC
    item.sharedAssociations = {{1, false}};
  }
  return f.build();
}

TEST(PacketsProcess, TileBitstreamsOverSeventyTwoMebibytesAreRefused) {
  TempDir dir;
  // 18 tiles of 4,160,276 bytes fit in 75,497,472; the 19th does not.
  std::string fits = dir.file("fits.heic", gridOverPacketBudget(18));
  std::string over = dir.file("over.heic", gridOverPacketBudget(19));
  auto ok = runProcess({kPreflight, "--packets", fits}, std::string());
  EXPECT_EQ(ok.exitStatus, 0);
  EXPECT_EQ(ok.err, "");
  auto r = runProcess({kPreflight, "--packets", over}, std::string());
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "REJECT reason=TILE_PACKET_BUDGET\n");
  EXPECT_EQ(r.exitStatus, 1);
  // Plan mode keeps no bitstream, so the same file passes.
  EXPECT_EQ(runProcess({kPreflight, over}, std::string()).exitStatus, 0);
}

TEST(PacketsProcess, StreamThatCannotBeWrittenExitsThreeWithNothingOnStandardError) {
  TempDir dir;
  ProcessOptions options;
  options.stdoutPath = "/dev/full";
  auto r = runProcess({kPreflight, "--packets", dir.file("single.heic", singleImage(64, 32).build())}, options);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exitStatus, 3);
}

// The file is cut short while its tiles are written from it: a failed read (status 2), not a
// failed write and not a signal, from a path or from standard input.
TEST(PacketsProcess, AFileShortenedWhileBeingWrittenOutIsAFailedRead) {
  TempDir dir;
  HeifFile f = singleImage(64, 32);
  f.items[0].payload = lengthPrefixed(std::vector<Bytes>(64, Bytes(65536, 0x26)));
  const Bytes bytes = f.build();
  for (bool onStdin : {false, true}) {
    SCOPED_TRACE(onStdin ? "standard input" : "path");
    const std::string path = dir.file("big.heic", bytes);
    const std::vector<std::string> argv = {kPreflight, "--packets", onStdin ? "-" : path};
    const std::string in = onStdin ? path : "";
    auto whole = z8::testing::runProcessPausingOutput(argv, in, kPacketHeaderBytes, [] {});
    EXPECT_EQ(whole.exitStatus, 0);
    EXPECT_GT(whole.out.size(), bytes.size() - 4096);
    auto cut = z8::testing::runProcessPausingOutput(argv, in, kPacketHeaderBytes,
                                                    [&] { std::filesystem::resize_file(path, bytes.size() / 2); });
    EXPECT_EQ(cut.exitStatus, 2);
    EXPECT_LT(cut.out.size(), whole.out.size());
    EXPECT_EQ(cut.err, "");
  }
}

// The file is cut short the moment the program maps it, so the checks read past its new end: a
// failed read in plan and packets mode, nothing printed, no signal.
TEST(PacketsProcess, AFileShortenedBeforeItIsCheckedIsAFailedRead) {
  TempDir dir;
  HeifFile f = singleImage(64, 32);
  f.items[0].payload = lengthPrefixed(std::vector<Bytes>(64, Bytes(65536, 0x26)));
  for (const std::vector<std::string>& mode : std::vector<std::vector<std::string>>{{}, {"--packets"}}) {
    SCOPED_TRACE(mode.empty() ? "plan" : mode[0]);
    std::vector<std::string> argv = mode;
    argv.push_back(dir.file("big.heic", f.build()));
    EXPECT_EQ(runOn(argv).exitStatus, 0) << "whole";
    z8::testing::ProcessResult cut;
    {
      z8::testing::Preloaded shortening(SHORTEN_ON_MAP_PATH);
      cut = runOn(argv);
    }
    EXPECT_EQ(std::filesystem::file_size(argv.back()), 4096u) << "the file was cut";
    EXPECT_EQ(cut.exitStatus, 2);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "");
  }
}

TEST(EnumerationProcess, OperandEnumOnlyListsDecodersWhateverOptionCameFirst) {
  const std::string line = "MF_ENUM_HR=00000000 listed_p010=0 native_decode=0 activated=0\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--enum-only"}, {"--packets", "--enum-only"}, {"--headers-only", "--enum-only"}}) {
    std::vector<std::string> argv{kPreflight};
    argv.insert(argv.end(), args.begin(), args.end());
    auto r = runProcess(argv, std::string());
    EXPECT_EQ(r.out, line) << args.size();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
  }
  // The options compare exactly.
  auto r = runProcess({kPreflight, "--enum-only", "--enum-only"}, std::string());
  EXPECT_EQ(r.err, "usage: preflight [--headers-only|--packets] <file>|--enum-only\n");
  EXPECT_EQ(r.exitStatus, 2);
}

}  // namespace
}  // namespace z8::preflight

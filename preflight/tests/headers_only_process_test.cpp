// preflight --headers-only run as a process: exact lines with the bytes charged, empty standard
// error, exit status.
#include <gtest/gtest.h>

#include <functional>

#include "headers_only_files.h"
#include "preflight_process.h"
#include "temp_files.h"
#include "z8/testing/process.h"

namespace z8::preflight {
namespace {

using namespace fixtures;
using z8::testing::runProcess;

// Builds HEIF files in a temporary directory, runs the program on them with --headers-only and
// compares its whole output with a line assembled here. Expected byte counts are summed from box
// sizes, mostly those of the file under test, so they follow the fixtures. Status 0 goes with a
// plan line, 1 with a REJECT line and 2 with no output. Two tests also run plan mode on the same
// path to show where the modes part.
z8::testing::ProcessResult headersOnly(const std::string& path) { return runOn({"--headers-only", path}); }

// The count is part of the line, so a refusal that comes too early or too late in the reading
// fails the comparison even when its reason is right.
std::string reject(const std::string& reason, uint64_t bytesRead) {
  return "REJECT reason=" + reason + " headers_only=1 bytes_read=" + std::to_string(bytesRead) + " native_decode=0\n";
}

// Charged for a file of ftyp, a single image's meta and mdat.
uint64_t singleImageCharge(const Bytes& file) { return 8 + singleImageMetaCharge(topLevelBox(file, "meta")) + 8; }

// Stops at bytes_read= because the count depends on the file: each test appends it and the closing
// native_decode field. The last 1 in nclx is the full-range flag, set by nclxPq(true).
const char kSinglePqFull[] =
    "HDR_HEADER_PLAN_ONLY primary=1 width=4000 height=3000 cols=1 rows=1 tiles=1 nclx=9,16,9,1 "
    "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=4000 tile_height=3000 headers_only=1 bytes_read=";

TEST(HeadersOnlyProcess, AcceptedImagesPrintTheHeadersOnlyPlanLine) {
  TempDir dir;
  {
    SCOPED_TRACE("single PQ full-range image");
    const Bytes file = singleImage(4000, 3000, {{nclxPq(true)}}).build();
    auto r = headersOnly(dir.file("single.heic", file));
    EXPECT_EQ(r.out, kSinglePqFull + std::to_string(singleImageCharge(file)) + " native_decode=0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
  }
  {
    SCOPED_TRACE("grid coloured by its tiles");
    // The grid gets no colour of its own, so the plan has to take it from the tiles.
    const Bytes file = gridImage({}, {}, {{nclxHlg(true)}}).build();
    const Bytes metaBox = topLevelBox(file, "meta");
    // The fixed terms make 8 + 12 + 48 + 8 + 8 = 84 bytes, to which the five contents are added.
    // Beyond a single image's charge, a grid pays for iref and its descriptor; tile payloads have
    // no term.
    const uint64_t charged = 8        // ftyp header
                             + 8 + 4  // meta header, version and flags
                             + 6 * 8  // headers of hdlr, pitm, iinf, iloc, iref, iprp
                             + childContent(metaBox, "pitm") + childContent(metaBox, "iinf") +
                             childContent(metaBox, "iloc") + childContent(metaBox, "iref") +
                             childContent(metaBox, "iprp")  //
                             + 8                            // mdat header
                             + 8;                           // grid descriptor
    auto r = headersOnly(dir.file("grid.heic", file));
    EXPECT_EQ(r.out,
              "HDR_HEADER_PLAN_ONLY primary=1 width=1000 height=600 cols=2 rows=2 tiles=4 nclx=9,18,9,1 "
              "color_source=UNANIMOUS_TILES chroma_idc=1 hevc_profile=2 tile_width=512 tile_height=512 "
              "headers_only=1 bytes_read=" +
                  std::to_string(charged) + " native_decode=0\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 0);
  }
}

TEST(HeadersOnlyProcess, RefusalsPrintTheReasonAndTheBytesChargedAndExitOne) {
  struct Case {
    const char* label;
    Bytes file;
    std::string line;
  };
  const Bytes colourless = singleImage(64, 64, {}).build();
  // The first row pays for the headers of ftyp and mdat, not for the 32 bytes inside mdat. The
  // second stops at a meta box too short for version and flags. The third includes the mdat
  // header, so missing colour is reported only after the top-level boxes are walked.
  const std::vector<Case> cases = {
      {"no meta box", concat({ftyp(), mdat(Bytes(32, 0))}), reject("META_MISSING", 8 + 8)},
      {"meta without content", concat({ftyp(), box("meta", {})}), reject("META_HEADER_BOUND", 8 + 8)},
      {"single image without colour", colourless, reject("PRIMARY_NOT_EXPLICIT_HDR", singleImageCharge(colourless))},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto r = headersOnly(dir.file("case.heic", c.file));
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 1);
  }
}

TEST(HeadersOnlyProcess, JudgesFromHeadersWhatPlanModeJudgesFromTheWholeFile) {
  HeifFile stray = singleImage(64, 64);
  // Five bytes cannot hold an 8-byte box header. Headers-only mode reports this after charging for
  // meta and mdat, and adds nothing for the five.
  stray.trailingBytes = Bytes(5, 0);
  HeifFile farTile = singleImage(4000, 3000, {{nclxPq(true)}});
  // The extent starts far beyond the end of the file. Headers-only mode accepts it because it does
  // not read tile data.
  farTile.items[0].extents = {{1000000, 16}};
  struct Case {
    const char* label;
    Bytes file;
    std::string headersOnlyLine;
    int headersOnlyStatus;
    std::string planLine;
  };
  const Bytes strayFile = stray.build();
  const Bytes farTileFile = farTile.build();
  const std::vector<Case> cases = {
      {"5 stray bytes after the last box", strayFile, reject("TOP_LEVEL_HEADER", singleImageCharge(strayFile)), 1,
       "REJECT reason=PARSE native_decode=0\n"},
      {"tile data past the end of the file", farTileFile,
       kSinglePqFull + std::to_string(singleImageCharge(farTileFile)) + " native_decode=0\n", 0,
       "REJECT reason=TILE_SAMPLE native_decode=0\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.file("case.heic", c.file);
    auto h = headersOnly(path);
    EXPECT_EQ(h.out, c.headersOnlyLine);
    EXPECT_EQ(h.err, "");
    EXPECT_EQ(h.exitStatus, c.headersOnlyStatus);
    auto p = runOn({path});
    EXPECT_EQ(p.out, c.planLine);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.exitStatus, 1);
  }
}

TEST(HeadersOnlyProcess, AcceptsAFileOverThePlanModeLimit) {
  TempDir dir;
  const Bytes file = singleImage(4000, 3000, {{nclxPq(true)}}).build();
  // The free box below is sized to end exactly at this length, so the walk meets no stray bytes.
  const uint64_t totalSize = 67108865;  // one byte over 64 MiB
  const std::string path = dir.path("large.heic");
  // A free box after the image covers the rest, as a hole on disk.
  writeSparseFile(path, concat({file, boxHeader("free", totalSize - file.size())}), totalSize);

  auto h = headersOnly(path);
  // The extra 8 is the header of the free box; its content is not charged.
  EXPECT_EQ(h.out, kSinglePqFull + std::to_string(singleImageCharge(file) + 8) + " native_decode=0\n");
  EXPECT_EQ(h.err, "");
  EXPECT_EQ(h.exitStatus, 0);

  auto p = runOn({path});
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.exitStatus, 2);
}

TEST(HeadersOnlyProcess, InputErrorsExitTwoWithoutOutput) {
  TempDir dir;
  // dir.path only names a file, so the first one does not exist; dir.file writes one, here with no
  // bytes.
  for (const std::string& path : {dir.path("missing.heic"), dir.file("empty.heic", {})}) {
    SCOPED_TRACE(path);
    auto r = headersOnly(path);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exitStatus, 2);
  }
}

}  // namespace
}  // namespace z8::preflight

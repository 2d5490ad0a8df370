// The driver's checks, the exact stream, the input limits and every output path, in-process.
#include "z8/sdr_pack/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

#include "answer.h"
#include "z8/hif/document.h"
#include "z8/sdr_pack/reject.h"

namespace z8::sdr_pack {
namespace {

using namespace fixtures;
using testing::Bytes;

TEST(Driver, GeometryAndChromaPhaseTable) { expectTable(geometryCases()); }
TEST(Driver, GridStructureTable) { expectTable(gridStructureCases()); }
TEST(Driver, TileCodecAndBytesTable) { expectTable(codecCases()); }
TEST(Driver, FileLevelTable) { expectTable(fileCases()); }

// The other program parses leniently and takes these files; this one refuses them.
TEST(Driver, ParsesStrictly) {
  for (const Bytes& file : {fileWithDataReferenceIndex(1), fileWithStrayIlocBytes()}) {
    hif::Document doc;
    // The lenient parse must succeed first; otherwise a file broken in some other way would also
    // give kHeifParse below and prove nothing about strictness.
    EXPECT_TRUE(hif::parseDocument(file.data(), file.size(), hif::ParseMode::lenient, doc));
    EXPECT_EQ(runInProcess(file).out, rejectLine(reason::kHeifParse));
  }
}

TEST(Stream, SingleImageHeaderWordsAndRecord) {
  Answer answer = runInProcess(sdrImage(1920, 1080).build());
  EXPECT_EQ(answer.status, 0);
  Bytes expected = expectedStream({1920, 1080, 1920, 1080, 1, 1, 1, 0, 0, 1, 8, 1}, {1});
  EXPECT_EQ(answer.out, std::string(expected.begin(), expected.end()));
  // Three 4-byte parameter sets and one 16-byte slice, each behind a start code.
  EXPECT_EQ(loadBe32(expected.data() + 56), 3 * (4 + 4) + (4 + 16));
}

TEST(Stream, GridRecordsFollowTheDimgOrder) {
  HeifFile f = sdrGrid();
  // Each tile's slice is filled with its own item id, so records written in id order, 2 3 4 5,
  // would not match the expected bytes.
  f.references[0].toItemIds = {5, 3, 4, 2};
  Answer answer = runInProcess(f.build());
  EXPECT_EQ(answer.status, 0);
  Bytes expected = expectedStream({1000, 600, 512, 512, 2, 2, 1, 0, 0, 1, 8, 1}, {5, 3, 4, 2});
  EXPECT_EQ(answer.out, std::string(expected.begin(), expected.end()));
}

// Two tiles share one payload, so the records approach 64 MiB from a 32 MiB file.
Bytes twoTilesOfBitstream(uint64_t bitstreamLength) {
  GridLayout layout;
  layout.rows = 1;
  layout.tileWidth = layout.tileHeight = 64;
  layout.imageWidth = 128;
  layout.imageHeight = 64;
  HeifFile f = sdrGrid(layout);
  // 24 bytes of parameter sets and a 4-byte start code come before the slice, so 33,553,917 needs
  // a unit of 33,553,889 bytes. A length under 28 would wrap round.
  uint64_t unitLength = bitstreamLength - startCodeParameterSets().size() - 4;
  f.items[2].payload = testing::lengthPrefixed({Bytes(unitLength, 0x26)});
  // Item 2 gives up its own payload and gets an extent as long as item 3's, so the same bytes
  // count twice in the output but once in the file.
  f.items[1].payload.clear();
  f.items[1].extents = {{0, f.items[2].payload.size(), 0}};
  return f.build();
}

TEST(Stream, TileRecordsStayBelowTheBudget) {
  // Refused once the second bitstream plus the first record (4 + B) reaches 67,107,840.
  Answer below = runInProcess(twoTilesOfBitstream(33553917));
  EXPECT_EQ(below.status, 0);
  EXPECT_EQ(below.out.size(), 56u + 2 * (4 + 33553917));
  // One byte more per tile gives 4 + 2 x 33,553,918 = 67,107,840, which is refused; the length
  // above stops at 67,107,838.
  EXPECT_EQ(runInProcess(twoTilesOfBitstream(33553918)).out, rejectLine(reason::kTileBytes));
}

class ThrowingSource : public ByteSource {
 public:
  // Not a Reject, and thrown before any output exists, so it takes the path that ends with status
  // 3.
  size_t read(uint8_t*, size_t) override { throw std::bad_alloc(); }
  bool failed() const override { return false; }
};

class FailingSource : public MemorySource {
 public:
  using MemorySource::MemorySource;
  // The inherited read still delivers the whole file, so this flag alone has to turn a good image
  // into a failed read.
  bool failed() const override { return true; }
};

TEST(Input, ReadsUpTo64MiBInAnyPieces) {
  Bytes accepted = sdrImage(64, 64).build();
  std::string whole = runInProcess(accepted).out;
  // Pieces of 1 and 7 bytes split multi-byte fields across reads, so the answer must not depend on
  // where a read ends.
  for (size_t piece : {size_t(1), size_t(7), size_t(65536)}) {
    MemorySource source(accepted.data(), accepted.size(), piece);
    MemorySink sink;
    EXPECT_EQ(runPacketizer(source, sink), 0);
    EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), whole) << "pieces of " << piece;
  }

  // Bytes of 0x41 are no HEIF file, so kHeifParse shows that the size check was passed; one byte
  // more is refused for its size instead.
  Bytes big(kMaxInputBytes, 0x41);
  EXPECT_EQ(runInProcess(big).out, rejectLine(reason::kHeifParse)) << "exactly 64 MiB is read";
  big.push_back(0x41);
  EXPECT_EQ(runInProcess(big).out, rejectLine(reason::kInputBounds));
  EXPECT_EQ(runInProcess({}).out, rejectLine(reason::kInputRead));

  FailingSource failing(accepted.data(), accepted.size());
  MemorySink sink;
  EXPECT_EQ(runPacketizer(failing, sink), 0);
  EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), rejectLine(reason::kInputRead));
}

TEST(Output, OtherExceptionsEndWithStatus3AndNoOutput) {
  ThrowingSource source;
  MemorySink sink;
  EXPECT_EQ(runPacketizer(source, sink), 3);
  EXPECT_TRUE(sink.bytes.empty());
}

// Takes a scripted number of bytes per write call (a gathered write is one call) and answers
// flushes as scripted; calls beyond the script succeed.
class ScriptedSink : public ByteSink {
 public:
  ScriptedSink(std::vector<size_t> accepts, std::vector<bool> flushes)
      : accepts_(std::move(accepts)), flushes_(std::move(flushes)) {}
  size_t write(const uint8_t* data, size_t n) override {
    size_t taken = writes_ < accepts_.size() ? std::min(accepts_[writes_], n) : n;
    ++writes_;
    bytes.append(data, data + taken);
    return taken;
  }
  uint64_t writeGathered(std::span<const ConstBytes> pieces) override {
    // Joining the pieces lets one scripted count cut the stream at any byte, even inside a piece.
    std::vector<uint8_t> joined;
    for (const auto& p : pieces) joined.insert(joined.end(), p.begin(), p.end());
    return write(joined.data(), joined.size());
  }
  bool flush() override {
    bool ok = flushCalls_ < flushes_.size() ? flushes_[flushCalls_] : true;
    ++flushCalls_;
    return ok;
  }
  std::string bytes;

 private:
  std::vector<size_t> accepts_;
  std::vector<bool> flushes_;
  size_t writes_ = 0;
  size_t flushCalls_ = 0;
};

TEST(Output, EveryWriteAndFlushPath) {
  Bytes accepted = sdrImage(64, 64).build();
  // With no extra properties the image has no colr and is refused with kColorUnknown before any
  // stream byte is written.
  Bytes refused = sdrImage(64, 64, {}).build();
  std::string stream = runInProcess(accepted).out;
  std::string writeLine = rejectLine(reason::kOutputWrite);
  std::string colourLine = rejectLine(reason::kColorUnknown);
  struct Row {
    const char* label;
    const Bytes& file;
    std::vector<size_t> accepts;  // per write: the stream (header, then records), reject line
    std::vector<bool> flushes;
    int status;
    std::string out;
  };
  // Status 0 means a complete answer, stream or reject line; 1 means the stream failed after bytes
  // had gone out or at the final flush; 2 means the reject line itself failed. A count of 66 takes
  // the 56-byte header, the 4-byte length and 6 bytes of bitstream, so the line follows a cut
  // record with status 1. A count of 0 lets nothing out, so the line stands alone with status 0.
  const Row rows[] = {
      {"stream written and flushed", accepted, {}, {}, 0, stream},
      {"final flush fails", accepted, {}, {false}, 1, stream},
      {"header refused whole", accepted, {0}, {}, 0, writeLine},
      {"header cut short", accepted, {20}, {}, 1, stream.substr(0, 20) + writeLine},
      {"records cut short", accepted, {66}, {}, 1, stream.substr(0, 66) + writeLine},
      {"records cut short, line refused", accepted, {66, 0}, {}, 2, stream.substr(0, 66)},
      {"records cut short, line not flushed", accepted, {66}, {false}, 2, stream.substr(0, 66) + writeLine},
      {"header refused, line refused", accepted, {0, 3}, {}, 2, writeLine.substr(0, 3)},
      {"reject line written and flushed", refused, {}, {}, 0, colourLine},
      {"reject line cut short", refused, {5}, {}, 2, colourLine.substr(0, 5)},
      {"reject line not flushed", refused, {}, {false}, 2, colourLine},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    MemorySource source(row.file.data(), row.file.size());
    ScriptedSink sink(row.accepts, row.flushes);
    EXPECT_EQ(runPacketizer(source, sink), row.status);
    EXPECT_EQ(sink.bytes, row.out);
  }
}

}  // namespace
}  // namespace z8::sdr_pack

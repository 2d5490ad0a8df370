// Headers-only reading in-process: the bounded reader, the meta copy, the payload reader and
// the exact number of bytes charged.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "headers_only_files.h"
#include "temp_files.h"
#include "z8/preflight/command_line.h"
#include "z8/preflight/header_file.h"

namespace z8::preflight {
namespace {

using namespace fixtures;

// Stands for an empty refusal, so that a table can hold acceptance and refusal reasons in one
// column.
constexpr char kAccepted[] = "accepted";

// Built from an iterator range, so zero bytes inside the file do not end the string.
std::istringstream streamOf(const Bytes& bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::in | std::ios::binary);
}

struct Judgement {
  std::string reason;
  uint64_t bytesRead = 0;
  Plan plan;
};

// `measuredSize` stands in for a file that changed after it was measured.
Judgement judge(const Bytes& file, std::optional<uint64_t> measuredSize = {}) {
  std::istringstream in = streamOf(file);
  Judgement j;
  // The plan and the byte count are filled through references, so the count can be checked after a
  // refusal too. Without a measured size the true length is used.
  Refusal r = headerFile(in, measuredSize.value_or(file.size()), j.plan, j.bytesRead);
  j.reason = r ? *r : kAccepted;
  return j;
}

// Judges the same bytes as a complete file in memory. Tests compare its line with that of the
// headers-only plan to show that both ways agree.
std::string planModeLine(const Bytes& file) {
  Plan plan;
  Refusal r = checkHdrPlan({file.data(), file.size()}, plan, {}, nullptr);
  return r ? rejectLine(*r) : planLine(plan);
}

TEST(BoundedReader, RefusesOutOfRangeOrOverBudgetReadsWithoutChargingThem) {
  struct Case {
    const char* label;
    uint64_t measuredSize;  // of a stream holding the 10 bytes "0123456789"
    // Preloading the counter puts a read close to the budget without reading that much: from
    // kReadBudget - 4 a read of 4 just fits, from kReadBudget - 3 it does not.
    uint64_t countBefore;
    uint64_t offset;
    uint64_t count;
    bool ok;
    uint64_t charged;
  };
  // An offset equal to the size is valid for an empty read, while 11 of 10 is not. In the two
  // largest-value rows offset plus count wraps to 0 in 64 bits, so a bounds check on the plain sum
  // would let them through.
  const std::vector<Case> cases = {
      {"inside the file", 10, 0, 2, 4, true, 4},
      {"up to the last byte", 10, 0, 6, 4, true, 4},
      {"nothing at the end", 10, 0, 10, 0, true, 0},
      {"offset beyond the file", 10, 0, 11, 0, false, 0},
      {"one byte past the end", 10, 0, 7, 4, false, 0},
      {"largest offset", 10, 0, UINT64_MAX, 1, false, 0},
      {"largest count", 10, 0, 1, UINT64_MAX, false, 0},
      {"exactly the budget left", 10, kReadBudget - 4, 0, 4, true, 4},
      {"one byte over the budget", 10, kReadBudget - 3, 0, 4, false, 0},
      {"budget already spent", 10, kReadBudget, 0, 0, true, 0},
      // The file shrank after it was measured: the read is charged, then fails.
      {"stream ends inside the range", 20, 0, 8, 4, false, 4},
      {"stream ends before the range", 20, 0, 15, 4, false, 4},
  };
  const Bytes data = ByteWriter().text("0123456789", false).bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::istringstream in = streamOf(data);
    uint64_t counter = c.countBefore;
    // The reader adds to the caller's counter, which is how a charge remains visible after a
    // failed read.
    BoundedReader reader(in, c.measuredSize, counter);
    // Eight bytes hold every count that is accepted here; the huge count has to be refused before
    // anything is written.
    Bytes out(8, 0);
    EXPECT_EQ(reader.read(c.offset, c.count, out.data()), c.ok);
    EXPECT_EQ(counter - c.countBefore, c.charged);
    if (c.ok) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + c.count),
                Bytes(data.begin() + c.offset, data.begin() + c.offset + c.count));
    }
  }
}

TEST(BoundedReader, ReadsAgainAfterAFailedRead) {
  const Bytes data = ByteWriter().text("0123456789", false).bytes();
  std::istringstream in = streamOf(data);
  uint64_t counter = 0;
  BoundedReader reader(in, 20, counter);
  Bytes out(3, 0);
  // The range ends at 12, inside the measured 20 but past the 10 bytes present, so the stream
  // itself fails and is left in an error state. The next read works only if that state is cleared
  // first.
  ASSERT_FALSE(reader.read(9, 3, out.data()));
  ASSERT_TRUE(reader.read(1, 3, out.data()));
  EXPECT_EQ(out, (Bytes{'1', '2', '3'}));
  // Both reads count, 3 for the failed one and 3 for the good one.
  EXPECT_EQ(counter, 6u);
}

TEST(HeaderFile, ChargesBoxHeadersAndTheNeededChildrenOfAPlainFile) {
  const Bytes file = singleImage(4000, 3000, {{nclxPq(true)}}).build();
  const Bytes metaBox = topLevelBox(file, "meta");
  // The hdlr box is charged for its header alone, because its content is not needed; the other
  // four children are charged in full. Of mdat only the header is read.
  const uint64_t expected = 8        // ftyp header
                            + 8 + 4  // meta header, version and flags
                            + 5 * 8  // headers of hdlr, pitm, iinf, iloc, iprp
                            + childContent(metaBox, "pitm") + childContent(metaBox, "iinf") +
                            childContent(metaBox, "iloc") + childContent(metaBox, "iprp")  //
                            + 8;                                                           // mdat header
  Judgement j = judge(file);
  EXPECT_EQ(j.reason, kAccepted);
  EXPECT_EQ(j.bytesRead, expected);
  EXPECT_EQ(planLine(j.plan), planModeLine(file));
}

TEST(HeaderFile, ReadsAGridDescriptorInIdatFromTheFileAtMetaPlusIdatPlusExtentOffsets) {
  HeifFile f = gridImage({});
  f.leadingBoxes = {freeBox(20)};  // the meta box does not follow ftyp directly
  // A reference into the item list, so the edits below change the file before it is built.
  Item& grid = f.items[0];
  grid.inIdat = true;
  // The copy holds zeros where idat is, so the descriptor must come from the file; bytes at a
  // wrong offset are 0xEE and fail the descriptor's version.
  grid.payload = concat({Bytes(16, 0xEE), grid.payload});
  // The 16 filler bytes move the descriptor to idat offset 16, and its 8 bytes are split into two
  // extents that have to be joined in order.
  grid.extents = {{16, 4}, {20, 4}};
  const Bytes file = f.build();
  const Bytes metaBox = topLevelBox(file, "meta");
  // The header of idat is charged during the walk over the children, but its content is not: only
  // the 8 descriptor bytes are, when the two extents are read.
  const uint64_t expected = 8 + 8    // ftyp and free headers
                            + 8 + 4  // meta header, version and flags
                            + 7 * 8  // headers of hdlr, pitm, iinf, iloc, iref, iprp, idat
                            + childContent(metaBox, "pitm") + childContent(metaBox, "iinf") +
                            childContent(metaBox, "iloc") + childContent(metaBox, "iref") +
                            childContent(metaBox, "iprp")  //
                            + 8                            // mdat header
                            + 4 + 4;                       // the descriptor's two extents
  Judgement j = judge(file);
  EXPECT_EQ(j.reason, kAccepted);
  EXPECT_EQ(j.bytesRead, expected);
  EXPECT_EQ(j.plan.rows, 2u);
  EXPECT_EQ(j.plan.cols, 2u);
  EXPECT_EQ(j.plan.width, 1000u);
  EXPECT_EQ(j.plan.height, 600u);
  EXPECT_EQ(planLine(j.plan), planModeLine(file));
}

TEST(HeaderFile, ChargesOnlyTheHeaderOfASkippedMediaBox) {
  TempDir dir;
  const Bytes metaBox = topLevelBox(singleImage(64, 64).build(), "meta");
  const uint64_t mediaBoxSize = uint64_t(1) << 30;
  const std::string path = dir.path("meta-after-media.heic");
  // The header declares a box of 1 GiB, and the file is extended to that length without writing
  // the media bytes. The meta box is then appended exactly where the declared size says the next
  // box begins.
  writeSparseFile(path, concat({ftyp(), boxHeader("mdat", mediaBoxSize, true)}), ftyp().size() + mediaBoxSize);
  appendToFile(path, metaBox);

  std::ifstream in(path, std::ios::binary);
  Plan plan;
  uint64_t bytesRead = 0;
  // An empty refusal becomes a null reason, which the next line expects.
  Reason r = headerFile(in, ftyp().size() + mediaBoxSize + metaBox.size(), plan, bytesRead).value_or(nullptr);
  EXPECT_EQ(r, nullptr) << r;
  EXPECT_EQ(bytesRead, 8            // ftyp header
                           + 8 + 8  // mdat header: short size 1, then the 64-bit size
                           + singleImageMetaCharge(metaBox));
}

// A single image whose meta box is padded to `size` bytes with a skipped child.
Bytes singleImageWithMetaOf(uint64_t size) {
  HeifFile f = singleImage(64, 64);
  uint64_t unpadded = topLevelBox(f.build(), "meta").size();
  // The padding box brings 8 header bytes of its own, hence the extra subtraction. The size asked
  // for must be at least the unpadded size plus 8, or the unsigned difference wraps.
  f.extraMetaChildren = {freeBox(size - unpadded - 8)};
  Bytes file = f.build();
  // Checks that the padding gave the exact size, since the limit rows differ by a single byte. It
  // throws because gtest's fatal assertions cannot be used in a function that returns a value.
  if (topLevelBox(file, "meta").size() != size) throw std::logic_error("meta padding");
  return file;
}

Bytes singleImageWith(size_t trailingBoxes, size_t extraMetaChildren) {
  HeifFile f = singleImage(64, 64);
  // Each free box is empty and so costs exactly one 8-byte header, at the top level here and
  // inside meta on the next line.
  f.trailingBoxes.assign(trailingBoxes, freeBox(0));
  f.extraMetaChildren.assign(extraMetaChildren, freeBox(0));
  return f.build();
}

struct Case {
  const char* label;
  // A function rather than the bytes, so each file is built only when its row runs.
  std::function<Bytes()> file;
  const char* reason;
  // Expected bytes read, from the file; unset where the row is about the reason alone.
  std::function<uint64_t(const Bytes&)> charged = {};
};

// The cost of a complete walk over a plain single image. Rows that stop earlier or meet more boxes
// add to it or subtract from it.
uint64_t chargedForSingleImage(const Bytes& file) {
  return 8 + singleImageMetaCharge(topLevelBox(file, "meta")) + 8;  // ftyp, meta, mdat
}

TEST(HeaderFile, LimitsAreInclusive) {
  // The box that breaks a count limit is refused before its header is charged: 33 boxes cost 32
  // headers, the plain three plus 29 free ones. With 129 children, 128 child headers are paid,
  // five plus 123, and the walk never gets to mdat, hence the minus 8. An oversized meta costs
  // only its own header.
  const std::vector<Case> cases = {
      // ftyp, meta, mdat and 29 free boxes.
      {"32 top-level boxes", [] { return singleImageWith(29, 0); }, kAccepted},
      {"33 top-level boxes, meta the second", [] { return singleImageWith(30, 0); }, "TOP_LEVEL_HEADER",
       [](const Bytes& file) { return chargedForSingleImage(file) + 29 * 8; }},
      {"meta of 524,288 bytes", [] { return singleImageWithMetaOf(524288); }, kAccepted},
      {"meta of 524,289 bytes", [] { return singleImageWithMetaOf(524289); }, "META_HEADER_BOUND",
       [](const Bytes&) { return uint64_t(8 + 8); }},
      // hdlr, pitm, iinf, iloc, iprp and free boxes.
      {"128 children of meta", [] { return singleImageWith(0, 123); }, kAccepted},
      {"129 children of meta", [] { return singleImageWith(0, 124); }, "META_CHILD_HEADER",
       [](const Bytes& file) { return chargedForSingleImage(file) - 8 + 123 * 8; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = c.file();
    Judgement j = judge(file);
    EXPECT_EQ(j.reason, c.reason);
    EXPECT_LE(j.bytesRead, kReadBudget);
    // Rows without an expected charge test the reason alone.
    if (c.charged) { EXPECT_EQ(j.bytesRead, c.charged(file)); }
  }
}

Bytes afterFtyp(const Bytes& boxes) { return concat({ftyp(), boxes}); }
Bytes metaOf(const Bytes& content) { return box("meta", content); }
// Parentheses matter here: this is four zero bytes, whereas braces would make the two bytes 4 and
// 0. A meta box carries this field before its first child.
const Bytes kVersionAndFlags(4, 0);

// The change is applied to the description before building; item 0 is the grid, with the tiles
// after it.
Bytes gridWith(const std::function<void(HeifFile&)>& change) {
  HeifFile f = gridImage({});
  change(f);
  return f.build();
}

TEST(HeaderFile, EveryRefusalNamesTheStepThatFailedAndCountsWhatWasCharged) {
  // The charge shows how far the walk got. A header costs 8 bytes, and a 64-bit size 8 more if
  // they fit: with 12 bytes left only the first 8 are paid, while a 64-bit size of 15 is read in
  // full and then refused for being smaller than its own 16-byte header. The open-ended meta holds
  // 524,281 bytes plus 8 of header, one over the limit.
  const std::vector<Case> cases = {
      {"no meta box", [] { return afterFtyp(mdat(Bytes(32, 0))); }, "META_MISSING",
       [](const Bytes&) { return uint64_t(8 + 8); }},
      {"5 stray bytes after the last box",
       [] {
         // Five bytes cannot hold a box header, so the read is refused without a charge and the
         // total equals that of an intact file.
         HeifFile f = singleImage(64, 64);
         f.trailingBytes = Bytes(5, 0);
         return f.build();
       },
       "TOP_LEVEL_HEADER", chargedForSingleImage},
      {"64-bit size with 12 bytes left", [] { return afterFtyp(ByteWriter().u32(1).code("free").u32(0).bytes()); },
       "TOP_LEVEL_HEADER", [](const Bytes&) { return uint64_t(8 + 8); }},
      {"64-bit size of 15", [] { return afterFtyp(boxHeader("free", 15, true)); }, "TOP_LEVEL_HEADER",
       [](const Bytes&) { return uint64_t(8 + 16); }},
      {"size of 4", [] { return afterFtyp(boxHeader("free", 4)); }, "TOP_LEVEL_HEADER",
       [](const Bytes&) { return uint64_t(8 + 8); }},
      {"box one byte past the end of the file", [] { return afterFtyp(boxHeader("free", 9)); }, "TOP_LEVEL_HEADER",
       [](const Bytes&) { return uint64_t(8 + 8); }},
      {"meta without content", [] { return afterFtyp(metaOf({})); }, "META_HEADER_BOUND",
       [](const Bytes&) { return uint64_t(8 + 8); }},
      {"meta to the end of a large file", [] { return afterFtyp(openBox("meta", Bytes(524281, 0))); },
       "META_HEADER_BOUND", [](const Bytes&) { return uint64_t(8 + 8); }},
      {"second meta box",
       [] {
         // The inner build runs before the assignment, so the copied meta comes from the file
         // without trailing boxes. The second meta is refused on its header, which adds 8 bytes
         // and nothing of its content.
         HeifFile f = singleImage(64, 64);
         f.trailingBoxes = {topLevelBox(f.build(), "meta")};
         return f.build();
       },
       "META_HEADER_BOUND", [](const Bytes& file) { return chargedForSingleImage(file) + 8; }},
      {"meta of 2 content bytes",
       [] {
         // Unlike an empty meta, this one passes the bound check and fails when the four version
         // and flag bytes do not fit; that read is not charged.
         return afterFtyp(metaOf({0, 0}));
       },
       "META_HEADER_READ", [](const Bytes&) { return uint64_t(8 + 8); }},
      {"child header cut short by the end of meta",
       [] {
         // Only 5 bytes remain after the version and flags, too few for a child header, so the
         // charge stops at 20.
         return afterFtyp(metaOf(concat({kVersionAndFlags, Bytes(5, 0)})));
       },
       "META_CHILD_HEADER", [](const Bytes&) { return uint64_t(8 + 8 + 4); }},
      {"child of size 4",
       [] {
         // The child header is read and paid for before its size, smaller than the header itself,
         // is refused.
         return afterFtyp(metaOf(concat({kVersionAndFlags, boxHeader("free", 4)})));
       },
       "META_CHILD_HEADER", [](const Bytes&) { return uint64_t(8 + 8 + 4 + 8); }},
      {"child running past the end of meta",
       [] {
         // The pitm header claims 20 bytes where meta has 8 left. The mdat after it supplies
         // enough bytes in the file, so only a check against the end of meta can catch this.
         return afterFtyp(concat({metaOf(concat({kVersionAndFlags, boxHeader("pitm", 20)})), mdat(Bytes(32, 0))}));
       },
       "META_CHILD_HEADER", [](const Bytes&) { return uint64_t(8 + 8 + 4 + 8); }},
      {"64-bit child with 12 bytes left in meta",
       [] {
         // The short header fits and is charged, but the 64-bit size would need 8 bytes where meta
         // has 4 left.
         return afterFtyp(metaOf(concat({kVersionAndFlags, ByteWriter().u32(1).code("free").u32(0).bytes()})));
       },
       "META_CHILD_HEADER", [](const Bytes&) { return uint64_t(8 + 8 + 4 + 8); }},
      {"64-bit child",
       [] {
         // A child with a 64-bit size is legal: it adds its 16 header bytes to the charge, and its
         // content is skipped.
         HeifFile f = singleImage(64, 64);
         f.extraMetaChildren = {largeBox("free", Bytes(8, 0))};
         return f.build();
       },
       kAccepted, [](const Bytes& file) { return chargedForSingleImage(file) + 16; }},
      // The checks run on the copy; their refusals come through unchanged.
      {"single image without colour", [] { return singleImage(64, 64, {}).build(); }, "PRIMARY_NOT_EXPLICIT_HDR",
       chargedForSingleImage},
      {"grid descriptor of 64 bytes", [] { return gridWith([](HeifFile& f) { f.items[0].payload.resize(64); }); },
       kAccepted},
      {"grid descriptor of 65 bytes", [] { return gridWith([](HeifFile& f) { f.items[0].payload.resize(65); }); },
       "GRID_TOPOLOGY"},
      {"grid descriptor past the end of the file",
       [] { return gridWith([](HeifFile& f) {
              f.items[0].extents = {{1000000, 8}};
            }); }, "GRID_TOPOLOGY"},
      {"grid descriptor one byte past the idat content",
       [] {
         return gridWith([](HeifFile& f) {
           f.items[0].inIdat = true;
           // The descriptor starts at 0 and is 8 bytes long, so an extent from 1 to 9 leaves the
           // idat content by one byte. The bound is the end of that content, not the end of the
           // file.
           f.items[0].extents = {{1, 8}};
         });
       },
       "GRID_TOPOLOGY"},
      {"grid descriptor with an empty extent",
       [] { return gridWith([](HeifFile& f) {
              // The first extent already covers the whole descriptor, so the empty second one
              // alone causes the refusal.
              f.items[0].extents = {{0, 8}, {8, 0}};
            }); }, "GRID_TOPOLOGY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bytes file = c.file();
    Judgement j = judge(file);
    EXPECT_EQ(j.reason, c.reason);
    if (c.charged) { EXPECT_EQ(j.bytesRead, c.charged(file)); }
  }
}

TEST(HeaderFile, AReadThatFailsAfterItWasChargedStaysCharged) {
  const Bytes file = singleImage(64, 64).build();
  const Bytes metaBox = topLevelBox(file, "meta");
  // These four are full box sizes, header included; they serve both to place the cuts and to add
  // up the charges.
  const uint64_t hdlr = 8 + childContent(metaBox, "hdlr");
  const uint64_t pitm = 8 + childContent(metaBox, "pitm");
  const uint64_t iinf = 8 + childContent(metaBox, "iinf");
  const uint64_t iloc = 8 + childContent(metaBox, "iloc");
  struct Cut {
    const char* label;
    uint64_t streamLength;  // the file was measured whole, then shrank to this
    const char* reason;
    uint64_t charged;
  };
  // The leading 24 is the size of ftyp. Each interrupted read is charged for all it asked for: 4
  // bytes for the version although 2 are present. In the iloc row hdlr adds only its header, and
  // the iprp header is not yet counted, because the content of a child is read before the next
  // child's header.
  const std::vector<Cut> cases = {
      {"inside the meta version", 24 + 8 + 2, "META_HEADER_READ", 8 + 8 + 4},
      {"inside the hdlr header", 24 + 8 + 4 + 3, "META_CHILD_HEADER", 8 + 8 + 4 + 8},
      {"inside the iloc content", 24 + 8 + 4 + hdlr + pitm + iinf + 8 + 1, "META_CHILD_READ",
       8 + 8 + 4 + 8 + pitm + iinf + iloc},
      {"before the mdat header", 24 + metaBox.size(), "TOP_LEVEL_HEADER", 8 + singleImageMetaCharge(metaBox) + 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Passing the full size with a shortened stream lets the range check succeed, so the failure
    // comes from the stream.
    Judgement j = judge(Bytes(file.begin(), file.begin() + c.streamLength), file.size());
    EXPECT_EQ(j.reason, c.reason);
    EXPECT_EQ(j.bytesRead, c.charged);
  }
}

TEST(HeaderFile, AcceptsATileWhoseDataLiesPastTheEndOfTheFile) {
  HeifFile f = singleImage(64, 64);
  // The headers-only way does not read tile data, so it accepts the file; the in-memory check
  // looks for the sample and rejects it. This is a case where the two ways differ on purpose.
  f.items[0].extents = {{1000000, 16}};
  const Bytes file = f.build();
  EXPECT_EQ(judge(file).reason, kAccepted);
  EXPECT_EQ(planModeLine(file), rejectLine(reason::kTileSample));
}

// 32 top-level boxes with 64-bit headers, one of them a 512 KiB meta box made only of children
// whose content is copied, and a 64-byte grid descriptor: the most the limits let a file charge.
Bytes largestChargeFile() {
  const Bytes ftypBox = largeBox("ftyp", ByteWriter().code("heic").u32(0).code("mif1").bytes());
  Bytes descriptor = gridDescriptor(2, 2, 1000, 600);
  // Padded with zeros to 64 bytes, the longest descriptor accepted; the table above refuses 65.
  descriptor.resize(64, 0);
  // The descriptor is the content of mdat, after ftyp, meta and the 16-byte mdat header. This can
  // be worked out before meta exists because meta is padded to a fixed size.
  const uint64_t descriptorAt = ftypBox.size() + kMaxMetaBytes + 16;

  auto metaWithPadding = [&](size_t padding) {
    std::vector<IlocItem> locations = {{1, 0, 0, 0, {{descriptorAt, 64}}}};
    std::vector<Bytes> infes = {infe(1, "grid")};
    // The numbers are one-based places in the property list below: the grid uses 1, the colour,
    // and each tile uses 2 and 3, its configuration and size. The fourth, which is the padding,
    // belongs to no item.
    std::vector<IpmaEntry> entries = {{1, {{1}}}};
    for (uint32_t tile = 2; tile <= 5; ++tile) {
      locations.push_back({tile, 0, 0, 0, {{0, 16}}});
      infes.push_back(infe(tile, "hvc1"));
      entries.push_back({tile, {{2}, {3}}});
    }
    // The padding sits inside the property container, so it is copied and charged as part of iprp;
    // a free child of meta would be skipped and cost only its header.
    Bytes properties = ipco({nclxPq(), hvcC(), ispe(512, 512), userProperty("free", Bytes(padding, 0))});
    return largeBox("meta", concat({kVersionAndFlags, pitm(1), iinf(infes), iloc({}, locations),
                                    iref({{"dimg", 1, {2, 3, 4, 5}}}), iprp({properties, ipma(entries)})}));
  };
  // Two passes: the first measures meta without padding, the second adds the exact remainder. The
  // descriptor offset is the same in both, so it does not disturb the size.
  const Bytes metaBox = metaWithPadding(kMaxMetaBytes - metaWithPadding(0).size());
  if (metaBox.size() != kMaxMetaBytes) throw std::logic_error("meta padding");

  std::vector<Bytes> boxes = {ftypBox, metaBox, largeBox("mdat", descriptor)};
  // Three boxes are already there, so 29 empty ones of 16 bytes each fill the list to the limit.
  boxes.resize(kMaxTopLevelBoxes, largeBox("free", {}));
  return concat(boxes);
}

TEST(HeaderFile, TheLargestChargeTheLimitsAllowStaysWithinTheBudget) {
  // Everything in meta is charged, its header included, so it costs kMaxMetaBytes. The other 31
  // boxes cost 16 each, and the descriptor 64 more when it is read from mdat.
  Judgement j = judge(largestChargeFile());
  EXPECT_EQ(j.reason, kAccepted);
  EXPECT_EQ(j.plan.cols, 2u);
  // So the budget itself never refuses a read of a file that matches its measured size.
  EXPECT_EQ(j.bytesRead, 31 * 16 + kMaxMetaBytes + 64);
  EXPECT_LT(j.bytesRead, kReadBudget);
}

}  // namespace
}  // namespace z8::preflight

#include "z8/preflight/header_file.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "z8/bytes.h"
#include "z8/hif/codes.h"
#include "z8/hif/box.h"
#include "z8/hif/payload.h"

namespace z8::preflight {
namespace {

using namespace hif::code;

constexpr uint64_t kShortHeaderBytes = 8;
constexpr uint64_t kLargeHeaderBytes = 16;
constexpr uint64_t kVersionAndFlagsBytes = 4;

// The children the plan checks read; every other child keeps zero content in the copy.
bool isNeededChild(uint32_t type) {
  return type == fourcc("pitm") || type == fourcc("iloc") || type == fourcc("iinf") || type == fourcc("iref") ||
         type == fourcc("iprp");
}

struct HeaderRead {
  uint32_t type = 0;
  uint64_t size = 0;
  uint64_t headerLength = 0;
};

// Reads the header of the box at `fileOffset` into `destination` (room for 16 bytes) and applies
// the header rule; `remaining` is how far the enclosing range reaches from the box start.
std::optional<HeaderRead> readHeader(BoundedReader& reader, uint64_t fileOffset, uint64_t remaining,
                                     uint8_t* destination) {
  if (remaining < kShortHeaderBytes || !reader.read(fileOffset, kShortHeaderBytes, destination)) return std::nullopt;
  const uint32_t shortSize = loadBe32(destination);
  const uint32_t type = loadBe32(destination + 4);
  uint64_t largeSize = 0;
  if (shortSize == 1) {
    auto largeAt = checkedAdd(fileOffset, kShortHeaderBytes);
    if (remaining < kLargeHeaderBytes || !largeAt ||
        !reader.read(*largeAt, kLargeHeaderBytes - kShortHeaderBytes, destination + kShortHeaderBytes))
      return std::nullopt;
    largeSize = loadBe64(destination + kShortHeaderBytes);
  }
  auto rule = hif::applySizeRule(shortSize, largeSize, remaining);
  if (!rule) return std::nullopt;
  return HeaderRead{type, rule->size, rule->headerLength};
}

// Copies the meta box at `metaOffset` into `copy`: its header (already read into
// `headerBytes`), version and flags, every child header and the needed children's content, each
// at its offset in the box.
Refusal copyMeta(BoundedReader& reader, uint64_t metaOffset, const HeaderRead& box, const uint8_t* headerBytes,
                 std::vector<uint8_t>& copy) {
  if (box.size > kMaxMetaBytes || box.size == box.headerLength) return reason::kMetaHeaderBound;
  copy.assign(box.size, 0);
  std::copy(headerBytes, headerBytes + box.headerLength, copy.begin());

  auto versionAt = checkedAdd(metaOffset, box.headerLength);
  if (box.size - box.headerLength < kVersionAndFlagsBytes || !versionAt ||
      !reader.read(*versionAt, kVersionAndFlagsBytes, copy.data() + box.headerLength))
    return reason::kMetaHeaderRead;

  unsigned children = 0;
  uint64_t at = box.headerLength + kVersionAndFlagsBytes;
  while (at < copy.size()) {
    if (children == kMaxMetaChildren) return reason::kMetaChildHeader;
    ++children;
    auto childAt = checkedAdd(metaOffset, at);
    if (!childAt) return reason::kMetaChildHeader;
    auto child = readHeader(reader, *childAt, copy.size() - at, copy.data() + at);
    if (!child) return reason::kMetaChildHeader;

    if (isNeededChild(child->type)) {
      const uint64_t contentAt = at + child->headerLength;  // within the child, by the header rule
      auto fileContentAt = checkedAdd(*childAt, child->headerLength);
      if (!fileContentAt || !reader.read(*fileContentAt, child->size - child->headerLength, copy.data() + contentAt))
        return reason::kMetaChildRead;
    }
    auto next = checkedAdd(at, child->size);
    if (!next) return reason::kMetaChildHeader;
    at = *next;
  }
  return {};
}

// Fetches an item's bytes from the file: construction method 1 through the idat span of the
// copy (whose idat content is not copied), method 0 at its file offset.
hif::PayloadReader headersOnlyPayloads(const std::vector<uint8_t>& copy, uint64_t metaOffset, BoundedReader& reader) {
  return [&copy, metaOffset, &reader](const hif::Document& doc, uint32_t itemId, std::vector<uint8_t>& out) {
    out.clear();
    for (const auto& e : doc.extents) {
      if (e.itemId != itemId) continue;
      if (e.extentLength == 0 || e.extentLength > kHeadersOnlyPayloadCap - out.size()) return false;
      // An idat extent lies in the meta box, whose copy starts at metaOffset in the file.
      auto start = hif::resolveExtent(doc, e, copy.size());
      if (!start) return false;
      std::optional<uint64_t> position = start->inParsedBuffer ? checkedAdd(metaOffset, start->offset) : start->offset;
      if (!position) return false;

      const size_t filled = out.size();
      out.resize(filled + size_t(e.extentLength));
      if (!reader.read(*position, e.extentLength, out.data() + filled)) return false;
    }
    return !out.empty();
  };
}

}  // namespace

bool BoundedReader::read(uint64_t offset, uint64_t count, uint8_t* destination) {
  if (!fitsIn(fileSize_, offset, count) || bytesRead_ > kReadBudget || count > kReadBudget - bytesRead_) return false;
  bytesRead_ += count;
  // A failed read leaves the stream failed, and a failed stream ignores seeks.
  in_.clear();
  if (offset > uint64_t(std::numeric_limits<std::streamoff>::max())) return false;
  in_.seekg(std::streamoff(offset), std::ios::beg);
  in_.read(reinterpret_cast<char*>(destination), std::streamsize(count));
  return !in_.fail();
}

Refusal headerFile(std::istream& in, uint64_t fileSize, Plan& plan, uint64_t& bytesRead) {
  BoundedReader reader(in, fileSize, bytesRead);
  std::vector<uint8_t> copy;
  std::optional<uint64_t> metaOffset;

  unsigned boxes = 0;
  uint64_t position = 0;
  while (position < fileSize) {
    if (boxes == kMaxTopLevelBoxes) return reason::kTopLevelHeader;
    ++boxes;
    uint8_t header[kLargeHeaderBytes];
    auto box = readHeader(reader, position, fileSize - position, header);
    if (!box) return reason::kTopLevelHeader;
    if (box->type == kMeta) {
      if (metaOffset) return reason::kMetaHeaderBound;
      if (Refusal refusal = copyMeta(reader, position, *box, header, copy)) return refusal;
      metaOffset = position;
    }
    // Boxes after the meta box are scanned too, so stray bytes at the end are noticed.
    auto next = checkedAdd(position, box->size);
    if (!next) return reason::kTopLevelHeader;
    position = *next;
  }
  if (!metaOffset) return reason::kMetaMissing;

  return checkHdrPlan({copy.data(), copy.size()}, plan, headersOnlyPayloads(copy, *metaOffset, reader), nullptr);
}

}  // namespace z8::preflight

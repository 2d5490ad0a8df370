#include "z8/hif/payload.h"

#include "z8/bytes.h"

namespace z8::hif {

std::optional<ExtentStart> resolveExtent(const Document& doc, const ItemExtent& e, uint64_t parsedLength) {
  auto relative = checkedAdd(e.baseOffset, e.extentOffset);
  if (!relative) return std::nullopt;
  if (e.constructionMethod == 0) return ExtentStart{*relative, false};
  if (e.constructionMethod != 1) return std::nullopt;
  const IdatSpan& idat = doc.idatSpan;
  if (!fitsIn(parsedLength, idat.offset, idat.length) || !fitsIn(idat.length, *relative, e.extentLength))
    return std::nullopt;
  return ExtentStart{idat.offset + *relative, true};  // inside the buffer, so no wrap
}

bool extractItemPayload(const Document& doc, ByteSpan span, uint32_t itemId, std::vector<uint8_t>& out,
                        uint64_t cap) {
  out.clear();
  if (span.data == nullptr || itemId == 0) return false;

  // The cap is enforced before anything is allocated, so a claimed gigabyte costs nothing.
  uint64_t total = 0;
  size_t count = 0;
  for (const auto& e : doc.extents) {
    if (e.itemId != itemId) continue;
    // A length of 0 ("to the end of the file") is not supported.
    if (e.extentLength == 0 || e.extentLength > cap - total) return false;
    total += e.extentLength;
    ++count;
  }
  if (count == 0 || total == 0) return false;
  out.reserve(total);

  for (const auto& e : doc.extents) {
    if (e.itemId != itemId) continue;
    auto start = resolveExtent(doc, e, span.length);
    if (!start) return false;
    const uint64_t position = start->offset;
    if (!fitsIn(span.length, position, e.extentLength)) return false;
    out.insert(out.end(), span.data + position, span.data + position + e.extentLength);
  }
  return out.size() == total;
}

}  // namespace z8::hif

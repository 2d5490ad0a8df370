/*
 * Finds where an item's bytes lie in the file buffer and returns them either as views or as one
 * copy. resolveExtent turns one extent into an absolute start, itemExtentsInPlace applies it to an
 * item's extents in document order, and extractItemPayload joins the resulting views.
 */
#include "z8/hif/payload.h"

#include "z8/bytes.h"

namespace z8::hif {

std::optional<ExtentStart> resolveExtent(const Document& doc, const ItemExtent& e, uint64_t parsedLength) {
  auto relative = checkedAdd(e.baseOffset, e.extentOffset);
  if (!relative) return std::nullopt;
  // This start has not been checked against the file's length; callers do that with fitsIn.
  if (e.constructionMethod == 0) return ExtentStart{*relative, false};
  if (e.constructionMethod != 1) return std::nullopt;
  const IdatSpan& idat = doc.idatSpan;
  // The idat range must lie in the parsed bytes and the extent inside idat. With idat at 500, 100
  // bytes long, a relative offset of 30 gives 530.
  if (!fitsIn(parsedLength, idat.offset, idat.length) || !fitsIn(idat.length, *relative, e.extentLength))
    return std::nullopt;
  return ExtentStart{idat.offset + *relative, true};  // inside the buffer, so no wrap
}

std::optional<std::vector<std::span<const uint8_t>>> itemExtentsInPlace(const Document& doc, ByteSpan span,
                                                                        uint32_t itemId, uint64_t cap) {
  if (span.data == nullptr || itemId == 0) return std::nullopt;

  // The cap is enforced before anything is allocated, so a claimed gigabyte costs nothing.
  uint64_t total = 0;
  size_t count = 0;
  for (const auto& e : doc.extents) {
    if (e.itemId != itemId) continue;
    // A length of 0 ("to the end of the file") is not supported.
    if (e.extentLength == 0 || e.extentLength > cap - total) return std::nullopt;
    // The total never passes the cap, so cap - total cannot wrap: with a cap of 100, extents of 60
    // and 50 fail at 50 > 40.
    total += e.extentLength;
    ++count;
  }
  if (count == 0 || total == 0) return std::nullopt;

  std::vector<std::span<const uint8_t>> pieces;
  pieces.reserve(count);
  for (const auto& e : doc.extents) {
    if (e.itemId != itemId) continue;
    auto start = resolveExtent(doc, e, span.length);
    if (!start || !fitsIn(span.length, start->offset, e.extentLength)) return std::nullopt;
    // The views borrow the caller's buffer and must not outlive it.
    pieces.push_back({span.data + start->offset, size_t(e.extentLength)});
  }
  return pieces;
}

bool extractItemPayload(const Document& doc, ByteSpan span, uint32_t itemId, std::vector<uint8_t>& out, uint64_t cap) {
  out.clear();
  auto pieces = itemExtentsInPlace(doc, span, itemId, cap);
  if (!pieces) return false;
  size_t total = 0;
  for (const auto& p : *pieces) total += p.size();
  out.reserve(total);
  for (const auto& p : *pieces) out.insert(out.end(), p.begin(), p.end());
  return true;
}

}  // namespace z8::hif

#include "z8/hif/payload.h"

#include "z8/bytes.h"

namespace z8::hif {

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
    auto relative = checkedAdd(e.baseOffset, e.extentOffset);
    if (!relative) return false;
    uint64_t position = 0;
    if (e.constructionMethod == 0) {
      position = *relative;
    } else if (e.constructionMethod == 1) {
      const IdatSpan& idat = doc.idatSpan;
      if (!fitsIn(span.length, idat.offset, idat.length) || !fitsIn(idat.length, *relative, e.extentLength))
        return false;
      position = idat.offset + *relative;
    } else {
      return false;
    }
    if (!fitsIn(span.length, position, e.extentLength)) return false;
    out.insert(out.end(), span.data + position, span.data + position + e.extentLength);
  }
  return out.size() == total;
}

}  // namespace z8::hif

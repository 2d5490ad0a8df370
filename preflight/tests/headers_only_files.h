// Files for the headers-only tests, and the box sizes their expected byte counts are summed from.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "hdr_fixtures.h"
#include "z8/bytes.h"
#include "z8/hif/box.h"

namespace z8::preflight::fixtures {

// The first top-level box of `type` in a built file, whole.
inline Bytes topLevelBox(const Bytes& file, const char (&type)[5]) {
  Bytes found;
  hif::walkBoxes(file.data(), file.size(), 0, file.size(), [&](const hif::BoxHeader& h) {
    if (h.type == fourcc(type) && found.empty()) found.assign(file.begin() + h.start, file.begin() + h.start + h.size);
    return true;
  });
  if (found.empty()) throw std::logic_error("no such top-level box");
  return found;
}

// Content size of the first child of `type` in a meta box (whose header is 8 bytes).
inline uint64_t childContent(const Bytes& metaBox, const char (&type)[5]) {
  uint64_t size = 0;
  bool seen = false;
  hif::walkBoxes(metaBox.data(), metaBox.size(), 12, metaBox.size(), [&](const hif::BoxHeader& h) {
    if (h.type == fourcc(type) && !seen) size = h.contentSize, seen = true;
    return true;
  });
  if (!seen) throw std::logic_error("no such child");
  return size;
}

// What the reader charges for the meta box of a file from singleImage(): its header, version
// and flags, the headers of hdlr, pitm, iinf, iloc and iprp, and the content of all but hdlr.
inline uint64_t singleImageMetaCharge(const Bytes& metaBox) {
  return 8 + 4 + 5 * 8 + childContent(metaBox, "pitm") + childContent(metaBox, "iinf") + childContent(metaBox, "iloc") +
         childContent(metaBox, "iprp");
}

// Writes `head`, then extends the file with a hole to `totalSize` bytes, so a gigabyte costs
// no disk space.
inline void writeSparseFile(const std::string& path, const Bytes& head, uint64_t totalSize) {
  writeFile(path, head);
  std::filesystem::resize_file(path, totalSize);
}

// Appends bytes at the end of an existing file.
inline void appendToFile(const std::string& path, const Bytes& tail) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
  if (!out) throw std::runtime_error("cannot append to " + path);
}

}  // namespace z8::preflight::fixtures

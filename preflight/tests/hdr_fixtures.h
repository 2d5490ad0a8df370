// HDR files for preflight tests, described by what varies from an accepted image.
#pragma once

#include <string>
#include <vector>

#include "z8/testing/heif_builder.h"

namespace z8::preflight::fixtures {

using namespace z8::testing;

inline Bytes nclxPq(bool full = false) { return colrNclx(9, 16, 9, full); }
inline Bytes nclxHlg(bool full = false) { return colrNclx(9, 18, 9, full); }

inline HvccFields main10() { return {}; }
inline HvccFields rext422() {
  HvccFields s;
  s.profileIdc = 4;
  s.chromaFormatIdc = 2;
  return s;
}

// One hvc1 primary (id 1) with the given properties after its hvcC and ispe.
inline HeifFile singleImage(uint32_t width, uint32_t height, std::vector<PropertyRef> extra = {{nclxPq()}},
                            const HvccFields& config = main10()) {
  HeifFile f;
  f.primary = 1;
  f.items = {hevcItem(1, width, height, std::move(extra), config)};
  return f;
}

struct GridShape {
  uint32_t rows = 2;
  uint32_t cols = 2;
  uint32_t width = 1000;  // output size
  uint32_t height = 600;
  uint32_t tileWidth = 512;
  uint32_t tileHeight = 512;
};

// A grid primary (id 1) over tiles 2, 3, ... in row-major order. The grid carries
// `gridProperties`; every tile carries `tileProperties` after its hvcC and ispe.
inline HeifFile gridImage(const GridShape& g, std::vector<PropertyRef> gridProperties = {{nclxPq()}},
                          std::vector<PropertyRef> tileProperties = {}, const HvccFields& config = main10()) {
  HeifFile f;
  f.primary = 1;
  f.items = {gridItem(1, g.rows, g.cols, g.width, g.height, std::move(gridProperties))};
  Reference dimg{"dimg", 1, {}};
  for (uint32_t i = 0; i < g.rows * g.cols; ++i) {
    uint32_t id = 2 + i;
    f.items.push_back(hevcItem(id, g.tileWidth, g.tileHeight, tileProperties, config));
    dimg.toItemIds.push_back(id);
  }
  f.references = {dimg};
  return f;
}

inline Item* findItem(HeifFile& f, uint32_t id) {
  for (auto& item : f.items)
    if (item.id == id) return &item;
  return nullptr;
}

}  // namespace z8::preflight::fixtures

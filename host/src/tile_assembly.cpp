/*
 * Joins decoded tiles into one image of separate 16-bit Y, Cb and Cr planes. assembleTiles starts
 * from a zero-filled image and works out each tile's origin from its index, and place cuts off
 * what reaches past the right and bottom edges. The stream must have passed the parser's layout
 * checks, since a column count of zero would divide by zero.
 */
#include "tile_assembly.h"

#include <algorithm>

namespace z8::host {
namespace {

// Copies the rows of one tile plane that fall inside the image plane.
void place(std::vector<uint16_t>& plane, uint32_t planeWidth, uint32_t planeHeight, const uint8_t* tile,
           uint32_t tileWidth, uint32_t tileHeight, uint32_t x0, uint32_t y0) {
  // Must come before the subtractions below, which are unsigned and would wrap to huge widths.
  if (x0 >= planeWidth || y0 >= planeHeight) return;
  // With a plane 1000 wide and a tile 512 wide at x0 = 512, this copies min(512, 488) = 488
  // samples per row.
  uint32_t w = std::min(tileWidth, planeWidth - x0);
  uint32_t h = std::min(tileHeight, planeHeight - y0);
  for (uint32_t r = 0; r < h; ++r) {
    // The source steps by the full tile width even when the copy is cropped, at two bytes per
    // sample.
    const uint8_t* src = tile + size_t(r) * tileWidth * 2;
    uint16_t* dst = plane.data() + size_t(y0 + r) * planeWidth + x0;
    // Samples are little-endian, whatever the host's byte order: bytes 0x34, 0x12 give 0x1234.
    for (uint32_t i = 0; i < w; ++i) dst[i] = uint16_t(src[2 * i] | (src[2 * i + 1] << 8));
  }
}

}  // namespace

YcbcrImage YcbcrImage::blank(uint32_t width, uint32_t height, uint32_t chromaFormat) {
  YcbcrImage img;
  img.width = width;
  img.height = height;
  img.chromaFormat = chromaFormat;
  // Rounds up, so an odd last column keeps its chroma sample: width 5 gives 3.
  img.chromaWidth = (width + 1) / 2;
  img.chromaHeight = chromaFormat == 1 ? (height + 1) / 2 : height;
  img.y.assign(size_t(width) * height, 0);
  img.cb.assign(size_t(img.chromaWidth) * img.chromaHeight, 0);
  img.cr.assign(img.cb.size(), 0);
  return img;
}

YcbcrImage assembleTiles(const TileStream& s, const std::vector<DecodedTile>& tiles) {
  YcbcrImage img = YcbcrImage::blank(s.width, s.height, s.chromaFormat);
  const uint32_t tcw = (s.tileWidth + 1) / 2;
  const uint32_t tch = s.chromaFormat == 1 ? (s.tileHeight + 1) / 2 : s.tileHeight;
  for (size_t i = 0; i < tiles.size(); ++i) {
    // Tiles run row by row: with 3 columns, tile 4 lands in column 1, row 1.
    uint32_t col = uint32_t(i % s.cols), row = uint32_t(i / s.cols);
    uint32_t x0 = col * s.tileWidth, y0 = row * s.tileHeight;
    // Grid tiles are even-sized wherever a neighbour follows, so chroma offsets are exact.
    uint32_t cx0 = x0 / 2, cy0 = s.chromaFormat == 1 ? y0 / 2 : y0;
    place(img.y, img.width, img.height, tiles[i].y, s.tileWidth, s.tileHeight, x0, y0);
    place(img.cb, img.chromaWidth, img.chromaHeight, tiles[i].cb, tcw, tch, cx0, cy0);
    place(img.cr, img.chromaWidth, img.chromaHeight, tiles[i].cr, tcw, tch, cx0, cy0);
  }
  return img;
}

}  // namespace z8::host

// Reads a PNG back with libpng for the tests: pixels, bit depth and the chunks seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace z8::testing {

struct PngContents {
  uint32_t width = 0, height = 0;
  int bitDepth = 0;
  int colourType = -1;
  std::vector<uint16_t> samples;  // R, G, B per pixel, row by row
  std::optional<std::vector<uint8_t>> cicp;
  bool srgb = false;
  std::string iccName;  // iCCP: the profile's name and bytes
  std::vector<uint8_t> icc;
  std::vector<std::string> chunkOrder;  // chunk types in file order, from the raw bytes
  // Every chunk's type and data in file order, from the raw bytes (not through libpng).
  std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
  // The data of the one chunk of this type, or none.
  std::optional<std::vector<uint8_t>> chunk(const std::string& type) const;
};

// Throws std::runtime_error when the file is not a readable PNG.
PngContents readPng(const std::string& path);

}  // namespace z8::testing

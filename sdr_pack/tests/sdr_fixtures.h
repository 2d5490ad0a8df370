// SDR files for the packetizer's tests, built with the shared HEIF builder, and the case
// tables that both the in-process and the process tests walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "z8/sdr_pack/reject.h"
#include "z8/testing/heif_builder.h"

namespace z8::sdr_pack::fixtures {

using testing::Bytes;
using testing::HeifFile;
using testing::HvccFields;
using testing::Item;
using testing::PropertyRef;

// Main (8-bit) or Main 10 for 4:2:0, format range extensions for 4:2:2.
HvccFields sdrConfig(uint8_t bitDepth = 8, uint8_t chromaFormatIdc = 1);
PropertyRef nclx(uint16_t primaries = 1, uint16_t transfer = 1, uint16_t matrix = 1, bool fullRange = false);

// A coded tile: hvcC, ispe, then `extra`; its slice bytes are filled with the id.
Item sdrTile(uint32_t id, uint32_t width, uint32_t height, std::vector<PropertyRef> extra = {},
             const HvccFields& config = sdrConfig());
// A single image, item 1, with a BT.709 nclx unless other properties are given.
HeifFile sdrImage(uint32_t width, uint32_t height, std::vector<PropertyRef> extra = {nclx()},
                  const HvccFields& config = sdrConfig());

struct GridLayout {
  uint32_t rows = 2;
  uint32_t columns = 2;
  uint32_t tileWidth = 512;
  uint32_t tileHeight = 512;
  uint32_t imageWidth = 1000;
  uint32_t imageHeight = 600;
  std::vector<PropertyRef> gridProperties = {nclx()};
  std::vector<PropertyRef> tileProperties = {};
  HvccFields config = sdrConfig();
};
// Grid item 1 with tiles 2.. in dimg order, rows * columns of them.
HeifFile sdrGrid(const GridLayout& layout = {});

// The parameter sets of a builder hvcC in start-code form.
Bytes startCodeParameterSets(const HvccFields& config = sdrConfig());
// The bitstream the packetizer builds for a tile made by sdrTile.
Bytes expectedTileBitstream(uint32_t id, const HvccFields& config = sdrConfig());

std::string rejectLine(const char* token);
// Magic, the twelve header words, then one record per tile id, each as made by sdrTile.
Bytes expectedStream(const std::vector<uint32_t>& headerWords, const std::vector<uint32_t>& tileIds);

// One row of a table: a file and its answer (a token, or nullptr for an accepted stream).
struct Case {
  std::string label;
  Bytes file;
  const char* token = nullptr;
  // Header words (index 0 = imageWidth) that an accepted stream must carry.
  std::vector<std::pair<unsigned, uint32_t>> headerWords = {};
  // Also run as a process; every token has at least one such row.
  bool process = false;
};

std::vector<Case> colourCases();
std::vector<Case> pixiCases();
std::vector<Case> rotationCases();
std::vector<Case> propertyOrderCases();
std::vector<Case> otherPropertyCases();
std::vector<Case> geometryCases();
std::vector<Case> gridStructureCases();
std::vector<Case> codecCases();
std::vector<Case> fileCases();

// Files a strict parse refuses and a lenient parse accepts.
Bytes fileWithDataReferenceIndex(uint16_t dataReferenceIndex);
Bytes fileWithStrayIlocBytes();

}  // namespace z8::sdr_pack::fixtures

// The kinds of file z8_host writes, each a row of one table with the function that writes the
// whole picture into place atomically. A new format joins in the table of output_kind.cpp and
// nowhere else. Every writer takes the whole picture; a streaming writer would add its own row
// protocol when one exists.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "z8/colour/gain_map.h"
#include "z8/host/host_options.h"
#include "z8/picture/image.h"
#include "z8/encode/image_metadata.h"
#include "z8/colour/light_level.h"
#include "z8/base/outcome.h"
#include "z8/encode/png_output.h"
#include "z8/rendition/sdr_rendition.h"

namespace z8::host {

enum class OutputKind {
  hdrPng,        // 16-bit R'G'B' PNG of the HDR signal, cICP
  sdrPng,        // 8-bit R'G'B' PNG: an SDR source, or the SDR rendition of an HDR image
  ultraHdrJpeg,  // the SDR rendition with its gain map
  plainJpeg,     // an SDR source as a JPEG without gain map
  hdrAvif,       // 10-bit 4:4:4 AVIF of the HDR signal, CICP
  sdrAvif,       // 8-bit 4:4:4 AVIF of an SDR source
};

// What a writer needs before the first row.
struct OutputHeader {
  std::string path;
  uint32_t width = 0, height = 0;
  encode::PngColour colour;                                   // PNG kinds: cICP, sRGB and iCCP chunks
  const std::vector<uint8_t>* icc = nullptr;                  // JPEG kinds: a profile to embed, or none for sRGB
  colour::GainMapValues gainMapValues;                        // Ultra HDR: the gain map's XMP
  int gainMapQuality = colour::kGainMapQuality;               // Ultra HDR: the gain map's JPEG quality
  std::string shows;                                          // what the picture is, for the report line
  unsigned threads = 1;                                       // for compressing; the bytes do not depend on it
  encode::PngCompression compression = encode::kPngStandard;  // PNG kinds
  const encode::ImageMetadata* metadata = nullptr;            // the source's Exif and XMP (and HDR PNG: its mdcv)
  std::optional<colour::ContentLightLevel> lightLevel;        // HDR PNG: cLLI
};

struct OutputKindEntry {
  OutputKind kind;
  const char* name;               // for messages
  const char* extension;          // of folder mode's output names
  unsigned bitDepth;              // of the picture's samples
  bool gainMap;                   // needs the gain map's rows
  double StageTimes::*writeTime;  // where the time of writing is counted
  // Writes the whole file into place; answers the report line's words after the size.
  Outcome<std::string> (*write)(const OutputKindEntry& entry, const OutputHeader& header,
                                const picture::RgbImage& picture, const picture::GreyImage* gainMap);
};

std::span<const OutputKindEntry> outputKinds();
const OutputKindEntry& outputKind(OutputKind kind);

// What a mode makes of an HDR or an SDR source.
OutputKind outputKindFor(OutputMode mode, bool hdrSource);

// The mode for a file named `output`: the one its extension (.png, .jpg or .jpeg, .avif, in any
// case) names where no mode was asked (.jpg: the gain-map mode, the only JPEG of an HDR image),
// the one asked where the extension agrees with it or names no kind of file, else a sentence
// saying what contradicts what: a mode that writes another kind, or a kind this build does not
// write.
Outcome<OutputMode> modeForOutput(std::optional<OutputMode> asked, const std::string& output);

// The report's words for what a picture shows, as OutputHeader::shows.
std::string showsHdrSignal(uint32_t transfer);
std::string showsSdrSource(uint32_t transfer, OutputKind kind);
std::string showsRendition(bool p3, bool pq, float measuredPeak, float white);

// Opens a writer for `kind`, gives it the whole picture and finishes it.
Outcome<std::string> writeOutput(OutputKind kind, const OutputHeader& header, const picture::RgbImage& picture,
                                 const picture::GreyImage* gainMap = nullptr);

}  // namespace z8::host

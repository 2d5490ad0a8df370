// A file taken along the road up to its decoded samples: preflight (or z8_sdr_pack) judges it,
// z8_hevc_decode decodes its tiles, and the tiles become one picture. z8_host writes what comes
// out; the viewer shows it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "z8/base/outcome.h"
#include "z8/colour/colour_conversion.h"
#include "z8/road/decode_exchange.h"
#include "z8/road/general_road.h"
#include "z8/road/tile_assembly.h"
#include "z8/road/tile_stream.h"

namespace z8::road {

// How long a program may run before it is ended: generous for the slowest machine, since a
// program that passes it hangs rather than works. Grows with what the program is given.
struct ChildDeadline {
  double baseSeconds = 30;
  double secondsPerMiB = 2;        // of the program's input (the file, or the decode request)
  double secondsPerMegapixel = 1;  // z8_hevc_decode: of the pixels it decodes
  // A folder's worker: every program it runs has its own deadline and every call into the compute
  // library its own time, so this only catches a worker that hangs in itself.
  double workerBaseSeconds = 120;
  double workerSecondsPerMiB = 60;  // of its file
  double forInput(uint64_t bytes, uint64_t pixels = 0) const {
    return baseSeconds + secondsPerMiB * double(bytes) / 1048576.0 + secondsPerMegapixel * double(pixels) / 1e6;
  }
  double forWorker(uint64_t fileBytes) const {
    return workerBaseSeconds + workerSecondsPerMiB * double(fileBytes) / 1048576.0;
  }
};

struct RoadOptions {
  std::string input;
  std::string output;    // checked before any work when not empty: a regular file other than the input
  std::string toolsDir;  // holds preflight, z8_sdr_pack and z8_hevc_decode
  unsigned threads = 1;  // decoders at once, and threads of the colour conversion
  ChildDeadline deadline;
  // What both programs refuse, or what z8_hevc_decode cannot decode, goes the general road
  // (z8_picture_decode, in `toolsDir` too) instead of ending in a refusal.
  bool generalRoad = false;
};

// Seconds spent in each stage; 0 for a stage that did not run.
struct RoadTimes {
  double preflight = 0;  // plan line and packet stream
  double sdrPack = 0;
  double decode = 0;
};

// What the programs said, for the report: their lines, the reason tokens of a refusal
// (preflight's first), and the times.
struct RoadLog {
  std::vector<std::string> report;
  std::vector<std::string> refusals;
  RoadTimes times;
};

// Held by pointer: the planes read the decoder's replies in place.
struct DecodedFile {
  std::vector<uint8_t> streamBytes;  // the packet stream, freed once decoded (the tiles' bytes then empty)
  TileStream stream;
  std::vector<std::vector<uint8_t>> replyBytes;
  std::vector<size_t> replyTilesEnd;  // one past the last tile of each reply, in grid order
  DecodeReply reply;
  std::unique_ptr<TiledPlanes> planes;  // the decoded samples as one picture, before rotation
  colour::ConversionOptions signal;     // matrix, range, chroma siting and rotation of `planes`
  // Set where the file went the general road instead; then `stream` and `planes` are empty.
  std::unique_ptr<GeneralPicture> general;
  std::string generalWhy;  // why: "not an HDR image for the pane (...), not for the SDR path (...)"

  bool hdr() const { return stream.kind == StreamKind::hdr; }
  // Frees the samples; `stream` stays readable.
  void dropSamples();
  // For a conversion that reads `planes` once, from the top: each reply is freed as soon as
  // the conversion has passed its tiles, so that the samples and the converted picture are
  // not held whole at once. `planes` cannot be read again.
  void freeRepliesAsConverted();
};

// Runs preflight (or z8_sdr_pack) and z8_hevc_decode on `options.input`. What the programs said
// goes to `log`, also when the road ends early.
Outcome<std::unique_ptr<DecodedFile>> decodeFile(const RoadOptions& options, RoadLog& log);

}  // namespace z8::road

// A file taken along the road up to its decoded samples, for a caller that shows the picture
// instead of writing it (the viewer). z8_host's own conversion goes the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "z8/colour/colour_conversion.h"
#include "z8/road/decode_exchange.h"
#include "z8/host/host_run.h"
#include "z8/rendition/sdr_rendition.h"
#include "z8/road/tile_assembly.h"
#include "z8/road/tile_stream.h"

namespace z8::host {

// Held by pointer: the planes read the decoder's replies in place.
struct DecodedFile {
  std::vector<uint8_t> streamBytes;  // the packet stream `stream` points into
  road::TileStream stream;
  std::vector<std::vector<uint8_t>> replyBytes;
  road::DecodeReply reply;
  std::unique_ptr<road::TiledPlanes> planes;  // the decoded samples as one picture, before rotation
  colour::ConversionOptions signal;           // matrix, range, chroma siting and rotation of `planes`

  bool hdr() const { return stream.kind == road::StreamKind::hdr; }
  // Frees the samples; `stream` stays readable.
  void dropSamples();
};

// Runs preflight (or z8_sdr_pack) and z8_hevc_decode on `options.input`; `options.output` may be
// empty. What the programs said goes to `log.report` and `log.refusals`, the times to `log.times`.
Outcome<std::unique_ptr<DecodedFile>> decodeFile(const HostOptions& options, HostResult& log);

// The SDR rendition of a decoded HDR file through z8_hdr_compute (`options.computeLibrary`,
// `options.p3`, `options.threads`; a gain map when `options.mode` asks for one).
Outcome<rendition::Rendition> renderDecoded(const DecodedFile& file, const HostOptions& options, StageTimes& times);

}  // namespace z8::host

// The readers of everything the programs send back to the host: plan lines, both packet
// streams, and decoder replies (checked against a packet stream, then assembled and converted).
// First byte: 0 plan line, 1 Z8HIFPK2, 2 Z8SDRPK2, 3 a 4-byte stream length, that packet
// stream, then a decoder reply to it; 4 the reject lines and a folder worker's answer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "z8/colour/colour_conversion.h"
#include "z8/road/decode_exchange.h"
#include "z8/road/tile_assembly.h"
#include "z8/road/tile_stream.h"
#include "z8/bytes.h"
#include "z8/wire/hif_packets.h"
#include "z8/wire/plan_line.h"
#include "z8/wire/sdr_packets.h"
#include "z8/wire/worker_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::span<const uint8_t> rest(data + 1, size - 1);
  using namespace z8;
  using namespace z8::road;
  using namespace z8::colour;
  switch (data[0]) {
    case 0:
      z8::wire::readPlanModeAnswer(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
      break;
    case 1: (void)parseHifStream(rest); break;
    case 2: (void)parseSdrStream(rest); break;
    case 4: {
      const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
      (void)z8::wire::readPacketsRejectLine(text);
      (void)z8::wire::readSdrReject(rest);
      if (auto answer = z8::wire::readWorkerAnswer(text)) {
        // What is read back is what was written.
        if (z8::wire::readWorkerAnswer(z8::wire::workerAnswerText(*answer))->message != answer->message)
          __builtin_trap();
      }
      break;
    }
    case 3: {
      if (rest.size() < 4) return 0;
      uint32_t length = z8::loadBe32(rest.data());
      if (length > rest.size() - 4) return 0;
      std::span<const uint8_t> packets = rest.subspan(4, length), reply = rest.subspan(4 + length);
      Outcome<TileStream> parsed = parseHifStream(packets);
      if (!parsed.ok()) parsed = parseSdrStream(packets);
      if (!parsed.ok() || !decodeObstacle(parsed.value()).empty()) return 0;
      const TileStream& stream = parsed.value();
      Outcome<DecodeReply> decoded = parseDecodeReply(reply, stream);
      if (!decoded.ok()) return 0;
      ConversionOptions options;
      options.weights = lumaWeightsFor(stream.matrix);
      options.chromaLocation = decoded.value().tiles[0].chromaLocation;
      options.rotation = stream.rotation;
      options.outputBits = stream.kind == StreamKind::hdr ? 16 : 8;
      convertToRgb(TiledPlanes(stream, decoded.value().tiles), options);
      break;
    }
    default: break;
  }
  return 0;
}

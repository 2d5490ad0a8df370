/*
 * Turns a byte stream of HEVC requests into decoded frame records and a process exit status.
 * Control starts in runDecoder, which checks the environment, and goes on to decodeRequestStream,
 * where the first magic picks the single or the multi-record form. One RequestRecord buffer is
 * refilled for each record, and decodeRecord continues on the same source, so in a multi-record
 * stream it must stop exactly at the payload's end for the next magic to line up.
 */
#include "z8/hevc/request_stream.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "z8/hevc/exit_status.h"
#include "z8/hevc/record_decoder.h"

// Empty means: the libraries whose headers this build compiled against.
#ifndef Z8_REQUIRED_AVCODEC_VERSION
#define Z8_REQUIRED_AVCODEC_VERSION LIBAVCODEC_VERSION_INT
#endif
#ifndef Z8_REQUIRED_AVUTIL_VERSION
#define Z8_REQUIRED_AVUTIL_VERSION LIBAVUTIL_VERSION_INT
#endif

namespace z8::hevc {
namespace {

using wire::kMagicBytes;
constexpr size_t kHeaderSize = kRequestRecordSize - kMagicBytes;

bool readMagic(ByteSource& in, RequestRecord& record) { return in.read(record.data(), kMagicBytes) == kMagicBytes; }
bool readHeader(ByteSource& in, RequestRecord& record) {
  return in.read(record.data() + kMagicBytes, kHeaderSize) == kHeaderSize;
}
bool magicIs(const RequestRecord& record, const wire::Magic& magic) {
  return std::memcmp(record.data(), magic.data(), kMagicBytes) == 0;
}

int finishAtEndMarker(ByteSource& in, ByteSink& out) {
  uint8_t extra;
  // A read of nothing can mean end of input or an error, so failed() is asked as well. Both checks
  // precede the echo, so the host gets the marker only once the input has ended properly.
  if (in.read(&extra, 1) != 0) return kExitMalformedRequest;
  if (in.failed()) return kExitMalformedRequest;
  const auto* marker = reinterpret_cast<const uint8_t*>(wire::kRequestEndMarker.data());
  if (out.write(marker, kMagicBytes) != kMagicBytes) return kExitDecodeFailure;
  if (!out.flush()) return kExitDecodeFailure;
  return kExitSuccess;
}

int decodeMultiRecordStream(RequestRecord& record, ByteSource& in, ByteSink& out) {
  unsigned records = 0;
  for (;;) {
    if (magicIs(record, wire::kRequestEndMarker))
      return records == 0 ? kExitMalformedRequest : finishAtEndMarker(in, out);
    if (!magicIs(record, wire::kRequestRecordMagic)) return kExitMalformedRequest;
    // Counted before the header is read, so a 257th record is refused unread.
    if (++records > wire::kRequestMaxRecords) return kExitMalformedRequest;
    if (!readHeader(in, record)) return kExitMalformedRequest;
    int status = decodeRecord(record, true, in, out);
    if (status != kExitSuccess) return status;
    // Input that stops without an end marker fails here, after the earlier records have gone to
    // the sink, so a host must not take received records as proof of a complete stream.
    if (!readMagic(in, record)) return kExitMalformedRequest;
  }
}

}  // namespace

uint32_t requiredAvcodecVersion() { return Z8_REQUIRED_AVCODEC_VERSION; }
uint32_t requiredAvutilVersion() { return Z8_REQUIRED_AVUTIL_VERSION; }

int decodeRequestStream(ByteSource& in, ByteSink& out) {
  RequestRecord record{};
  if (!readMagic(in, record)) return kExitMalformedRequest;
  if (magicIs(record, wire::kSingleRequestMagic)) {
    if (!readHeader(in, record)) return kExitMalformedRequest;
    return decodeRecord(record, false, in, out);
  }
  return decodeMultiRecordStream(record, in, out);
}

int runDecoder(int argumentCount, ByteSource& in, ByteSink& out) {
  if (argumentCount != 1) return kExitEnvironment;
  // Equality, not a minimum: the decoder's behaviour is only known for these exact libraries.
  if (avcodec_version() != requiredAvcodecVersion() || avutil_version() != requiredAvutilVersion())
    return kExitEnvironment;
  // FFmpeg logs to standard error by default, where the process tests expect nothing.
  av_log_set_level(AV_LOG_QUIET);
  return decodeRequestStream(in, out);
}

}  // namespace z8::hevc

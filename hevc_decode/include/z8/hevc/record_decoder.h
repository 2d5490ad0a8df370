// Decodes one request record: reads its payload, decodes exactly one 10-bit intra picture with
// FFmpeg's HEVC parser and decoder, checks it against the request and writes its frame record.
#pragma once

#include <array>
#include <cstdint>

#include "z8/base/byte_io.h"
#include "z8/wire/decode_request.h"

namespace z8::hevc {

// Magic then the request header, as read from the stream.
inline constexpr size_t kRequestRecordSize = wire::kRequestHeaderBytes;
using RequestRecord = std::array<uint8_t, kRequestRecordSize>;

// Returns 0 when the whole record was written and flushed, 4 when the header is out of bounds
// (nothing read or allocated then), 5 on every other failure. A single request (multi false)
// must end right after its payload. Every FFmpeg object is fresh and released before returning.
// FFmpeg's log level must already be quiet.
int decodeRecord(const RequestRecord& record, bool multi, ByteSource& in, ByteSink& out);

}  // namespace z8::hevc

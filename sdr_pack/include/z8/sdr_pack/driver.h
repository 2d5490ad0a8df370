// The whole run of z8_sdr_pack on a byte source and sink: read, check, write, exit status.
#pragma once

#include <cstdint>
#include <vector>

#include "z8/sdr_pack/byte_io.h"

namespace z8::sdr {

inline constexpr uint64_t kMaxInputBytes = 67108864;
inline constexpr size_t kReadChunk = 65536;

// Exit statuses of the program.
inline constexpr int kStatusDone = 0;           // stream or reject line written and flushed
inline constexpr int kStatusStreamFailed = 1;   // stream written but not flushed, or cut short
inline constexpr int kStatusRejectFailed = 2;   // reject line not written or not flushed
inline constexpr int kStatusOtherError = 3;     // any exception other than Reject; nothing printed

// Reads the whole source in chunks under the input cap; throws Reject SDR_INPUT_BOUNDS or
// SDR_INPUT_READ.
std::vector<uint8_t> readInput(ByteSource& source);

// Runs every step and returns the exit status. Never throws.
int runPacketizer(ByteSource& source, ByteSink& sink);

}  // namespace z8::sdr

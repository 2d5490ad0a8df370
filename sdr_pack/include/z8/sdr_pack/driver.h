// The whole run of z8_sdr_pack on a byte source and sink: read, check, write, exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "z8/base/byte_io.h"
#include "z8/base/whole_input.h"
#include "z8/wire/limits.h"
#include "z8/wire/sdr_packets.h"

namespace z8::sdr_pack {

using wire::kMaxInputBytes;
inline constexpr size_t kReadChunk = kInputChunk;

// Exit statuses of the program.
inline constexpr int kStatusDone = wire::kSdrDone;
inline constexpr int kStatusStreamFailed = wire::kSdrStreamFailed;
inline constexpr int kStatusRejectFailed = wire::kSdrRejectFailed;
inline constexpr int kStatusOtherError = wire::kSdrOtherError;  // any exception other than Reject

// Reads the whole source in chunks under the input cap, or maps `mappable` (the stream the
// source reads) where it is a regular file; throws Reject SDR_INPUT_BOUNDS or SDR_INPUT_READ.
void readInput(ByteSource& source, std::FILE* mappable, WholeInputBytes& input);

// Runs every step and returns the exit status. Never throws. A mapped input that shrinks
// before its last byte went out ends as a failed read: SDR_INPUT_READ.
int runPacketizer(ByteSource& source, ByteSink& sink, std::FILE* mappable = nullptr);

}  // namespace z8::sdr_pack

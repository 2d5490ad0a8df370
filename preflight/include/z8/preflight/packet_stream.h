// The Z8HIFPK2 stream: the plan's 13 header words, then each tile's id, length and bitstream.
#pragma once

#include <cstdio>
#include <vector>

#include "z8/preflight/plan.h"

namespace z8::preflight {

inline constexpr char kPacketMagic[8] = {'Z', '8', 'H', 'I', 'F', 'P', 'K', '2'};
inline constexpr size_t kPacketHeaderBytes = 60;

// The 60-byte header; its word order differs from the plan line's.
std::vector<uint8_t> packetStreamHeader(const Plan& plan);

// Writes header and records and flushes; false as soon as a write or the flush fails.
bool writePacketStream(std::FILE* out, const Plan& plan, const std::vector<TilePacket>& packets);

}  // namespace z8::preflight

// The Z8HIFPK2 stream written from a plan and its tile packets.
#pragma once

#include <cstdio>
#include <vector>

#include "z8/preflight/plan.h"
#include "z8/wire/hif_packets.h"

namespace z8::preflight {

inline constexpr size_t kPacketHeaderBytes = wire::kHifHeaderBytes;

// The 60-byte header; its word order differs from the plan line's.
std::vector<uint8_t> packetStreamHeader(const Plan& plan);

// Writes header and records and flushes; false as soon as a write or the flush fails.
bool writePacketStream(std::FILE* out, const Plan& plan, const std::vector<TilePacket>& packets);

}  // namespace z8::preflight

// Lists the platform's HEVC decoders that can output P010, for the host to choose from.
#pragma once

#include <cstdio>

namespace z8::preflight {

// Starts COM and Media Foundation, enumerates, prints the enumeration line and one candidate line
// per readable decoder to `out`, and shuts everything down again. Returns the exit status:
// 3 when COM cannot start (nothing printed), 1 when Media Foundation cannot start or the
// enumeration fails, 0 otherwise. Never activates a decoder.
int runDecoderEnumeration(std::FILE* out);

}  // namespace z8::preflight

// The name an ICC profile gives itself (its `desc` tag), for a report line.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace z8::colour {

// The description in printable ASCII (other characters as '?'), at most 64 characters; empty when
// the profile has no readable `desc` tag of type `desc` (version 2) or `mluc` (version 4).
std::string iccDescription(std::span<const uint8_t> profile);

}  // namespace z8::colour

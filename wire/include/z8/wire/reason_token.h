// Reason tokens: the fixed words with which preflight and z8_sdr_pack say why they refuse.
#pragma once

#include <cstddef>
#include <string_view>

namespace z8::wire {

// Capitals, digits and underscores.
inline bool isReasonToken(std::string_view token) {
  if (token.empty()) return false;
  for (char c : token)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// A reject line is short: its prefix, one token, a line feed. Longer text is not one.
inline constexpr size_t kRejectLineMaxBytes = 200;

}  // namespace z8::wire

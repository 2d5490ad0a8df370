// Reason tokens: the fixed words with which preflight and z8_sdr_pack say why they refuse, and
// the one-token reject lines that carry them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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

// The reject line that packets mode and z8_sdr_pack write instead of a stream: `prefix`, the
// reason token, a line feed. (Plan mode's reject line has another field after the token.)
inline std::string tokenLineText(std::string_view prefix, std::string_view reason) {
  return std::string(prefix).append(reason).append("\n");
}

// The reason token when `text` is exactly one such line.
inline std::optional<std::string_view> readTokenLine(std::string_view prefix, std::string_view text) {
  if (text.size() > kRejectLineMaxBytes || text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix ||
      text.back() != '\n')
    return std::nullopt;
  std::string_view token = text.substr(prefix.size(), text.size() - prefix.size() - 1);
  if (!isReasonToken(token)) return std::nullopt;
  return token;
}

}  // namespace z8::wire

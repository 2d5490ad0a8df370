// What a folder-mode worker (z8_host run on one file by its parent z8_host) answers its parent
// on standard output, instead of the report a person reads:
//   Z8WORKER1 status=N        the worker's exit status
//   shortage=WORD             when it failed for want of what the system refused: open-files,
//                             processes (processes or threads) or memory
//   reason=TOKEN              when refused: each reason token, preflight's first
//   message=TEXT              when failed: the sentence for the user, backslash-escaped
// each line ended by a line feed, in this order.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "z8/wire/reason_token.h"

namespace z8::wire {

inline constexpr std::string_view kWorkerAnswerWord = "Z8WORKER1";
// The option of z8_host that makes it answer so; not for people.
inline constexpr std::string_view kWorkerOption = "--folder-worker";

struct WorkerAnswer {
  int status = 0;
  std::vector<std::string> reasons;
  std::string message;
  std::string shortage;  // one of kShortageWords, or empty
};

// What a system may refuse a process that other work ending gives back.
inline constexpr std::string_view kShortageWords[] = {"open-files", "processes", "memory"};

namespace detail {

inline constexpr char kHexDigits[] = "0123456789abcdef";

// Backslash, line feed and the other control bytes escaped, so that the message is one line.
inline std::string escapedLine(std::string_view text) {
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c < 0x20 || c == 0x7f)
      out.append("\\x").append(1, kHexDigits[c >> 4]).append(1, kHexDigits[c & 15]);
    else
      out += ch;
  }
  return out;
}

inline std::optional<std::string> unescapedLine(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else if (text[i] == 'x' && i + 2 < text.size()) {
      unsigned value = 0;
      auto [end, ec] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      if (ec != std::errc() || end != text.data() + i + 3) return std::nullopt;
      out += char(value);
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace detail

inline std::string workerAnswerText(const WorkerAnswer& answer) {
  std::string text = std::string(kWorkerAnswerWord) + " status=" + std::to_string(answer.status) + "\n";
  if (!answer.shortage.empty()) text.append("shortage=").append(answer.shortage).append("\n");
  for (const std::string& reason : answer.reasons) text.append("reason=").append(reason).append("\n");
  if (!answer.message.empty()) text.append("message=").append(detail::escapedLine(answer.message)).append("\n");
  return text;
}

// None when `text` is not exactly one answer.
inline std::optional<WorkerAnswer> readWorkerAnswer(std::string_view text) {
  WorkerAnswer answer;
  bool first = true, haveMessage = false, afterStatus = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      const std::string_view head =
          line.substr(0, kWorkerAnswerWord.size()) == kWorkerAnswerWord ? line.substr(kWorkerAnswerWord.size()) : "";
      constexpr std::string_view kStatus = " status=";
      if (head.substr(0, kStatus.size()) != kStatus || head.size() == kStatus.size() ||
          head.size() > kStatus.size() + 3)
        return std::nullopt;
      const std::string_view digits = head.substr(kStatus.size());
      unsigned status = 0;
      auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
      if (ec != std::errc() || p != digits.data() + digits.size() || status > 255) return std::nullopt;
      answer.status = int(status);
      first = false;
      afterStatus = true;
      continue;
    } else if (line.substr(0, 9) == "shortage=" && afterStatus) {
      const std::string_view word = line.substr(9);
      bool known = false;
      for (std::string_view w : kShortageWords) known = known || w == word;
      if (!known) return std::nullopt;
      answer.shortage = std::string(word);
    } else if (line.substr(0, 7) == "reason=" && !haveMessage) {
      if (!isReasonToken(line.substr(7))) return std::nullopt;
      answer.reasons.emplace_back(line.substr(7));
    } else if (line.substr(0, 8) == "message=" && !haveMessage && line.size() > 8) {
      std::optional<std::string> message = detail::unescapedLine(line.substr(8));
      if (!message) return std::nullopt;
      answer.message = std::move(*message);
      haveMessage = true;
    } else {
      return std::nullopt;
    }
    afterStatus = false;
  }
  if (first) return std::nullopt;
  return answer;
}

}  // namespace z8::wire

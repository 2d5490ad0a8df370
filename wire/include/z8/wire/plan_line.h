// Preflight's answer in plan mode, one text line on standard output: the plan word and key=value
// words in a fixed order, or the reject line. One field list drives both writing and reading.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "z8/wire/hif_packets.h"
#include "z8/wire/image_layout.h"

namespace z8::wire {

inline constexpr std::string_view kPlanWord = "HDR_HEADER_PLAN_ONLY";
inline constexpr std::string_view kRejectWord = "REJECT";
// Every line of the plan modes ends with this word; readers take any value.
inline constexpr std::string_view kNativeDecodeKey = "native_decode";
inline constexpr std::string_view kNativeDecodeWord = "native_decode=0";

// The image's layout (transfer and range from nclx=9,T,9,F), then where its colour came from.
struct PlanLine : ImageLayout {
  std::string colorSource;
};

struct PlanField {
  enum class Kind { number, nclx, word };
  std::string_view key;
  Kind kind = Kind::number;
  uint32_t PlanLine::*number = nullptr;  // for Kind::number
};

// In line order. nclx carries the transfer and range between fixed BT.2020 primaries and matrix;
// color_source is a word.
inline constexpr std::array<PlanField, 12> kPlanFields = {{
    {"primary", PlanField::Kind::number, &PlanLine::primary},
    {"width", PlanField::Kind::number, &PlanLine::width},
    {"height", PlanField::Kind::number, &PlanLine::height},
    {"cols", PlanField::Kind::number, &PlanLine::cols},
    {"rows", PlanField::Kind::number, &PlanLine::rows},
    {"tiles", PlanField::Kind::number, &PlanLine::tiles},
    {"nclx", PlanField::Kind::nclx},
    {"color_source", PlanField::Kind::word},
    {"chroma_idc", PlanField::Kind::number, &PlanLine::chromaIdc},
    {"hevc_profile", PlanField::Kind::number, &PlanLine::hevcProfile},
    {"tile_width", PlanField::Kind::number, &PlanLine::tileWidth},
    {"tile_height", PlanField::Kind::number, &PlanLine::tileHeight},
}};

inline constexpr std::string_view kBt2020Code = "9";

// The plan word and every plan field, without the words that end the line.
inline std::string planFieldsText(const PlanLine& plan) {
  std::string text(kPlanWord);
  for (const PlanField& field : kPlanFields) {
    text.append(" ").append(field.key).append("=");
    switch (field.kind) {
      case PlanField::Kind::number: text += std::to_string(plan.*field.number); break;
      case PlanField::Kind::nclx:
        text.append(kBt2020Code).append(",").append(std::to_string(plan.transfer)).append(",");
        text.append(kBt2020Code).append(",").append(std::to_string(plan.fullRange));
        break;
      case PlanField::Kind::word: text += plan.colorSource; break;
    }
  }
  return text;
}

inline std::string planLineText(const PlanLine& plan) {
  return planFieldsText(plan).append(" ").append(kNativeDecodeWord).append("\n");
}

inline std::string rejectLineText(std::string_view reason) {
  return std::string(kPreflightRejectPrefix).append(reason).append(" ").append(kNativeDecodeWord).append("\n");
}

namespace detail {

inline std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t end = s.find(separator, pos);
    parts.push_back(s.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return parts;
}

inline std::optional<uint32_t> number(std::string_view s) {
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// The value of `word` when it is "key=value".
inline std::optional<std::string_view> valueOf(std::string_view word, std::string_view key) {
  if (word.size() <= key.size() || word.substr(0, key.size()) != key || word[key.size()] != '=') return std::nullopt;
  return word.substr(key.size() + 1);
}

inline bool readNclx(std::string_view nclx, PlanLine& plan) {
  std::vector<std::string_view> parts = split(nclx, ',');
  if (parts.size() != 4 || parts[0] != kBt2020Code || parts[2] != kBt2020Code) return false;
  auto t = number(parts[1]);
  auto r = number(parts[3]);
  if (!t || !r) return false;
  plan.transfer = *t, plan.fullRange = *r;
  return true;
}

}  // namespace detail

// The first word of a line, which says what kind of line it is.
inline std::string_view firstWord(std::string_view line) { return line.substr(0, line.find(' ')); }

// A plan line without its line feed: every field once, in order, then native_decode.
inline std::optional<PlanLine> readPlanLine(std::string_view line) {
  std::vector<std::string_view> words = detail::split(line, ' ');
  if (words.size() != kPlanFields.size() + 2 || words[0] != kPlanWord) return std::nullopt;
  if (!detail::valueOf(words.back(), kNativeDecodeKey)) return std::nullopt;
  PlanLine plan;
  for (size_t i = 0; i < kPlanFields.size(); ++i) {
    const PlanField& field = kPlanFields[i];
    std::optional<std::string_view> value = detail::valueOf(words[i + 1], field.key);
    if (!value) return std::nullopt;
    switch (field.kind) {
      case PlanField::Kind::number: {
        std::optional<uint32_t> n = detail::number(*value);
        if (!n) return std::nullopt;
        plan.*field.number = *n;
        break;
      }
      case PlanField::Kind::nclx:
        if (!detail::readNclx(*value, plan)) return std::nullopt;
        break;
      case PlanField::Kind::word: plan.colorSource = std::string(*value); break;
    }
  }
  return plan;
}

// The reason token of a plan-mode reject line without its line feed; none when malformed.
inline std::optional<std::string_view> readRejectLine(std::string_view line) {
  std::vector<std::string_view> words = detail::split(line, ' ');
  if (words.size() != 3 || words[0] != kRejectWord) return std::nullopt;
  std::optional<std::string_view> reason = detail::valueOf(words[1], "reason");
  if (!reason || reason->empty() || !detail::valueOf(words[2], kNativeDecodeKey)) return std::nullopt;
  return reason;
}

// The whole standard output of one plan-mode run: a plan line or a reject line.
struct PlanModeAnswer {
  std::optional<PlanLine> plan;  // accepted
  std::string rejectReason;      // refused: the reason token
  std::string error;             // neither: what is wrong with the text
};

inline PlanModeAnswer readPlanModeAnswer(std::string_view text) {
  PlanModeAnswer answer;
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) {
    answer.error = "expected exactly one line";
    return answer;
  }
  std::string_view line = text.substr(0, text.size() - 1);
  std::string_view kind = firstWord(line);
  if (kind == kRejectWord) {
    std::optional<std::string_view> reason = readRejectLine(line);
    if (reason)
      answer.rejectReason = std::string(*reason);
    else
      answer.error = "malformed reject line";
  } else if (kind == kPlanWord) {
    answer.plan = readPlanLine(line);
    if (!answer.plan) answer.error = "malformed plan line";
  } else {
    answer.error = "neither a plan line nor a reject line";
  }
  return answer;
}

}  // namespace z8::wire

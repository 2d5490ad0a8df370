// The one-line answer of preflight in plan mode: a plan line or a reject line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace z8::host {

struct PlanLine {
  uint32_t primary = 0;
  uint32_t width = 0, height = 0;
  uint32_t cols = 0, rows = 0, tiles = 0;
  uint32_t transfer = 0, fullRange = 0;  // from nclx=9,T,9,F
  std::string colorSource;
  uint32_t chromaIdc = 0, hevcProfile = 0;
  uint32_t tileWidth = 0, tileHeight = 0;
};

struct PreflightAnswer {
  std::optional<PlanLine> plan;  // accepted
  std::string rejectReason;      // refused: the reason token
  std::string error;             // neither: what is wrong with the text
};

// `text` is the whole standard output of one plan-mode run.
PreflightAnswer parsePreflightAnswer(std::string_view text);

}  // namespace z8::host

// The one-line answer of preflight in plan mode: a plan line or a reject line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "z8/wire/plan_line.h"

namespace z8::host {

using wire::PlanLine;

struct PreflightAnswer {
  std::optional<PlanLine> plan;  // accepted
  std::string rejectReason;      // refused: the reason token
  std::string error;             // neither: what is wrong with the text
};

// `text` is the whole standard output of one plan-mode run.
PreflightAnswer parsePreflightAnswer(std::string_view text);

}  // namespace z8::host

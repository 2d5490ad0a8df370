/*
 * Sorts a preflight answer by its first word and fills in the plan, the reject reason or the
 * error.
 */
#include "z8/host/plan_line.h"

namespace z8::host {

PreflightAnswer parsePreflightAnswer(std::string_view text) {
  PreflightAnswer answer;
  // The only newline must be the last character: a missing one or a second line is refused.
  // Emptiness is tested first because back() needs a character.
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) {
    answer.error = "expected exactly one line";
    return answer;
  }
  std::string_view line = text.substr(0, text.size() - 1);
  std::string_view kind = wire::firstWord(line);
  if (kind == wire::kRejectWord) {
    std::optional<std::string_view> reason = wire::readRejectLine(line);
    if (reason)
      answer.rejectReason = std::string(*reason);
    else
      answer.error = "malformed reject line";
  } else if (kind == wire::kPlanWord) {
    answer.plan = wire::readPlanLine(line);
    if (!answer.plan) answer.error = "malformed plan line";
  } else {
    answer.error = "neither a plan line nor a reject line";
  }
  return answer;
}

}  // namespace z8::host

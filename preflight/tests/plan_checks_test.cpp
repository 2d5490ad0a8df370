// The plan checks in-process, on the rows the plan-mode process tests run the program on: the
// first failing check decides, and an accepted image fills the plan its line shows.
#include <gtest/gtest.h>

#include "plan_cases.h"
#include "z8/preflight/command_line.h"
#include "z8/preflight/plan.h"

namespace z8::preflight {
namespace {

using namespace fixtures;

std::string judge(const Bytes& file) {
  Plan plan;
  Refusal refusal = checkHdrPlan({file.data(), file.size()}, plan, {}, nullptr);
  return refusal ? rejectLine(*refusal) : planLine(plan);
}

TEST(PlanChecks, EveryRefusalOfThePlanTableComesFromItsCheck) {
  for (const auto& c : rejectCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(judge(c.file()), reject(c.reason));
  }
}

TEST(PlanChecks, EveryAcceptedImageOfThePlanTableFillsItsPlan) {
  for (const auto& c : acceptCases()) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(judge(c.file()), c.line);
  }
}

}  // namespace
}  // namespace z8::preflight

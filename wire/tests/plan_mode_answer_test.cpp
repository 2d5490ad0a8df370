/*
 * Tests how readPlanModeAnswer sorts a whole text output into one of three outcomes: a parsed
 * plan, a reject reason, or an error. One valid plan line serves as the base; the refusal table
 * damages it one way at a time, so each such row has a single cause to fail. Unlike a bare line
 * parser, the function expects the closing line feed to be present.
 */
#include "z8/wire/plan_line.h"

#include <gtest/gtest.h>

namespace z8::wire {
namespace {

constexpr char kPlan[] =
    "HDR_HEADER_PLAN_ONLY primary=7 width=53 height=37 cols=2 rows=2 tiles=4 nclx=9,18,9,1 "
    "color_source=UNANIMOUS_TILES chroma_idc=2 hevc_profile=4 tile_width=32 tile_height=24 native_decode=0\n";

TEST(PlanModeAnswer, ReadsEveryFieldOfAPlanLine) {
  PlanModeAnswer a = readPlanModeAnswer(kPlan);
  // The assertion ends the test before the dereferences below when there is no plan, and prints
  // the parser's own error.
  ASSERT_TRUE(a.plan) << a.error;
  EXPECT_EQ(a.plan->primary, 7u);
  EXPECT_EQ(a.plan->width, 53u);
  EXPECT_EQ(a.plan->height, 37u);
  EXPECT_EQ(a.plan->cols, 2u);
  EXPECT_EQ(a.plan->rows, 2u);
  EXPECT_EQ(a.plan->tiles, 4u);
  EXPECT_EQ(a.plan->transfer, 18u);
  EXPECT_EQ(a.plan->fullRange, 1u);
  EXPECT_EQ(a.plan->colorSource, "UNANIMOUS_TILES");
  EXPECT_EQ(a.plan->chromaIdc, 2u);
  EXPECT_EQ(a.plan->hevcProfile, 4u);
  EXPECT_EQ(a.plan->tileWidth, 32u);
  EXPECT_EQ(a.plan->tileHeight, 24u);
}

TEST(PlanModeAnswer, ReadsTheReasonOfARejectLine) {
  PlanModeAnswer a = readPlanModeAnswer("REJECT reason=PRIMARY_NOT_EXPLICIT_HDR native_decode=0\n");
  EXPECT_FALSE(a.plan);
  EXPECT_EQ(a.rejectReason, "PRIMARY_NOT_EXPLICIT_HDR");
  EXPECT_TRUE(a.error.empty());
}

// A refused text must leave both the plan and the reason empty and set the error, so a caller can
// tell a malformed answer from a proper reject.
TEST(PlanModeAnswer, RefusesTextThatIsNotExactlyOneResultLine) {
  std::string plan = kPlan;
  struct Row {
    const char* label;
    std::string text;
  } rows[] = {
      {"empty", ""},
      {"no line feed", plan.substr(0, plan.size() - 1)},
      {"two lines", plan + plan},
      {"headers-only line",
       "HDR_HEADER_PLAN_ONLY primary=1 width=2 height=2 cols=1 rows=1 tiles=1 nclx=9,16,9,0 "
       "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=2 tile_height=2 "
       "headers_only=1 bytes_read=10 native_decode=0\n"},
      {"unknown first word", "ACCEPT primary=1\n"},
      {"reject without reason", "REJECT reason= native_decode=0\n"},
      {"reject with extra field", "REJECT reason=PARSE headers_only=1 native_decode=0\n"},
      {"primaries not 9", std::string(kPlan).replace(plan.find("nclx=9"), 6, "nclx=1")},
      {"number with sign", std::string(kPlan).replace(plan.find("width=53"), 8, "width=-3")},
      {"fields out of order", std::string(kPlan).replace(plan.find("cols=2 rows=2"), 13, "rows=2 cols=2")},
      {"number too large", std::string(kPlan).replace(plan.find("tiles=4"), 7, "tiles=4294967296")},
  };
  // The edited rows find an offset in plan and apply it to a fresh copy of the same text. Each
  // replace length must equal the searched text's length, or leftover characters would cause the
  // refusal instead. The tile count 4294967296 is 2^32, one more than 32 bits hold.
  for (const auto& row : rows) {
    PlanModeAnswer a = readPlanModeAnswer(row.text);
    EXPECT_FALSE(a.plan) << row.label;
    EXPECT_TRUE(a.rejectReason.empty()) << row.label;
    EXPECT_FALSE(a.error.empty()) << row.label;
  }
}

}  // namespace
}  // namespace z8::wire

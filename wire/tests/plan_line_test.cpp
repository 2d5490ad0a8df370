#include "z8/wire/plan_line.h"

#include <gtest/gtest.h>

namespace z8::wire {
namespace {

// The text preflight prints and the host reads, spelled out here rather than built from the list.
constexpr char kPlanText[] =
    "HDR_HEADER_PLAN_ONLY primary=7 width=53 height=37 cols=2 rows=2 tiles=4 nclx=9,18,9,1 "
    "color_source=UNANIMOUS_TILES chroma_idc=2 hevc_profile=4 tile_width=32 tile_height=24 native_decode=0\n";

TEST(PlanLineText, WritesAndReadsTheLiteralLines) {
  PlanLine plan;
  plan.primary = 7, plan.width = 53, plan.height = 37, plan.cols = 2, plan.rows = 2, plan.tiles = 4;
  plan.transfer = 18, plan.fullRange = 1, plan.colorSource = "UNANIMOUS_TILES";
  plan.chromaIdc = 2, plan.hevcProfile = 4, plan.tileWidth = 32, plan.tileHeight = 24;
  EXPECT_EQ(planLineText(plan), kPlanText);

  std::string_view line(kPlanText, sizeof kPlanText - 2);  // without the line feed
  std::optional<PlanLine> read = readPlanLine(line);
  ASSERT_TRUE(read);
  EXPECT_EQ(planLineText(*read), kPlanText);

  EXPECT_EQ(rejectLineText("TILE_CODEC"), "REJECT reason=TILE_CODEC native_decode=0\n");
  EXPECT_EQ(readRejectLine("REJECT reason=TILE_CODEC native_decode=0"), "TILE_CODEC");
}

}  // namespace
}  // namespace z8::wire

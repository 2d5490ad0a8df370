// The output search over several adapters and the display-configuration probe, whose results are
// recorded while presentation goes ahead.
#include <functional>
#include <optional>
#include <vector>

#include "pane_world.h"

namespace z8::pane_test {
namespace {

using DisplayProbe = PaneWorld;

// Pairs the colour space with a plausible depth: 10 bits for HDR10, 8 for anything else.
standin::OutputState outputFor(HMONITOR monitor, std::uint32_t colourSpace) {
  standin::OutputState o;
  o.monitor = monitor;
  o.colourSpace = static_cast<DXGI_COLOR_SPACE_TYPE>(colourSpace);
  o.bitsPerColour = colourSpace == kHdr10 ? 10 : 8;
  return o;
}

// Each case lays out adapters and their outputs, then presents one frame through the whole build.
// The expected indices show which output the search stopped at, or, after a refusal, the last one
// that showed the monitor.
TEST_F(DisplayProbe, SearchesEveryAdapterAndUsesTheFirstOutputThatPasses) {
  const HMONITOR mine = standin::monitorHandle(0);
  const HMONITOR other = standin::monitorHandle(1);
  const struct {
    const char* name;
    std::vector<std::vector<standin::OutputState>> adapters;
    std::int32_t result;
    std::uint32_t status, adapterIndex, outputIndex, colourSpace;
    // Empty when the search must fail, in which case no device may be created at all.
    std::optional<std::size_t> deviceAdapter;
  } cases[] = {
      {"the second adapter shows the monitor",
       {{outputFor(other, kHdr10)}, {outputFor(other, kHdr10), outputFor(mine, kHdr10)}},
       Z8_PANE_DONE,
       1,
       1,
       1,
       kHdr10,
       1},
      {"both show it, the first in SDR",
       {{outputFor(mine, kSdr)}, {outputFor(mine, kHdr10)}},
       Z8_PANE_DONE,
       1,
       1,
       0,
       kHdr10,
       1},
      {"both show it, the first passes",
       {{outputFor(mine, kHdr10)}, {outputFor(mine, kHdr10)}},
       Z8_PANE_DONE,
       1,
       0,
       0,
       kHdr10,
       0},
      {"both show it in SDR: the last that showed it stands",
       {{outputFor(mine, kSdr)}, {outputFor(other, kHdr10), outputFor(mine, kSdr)}},
       Z8_PANE_REFUSED,
       11,
       1,
       1,
       kSdr,
       std::nullopt},
      {"neither shows it", {{outputFor(other, kHdr10)}, {}}, Z8_PANE_REFUSED, 6, kUnset, kUnset, kUnset, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Running the fixture's own steps by hand gives each case a new world within a single test.
    TearDown();
    SetUp();
    auto& adapters = standin::display().adapters;
    adapters.clear();
    for (std::size_t a = 0; a < c.adapters.size(); ++a) {
      // Each adapter gets its own identifier, 0x1000 plus its position.
      adapters.push_back({{0x1000 + std::uint32_t(a), 0}, c.adapters[a]});
    }
    attach();
    EXPECT_EQ(present(1), c.result);
    const Z8PaneProbe p = probe();
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.adapterIndex, c.adapterIndex);
    EXPECT_EQ(p.outputIndex, c.outputIndex);
    EXPECT_EQ(p.outputColorSpace, c.colourSpace);
    if (c.deviceAdapter) {
      // Must stop the test on failure, since the next line reads element 0.
      ASSERT_EQ(standin::deviceCreations().size(), 1u);
      EXPECT_EQ(standin::deviceCreations()[0].adapterIndex, c.deviceAdapter);
    } else {
      EXPECT_TRUE(standin::deviceCreations().empty());
    }
    closeAndExpectAllReleased();
  }
}

// Each case disturbs one step of the probe and names the Win32 code it should record, yet the
// present must succeed every time. A failed probe leaves both colour fields at 0. Two refused
// queries in a row end in 122, ERROR_INSUFFICIENT_BUFFER, because there is no third attempt.
TEST_F(DisplayProbe, RecordsTheDisplayConfigurationWhilePresentationGoesAhead) {
  struct Case {
    const char* name;
    std::function<void(PaneWorld&)> world;
    std::uint32_t result, advancedColour, bitsPerChannel;
    std::size_t attempts;  // GetDisplayConfigBufferSizes calls
  };
  const Case cases[] = {
      {"one matching path", [](PaneWorld&) {}, 0, kEnabled, 10, 1},
      {"the configuration grows once between the two calls",
       [](PaneWorld&) {
         // The extra path appears only once the buffer sizes have been read, so the first query is
         // one entry short and the second attempt succeeds. Its source name differs from the
         // monitor's, which keeps the match unique.
         standin::whenCalled("QueryDisplayConfig", [] {
           auto& paths = standin::display().paths;
           standin::DisplayPathState added = paths[0];
           added.sourceId = 7;
           added.targetId = 0x1107;
           added.sourceName = L"\\\\.\\DISPLAY7";
           paths.push_back(added);
         });
       },
       0, kEnabled, 10, 2},
      {"insufficient buffer twice",
       [](PaneWorld&) { standin::inject("QueryDisplayConfig", ERROR_INSUFFICIENT_BUFFER, 2); }, 122, 0, 0, 2},
      {"query fails otherwise", [](PaneWorld&) { standin::inject("QueryDisplayConfig", ERROR_GEN_FAILURE); }, 31, 0, 0,
       1},
      {"too many paths",
       [](PaneWorld&) {
         // 129 paths are one more than kMaxPaths. The size check refuses them with 13,
         // ERROR_INVALID_DATA; had the copies reached the matching step, the result would have
         // been 52 for a duplicate name.
         auto& paths = standin::display().paths;
         while (paths.size() < 129) paths.push_back(paths[0]);
       },
       13, 0, 0, 1},
      {"too many modes", [](PaneWorld&) { standin::display().modesPerPath = 513; }, 13, 0, 0, 1},
      {"no active path", [](PaneWorld&) { standin::display().paths.clear(); }, 13, 0, 0, 1},
      {"buffer sizes unreadable",
       [](PaneWorld&) { standin::inject("GetDisplayConfigBufferSizes", ERROR_ACCESS_DENIED); }, 5, 0, 0, 1},
      {"two paths with the monitor's source name",
       [](PaneWorld&) {
         // The clone has its own source and target ids but keeps the source name, so matchPath
         // finds two candidates and returns 52, ERROR_DUP_NAME.
         auto& paths = standin::display().paths;
         standin::DisplayPathState clone = paths[0];
         clone.sourceId = 1;
         clone.targetId = 0x1101;
         paths.push_back(clone);
       },
       52, 0, 0, 1},
      {"no path with the monitor's source name",
       [](PaneWorld&) { standin::display().paths[0].sourceName = L"\\\\.\\DISPLAY9"; }, 1168, 0, 0, 1},
      {"source names compared without case",
       [](PaneWorld&) { standin::display().paths[0].sourceName = L"\\\\.\\display1"; }, 0, kEnabled, 10, 1},
      {"a path whose source name cannot be read is passed over",
       [](PaneWorld&) {
         // The unreadable path goes in front and carries the same name as the good one. If it were
         // counted, the result would be 52; if it ended the search, the good path would not be
         // found.
         auto& paths = standin::display().paths;
         standin::DisplayPathState unreadable = paths[0];
         unreadable.sourceId = 1;
         unreadable.targetId = 0x1101;
         unreadable.sourceNameResult = ERROR_GEN_FAILURE;
         paths.insert(paths.begin(), unreadable);
       },
       0, kEnabled, 10, 1},
      {"advanced-colour information unreadable",
       [](PaneWorld&) { standin::display().paths[0].advancedColourResult = ERROR_INVALID_PARAMETER; }, 87, 0, 0, 1},
      {"only the low four bits are kept", [](PaneWorld&) { standin::display().paths[0].advancedColour = 0xFFFFFFF5u; },
       0, 0x5, 10, 1},
      {"monitor information unreadable",
       [](PaneWorld&) { standin::inject("GetMonitorInfoW", ERROR_INVALID_MONITOR_HANDLE); }, 1461, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    attach();
    // Applied after attaching and before presenting, because the probe runs during the present.
    c.world(*this);
    EXPECT_EQ(present(1), Z8_PANE_DONE);
    const Z8PaneProbe p = probe();
    // Status 1 is the presented status, whatever the probe recorded.
    EXPECT_EQ(p.status, 1u);
    EXPECT_EQ(p.displayConfigResult, c.result);
    EXPECT_EQ(p.advancedColor, c.advancedColour);
    EXPECT_EQ(p.displayBitsPerChannel, c.bitsPerChannel);
    // Counts the attempts: 2 when the first query found its buffer too small, 0 when the monitor
    // information already failed.
    EXPECT_EQ(standin::bufferSizeQueries().size(), c.attempts);
    for (const UINT32 flags : standin::bufferSizeQueries()) EXPECT_EQ(flags, QDC_ONLY_ACTIVE_PATHS);
    for (const auto& q : standin::displayConfigQueries()) {
      EXPECT_EQ(q.flags, QDC_ONLY_ACTIVE_PATHS);
      // Holds for the second attempt as well, so the arrays must be cleared again before the
      // retry.
      EXPECT_TRUE(q.arraysZero);
      EXPECT_TRUE(q.topologyNull);
    }
    closeAndExpectAllReleased();
  }
}

// With a single path there is exactly one name request, followed by one colour request for the
// match. Source id 0 and target id 0x1100 differ, so mixing up the two ends of the path would
// show.
TEST_F(DisplayProbe, AsksForTheSourceNameAndThenTheTargetsAdvancedColour) {
  attach();
  ASSERT_EQ(present(1), Z8_PANE_DONE);
  const auto& requests = standin::deviceInfoRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].type, DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME);
  EXPECT_EQ(requests[0].size, sizeof(DISPLAYCONFIG_SOURCE_DEVICE_NAME));
  EXPECT_EQ(requests[0].adapter.LowPart, 0x1000u);
  EXPECT_EQ(requests[0].id, 0u) << "the path's source";
  EXPECT_TRUE(requests[0].valueFieldsZero);
  EXPECT_EQ(requests[1].type, DISPLAYCONFIG_DEVICE_INFO_GET_ADVANCED_COLOR_INFO);
  // A 20-byte header and three 4-byte fields make 32.
  EXPECT_EQ(requests[1].size, 32u);
  EXPECT_EQ(requests[1].adapter.LowPart, 0x1000u);
  EXPECT_EQ(requests[1].id, 0x1100u) << "the path's target";
  // The request must go out with nothing but its header filled in.
  EXPECT_TRUE(requests[1].valueFieldsZero);
}

}  // namespace
}  // namespace z8::pane_test

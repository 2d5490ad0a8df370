// A pane test's world: the stand-in display world set to one HDR10 monitor showing a host
// window with a child window, frames with recognisable half-float patterns, and the probe record
// compared and printed field by field.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "z8/hdr_pane.h"
#include "z8/standin/display_world.h"

bool operator==(const Z8PaneProbe& a, const Z8PaneProbe& b);
void PrintTo(const Z8PaneProbe& probe, std::ostream* out);

namespace z8::pane_test {

namespace standin = z8::standin;

inline constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
inline constexpr std::uint32_t kHdr10 = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
inline constexpr std::uint32_t kSdr = DXGI_COLOR_SPACE_RGB_FULL_G22_NONE_P709;
inline constexpr std::uint32_t kEnabled = 0x3;  // advanced colour supported and enabled

inline std::uint32_t bits(HRESULT hr) { return static_cast<std::uint32_t>(hr); }

// What a pane holds before anything was recorded.
Z8PaneProbe freshProbe();

// Half-float RGBA pixels, row after row, with patterns that any reordering, conversion or lost
// row would change: sign bits, infinities, NaN payloads, subnormals.
struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;

  std::uint32_t stride() const { return width * 8; }
  std::uint64_t byteCount() const { return bytes.size(); }
};
Frame patternFrame(std::uint32_t width, std::uint32_t height);

class PaneWorld : public ::testing::Test {
 public:
  void SetUp() override;
  void TearDown() override;

  // Adds a second monitor to the right of the first, shown in HDR10 by output 1 of adapter 0,
  // with its own display path.
  void addSecondMonitor();
  // Moves the host window and its child by dx pixels.
  void moveWindows(LONG dx);

  standin::WindowState& hostWindow() { return standin::display().windows[0]; }
  standin::WindowState& childWindow() { return standin::display().windows[1]; }
  standin::OutputState& output(std::size_t adapter = 0, std::size_t index = 0) {
    return standin::display().adapters[adapter].outputs[index];
  }

  // Attaches to the child window (asserting success) and keeps the pane for TearDown.
  Z8Pane* attach();
  std::int32_t present(std::uint64_t sequence, const Frame& frame);
  std::int32_t present(std::uint64_t sequence) { return present(sequence, small_); }
  Z8PaneProbe probe();
  // Closes the pane and checks that nothing of the world is still referenced or misused.
  void closeAndExpectAllReleased();

  HWND host_ = nullptr;
  HWND child_ = nullptr;
  Z8Pane* pane_ = nullptr;
  Frame small_ = patternFrame(16, 8);
};

}  // namespace z8::pane_test

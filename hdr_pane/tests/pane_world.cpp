#include "pane_world.h"

#include <cstring>

// A byte comparison works because twelve 4-byte values fill the 48 bytes without padding; a field
// that brought in padding could make equal records differ.
bool operator==(const Z8PaneProbe& a, const Z8PaneProbe& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void PrintTo(const Z8PaneProbe& p, std::ostream* out) {
  *out << "{size " << p.size << ", status " << p.status << std::hex << ", detail 0x" << p.detail << ", adapter 0x"
       << p.adapterIndex << ", output 0x" << p.outputIndex << ", colour space 0x" << p.outputColorSpace << std::dec
       << ", output bits " << p.outputBitsPerColor << ", linear support " << p.linearColorSupport
       << ", advanced colour " << p.advancedColor << ", display bits " << p.displayBitsPerChannel << std::hex
       << ", config result 0x" << p.displayConfigResult << ", flags " << p.flags << std::dec << "}";
}

namespace z8::pane_test {

// kUnset marks what was not recorded, since 0 is a real index and a successful config result.
Z8PaneProbe freshProbe() { return {48, 0, 0, kUnset, kUnset, kUnset, 0, 0, 0, 0, kUnset, 0}; }

Frame patternFrame(std::uint32_t width, std::uint32_t height) {
  static constexpr std::uint16_t kSpecial[] = {0x0000, 0x8000, 0x7C00, 0xFC00, 0x7E01,
                                               0xFE7F, 0x0001, 0x83FF, 0x3C00, 0x5BFF};
  Frame frame{width, height, {}};
  frame.bytes.resize(std::size_t(width) * 8 * height);
  for (std::size_t i = 0; i < frame.bytes.size() / 2; ++i) {
    // Samples 3, 10, 17 and so on are special values; as 7 and 4 share no factor, they reach all
    // four channels. The rest are scrambled from the index: sample 1 gives 0x6EF3, stored as F3
    // 6E.
    const std::uint16_t half = i % 7 == 3 ? kSpecial[(i / 7) % 10] : static_cast<std::uint16_t>(i * 2654435761u >> 7);
    frame.bytes[2 * i] = static_cast<std::uint8_t>(half);
    frame.bytes[2 * i + 1] = static_cast<std::uint8_t>(half >> 8);
  }
  return frame;
}

void PaneWorld::SetUp() {
  standin::resetDisplay();
  auto& world = standin::display();
  world.adapters[0].outputs[0].colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  world.adapters[0].outputs[0].bitsPerColour = 10;
  world.paths[0].advancedColour = kEnabled;
  world.paths[0].bitsPerChannel = 10;
  standin::WindowState host;
  host.rect = {100, 100, 900, 700};
  // The host goes first: the child needs its handle, and hostWindow() and childWindow() rely on
  // positions 0 and 1.
  host_ = standin::addWindow(host);
  standin::WindowState child;
  child.parent = host_;
  child.rect = {150, 150, 750, 650};
  child_ = standin::addWindow(child);
}

void PaneWorld::TearDown() {
  if (pane_ != nullptr) closeAndExpectAllReleased();
  standin::resetDisplay();
}

void PaneWorld::addSecondMonitor() {
  auto& world = standin::display();
  world.monitors.push_back({{1920, 0, 3840, 1080}, L"\\\\.\\DISPLAY2"});
  standin::OutputState second;
  second.monitor = standin::monitorHandle(1);
  second.colourSpace = DXGI_COLOR_SPACE_RGB_FULL_G2084_NONE_P2020;
  second.bitsPerColour = 10;
  world.adapters[0].outputs.push_back(second);
  // Copying the first path carries over its current HDR state; only the identity changes.
  standin::DisplayPathState path = world.paths[0];
  path.sourceId = 1;
  path.targetId = 0x1101;
  path.sourceName = L"\\\\.\\DISPLAY2";
  world.paths.push_back(path);
}

void PaneWorld::moveWindows(LONG dx) {
  for (auto* w : {&hostWindow(), &childWindow()}) {
    w->rect.left += dx;
    w->rect.right += dx;
  }
}

Z8Pane* PaneWorld::attach() {
  // EXPECT is used because ASSERT cannot stand in a function that returns a value.
  EXPECT_EQ(Z8PaneAttach(child_, &pane_), Z8_PANE_DONE);
  EXPECT_NE(pane_, nullptr);
  return pane_;
}

std::int32_t PaneWorld::present(std::uint64_t sequence, const Frame& frame) {
  return Z8PanePresent(pane_, sequence, frame.width, frame.height, frame.stride(), frame.bytes.data(),
                       frame.byteCount());
}

Z8PaneProbe PaneWorld::probe() {
  Z8PaneProbe copy{};
  EXPECT_EQ(Z8PaneLastProbe(pane_, &copy, sizeof copy), Z8_PANE_DONE);
  return copy;
}

void PaneWorld::closeAndExpectAllReleased() {
  EXPECT_EQ(Z8PaneClose(pane_), Z8_PANE_DONE);
  // Keeps TearDown from closing the pane again.
  pane_ = nullptr;
  EXPECT_EQ(standin::liveComLabels(), std::vector<std::string>{});
  EXPECT_EQ(standin::comMisuse(), std::vector<std::string>{});
}

}  // namespace z8::pane_test

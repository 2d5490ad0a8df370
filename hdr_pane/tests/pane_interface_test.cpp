// The interface rules: which windows a pane attaches to, the owner thread, the shared sequence
// number, the frame argument checks and the probe copy.
#include "z8/hdr_pane.h"  // first: the public header compiles on its own

#include <cstring>
#include <thread>

#include "pane_world.h"
#include "z8/platform/kernel.h"

namespace z8::pane_test {
namespace {

using PaneInterface = PaneWorld;

// The literal pins the number; a comparison with the macro would hold whatever the macro said.
TEST_F(PaneInterface, ReportsInterfaceVersionTwo) { EXPECT_EQ(Z8PaneAbi(), 2); }

// Each refused window breaks one rule of Z8PaneAttach, so a case fails if its own check is lost.
// The owned window covers the less obvious success: it is top-level, but GetParent returns its
// owner.
TEST_F(PaneInterface, AttachesOnlyToChildOrOwnedWindowsOfTheCallingThread) {
  standin::WindowState owned;
  owned.owner = host_;
  owned.rect = {200, 200, 400, 400};
  const HWND ownedWindow = standin::addWindow(owned);

  standin::WindowState otherThread = childWindow();
  // One more than the caller's id is enough to differ; the rest of the window stays that of a
  // valid child.
  otherThread.thread = GetCurrentThreadId() + 1;
  const HWND otherThreadWindow = standin::addWindow(otherThread);

  standin::WindowState otherProcess = childWindow();
  otherProcess.process = GetCurrentProcessId() + 1;
  const HWND otherProcessWindow = standin::addWindow(otherProcess);

  standin::WindowState destroyed = childWindow();
  destroyed.destroyed = true;
  const HWND destroyedWindow = standin::addWindow(destroyed);

  const struct {
    const char* name;
    HWND window;
    std::int32_t result;
  } cases[] = {
      {"child window", child_, Z8_PANE_DONE},
      {"owned top-level window", ownedWindow, Z8_PANE_DONE},
      {"top-level window without owner", host_, Z8_PANE_INVALID_CALL},
      {"window of another thread", otherThreadWindow, Z8_PANE_INVALID_CALL},
      {"window of another process", otherProcessWindow, Z8_PANE_INVALID_CALL},
      {"destroyed window", destroyedWindow, Z8_PANE_INVALID_CALL},
      {"null window", nullptr, Z8_PANE_INVALID_CALL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Z8Pane* pane = reinterpret_cast<Z8Pane*>(this);  // must be overwritten
    EXPECT_EQ(Z8PaneAttach(c.window, &pane), c.result);
    EXPECT_EQ(pane != nullptr, c.result == Z8_PANE_DONE);
    if (pane != nullptr) {
      Z8PaneProbe copy{};
      EXPECT_EQ(Z8PaneLastProbe(pane, &copy, sizeof copy), Z8_PANE_DONE);
      // A new pane already has a readable record, before any present.
      EXPECT_EQ(copy, freshProbe());
      EXPECT_EQ(Z8PaneClose(pane), Z8_PANE_DONE);
    }
  }
  EXPECT_EQ(Z8PaneAttach(child_, nullptr), Z8_PANE_INVALID_CALL);
  EXPECT_EQ(standin::liveComObjects(), 0u) << "attaching creates no Direct3D or DXGI object";
}

// The other arguments are valid, such as a 1 x 1 frame with stride 8 and 8 bytes, so the null pane
// is the only reason to refuse.
TEST_F(PaneInterface, NullPaneIsAnInvalidCallEverywhere) {
  Z8PaneProbe copy{};
  const std::uint8_t pixel[8] = {};
  EXPECT_EQ(Z8PanePresent(nullptr, 1, 1, 1, 8, pixel, 8), Z8_PANE_INVALID_CALL);
  EXPECT_EQ(Z8PaneClear(nullptr, 1), Z8_PANE_INVALID_CALL);
  EXPECT_EQ(Z8PaneClose(nullptr), Z8_PANE_INVALID_CALL);
  EXPECT_EQ(Z8PaneLastProbe(nullptr, &copy, sizeof copy), Z8_PANE_INVALID_CALL);
}

// The foreign calls use sequence 9, above the owner's 5. The owner's later present with 5 can only
// succeed if neither of them took the number.
TEST_F(PaneInterface, CallsFromAnotherThreadAreRefusedAndChangeNothing) {
  attach();
  ASSERT_EQ(present(5), Z8_PANE_DONE);
  const Z8PaneProbe before = probe();
  const auto callsBefore = standin::comCalls().size();

  std::int32_t results[4] = {};
  Z8PaneProbe copy{};
  // A known pattern shows whether the refused probe call wrote to the caller's buffer.
  std::memset(&copy, 0xAB, sizeof copy);
  const Z8PaneProbe untouched = copy;
  std::thread other([&] {
    results[0] = present(9);
    results[1] = Z8PaneClear(pane_, 9);
    results[2] = Z8PaneLastProbe(pane_, &copy, sizeof copy);
    results[3] = Z8PaneClose(pane_);
  });
  // Joined before the results are read, so the checks do not race with the other thread.
  other.join();
  for (const std::int32_t r : results) EXPECT_EQ(r, Z8_PANE_INVALID_CALL);
  EXPECT_EQ(copy, untouched);
  EXPECT_EQ(probe(), before);
  EXPECT_EQ(standin::comCalls().size(), callsBefore) << "the world was not touched";
  EXPECT_EQ(standin::liveComObjects(), 5u) << "factory, device, context, swap chain, back buffer";

  // Still the owner's pane, with its last sequence number unchanged.
  EXPECT_EQ(present(5), Z8_PANE_DONE);
  // Still one creation, so the refused clear and close left the swap chain in place.
  EXPECT_EQ(standin::swapChainCreations().size(), 1u);
}

// The child window belongs to the test's thread, so the attach fails on the thread comparison. By
// then the out pointer has already been set to null.
TEST_F(PaneInterface, AttachFromAnotherThreadIsRefused) {
  std::int32_t result = 0;
  Z8Pane* pane = reinterpret_cast<Z8Pane*>(this);
  std::thread other([&] { result = Z8PaneAttach(child_, &pane); });
  other.join();
  EXPECT_EQ(result, Z8_PANE_INVALID_CALL);
  EXPECT_EQ(pane, nullptr);
}

// Walks one pane through a single run of numbers, where each step depends on the last one
// accepted. Refused calls must not move that number, while an accepted clear and a present with a
// bad frame must.
TEST_F(PaneInterface, SequenceNumbersOnlyGrowAndPresentAndClearShareThem) {
  attach();
  EXPECT_EQ(present(7), Z8_PANE_DONE);
  EXPECT_EQ(present(7), Z8_PANE_DONE) << "the same number twice is accepted";
  EXPECT_EQ(standin::swapChainCreations().size(), 1u);

  EXPECT_EQ(present(5), Z8_PANE_BAD_SEQUENCE);
  Z8PaneProbe expected = probe();
  EXPECT_EQ(expected.status, 25u);
  // Z8PanePresent drops the present flag before it looks at the sequence, so only the window flag
  // of the earlier success is left.
  EXPECT_EQ(expected.flags, Z8_PANE_FLAG_WINDOW_ON_MONITOR) << "flag bit 1 cleared on entry";
  EXPECT_EQ(standin::liveComObjects(), 5u) << "a refused sequence keeps the chain";

  // The last accepted number is still 7, so 6 is too low, and 0 is refused in any case.
  EXPECT_EQ(Z8PaneClear(pane_, 6), Z8_PANE_BAD_SEQUENCE);
  EXPECT_EQ(Z8PaneClear(pane_, 0), Z8_PANE_BAD_SEQUENCE);
  EXPECT_EQ(probe().status, 25u);
  EXPECT_EQ(standin::liveComObjects(), 5u) << "a refused clear keeps the chain";
  EXPECT_EQ(present(8), Z8_PANE_DONE);
  EXPECT_EQ(standin::swapChainCreations().size(), 1u) << "and the next present reuses it";

  // The sequence number of a call with invalid frame arguments is still taken.
  const Frame& f = small_;
  // The wider width no longer fits the stride, which must be width times 8. The call fails on its
  // frame but has already taken 20, which is why 19 is refused next.
  EXPECT_EQ(Z8PanePresent(pane_, 20, f.width + 1, f.height, f.stride(), f.bytes.data(), f.byteCount()),
            Z8_PANE_INVALID_CALL);
  EXPECT_EQ(probe().status, 24u);
  EXPECT_EQ(present(19), Z8_PANE_BAD_SEQUENCE);
  EXPECT_EQ(Z8PaneClear(pane_, 19), Z8_PANE_BAD_SEQUENCE);

  EXPECT_EQ(Z8PaneClear(pane_, 21), Z8_PANE_DONE);
  EXPECT_EQ(standin::liveComObjects(), 0u);
  EXPECT_EQ(present(21), Z8_PANE_DONE) << "a clear takes the number too, and present may repeat it";
  // The clear released the first chain, so this present had to build a second one.
  EXPECT_EQ(standin::swapChainCreations().size(), 2u);
}

// The refused sizes and strides mostly come with consistent byte counts, so that one rule alone
// can catch them: width 1025 has the right stride of 8200 and the right total of 8,396,800 bytes.
// The count wrapped at 32 bits equals the correct 8,388,608 in its low half, so only a 64-bit
// comparison rejects it.
TEST_F(PaneInterface, FrameArgumentsAreCheckedBeforeAnythingIsBuilt) {
  attach();
  const Frame full = patternFrame(1024, 1024);
  const std::uint8_t* p = full.bytes.data();
  const struct {
    const char* name;
    std::uint32_t width, height, stride;
    const void* pixels;
    std::uint64_t byteCount;
    std::int32_t result;
  } cases[] = {
      {"1024 x 1024", 1024, 1024, 8192, p, 8'388'608, Z8_PANE_DONE},
      {"1 x 1", 1, 1, 8, p, 8, Z8_PANE_DONE},
      {"width 1025", 1025, 1024, 8200, p, 8'396'800, Z8_PANE_INVALID_CALL},
      {"height 1025", 1024, 1025, 8192, p, 8'396'800, Z8_PANE_INVALID_CALL},
      {"stride 8200", 1024, 1024, 8200, p, 8'396'800, Z8_PANE_INVALID_CALL},
      {"stride of a wider row", 16, 8, 136, p, 1088, Z8_PANE_INVALID_CALL},
      {"width 0", 0, 8, 0, p, 0, Z8_PANE_INVALID_CALL},
      {"height 0", 16, 0, 128, p, 0, Z8_PANE_INVALID_CALL},
      {"null pixels", 16, 8, 128, nullptr, 1024, Z8_PANE_INVALID_CALL},
      {"byte count one short", 16, 8, 128, p, 1023, Z8_PANE_INVALID_CALL},
      {"byte count one over", 16, 8, 128, p, 1025, Z8_PANE_INVALID_CALL},
      {"byte count wrapped at 32 bits", 1024, 1024, 8192, p, 8'388'608 + (1ull << 32), Z8_PANE_INVALID_CALL},
  };
  std::uint64_t sequence = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Incremented before use, because sequence 0 would be refused before the frame is looked at.
    EXPECT_EQ(Z8PanePresent(pane_, ++sequence, c.width, c.height, c.stride, c.pixels, c.byteCount), c.result);
    EXPECT_EQ(probe().status, c.result == Z8_PANE_DONE ? 1u : 24u);
  }
}

// The size must be exactly 48; neither a smaller nor a larger buffer gets a partial copy.
TEST_F(PaneInterface, ProbeCopiesExactlyFortyEightBytes) {
  attach();
  EXPECT_EQ(probe(), freshProbe());
  // Larger than the record, so that even a wrongly accepted size of 64 would stay inside it.
  std::uint8_t buffer[64];
  for (const std::uint32_t size : {0u, 47u, 49u, 64u}) {
    SCOPED_TRACE(size);
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(Z8PaneLastProbe(pane_, buffer, size), Z8_PANE_INVALID_CALL);
    for (const std::uint8_t b : buffer) ASSERT_EQ(b, 0xAB) << "nothing copied";
  }
  EXPECT_EQ(Z8PaneLastProbe(pane_, nullptr, 48), Z8_PANE_INVALID_CALL);
  std::memset(buffer, 0xAB, sizeof buffer);
  ASSERT_EQ(Z8PaneLastProbe(pane_, buffer, 48), Z8_PANE_DONE);
  // Native little-endian fields at their documented offsets.
  const std::uint8_t expected[48] = {
      48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0};
  // The expected bytes are those of a new record: the size 48 first, 0xFF at offsets 12 to 23 and
  // 40 to 43 for the four unset fields, and zero elsewhere.
  EXPECT_EQ(std::memcmp(buffer, expected, 48), 0);
  // The byte just past the record keeps its pattern, so the copy did not run over.
  EXPECT_EQ(buffer[48], 0xAB);
}

}  // namespace
}  // namespace z8::pane_test

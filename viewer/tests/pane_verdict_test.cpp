/*
 * Checks how the pane's result code, status and detail number become an action and two wordings. A
 * single table drives the test: a row is packed into a fresh probe, passed to verdictFor together
 * with the result, and compared with the expected action and full words. The plain wording is not
 * tabulated but derived from the full one, so a row states its text once.
 */
#include "z8/view/pane_verdict.h"

#include <gtest/gtest.h>

namespace z8::view {
namespace {

TEST(PaneVerdict, EveryProbeStatusHasItsActionAndWords) {
  // A row holds what the pane returned and wrote (result, status, detail) and what the viewer must
  // make of it. A non-zero detail does not always reach the words: status 22 carries 0x087A0001
  // here, yet its words show the status alone.
  struct Case {
    int32_t result;
    uint32_t status, detail;
    PaneAction action;
    const char* words;
  } cases[] = {
      {0, 1, 0, PaneAction::hdrShown, "shown in HDR"},
      {1, 2, 0, PaneAction::drawSdr, "window is hidden or minimised (status 2)"},
      {1, 3, 0, PaneAction::drawSdr, "window is on no monitor (status 3)"},
      {1, 4, 0, PaneAction::drawSdr, "window moved to another monitor (status 4)"},
      {4, 5, 0x887A0004, PaneAction::drawSdr, "the display adapters changed (status 5, 0x887A0004)"},
      {1, 6, 0, PaneAction::drawSdr, "no display output shows the window's monitor (status 6)"},
      {1, 7, 0x80004002, PaneAction::drawSdr, "the display output cannot tell its colour space (status 7, 0x80004002)"},
      {1, 8, 0x80004005, PaneAction::drawSdr, "the display output's description cannot be read (status 8, 0x80004005)"},
      {1, 9, 0, PaneAction::drawSdr, "window lies across two monitors (status 9)"},
      {1, 10, 0, PaneAction::drawSdr, "display is not attached to the desktop (status 10)"},
      {1, 11, 0, PaneAction::drawSdr, "display is not in HDR mode (status 11)"},
      {4, 13, 0x887A0004, PaneAction::drawSdr, "no Direct3D device for the display (status 13, 0x887A0004)"},
      {4, 14, 0x80070005, PaneAction::drawSdr, "no swap chain for the window (status 14, 0x80070005)"},
      {4, 15, 0x80004002, PaneAction::drawSdr, "the swap chain is too old a kind (status 15, 0x80004002)"},
      {1, 16, 0x887A0002, PaneAction::drawSdr, "the swap chain is on no display output (status 16, 0x887A0002)"},
      {1, 17, 0x80004005, PaneAction::drawSdr, "the swap chain is not as built (status 17, 0x80004005)"},
      {1, 18, 0, PaneAction::drawSdr, "the swap chain is not as built (status 18)"},
      {4, 20, 0x80004005, PaneAction::drawSdr, "the swap chain's buffer cannot be reached (status 20, 0x80004005)"},
      {4, 21, 0x8007000E, PaneAction::drawSdr, "no texture for the frame (status 21, 0x8007000E)"},
      {1, 22, 0x087A0001, PaneAction::drawSdr, "window is covered (status 22)"},
      {1, 23, 0x887A0005, PaneAction::drawSdr, "presenting failed (status 23, 0x887A0005)"},
      {2, 24, 0, PaneAction::drawSdr, "the pane refused the frame (status 24)"},
      {3, 25, 0, PaneAction::drawSdr, "the pane refused the frame's sequence number (status 25)"},
      // Done without the presented status, a wrong thread, and a status from a newer pane.
      {0, 0, 0, PaneAction::drawSdr, "the pane recorded nothing (status 0)"},
      {2, 1, 0, PaneAction::drawSdr, "the pane refused the call (result 2)"},
      {1, 40, 7, PaneAction::drawSdr, "the pane gave a status the viewer does not know (status 40)"},
  };
  for (const Case& c : cases) {
    // Value-initialised, so the probe fields that a row does not set are zero.
    Z8PaneProbe probe{};
    probe.size = 48;
    probe.status = c.status;
    probe.detail = c.detail;
    // Result and status are both needed: status 1 means hdrShown with result 0, but drawSdr with
    // result 2.
    const PaneVerdict v = verdictFor(c.result, probe);
    EXPECT_EQ(v.action, c.action) << c.words;
    EXPECT_EQ(v.words, c.words);
    // The status line's words are the same without the pane's numbers.
    const std::string words = c.words;
    // Cuts at the first " (", so "window is covered (status 22)" becomes "window is covered".
    // Words without a bracket, such as "shown in HDR", give npos and are compared whole.
    EXPECT_EQ(v.plain, words.substr(0, words.find(" ("))) << c.words;
  }
}

}  // namespace
}  // namespace z8::view

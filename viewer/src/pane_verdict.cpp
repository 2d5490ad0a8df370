/*
 * Turns the result of a pane call and the probe that goes with it into a verdict: what to do next,
 * one text with numbers and one without. A completed call whose probe says presented is the sole
 * route to hdrShown; every other combination asks for the SDR drawing. The status picks the
 * phrase, and a second switch decides whether the detail is printed beside it.
 */
#include "z8/view/pane_verdict.h"

#include <cstdio>

namespace z8::view {
namespace {

// Statuses whose detail is an HRESULT or a call's result worth showing.
bool showsDetail(uint32_t status) {
  // A status missing here still gets its phrase and number, but its detail is dropped.
  // Z8_PANE_STATUS_CHAIN_DESC is one: it shares its phrase with
  // Z8_PANE_STATUS_CHAIN_DESC_AND_SUPPORT, yet only the latter shows a detail.
  switch (status) {
    case Z8_PANE_STATUS_FACTORY:
    case Z8_PANE_STATUS_NO_OUTPUT6:
    case Z8_PANE_STATUS_OUTPUT_DESC:
    case Z8_PANE_STATUS_CREATE_DEVICE:
    case Z8_PANE_STATUS_CREATE_SWAP_CHAIN:
    case Z8_PANE_STATUS_NO_SWAP_CHAIN3:
    case Z8_PANE_STATUS_CONTAINING_OUTPUT:
    case Z8_PANE_STATUS_CHAIN_DESC_AND_SUPPORT:
    case Z8_PANE_STATUS_BACK_BUFFER:
    case Z8_PANE_STATUS_UPLOAD_TEXTURE:
    case Z8_PANE_STATUS_PRESENT_FAILED: return true;
    default: return false;
  }
}

const char* statusWords(uint32_t status) {
  // Each phrase is a string literal, so the pointer stays valid for the whole run. A new status
  // needs a case here, or it reads as unknown, and one in showsDetail if its detail matters.
  switch (status) {
    case Z8_PANE_STATUS_NONE: return "the pane recorded nothing";
    case Z8_PANE_STATUS_PRESENTED: return "shown in HDR";
    case Z8_PANE_STATUS_WINDOW_HIDDEN: return "window is hidden or minimised";
    case Z8_PANE_STATUS_NO_MONITOR: return "window is on no monitor";
    case Z8_PANE_STATUS_MONITOR_CHANGED: return "window moved to another monitor";
    case Z8_PANE_STATUS_FACTORY: return "the display adapters changed";
    case Z8_PANE_STATUS_NO_OUTPUT: return "no display output shows the window's monitor";
    case Z8_PANE_STATUS_NO_OUTPUT6: return "the display output cannot tell its colour space";
    case Z8_PANE_STATUS_OUTPUT_DESC: return "the display output's description cannot be read";
    case Z8_PANE_STATUS_MONITOR_MISMATCH: return "window lies across two monitors";
    case Z8_PANE_STATUS_NOT_ATTACHED: return "display is not attached to the desktop";
    case Z8_PANE_STATUS_NOT_HDR: return "display is not in HDR mode";
    case Z8_PANE_STATUS_CREATE_DEVICE: return "no Direct3D device for the display";
    case Z8_PANE_STATUS_CREATE_SWAP_CHAIN: return "no swap chain for the window";
    case Z8_PANE_STATUS_NO_SWAP_CHAIN3: return "the swap chain is too old a kind";
    case Z8_PANE_STATUS_CONTAINING_OUTPUT: return "the swap chain is on no display output";
    case Z8_PANE_STATUS_CHAIN_DESC_AND_SUPPORT:
    case Z8_PANE_STATUS_CHAIN_DESC: return "the swap chain is not as built";
    case Z8_PANE_STATUS_BACK_BUFFER: return "the swap chain's buffer cannot be reached";
    case Z8_PANE_STATUS_UPLOAD_TEXTURE: return "no texture for the frame";
    case Z8_PANE_STATUS_OCCLUDED: return "window is covered";
    case Z8_PANE_STATUS_PRESENT_FAILED: return "presenting failed";
    case Z8_PANE_STATUS_BAD_FRAME: return "the pane refused the frame";
    case Z8_PANE_STATUS_BAD_SEQUENCE: return "the pane refused the frame's sequence number";
    default: return "the pane gave a status the viewer does not know";
  }
}

}  // namespace

PaneVerdict verdictFor(int32_t result, const Z8PaneProbe& probe) {
  // Both must agree: a completed call with an occluded window, for instance, falls through to the
  // SDR path.
  if (result == Z8_PANE_DONE && probe.status == Z8_PANE_STATUS_PRESENTED)
    return {PaneAction::hdrShown, "shown in HDR", "shown in HDR"};
  // Phrases stay under 50 characters and the longest suffix is 32, so nothing is cut.
  char words[160];
  // Wrong thread or a null pane leaves nothing in the probe: the result is all there is.
  if (result == Z8_PANE_INVALID_CALL && probe.status != Z8_PANE_STATUS_BAD_FRAME) {
    std::snprintf(words, sizeof words, "the pane refused the call (result %d)", int(result));
    return {PaneAction::drawSdr, words, "the pane refused the call"};
  }
  // Eight hex digits keep an HRESULT recognisable: E_FAIL prints as 0x80004005.
  if (showsDetail(probe.status))
    std::snprintf(words, sizeof words, "%s (status %u, 0x%08X)", statusWords(probe.status), unsigned(probe.status),
                  unsigned(probe.detail));
  else
    std::snprintf(words, sizeof words, "%s (status %u)", statusWords(probe.status), unsigned(probe.status));
  return {PaneAction::drawSdr, words, statusWords(probe.status)};
}

}  // namespace z8::view

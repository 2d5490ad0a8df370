/*
 * Turns key codes into commands, supplies the start screen's text and shortens the status line,
 * without touching a window: the shell passes in plain values and acts on the answer. A key that
 * yields no command goes on to normal message dispatch. Shortening counts UTF-8 characters, not
 * bytes, and a binary search asks the caller's measure how many of them fit.
 */
#include "z8/view/controls.h"

#include <cstddef>

namespace z8::view {
namespace {

// Windows virtual-key codes.
constexpr uint32_t kLeft = 0x25, kRight = 0x27, kPageUp = 0x21, kPageDown = 0x22, kEscape = 0x1B, kF11 = 0x7A;
constexpr uint32_t kAdd = 0x6B, kSubtract = 0x6D, kOemPlus = 0xBB, kOemMinus = 0xBD, kNumpad0 = 0x60, kNumpad1 = 0x61;

constexpr char kEllipsis[] = "\xE2\x80\xA6";

// Where each UTF-8 sequence starts, and the end.
std::vector<size_t> characterStarts(const std::string& text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  // The end entry lets starts[count] stand for an empty tail when no closing characters are kept.
  starts.push_back(text.size());
  return starts;
}

}  // namespace

Command commandForKey(uint32_t key, bool control) {
  // Ctrl never falls back to the plain keys: Ctrl+F gives none, not fit.
  if (control) {
    switch (key) {
      case 'O': return Command::open;
      case 'C': return Command::copyStatus;
      case '0':
      case kNumpad0: return Command::fit;
      case '1':
      case kNumpad1: return Command::actualSize;
      default: return Command::none;
    }
  }
  switch (key) {
    case kLeft:
    case kPageUp: return Command::previous;
    case kRight:
    case kPageDown: return Command::next;
    case 'F': return Command::fit;
    case '1':
    case kNumpad1: return Command::actualSize;
    case kAdd:
    case kOemPlus: return Command::zoomIn;
    case kSubtract:
    case kOemMinus: return Command::zoomOut;
    case kF11: return Command::fullScreen;
    case kEscape: return Command::leaveFullScreen;
    case 'I': return Command::information;
    default: return Command::none;
  }
}

const std::vector<std::string>& startScreenLines() {
  static const std::vector<std::string> lines = {
      "No picture open",
      "Press Ctrl+O to open one, or drop a file on this window.",
      "HEIF (.heic, .heif, .hif), AVIF, JPEG and PNG, in HDR where the display runs in HDR.",
      "",
      "Left, Right: the previous and next picture of the folder",
      "F: fit to the window    1: actual size    wheel, +, -: zoom    drag: move",
      "F11 or double-click: full screen (Esc leaves it)    I: information",
  };
  return lines;
}

std::string fitStatusLine(const std::string& subject, const std::string& text, int width,
                          const std::function<int(const std::string&)>& measure) {
  const std::string tail = subject.empty() ? text : ": " + text;
  if (measure(subject + tail) <= width) return subject + tail;
  // The most characters kept, half from each end, that still fit; none at worst.
  const std::vector<size_t> starts = characterStarts(subject);
  const size_t count = starts.size() - 1;
  // Without this, count - 1 below would wrap round.
  if (count == 0) return tail;
  auto shortened = [&](size_t kept) {
    // The odd character goes to the head: 5 kept of 10 gives the first 3 and the last 2.
    const size_t head = (kept + 1) / 2, tailChars = kept / 2;
    return subject.substr(0, starts[head]) + kEllipsis + subject.substr(starts[count - tailChars]) + tail;
  };
  size_t low = 0, high = count - 1;  // shortened(low) is the answer unless a larger one fits
  while (low < high) {
    // Rounded up so that low = 3, high = 4 tries 4; rounding down would retry 3 forever.
    const size_t mid = (low + high + 1) / 2;
    if (measure(shortened(mid)) <= width)
      low = mid;
    else
      high = mid - 1;
  }
  return shortened(low);
}

}  // namespace z8::view

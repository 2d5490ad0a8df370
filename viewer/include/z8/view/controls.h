// What the viewer's keys do, what its start screen says, and its status line fitted to a width:
// decisions the window shell only carries out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace z8::view {

enum class Command {
  none,
  open,             // Ctrl+O
  previous,         // Left, Page Up
  next,             // Right, Page Down
  fit,              // F, Ctrl+0
  actualSize,       // 1, Ctrl+1
  zoomIn,           // + (either key)
  zoomOut,          // - (either key)
  fullScreen,       // F11 (double-click too): in or out
  leaveFullScreen,  // Esc
  information,      // I: the information panel in or out
  copyStatus,       // Ctrl+C: the whole status line to the clipboard
};

// `key` is a Windows virtual-key code.
Command commandForKey(uint32_t key, bool control);

// The start screen's lines, the first its title.
const std::vector<std::string>& startScreenLines();

// "SUBJECT: TEXT" within `width` as `measure` measures it: the subject loses characters from
// its middle (an ellipsis in their place) so that what is said of it stays whole.
std::string fitStatusLine(const std::string& subject, const std::string& text, int width,
                          const std::function<int(const std::string&)>& measure);

}  // namespace z8::view

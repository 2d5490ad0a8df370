// The viewer's decisions for one picture window: when to present again, what frame to present,
// and what to draw and say when the pane refuses. The window shell turns its messages into these
// calls, on the window's own thread (the pane's rule), and paints what the core says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "z8/hdr_pane.h"
#include "z8/platform/display.h"
#include "z8/view/frame_composition.h"
#include "z8/view/pane_verdict.h"
#include "z8/view/picture.h"

namespace z8::view {

// What made the core present again.
enum class Trigger { opened, shown, resized, monitorChanged, displayChanged };
const char* triggerName(Trigger trigger);

class ViewerCore {
 public:
  // `picture` is the child window the pane attaches to. Nothing is called yet.
  explicit ViewerCore(HWND picture);
  ~ViewerCore();  // closes the pane
  ViewerCore(const ViewerCore&) = delete;
  ViewerCore& operator=(const ViewerCore&) = delete;

  // A new image (its file name for the status line), presented at once.
  void show(std::shared_ptr<const ShownImage> image, std::string name);
  // No image: the status line says `sentence` (loading, or why a file cannot be shown).
  void showMessage(std::string name, std::string sentence);

  // The triggers. `resized` takes the child window's client size.
  void shown();
  void resized(Size client);
  // After the window moved: presents again only when the child window's monitor changed.
  void moved();
  void displayChanged();

  bool drawsSdr() const { return drawsSdr_; }
  const Bitmap& sdrBitmap() const { return bitmap_; }
  const std::string& statusLine() const { return status_; }
  uint64_t sequence() const { return sequence_; }
  // How often a frame went to the pane, and what the last one was for.
  uint64_t presents() const { return presents_; }
  Trigger lastTrigger() const { return lastTrigger_; }
  const PaneVerdict& lastVerdict() const { return verdict_; }

  // Closes the pane; its result (0, or 2 when the pane was used from another thread). Later
  // triggers attach a new one.
  int32_t closePane();

 private:
  void present(Trigger trigger);
  void drawSdr(const std::string& why);
  std::string describe(const std::string& how) const;

  HWND window_;
  Z8Pane* pane_ = nullptr;
  std::shared_ptr<const ShownImage> image_;
  std::string name_, message_;
  Size client_;
  HMONITOR monitor_ = nullptr;
  uint64_t sequence_ = 0;
  uint64_t presents_ = 0;
  Trigger lastTrigger_ = Trigger::opened;
  PaneVerdict verdict_;
  bool drawsSdr_ = false;
  Bitmap bitmap_;
  std::string status_;
};

}  // namespace z8::view

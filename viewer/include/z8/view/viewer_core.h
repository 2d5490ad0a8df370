// The viewer's decisions for one picture window: when to present again, what frame to present,
// and what to draw and say when the pane refuses. The window shell turns its messages into these
// calls, on the window's own thread (the pane's rule), and paints what the core says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "z8/hdr_pane.h"
#include "z8/base/outcome.h"
#include "z8/platform/display.h"
#include "z8/view/frame_composition.h"
#include "z8/view/pane_verdict.h"
#include "z8/view/picture.h"
#include "z8/view/zoom.h"

namespace z8::view {

using z8::Failure;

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

  // A new image (its file name for the status line), presented at once, fitted.
  void show(std::shared_ptr<const ShownImage> image, std::string name);
  // No image: the status line says `sentence` (loading, or why a file cannot be shown).
  void showMessage(std::string name, std::string sentence);
  // A file that cannot be shown: the status line says why in plain words after its path, and
  // the information keeps the programs' own words (`failure`'s message).
  void showFailure(std::string path, const Failure& failure);
  // Nothing opened yet: the start screen says how to open a picture.
  void showStart();
  bool startScreen() const { return start_; }

  // Fit to the window, 1:1, the wheel and dragging (in the child window's pixels); each draws or
  // presents again at once.
  void fitToWindow();
  void actualSize(Point around);
  void actualSize();
  void zoom(double notches, Point pointer);
  void drag(double dx, double dy);
  const ZoomPan& zoomPan() const { return zoom_; }

  // The information panel's lines ("Label: value"), the file's path first.
  std::vector<Fact> information(const std::string& path) const;

  // The triggers. `resized` takes the child window's client size.
  void shown();
  void resized(Size client);
  // After the window moved: presents again only when the child window's monitor changed.
  void moved();
  void displayChanged();

  bool drawsSdr() const { return drawsSdr_; }
  const Bitmap& sdrBitmap() const { return bitmap_; }
  // The whole status line, and its two parts: the subject (the file's name or path), which a
  // narrow window shortens in its middle, and what is said of it, which stays whole.
  const std::string& statusLine() const { return status_; }
  const std::string& statusSubject() const { return subject_; }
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
  void drawSdr(const PaneVerdict& why);
  void say(std::string subject, const std::string& text);
  void clearPane();
  std::string describe(const std::string& how) const;

  HWND window_;
  Z8Pane* pane_ = nullptr;
  std::shared_ptr<const ShownImage> image_;
  LinearPicture sdrLinear_;  // the SDR picture in linear light, made once per picture
  std::string name_, message_, failure_;
  bool start_ = false;
  ZoomPan zoom_;
  Size client_;
  HMONITOR monitor_ = nullptr;
  uint64_t sequence_ = 0;
  uint64_t presents_ = 0;
  Trigger lastTrigger_ = Trigger::opened;
  PaneVerdict verdict_;
  bool drawsSdr_ = false;
  Bitmap bitmap_;
  std::string status_, subject_;
};

}  // namespace z8::view

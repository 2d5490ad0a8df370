#include "z8/view/viewer_core.h"

#include <utility>

namespace z8::view {

const char* triggerName(Trigger trigger) {
  switch (trigger) {
    case Trigger::opened: return "opened";
    case Trigger::shown: return "shown";
    case Trigger::resized: return "resized";
    case Trigger::monitorChanged: return "moved to another monitor";
    case Trigger::displayChanged: return "display changed";
  }
  return "";
}

ViewerCore::ViewerCore(HWND picture) : window_(picture) {}

ViewerCore::~ViewerCore() { closePane(); }

int32_t ViewerCore::closePane() {
  if (pane_ == nullptr) return Z8_PANE_DONE;
  const int32_t result = Z8PaneClose(pane_);
  if (result == Z8_PANE_DONE) pane_ = nullptr;
  return result;
}

void ViewerCore::show(std::shared_ptr<const ShownImage> image, std::string name) {
  image_ = std::move(image);
  name_ = std::move(name);
  message_.clear();
  present(Trigger::opened);
}

void ViewerCore::showMessage(std::string name, std::string sentence) {
  image_.reset();
  name_ = std::move(name);
  message_ = std::move(sentence);
  drawsSdr_ = true;
  bitmap_ = composeSdrBitmap({}, client_);
  status_ = name_.empty() ? message_ : name_ + ": " + message_;
  // Whatever the pane showed last stays in its swap chain until it is released.
  if (pane_ != nullptr) Z8PaneClear(pane_, ++sequence_);
}

void ViewerCore::shown() { present(Trigger::shown); }

void ViewerCore::resized(Size client) {
  if (client == client_) return;
  client_ = client;
  present(Trigger::resized);
}

void ViewerCore::moved() {
  const HMONITOR now = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  if (now == monitor_) return;
  monitor_ = now;
  present(Trigger::monitorChanged);
}

void ViewerCore::displayChanged() { present(Trigger::displayChanged); }

std::string ViewerCore::describe(const std::string& how) const {
  std::string line = name_.empty() ? std::string() : name_ + ": ";
  if (image_) line += image_->what + ", ";
  return line + how;
}

void ViewerCore::drawSdr(const std::string& why) {
  drawsSdr_ = true;
  if (image_->sdr) {
    bitmap_ = composeSdrBitmap(*image_->sdr, client_);
    status_ = describe("drawn in SDR: " + why);
  } else {
    // Nothing is guessed in place of the rendition: the window stays black and says why.
    bitmap_ = composeSdrBitmap({}, client_);
    status_ = describe("not shown: " + why + "; " + image_->sdrMissing);
  }
}

void ViewerCore::present(Trigger trigger) {
  if (!image_) return;
  lastTrigger_ = trigger;
  monitor_ = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  const HalfFrame frame = composeHdrFrame(image_->hdr, client_);
  if (frame.width == 0) {
    verdict_ = {PaneAction::drawSdr, "window is empty"};
    drawSdr(verdict_.words);
    return;
  }
  if (pane_ == nullptr) {
    const int32_t attached = Z8PaneAttach(window_, &pane_);
    if (attached != Z8_PANE_DONE) {
      verdict_ = {PaneAction::drawSdr, "the pane cannot attach (result " + std::to_string(attached) + ")"};
      drawSdr(verdict_.words);
      return;
    }
  }
  const int32_t result = Z8PanePresent(pane_, ++sequence_, frame.width, frame.height, frame.stride(),
                                       frame.bytes.data(), frame.bytes.size());
  ++presents_;
  Z8PaneProbe probe{};
  if (Z8PaneLastProbe(pane_, &probe, sizeof probe) != Z8_PANE_DONE) probe = {};
  verdict_ = verdictFor(result, probe);
  if (verdict_.action == PaneAction::hdrShown) {
    drawsSdr_ = false;
    bitmap_ = {};
    status_ = describe(verdict_.words);
  } else {
    drawSdr(verdict_.words);
  }
}

}  // namespace z8::view

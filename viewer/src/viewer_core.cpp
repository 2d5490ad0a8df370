/*
 * Decides whether the window shows the current picture in HDR through the pane or as an SDR
 * bitmap, and words the status line and information panel to match. Opening, resizing, zooming,
 * panning and monitor or display changes lead to present(), which composes a frame from the
 * picture and the current view, hands it to the pane and falls back to drawSdr() when the verdict
 * is not HDR. Messages, failures and the start screen go through clearPane() instead, which drops
 * the picture, so present() does nothing until show() is called again.
 */
#include "z8/view/viewer_core.h"

#include <cmath>
#include <utility>

namespace z8::view {
namespace {

// A failure in the words of someone who never met the toolkit's programs; their own words stay
// in the information panel.
std::string plainWords(const Failure& failure, const std::string& path) {
  switch (failure.status) {
    case ExitStatus::inputUnreadable: {
      // The path leads the line already.
      std::string words = failure.message;
      for (size_t at; !path.empty() && (at = words.find(path)) != std::string::npos;)
        words.replace(at, path.size(), "the file");
      return words;
    }
    case ExitStatus::refused: {
      // Neither program found a HEIF file in it at all.
      if (failure.message.find("(PARSE)") != std::string::npos) return "this is not a picture z8_view can read.";
      // The viewer's own JPEG and PNG readers say why in their words already.
      const std::string own = path + " cannot be shown: ";
      // A prefix test: for the path a.png, "a.png cannot be shown: bad header" becomes "z8_view
      // cannot show it: bad header", since the status line already begins with the path.
      if (failure.message.rfind(own, 0) == 0) return "z8_view cannot show it: " + failure.message.substr(own.size());
      // The general road's sentence is in plain words; the programs' tokens before it are not.
      const std::string general = "nor can it be decoded the ordinary way: ";
      if (const size_t at = failure.message.find(general); at != std::string::npos)
        return "z8_view cannot show it: " + failure.message.substr(at + general.size());
      return "z8_view cannot show this kind of HEIF picture.";
    }
    case ExitStatus::notDecodable: return "z8_view cannot decode this picture.";
    default: return "z8_view could not show this picture; the information panel (I) says why.";
  }
}

}  // namespace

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

// The handle is forgotten only when the close succeeds, so after a failed close the call can be
// made again. With no pane it reports success, which lets the destructor follow an explicit close.
int32_t ViewerCore::closePane() {
  if (pane_ == nullptr) return Z8_PANE_DONE;
  const int32_t result = Z8PaneClose(pane_);
  if (result == Z8_PANE_DONE) pane_ = nullptr;
  return result;
}

void ViewerCore::show(std::shared_ptr<const ShownImage> image, std::string name) {
  image_ = std::move(image);
  // The image must not be null. Its linear form is made once per picture, because drawSdr() needs
  // it again at each resize, zoom and pan.
  sdrLinear_ = image_->sdr ? linearOf(*image_->sdr) : LinearPicture{};
  name_ = std::move(name);
  message_.clear();
  failure_.clear();
  start_ = false;
  zoom_.setPicture({image_->hdr.width, image_->hdr.height});
  present(Trigger::opened);
}

void ViewerCore::say(std::string subject, const std::string& text) {
  subject_ = std::move(subject);
  status_ = subject_.empty() ? text : subject_ + ": " + text;
}

void ViewerCore::clearPane() {
  image_.reset();
  sdrLinear_ = {};
  drawsSdr_ = true;
  bitmap_ = composeSdrBitmap({}, client_);
  // Whatever the pane showed last stays in its swap chain until it is released.
  if (pane_ != nullptr) Z8PaneClear(pane_, ++sequence_);
}

void ViewerCore::showMessage(std::string name, std::string sentence) {
  clearPane();
  name_ = std::move(name);
  message_ = std::move(sentence);
  failure_.clear();
  start_ = false;
  say(name_, message_);
}

void ViewerCore::showFailure(std::string path, const Failure& failure) {
  clearPane();
  name_ = std::move(path);
  // The path has just been moved from, so its text is read from name_. The plain sentence goes to
  // the status line, the unchanged message to information().
  message_ = plainWords(failure, name_);
  failure_ = failure.message;
  start_ = false;
  say(name_, message_);
}

void ViewerCore::showStart() {
  clearPane();
  name_.clear();
  message_.clear();
  failure_.clear();
  start_ = true;
  say("", "No picture open. Ctrl+O opens one; so does dropping a file here.");
}

void ViewerCore::shown() { present(Trigger::shown); }

void ViewerCore::resized(Size client) {
  if (client == client_) return;
  client_ = client;
  zoom_.setClient(client);
  // Without a picture present() returns at once, so the blank bitmap has to be remade here to
  // match the new size.
  if (!image_) bitmap_ = composeSdrBitmap({}, client_);
  present(Trigger::resized);
}

void ViewerCore::moved() {
  const HMONITOR now = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  // present() records the monitor too, so moving about on one monitor draws nothing new. A window
  // that lies on no monitor gives null.
  if (now == monitor_) return;
  monitor_ = now;
  present(Trigger::monitorChanged);
}

void ViewerCore::displayChanged() { present(Trigger::displayChanged); }

void ViewerCore::fitToWindow() {
  zoom_.fit();
  present(Trigger::resized);
}

void ViewerCore::actualSize(Point around) {
  zoom_.actualSize(around);
  present(Trigger::resized);
}

void ViewerCore::actualSize() {
  zoom_.actualSize();
  present(Trigger::resized);
}

void ViewerCore::zoom(double notches, Point pointer) {
  zoom_.zoom(notches, pointer);
  present(Trigger::resized);
}

void ViewerCore::drag(double dx, double dy) {
  const View before = zoom_.view();
  zoom_.drag(dx, dy);
  // Compared after clamping: a 100 pixel wide picture in a 300 pixel window goes back to x = 100
  // whatever dx was, and an unchanged view needs no new frame.
  if (zoom_.view().x != before.x || zoom_.view().y != before.y) present(Trigger::resized);
}

std::string ViewerCore::describe(const std::string& how) const {
  return image_->what + (how.empty() ? "" : ", " + how);
}

void ViewerCore::drawSdr(const PaneVerdict& why) {
  drawsSdr_ = true;
  if (image_->sdr) {
    bitmap_ = composeSdrBitmap(sdrLinear_, client_, zoom_.view());
    // An SDR picture on an SDR display is simply shown; an HDR one says what the display lacks.
    say(name_, describe(image_->hdrSource ? "shown in SDR: " + why.plain : ""));
  } else {
    // Nothing is guessed in place of the rendition: the window stays black and says why.
    bitmap_ = composeSdrBitmap({}, client_);
    say(name_, describe("not shown: " + why.plain + ", and the SDR version cannot be made here (I says why)"));
  }
}

void ViewerCore::present(Trigger trigger) {
  if (!image_) return;
  lastTrigger_ = trigger;
  monitor_ = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  const HalfFrame frame = composeHdrFrame(image_->hdr, client_, zoom_.view());
  // An empty window has no frame to hand over, so the pane is neither attached nor presented to,
  // and the verdict is written here.
  if (frame.width == 0) {
    verdict_ = {PaneAction::drawSdr, "window is empty", "the window is empty"};
    drawSdr(verdict_);
    return;
  }
  if (pane_ == nullptr) {
    const int32_t attached = Z8PaneAttach(window_, &pane_);
    if (attached != Z8_PANE_DONE) {
      verdict_ = {PaneAction::drawSdr, "the pane cannot attach (result " + std::to_string(attached) + ")",
                  "the HDR pane cannot attach"};
      drawSdr(verdict_);
      return;
    }
  }
  // The counter is shared with Z8PaneClear(), so each clear or present carries a higher number
  // than the one before.
  const int32_t result = Z8PanePresent(pane_, ++sequence_, frame.width, frame.height, frame.stride(),
                                       frame.bytes.data(), frame.bytes.size());
  ++presents_;
  Z8PaneProbe probe{};
  // A probe that could not be read is zeroed again, so verdictFor() does not judge half-written
  // fields.
  if (Z8PaneLastProbe(pane_, &probe, sizeof probe) != Z8_PANE_DONE) probe = {};
  verdict_ = verdictFor(result, probe);
  if (verdict_.action == PaneAction::hdrShown) {
    drawsSdr_ = false;
    bitmap_ = {};
    say(name_, describe(verdict_.words));
  } else {
    drawSdr(verdict_);
  }
}

std::vector<Fact> ViewerCore::information(const std::string& path) const {
  std::vector<Fact> facts;
  if (!path.empty()) facts.push_back({"File", path});
  // A failure ends the list with its full message: clearPane() has dropped the picture, so there
  // is no display or zoom to report. A plain message leaves failure_ empty and gives the file
  // alone.
  if (!failure_.empty()) {
    facts.push_back({"Why", failure_});
    return facts;
  }
  if (!image_) return facts;
  facts.insert(facts.end(), image_->facts.begin(), image_->facts.end());
  facts.push_back({"Display", verdict_.action == PaneAction::hdrShown ? "shown in HDR by Z8HdrPane"
                                                                      : "drawn in SDR: " + verdict_.words});
  // Rounded to the nearest whole percent: a scale of 0.256 reads 26%.
  const long percent = std::lround(zoom_.scale() * 100);
  facts.push_back({"Zoom", (zoom_.fitted() ? "fitted to the window, " : "") + std::to_string(percent) + "%"});
  return facts;
}

}  // namespace z8::view

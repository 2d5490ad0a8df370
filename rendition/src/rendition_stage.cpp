#include "z8/rendition/rendition_stage.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "z8/rendition/compute_library.h"
#include "z8/rendition/signal_source.h"
#include "z8/hif/cicp.h"
#include "z8/base/thread_share.h"

namespace z8::rendition {

namespace {

// Handles, each with a thread of its own: enough to keep the cores busy while each one uploads,
// waits and stores, few enough that their devices stay a small part of the memory.
constexpr unsigned kMostHandles = 3;

// Loads the library once per handle (the system loads the file once) and opens every handle
// at the same time, since opening compiles the shaders.
Outcome<std::vector<std::unique_ptr<ComputeLibrary>>> openHandles(const std::string& path, double callSeconds,
                                                                  unsigned count, bool p3) {
  std::vector<std::unique_ptr<ComputeLibrary>> handles;
  for (unsigned i = 0; i < count; ++i) {
    Outcome<std::unique_ptr<ComputeLibrary>> library = ComputeLibrary::load(path, callSeconds);
    if (!library.ok()) return library.failure();
    handles.push_back(std::move(library.value()));
  }
  std::vector<std::optional<Outcome<ComputeDeviceInfo>>> opened(count);
  runOnThreads(count, [&](size_t i) { opened[i] = handles[i]->open(); });
  for (auto& o : opened) {
    if (!o->ok()) return o->failure();
    const uint32_t level = o->value().level;
    if (p3 && level < 2)
      return Failure{ExitStatus::computeFailed,
                     "z8_hdr_compute has no Display-P3 shader on this device (level " + std::to_string(level) + ")."};
  }
  return handles;
}

// The handles a picture can keep busy, and the rendition over them.
Outcome<Rendition> renderOnHandles(const RenditionOptions& options, const SignalSource& image, bool pq,
                                   uint32_t rotation) {
  // A small picture opens one device only: a handle without a unit of its own would cost its
  // device's opening and memory for nothing.
  const unsigned count =
      std::max(1u, std::min({options.threads, kMostHandles, renditionBatches(image.width, image.height)}));
  Outcome<std::vector<std::unique_ptr<ComputeLibrary>>> handles =
      openHandles(options.computeLibrary, options.callSeconds, count, options.p3);
  if (!handles.ok()) return handles.failure();
  std::vector<ComputeLibrary*> compute;
  for (auto& h : handles.value()) compute.push_back(h.get());

  RenditionRequest request;
  request.pq = pq;
  request.p3 = options.p3;
  request.gainMap = options.gainMap;
  request.rotation = rotation;
  request.threads = options.threads;
  return renderSdr(image, compute, request);
}

}  // namespace

Outcome<Rendition> renderWithLibrary(const RenditionOptions& options, const road::TileStream& stream,
                                     const picture::PlaneSource& image, const colour::ConversionOptions& signal) {
  return renderOnHandles(options, PlaneSignal(image, signal), stream.transfer == hif::cicp::kTransferPq,
                         stream.rotation);
}

Outcome<Rendition> renderGeneral(const road::GeneralPicture& picture, const RenditionOptions& options) {
  const road::GeneralColour& c = picture.colour;
  std::optional<RgbSignal> signal = RgbSignal::of(picture.rgb, c.primaries, c.transfer);
  if (!signal)
    return Failure{ExitStatus::refused, "its colour primaries (H.273 code point " + std::to_string(c.primaries) +
                                            ") have no known chromaticities to carry its light into BT.2020"};
  try {
    return renderOnHandles(options, *signal, c.transfer == hif::cicp::kTransferPq, 0);
  } catch (const std::exception& e) {
    return Failure{ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
  }
}

Outcome<Rendition> renderDecoded(const road::DecodedFile& file, const RenditionOptions& options) {
  colour::ConversionOptions signal = file.signal;
  signal.outputBits = 8;
  try {
    return renderWithLibrary(options, file.stream, *file.planes, signal);
  } catch (const std::exception& e) {
    return Failure{ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
  }
}

}  // namespace z8::rendition

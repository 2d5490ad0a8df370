#include "rendition_stage.h"

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "z8/rendition/compute_library.h"

namespace z8::host {

namespace {

// Handles, each with a thread of its own: enough to keep the cores busy while each one uploads,
// waits and stores, few enough that their devices stay a small part of the memory.
constexpr unsigned kMostHandles = 3;

// Loads the library once per handle (the system loads the file once) and opens every handle
// at the same time, since opening compiles the shaders.
Outcome<std::vector<std::unique_ptr<rendition::ComputeLibrary>>> openHandles(const std::string& path,
                                                                             double callSeconds, unsigned count,
                                                                             bool p3) {
  std::vector<std::unique_ptr<rendition::ComputeLibrary>> handles;
  for (unsigned i = 0; i < count; ++i) {
    Outcome<std::unique_ptr<rendition::ComputeLibrary>> library = rendition::ComputeLibrary::load(path, callSeconds);
    if (!library.ok()) return library.failure();
    handles.push_back(std::move(library.value()));
  }
  std::vector<std::optional<Outcome<rendition::ComputeDeviceInfo>>> opened(count);
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < count; ++i) pool.emplace_back([&, i] { opened[i] = handles[i]->open(); });
  opened[0] = handles[0]->open();
  for (auto& t : pool) t.join();
  for (auto& o : opened) {
    if (!o->ok()) return o->failure();
    const uint32_t level = o->value().level;
    if (p3 && level < 2)
      return Failure{ExitStatus::computeFailed,
                     "z8_hdr_compute has no Display-P3 shader on this device (level " + std::to_string(level) + ")."};
  }
  return handles;
}

}  // namespace

Outcome<rendition::Rendition> renderWithLibrary(const HostOptions& options, const road::TileStream& stream,
                                                const picture::PlaneSource& image,
                                                const colour::ConversionOptions& signal, StageTimes& times) {
  // A small picture opens one device only: a handle without a unit of its own would cost its
  // device's opening and memory for nothing.
  const unsigned count =
      std::max(1u, std::min({options.threads, kMostHandles, rendition::renditionBatches(image.width, image.height)}));
  Outcome<std::vector<std::unique_ptr<rendition::ComputeLibrary>>> handles =
      openHandles(options.computeLibrary, options.deadline.baseSeconds, count, options.p3);
  if (!handles.ok()) return handles.failure();
  std::vector<rendition::ComputeLibrary*> compute;
  for (auto& h : handles.value()) compute.push_back(h.get());

  rendition::RenditionRequest request;
  request.pq = stream.transfer == 16;
  request.p3 = options.p3;
  request.gainMap = options.mode == OutputMode::gainMapJpeg;
  request.rotation = stream.rotation;
  request.threads = options.threads;
  Outcome<rendition::Rendition> rendition = rendition::renderSdr(image, signal, compute, request);
  if (!rendition.ok()) return rendition;
  rendition::Rendition& r = rendition.value();
  times.toFloats = r.times.toFloats;
  times.peakPass = r.times.peakPass;
  times.conversionPass = r.times.conversionPass;
  times.conversion += r.times.toFloats + r.times.peakPass + r.times.conversionPass;
  // The Display-P3 ratio is a per-component boost without offsets: HDR = SDR * 2^ratio.
  if (options.p3) r.gainMapValues.offsetSdr = r.gainMapValues.offsetHdr = 0;
  return rendition;
}

}  // namespace z8::host

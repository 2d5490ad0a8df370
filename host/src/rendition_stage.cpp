#include "rendition_stage.h"

#include <string>

#include "z8/host/compute_library.h"

namespace z8::host {

Outcome<Rendition> renderWithLibrary(const HostOptions& options, const TileStream& stream, const PlaneSource& image,
                                     const ConversionOptions& signal, StageTimes& times) {
  Outcome<std::unique_ptr<ComputeLibrary>> library =
      ComputeLibrary::load(options.computeLibrary, options.deadline.baseSeconds);
  if (!library.ok()) return library.failure();
  Outcome<ComputeDeviceInfo> device = library.value()->open();
  if (!device.ok()) return device.failure();
  if (options.p3 && device.value().level < 2)
    return Failure{ExitStatus::computeFailed, "z8_hdr_compute has no Display-P3 shader on this device (level " +
                                                  std::to_string(device.value().level) + ")."};

  RenditionRequest request;
  request.pq = stream.transfer == 16;
  request.p3 = options.p3;
  request.gainMap = options.mode == OutputMode::gainMapJpeg;
  request.rotation = stream.rotation;
  request.threads = options.threads;
  Outcome<Rendition> rendition = renderSdr(image, signal, *library.value(), request);
  if (!rendition.ok()) return rendition;
  Rendition& r = rendition.value();
  times.toFloats = r.times.toFloats;
  times.peakPass = r.times.peakPass;
  times.conversionPass = r.times.conversionPass;
  times.conversion += r.times.toFloats + r.times.peakPass + r.times.conversionPass;
  // The Display-P3 ratio is a per-component boost without offsets: HDR = SDR * 2^ratio.
  if (options.p3) r.gainMapValues.offsetSdr = r.gainMapValues.offsetHdr = 0;
  return rendition;
}

}  // namespace z8::host

/*
 * Renders an HDR image to 8-bit SDR through the compute library and writes it as a PNG or a
 * gain-map JPEG; an SDR source can go out as a plain JPEG instead. renderSdrRendition must succeed
 * before writeSdrRendition is called, because the writer takes the pixels, the gain map and the
 * measured peak from the Rendition it fills. A HostResult travels through the steps and gathers
 * times, report lines and the final status. Both writers set the ok status only after the output
 * file has been written.
 */
#include "sdr_output.h"

#include <chrono>
#include <cstdio>

#include "atomic_file.h"
#include "z8/host/compute_library.h"
#include "z8/host/display_p3_icc.h"
#include "z8/host/gain_map_jpeg.h"
#include "z8/host/png_output.h"
#include "z8/host/sdr_rendition.h"

namespace z8::host {
namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Takes the result by value and hands it back, so times and report lines gathered before the
// failure are kept.
HostResult fail(HostResult r, ExitStatus status, std::string message) {
  r.status = status;
  r.error = std::move(message);
  return r;
}

// Rounds to the given number of decimals: fixed(203.4, 0) gives "203". snprintf cuts a text that
// would not fit the buffer instead of writing past it.
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string size(uint32_t w, uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

bool renderSdrRendition(const HostOptions& options, const TileStream& stream, const PlaneSource& image,
                        const ConversionOptions& signal, HostResult& result, Rendition& rendition) {
  // Moves `result` out and back in, so the caller's object keeps its earlier contents, and returns
  // false so that a failing step can leave in one statement.
  auto failed = [&](std::string message) {
    result = fail(std::move(result), ExitStatus::computeFailed, std::move(message));
    return false;
  };
  std::string why;
  auto library = ComputeLibrary::load(options.computeLibrary, why);
  if (!library) return failed("cannot load z8_hdr_compute (" + options.computeLibrary + "): " + why + ".");
  ComputeDeviceInfo info;
  if (!library->open(info)) return failed("z8_hdr_compute opened no device (z8_hdr_open returned null).");
  // The level is known only once open has filled `info`, so this check has to follow it; it also
  // comes before any pixel work is spent.
  if (options.p3 && info.level < 2)
    return failed("z8_hdr_compute has no Display-P3 shader on this device (level " + std::to_string(info.level) + ").");

  RenditionRequest request;
  // Transfer 16 is PQ, and parseHifStream admits only 16 and 18, so false means HLG here. PQ makes
  // renderSdr go over the image twice, first for the peak and then for the pixels.
  request.pq = stream.transfer == 16;
  request.p3 = options.p3;
  request.gainMap = options.mode == OutputMode::gainMapJpeg;
  request.rotation = stream.rotation;
  request.threads = options.threads;
  rendition = renderSdr(image, signal, *library, request);
  result.times.toFloats = rendition.times.toFloats;
  result.times.peakPass = rendition.times.peakPass;
  result.times.conversionPass = rendition.times.conversionPass;
  // A running total, so the three parts are added to it, while the fields above are simply
  // overwritten. This happens before the error check, so a failed result has these fields set too.
  result.times.conversion += rendition.times.toFloats + rendition.times.peakPass + rendition.times.conversionPass;
  if (!rendition.error.empty()) return failed("z8_hdr_compute: " + rendition.error + ".");
  return true;
}

// `r` is not const because the Display P3 JPEG changes the gain map's offsets in place.
HostResult writeSdrRendition(const HostOptions& options, const TileStream& stream, Rendition& r, HostResult result) {
  const bool pq = stream.transfer == 16;
  const bool jpeg = options.mode == OutputMode::gainMapJpeg;
  const std::vector<uint8_t>* icc = options.p3 ? &displayP3IccProfile() : nullptr;
  const std::string source = pq ? "BT.2100 PQ" : "BT.2100 HLG";
  // Only a PQ source has a measured peak with a white derived from it, so the report of an HLG
  // source leaves both out.
  const std::string white =
      pq ? ", peak " + fixed(r.measuredPeak, 0) + " cd/m2, white " + fixed(r.white, 0) + " cd/m2" : "";
  const std::string gamut = options.p3 ? "Display P3" : "BT.709";
  auto writeStart = Clock::now();
  if (jpeg) {
    if (options.p3) {
      // The Display-P3 ratio is a per-component boost without offsets: HDR = SDR * 2^ratio.
      r.gainMapValues.offsetSdr = 0;
      r.gainMapValues.offsetHdr = 0;
    }
    // The offsets must be settled before this call, since the encoder receives them within
    // gainMapValues.
    JpegOutput out = encodeGainMapJpeg(r.sdr, r.gainMap, r.gainMapValues, icc);
    // The file is written only if encoding gave no error, and sharing out.error lets the next
    // check cover both steps.
    if (out.error.empty()) out.error = writeFileAtomically(options.output, out.bytes);
    if (!out.error.empty()) return fail(std::move(result), ExitStatus::outputFailed, out.error + ".");
    result.times.jpegWrite = since(writeStart);
    result.report.push_back("wrote " + options.output + " (" + size(r.sdr.width, r.sdr.height) +
                            ", Ultra HDR JPEG: SDR rendition in " + gamut + " of HDR, " + source + white +
                            "; gain map log2 boost " + fixed(r.gainMapValues.minLog2, 3) + " to " +
                            fixed(r.gainMapValues.maxLog2, 3) + ")");
  } else {
    // cICP codes: primaries 12 for Display P3 or 1 for BT.709, then transfer 13 (sRGB), matrix 0
    // (RGB) and 1 for full range. The report line below repeats the same four.
    PngColour colour{uint8_t(options.p3 ? 12 : 1), 13, 0, 1, !options.p3};
    colour.iccProfile = icc;
    colour.iccName = "Display P3";
    // An empty string means that the file was written.
    if (std::string e = writePngAtomically(options.output, r.sdr, colour); !e.empty())
      return fail(std::move(result), ExitStatus::outputFailed, e + ".");
    result.times.pngWrite = since(writeStart);
    result.report.push_back("wrote " + options.output + " (" + size(r.sdr.width, r.sdr.height) + ", 8-bit RGB, cICP " +
                            std::to_string(colour.primaries) + "/13/0/1, SDR rendition in " + gamut + " of HDR, " +
                            source + white + ")");
  }
  result.status = ExitStatus::ok;
  return result;
}

HostResult writePlainJpeg(const HostOptions& options, const TileStream& stream, const RgbImage& rgb,
                          HostResult result) {
  auto writeStart = Clock::now();
  // No ICC profile is passed, and the report names the primaries as BT.709.
  JpegOutput out = encodeSdrJpeg(rgb, nullptr);
  if (out.error.empty()) out.error = writeFileAtomically(options.output, out.bytes);
  if (!out.error.empty()) return fail(std::move(result), ExitStatus::outputFailed, out.error + ".");
  result.times.jpegWrite = since(writeStart);
  result.report.push_back("wrote " + options.output + " (" + size(rgb.width, rgb.height) +
                          ", JPEG without gain map: SDR source, BT.709" +
                          (stream.transfer == 13 ? ", sRGB transfer" : "") + ")");
  result.status = ExitStatus::ok;
  return result;
}

}  // namespace z8::host

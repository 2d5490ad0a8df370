/*
 * Turns one decoded picture into one output file and its report line. Control starts at
 * convertFile, which has Run decode the input and then take one of three ways: render HDR down to
 * SDR with a gain map, convert the planes straight to R'G'B', or handle a picture of the general
 * road. Each way fills an OutputHeader and ends in Run::write, which calls the writer and records
 * its time. Report lines, refusals and stage times go straight into the caller's HostResult, so a
 * run that fails midway still leaves what it had noted. Large buffers are dropped as soon as the
 * next one replaces them.
 */
#include "z8/host/host_run.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "z8/base/stage_clock.h"
#include "z8/colour/colour_conversion.h"
#include "z8/colour/display_p3_icc.h"
#include "z8/colour/icc_description.h"
#include "z8/colour/light_level.h"
#include "z8/encode/image_metadata.h"
#include "z8/host/output_kind.h"
#include "z8/rendition/rendition_stage.h"
#include "z8/road/decoded_file.h"
#include "z8/hif/cicp.h"
#include "z8/bytes.h"

namespace z8::host {
namespace {

using namespace hif::cicp;

// R'G'B' and a coverage channel of the same depth interleaved as PNG's RGBA.
picture::RgbImage withAlpha(const picture::RgbImage& rgb, const picture::RgbImage& alpha) {
  picture::RgbImage out;
  // Depth and size come from the colour picture alone, so the coverage channel must already match
  // both; nothing here converts or checks it.
  out.allocate(rgb.width, rgb.height, rgb.bitDepth, 4);
  const size_t sample = rgb.bitDepth / 8;
  for (uint32_t y = 0; y < rgb.height; ++y) {
    const uint8_t* colour = rgb.row(y);
    const uint8_t* cover = alpha.row(y);
    uint8_t* to = out.row(y);
    for (uint32_t x = 0; x < rgb.width; ++x) {
      // At 16 bits a sample is 2 bytes: pixel 1 takes its colour from bytes 6 to 11 and puts it at
      // 8 to 13, then its coverage from bytes 2 and 3 goes to 14 and 15. Bytes are copied
      // unswapped, so big-endian samples stay so.
      std::memcpy(to + x * 4 * sample, colour + x * 3 * sample, 3 * sample);
      std::memcpy(to + (x * 4 + 3) * sample, cover + x * sample, sample);
    }
  }
  return out;
}

// A coverage channel of 16 bits in 8.
picture::RgbImage eightBit(const picture::RgbImage& alpha) {
  if (alpha.bitDepth == 8) return alpha;
  picture::RgbImage out;
  out.allocate(alpha.width, alpha.height, 8, 1);
  for (uint32_t y = 0; y < alpha.height; ++y) {
    const uint8_t* from = alpha.row(y);
    uint8_t* to = out.row(y);
    // Scales 0..65535 to 0..255, rounding to nearest by adding half the divisor: 128 gives 65407 /
    // 65535 = 0, and 129 gives 65662 / 65535 = 1. The largest sum, 65535 * 255 + 32767, still fits
    // 32 bits.
    for (uint32_t x = 0; x < alpha.width; ++x)
      to[x] = uint8_t((uint32_t(loadBe16(from + 2 * x)) * 255 + 32767) / 65535);
  }
  return out;
}

// One conversion, used once: it holds references to the options and the result, so both must
// outlive it.
class Run {
 public:
  Run(const HostOptions& o, HostResult& log) : opt_(o), log_(log), report_(log.report), times_(log.times) {}

  Outcome<> go() {
    road::RoadLog roadLog;
    Outcome<std::unique_ptr<road::DecodedFile>> decoded = road::decodeFile(roadOptions(opt_), roadLog);
    // An internal error reports nothing but the failure, as one that escapes the run.
    if (!decoded.ok() && decoded.failure().status == ExitStatus::internalError) return decoded.failure();
    // Moved out before the failure check below, so that a refused or failed decode still hands the
    // caller its report, refusals and times.
    log_.report = std::move(roadLog.report);
    log_.refusals = std::move(roadLog.refusals);
    times_.preflight = roadLog.times.preflight;
    times_.sdrPack = roadLog.times.sdrPack;
    times_.decode = roadLog.times.decode;
    if (!decoded.ok()) return decoded.failure();
    road::DecodedFile& file = *decoded.value();
    // Read apart from the programs, with the toolkit's reader: what the outputs carry over.
    const encode::ImageMetadata metadata = encode::readImageMetadataFile(opt_.input);
    // A general picture has its samples in file.general, not in the tile stream and planes that
    // the rest of this function reads.
    if (file.general) return writeGeneral(file, metadata);
    auto convertStart = Clock::now();
    const road::TileStream& stream = file.stream;
    colour::ConversionOptions options = file.signal;
    const bool hdr = file.hdr();
    const OutputKind kind = outputKindFor(opt_.mode, hdr);
    // The depth follows from the kind of output, so the kind has to be settled before either
    // conversion below reads these options.
    options.outputBits = outputKind(kind).bitDepth;
    OutputHeader header;
    header.path = opt_.output;
    header.threads = opt_.threads;
    // The header borrows this local; that holds because each path finishes writing before go
    // returns.
    header.metadata = &metadata;
    header.compression = opt_.fastPng ? encode::kPngFast : encode::kPngStandard;
    // An SDR source has no highlights to render down, so in these two modes it falls through to
    // the plain conversion below.
    if ((opt_.mode == OutputMode::sdrPng || opt_.mode == OutputMode::gainMapJpeg) && hdr) {
      Outcome<rendition::Rendition> rendition =
          rendition::renderWithLibrary(renditionOptions(opt_), stream, *file.planes, options);
      if (!rendition.ok()) return rendition.failure();
      noteTimes(rendition.value().times);
      // The decoded samples are not needed for writing, which needs room of its own.
      file.dropSamples();
      const rendition::Rendition& r = rendition.value();
      renditionHeader(r, isPq(stream), header);
      return write(kind, header, r.sdr, &r.gainMap);
    }
    // The conversion frees each decoder reply behind it: the samples and the picture are not held
    // whole at once.
    file.freeRepliesAsConverted();
    picture::RgbImage rgb = colour::convertToRgb(*file.planes, options);
    file.dropSamples();
    if (kind == OutputKind::hdrPng || kind == OutputKind::hdrAvif)
      header.lightLevel = colour::measureLightLevel(rgb, stream.transfer, opt_.threads);
    // Taken after the light level is measured, so that pass counts as conversion time too.
    times_.conversion = since(convertStart);
    if (hdr)
      header.colour = {kPrimariesBt2020, uint8_t(stream.transfer), kMatrixIdentity, 1, false};
    else
      header.colour = {kPrimariesBt709, uint8_t(stream.transfer), kMatrixIdentity, 1, stream.transfer == kTransferSrgb};
    header.shows = hdr ? showsHdrSignal(stream.transfer) : showsSdrSource(stream.transfer, kind);
    return write(kind, header, rgb, nullptr);
  }

 private:
  static bool isPq(const road::TileStream& stream) { return stream.transfer == kTransferPq; }

  // The three passes are kept apart and also added to the conversion total, which therefore must
  // not be set again afterwards on a path that calls this.
  void noteTimes(const rendition::RenditionTimes& took) {
    times_.toFloats = took.toFloats;
    times_.peakPass = took.peakPass;
    times_.conversionPass = took.conversionPass;
    times_.conversion += took.toFloats + took.peakPass + took.conversionPass;
  }

  // The colour and words of an SDR rendition's file.
  void renditionHeader(const rendition::Rendition& r, bool pq, OutputHeader& header) const {
    header.colour = {uint8_t(opt_.p3 ? kPrimariesDisplayP3 : kPrimariesBt709), kTransferSrgb, kMatrixIdentity, 1,
                     !opt_.p3};
    // One pointer serves both fields; without P3 both are null, and the name set below has no
    // profile to go with.
    header.colour.iccProfile = header.icc = opt_.p3 ? &colour::displayP3IccProfile() : nullptr;
    header.colour.iccName = "Display P3";
    header.gainMapValues = r.gainMapValues;
    header.gainMapQuality = r.gainMapQuality;
    header.shows = showsRendition(opt_.p3, pq, r.measuredPeak, r.white);
  }

  // Words for the report; a code point without a name here is given by its number, so 5 becomes
  // "H.273 5".
  static std::string primariesWords(uint32_t primaries) {
    switch (primaries) {
      case kPrimariesBt709: return "BT.709";
      case kPrimariesDisplayP3: return "Display P3";
      default: return "H.273 " + std::to_string(primaries);
    }
  }

  // An HDR picture of the general road through z8_hdr_compute as the HDR path's are: its R'G'B'
  // in BT.2020, already turned as shown. Its alpha image goes into the SDR PNG.
  Outcome<> writeGeneralRendition(road::DecodedFile& file, const OutputHeader& base) {
    road::GeneralPicture& picture = *file.general;
    const road::GeneralColour& c = picture.colour;
    Outcome<rendition::Rendition> rendition = rendition::renderGeneral(picture, renditionOptions(opt_));
    if (!rendition.ok()) {
      // A refusal is worded as a sentence about the input; any other failure passes through with
      // its own status and message.
      if (rendition.failure().status != ExitStatus::refused) return rendition.failure();
      return Failure{ExitStatus::refused,
                     opt_.input + " cannot be converted to an SDR rendition: " + rendition.failure().message + "."};
    }
    noteTimes(rendition.value().times);
    // The rendition has its own pixels, so the source's are released before writing. The alpha
    // image stays, since it is still needed below.
    picture.rgb = {};
    rendition::Rendition& r = rendition.value();
    const OutputKind kind = outputKindFor(opt_.mode, true);
    OutputHeader header = base;
    renditionHeader(r, c.transfer == kTransferPq, header);
    if (c.primaries != kPrimariesBt2020)
      header.shows += "; its " + primariesWords(c.primaries) + " primaries carried into BT.2020 first";
    header.shows += "; shown the ordinary way: " + file.generalWhy;
    if (!picture.alpha) return write(kind, header, r.sdr, &r.gainMap);
    if (kind != OutputKind::sdrPng) {
      header.shows += "; its alpha image is left out of this kind of file";
      return write(kind, header, r.sdr, &r.gainMap);
    }
    // The coverage is brought to 8 bits first because withAlpha copies it at the colour's sample
    // size.
    const picture::RgbImage rgba = withAlpha(r.sdr, eightBit(*picture.alpha));
    // The interleaved copy replaces this picture, so the two are not both held during writing.
    r.sdr = {};
    return write(kind, header, rgba, nullptr);
  }

  // A picture of the general road: its own colour (an ICC profile, or the code points its nclx or
  // bitstream gives), and the report's words for the road it took.
  Outcome<> writeGeneral(road::DecodedFile& file, const encode::ImageMetadata& metadata) {
    road::GeneralPicture& picture = *file.general;
    const road::GeneralColour& c = picture.colour;
    const bool hdr = c.hdr();
    const OutputKind kind = outputKindFor(opt_.mode, hdr);
    // Checked before any rendering or writing, so this failure leaves no output behind from this
    // function.
    if (!c.icc.empty() && (kind == OutputKind::sdrAvif || kind == OutputKind::hdrAvif))
      return Failure{ExitStatus::usage, opt_.input +
                                            " holds its colour as an ICC profile, which z8_host's AVIF writer "
                                            "cannot carry; write a PNG or a JPEG of it instead."};
    OutputHeader header;
    header.path = opt_.output;
    header.threads = opt_.threads;
    header.metadata = &metadata;
    header.compression = opt_.fastPng ? encode::kPngFast : encode::kPngStandard;
    if (hdr && (kind == OutputKind::sdrPng || kind == OutputKind::ultraHdrJpeg))
      return writeGeneralRendition(file, header);
    std::string colourWords;
    if (!c.icc.empty()) {
      // The profile describes the colour in place of code points. The header points into the
      // decoded picture, which go keeps alive until the file is written.
      header.colour.cicpChunk = false;
      header.colour.iccProfile = header.icc = &c.icc;
      header.colour.iccName = "ICC profile";
      // A profile may yield no description; the report then says just "ICC profile".
      const std::string name = colour::iccDescription(c.icc);
      colourWords = name.empty() ? "ICC profile" : name + " ICC profile";
    } else {
      header.colour = {uint8_t(c.primaries), uint8_t(c.transfer), kMatrixIdentity, 1,
                       c.primaries == kPrimariesBt709 && c.transfer == kTransferSrgb};
      if (c.primaries == kPrimariesDisplayP3)
        header.icc = &colour::displayP3IccProfile();  // a JPEG cannot carry the code points
      colourWords = hdr ? showsHdrSignal(c.transfer) : "SDR";
    }
    // Measured on the three-channel picture, before any alpha is interleaved with it.
    if (kind == OutputKind::hdrPng)
      header.lightLevel = colour::measureLightLevel(picture.rgb, c.transfer, opt_.threads);
    header.shows = colourWords + "; shown the ordinary way: " + file.generalWhy;
    if (!picture.alpha) return write(kind, header, picture.rgb, nullptr);
    if (kind != OutputKind::sdrPng && kind != OutputKind::hdrPng) {
      header.shows += "; its alpha image is left out of this kind of file";
      return write(kind, header, picture.rgb, nullptr);
    }
    // Both images are passed as decoded, so their depths must agree here.
    const picture::RgbImage rgba = withAlpha(picture.rgb, *picture.alpha);
    picture.rgb = {};
    return write(kind, header, rgba, nullptr);
  }

  // The last step of every path. The size is taken from the picture actually written, and the gain
  // map is null where there is none.
  Outcome<> write(OutputKind kind, OutputHeader& header, const picture::RgbImage& picture,
                  const picture::GreyImage* gainMap) {
    header.width = picture.width;
    header.height = picture.height;
    auto start = Clock::now();
    Outcome<std::string> line = writeOutput(kind, header, picture, gainMap);
    if (!line.ok()) return line.failure();
    // outputKind names the StageTimes field through a pointer to member, so each kind's writing
    // time lands in its own place. A failed write records neither time nor line.
    times_.*outputKind(kind).writeTime = since(start);
    report_.push_back(std::move(line.value()));
    return Passed{};
  }

  const HostOptions& opt_;
  HostResult& log_;
  std::vector<std::string>& report_;
  StageTimes& times_;
};

// An exception that escaped a run: the one failure reported of it.
Failure internalFailure(const std::exception& e) {
  return {ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
}

}  // namespace

// Values are matched by position, so their order must follow RoadOptions.
road::RoadOptions roadOptions(const HostOptions& options) {
  return {options.input, options.output, options.toolsDir, options.threads, options.deadline, true};
}

rendition::RenditionOptions renditionOptions(const HostOptions& options) {
  return {options.computeLibrary, options.deadline.baseSeconds, options.threads, options.p3,
          options.mode == OutputMode::gainMapJpeg};
}

// Exceptions derived from std::exception become a failed outcome here, so callers need only look
// at the result.
HostResult convertFile(const HostOptions& options) {
  HostResult result;
  try {
    result.outcome = Run(options, result).go();
  } catch (const std::exception& e) {
    // Nothing of a run that ended this way is reported but the failure.
    result = HostResult{};
    // Set after the reset, which would otherwise wipe it along with the partial report and times.
    result.outcome = internalFailure(e);
  }
  return result;
}

}  // namespace z8::host

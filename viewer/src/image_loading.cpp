/*
 * Loads an image file into a ShownImage: linear scRGB light for an HDR display, 8-bit codes for an
 * SDR one where they can be made, a one-line description and a list of facts. loadImage looks at
 * the first bytes and hands the path to the JPEG, PNG or HEIF loader. JPEG and PNG files are read
 * whole into memory, while the HEIF loader has the road library decode by path and then goes one
 * of two ways, depending on whether the file came back as a general picture. Errors travel as
 * Failure values; a missing SDR rendition or camera name does not fail the load.
 */
#include "z8/view/image_loading.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "z8/base/path_facts.h"
#include "z8/bytes.h"
#include "z8/base/utf8_path.h"
#include "z8/rendition/rendition_stage.h"
#include "z8/road/decoded_file.h"
#include "z8/colour/icc_description.h"
#include "z8/colour/light_level.h"
#include "z8/encode/image_metadata.h"
#include "z8/view/camera_name.h"
#include "z8/view/general_light.h"
#include "z8/view/light.h"
#include "z8/view/png_image.h"
#include "z8/view/ultra_hdr_jpeg.h"
#include "z8/hif/cicp.h"

namespace z8::view {
namespace {

std::string pixels(uint32_t width, uint32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The text is cut at 31 characters by snprintf if a value is too long for the buffer.
std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The brightest pixel's luminance against SDR white: how far the picture reaches past it.
Fact headroomOf(const LinearPicture& picture, bool hdrSource) {
  // An SDR picture is not measured: it is shown with its white at kSdrWhiteNits, so it has no
  // headroom by definition.
  if (!hdrSource)
    return {"HDR headroom", "none: an SDR picture, its white shown at " + fixed(kSdrWhiteNits, 0) + " cd/m\u00B2"};
  // Weighs linear BT.709 light into luminance, where a single bright channel counts only in part.
  // Starting from 0 keeps the negative values of out-of-gamut colours from giving a negative peak.
  double peak = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    peak = std::max(peak, 0.2126 * picture.rgb[i] + 0.7152 * picture.rgb[i + 1] + 0.0722 * picture.rgb[i + 2]);
  const double nits = peak * kScrgbUnitNits;
  // Each stop doubles the light: a peak of four times SDR white gives log2(4) = 2 stops. A peak at
  // or below white gives 0, not a negative number.
  const double stops = nits > kSdrWhiteNits ? std::log2(nits / kSdrWhiteNits) : 0;
  return {"HDR headroom", fixed(stops, 1) + " stops above SDR white (" + fixed(kSdrWhiteNits, 0) +
                              " cd/m\u00B2): peak " + fixed(nits, 0) + " cd/m\u00B2"};
}

// At most `most` bytes from the file's start, through base's opening: on Windows it takes paths
// beyond 260 characters, which the C++ library's streams do not.
Outcome<std::vector<uint8_t>> readStart(const std::string& path, size_t most) {
  std::string error;
  const int fd = openForReading(path, error);
  if (fd < 0) return Failure{ExitStatus::inputUnreadable, "cannot open " + path + ": " + error + "."};
  // Once fdopen succeeds, the FILE owns the descriptor and fclose closes both. If it fails, the
  // descriptor is still ours to close.
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    return Failure{ExitStatus::inputUnreadable, "cannot open " + path + "."};
  }
  std::vector<uint8_t> bytes(most);
  const size_t got = std::fread(bytes.data(), 1, most, file);
  // Asked before fclose, after which the stream may no longer be touched.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return Failure{ExitStatus::inputUnreadable, "cannot read " + path + "."};
  // A file shorter than `most` is no error here; the caller gets what there is and judges the
  // length itself.
  bytes.resize(got);
  return bytes;
}

// The size is checked against the limit before readStart allocates a buffer of that size, so a
// huge file costs no memory.
Outcome<std::vector<uint8_t>> readWhole(const std::string& path) {
  const PathFacts facts = inspectPath(path, PathAccess::read);
  if (!facts.error.empty())
    return Failure{ExitStatus::inputUnreadable, "cannot read " + path + ": " + facts.error + "."};
  if (facts.size > kMaxFileBytes)
    return Failure{ExitStatus::inputUnreadable, path + " is larger than the 64 MiB the viewer reads."};
  Outcome<std::vector<uint8_t>> bytes = readStart(path, size_t(facts.size));
  // Fewer bytes than the size found just before mean that the file shrank in between; a truncated
  // picture is not passed on to a decoder.
  if (bytes.ok() && bytes.value().size() != facts.size)
    return Failure{ExitStatus::inputUnreadable, "cannot read " + path + ": it changed while being read."};
  return bytes;
}

// Both versions come from the one decoded JpegImage. The gain map decides the wording, the extra
// fact and whether the picture counts as an HDR source; without one the headroom line says there
// is none.
Outcome<ShownImage> loadJpeg(const std::string& path) {
  Outcome<std::vector<uint8_t>> bytes = readWhole(path);
  if (!bytes.ok()) return bytes.failure();
  Outcome<JpegImage> jpeg = readJpeg(bytes.value());
  if (!jpeg.ok()) return Failure{jpeg.failure().status, path + " cannot be shown: " + jpeg.failure().message + "."};
  const JpegImage& image = jpeg.value();
  ShownImage shown;
  shown.hdr = hdrOf(image);
  shown.sdr = sdrOf(image);
  shown.what = std::string(image.gainMap ? "Ultra HDR JPEG" : "JPEG") + (image.displayP3 ? " (Display P3)" : "") +
               ", " + pixels(image.primary.width, image.primary.height);
  shown.hdrSource = image.gainMap.has_value();
  shown.facts = {{"Kind", image.gainMap ? "Ultra HDR JPEG (an SDR picture with a gain map)" : "JPEG"},
                 {"Picture", pixels(image.primary.width, image.primary.height) + " pixels"},
                 {"Colour", image.displayP3 ? "Display P3 primaries, sRGB transfer" : "sRGB (BT.709 primaries)"}};
  if (image.gainMap)
    shown.facts.push_back({"Gain map", pixels(image.gainMap->width, image.gainMap->height) + ", " +
                                           (image.gainMap->components == 3 ? "one per colour" : "one for all colours") +
                                           ", boost up to " + fixed(image.gainMap->values.maxLog2, 2) + " stops"});
  shown.facts.push_back(headroomOf(shown.hdr, shown.hdrSource));
  shown.facts.push_back({"Road", std::string("read by z8_view's JPEG reader") +
                                     (image.gainMap ? "; the gain map applied at full weight" : "")});
  return shown;
}

// 16-bit R'G'B' codes of an HDR signal, `code(x, y, c)`, to linear scRGB.
template <typename Codes>
LinearPicture hdrLight(uint32_t width, uint32_t height, uint32_t transfer, const Codes& codeAt) {
  LinearPicture out{width, height, std::vector<float>(size_t(width) * height * 3)};
  const bool pq = transfer == hif::cicp::kTransferPq;
  std::vector<float> pqNits;
  // PQ works on each channel alone, so one table over the 65536 codes replaces three curve
  // evaluations a pixel. HLG cannot be tabled this way, because displayLight needs the three
  // signals of a pixel together.
  if (pq) {
    pqNits.resize(65536);
    for (size_t c = 0; c < pqNits.size(); ++c) pqNits[c] = float(colour::pqToLight(c / 65535.0));
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint16_t code[3];
      for (int c = 0; c < 3; ++c) code[c] = codeAt(x, y, c);
      Rgb nits;
      if (pq) {
        nits = {pqNits[code[0]], pqNits[code[1]], pqNits[code[2]]};
      } else {
        // HLG as on its reference display, the one the HDR PNG's light levels assume.
        const double signal[3] = {code[0] / 65535.0, code[1] / 65535.0, code[2] / 65535.0};
        colour::displayLight(signal, 18, nits.data());
      }
      // The change of primaries is a matrix on linear light, so it has to follow the transfer
      // function. Colours outside BT.709 come out with negative parts, which are kept.
      const Rgb v = bt2020ToBt709(nits);
      float* to = out.rgb.data() + (size_t(y) * width + x) * 3;
      for (int c = 0; c < 3; ++c) to[c] = float(v[size_t(c)] / kScrgbUnitNits);
    }
  }
  return out;
}

// 16-bit codes big-endian, as PNG stores them.
LinearPicture hdrLight(const picture::RgbImage& rgb, uint32_t transfer) {
  return hdrLight(rgb.width, rgb.height, transfer, [&](uint32_t x, uint32_t y, int c) {
    // Three samples of two bytes make 6 bytes a pixel: green of pixel 2 starts at byte 6 * 2 + 2 =
    // 14 of its row. Only a 16-bit image may be passed.
    const uint8_t* at = rgb.row(y) + 6 * size_t(x) + 2 * size_t(c);
    return uint16_t(at[0] << 8 | at[1]);
  });
}

// 8-bit R'G'B' of an SDR source (BT.709 primaries) to linear scRGB, SDR white at kSdrWhiteScrgb.
LinearPicture sdrLight(const SdrPicture& sdr, uint32_t transfer) {
  // Any transfer other than sRGB is taken as BT.1886, in line with transferName's default.
  // kSdrWhiteScrgb is folded into the table, so code 255 lands on SDR white.
  std::array<float, 256> linear{};
  for (int c = 0; c < 256; ++c)
    linear[size_t(c)] = float(
        (transfer == hif::cicp::kTransferSrgb ? srgbToLinear(c / 255.0) : bt1886ToLinear(c / 255.0)) * kSdrWhiteScrgb);
  LinearPicture out{sdr.width, sdr.height, std::vector<float>(sdr.rgb.size())};
  for (size_t i = 0; i < sdr.rgb.size(); ++i) out.rgb[i] = linear[sdr.rgb[i]];
  return out;
}

// Copies row by row, since row() gives the start of each one. The target has width * 3 bytes a
// row, so the image must have 8-bit samples; loadHeif asks for 8 bits on its SDR path for this
// reason.
SdrPicture sdrPictureOf(const picture::RgbImage& rgb) {
  SdrPicture p{rgb.width, rgb.height, std::vector<uint8_t>(size_t(rgb.width) * rgb.height * 3)};
  for (uint32_t y = 0; y < rgb.height; ++y)
    std::copy_n(rgb.row(y), rgb.rowBytes(), p.rgb.begin() + std::ptrdiff_t(y * rgb.rowBytes()));
  return p;
}

std::string transferName(uint32_t transfer) {
  switch (transfer) {
    case hif::cicp::kTransferPq: return "PQ";
    case hif::cicp::kTransferHlg: return "HLG";
    case hif::cicp::kTransferSrgb: return "sRGB";
    default: return "BT.709";
  }
}

// An HDR PNG gets light only, with sdrMissing holding the reason; an SDR one gets both versions.
Outcome<ShownImage> loadPng(const std::string& path) {
  Outcome<std::vector<uint8_t>> bytes = readWhole(path);
  if (!bytes.ok()) return bytes.failure();
  Outcome<PngImage> png = readPng(bytes.value());
  if (!png.ok()) return Failure{png.failure().status, path + " cannot be shown: " + png.failure().message + "."};
  const PngImage& image = png.value();
  ShownImage shown;
  shown.hdrSource = image.hdr();
  const std::string size = pixels(image.width, image.height);
  shown.facts = {{"Kind", "PNG, " + std::to_string(image.bitDepth) + "-bit"}, {"Picture", size + " pixels"}};
  if (image.hdr()) {
    shown.hdr = hdrLight(image.width, image.height, image.transfer, [&](uint32_t x, uint32_t y, int c) {
      return image.rgb[(size_t(y) * image.width + x) * 3 + size_t(c)];
    });
    shown.what = "HDR PNG, " + transferName(image.transfer) + ", " + size;
    shown.sdrMissing = "z8_view makes no SDR version of an HDR PNG; an HDR display shows it";
    shown.facts.push_back({"Colour", "BT.2100 " + transferName(image.transfer) + " (cICP, BT.2020 primaries)"});
  } else {
    // The same road as a JPEG's primary: sRGB codes in BT.709 or Display P3 primaries.
    JpegImage sdr;
    // The gain map is left unset, so hdrOf and sdrOf see a plain SDR picture and a PNG looks the
    // same as a JPEG of the same codes.
    sdr.primary = {image.width, image.height, std::vector<uint8_t>(image.rgb.begin(), image.rgb.end())};
    sdr.displayP3 = image.displayP3;
    shown.hdr = hdrOf(sdr);
    shown.sdr = sdrOf(sdr);
    shown.what = std::string("PNG") + (image.displayP3 ? " (Display P3)" : "") + ", " + size;
    shown.facts.push_back({"Colour", image.displayP3 ? "Display P3 primaries, sRGB transfer (the toolkit's profile)"
                                                     : "sRGB (BT.709 primaries)"});
  }
  shown.facts.push_back(headroomOf(shown.hdr, shown.hdrSource));
  shown.facts.push_back({"Road", "read by z8_view with libpng"});
  return shown;
}

// "iPhone photo" and the like, from the file's Exif; empty without one. The file is read again
// here, through base's opening like every read of the viewer.
std::string photoOf(const std::string& path) {
  Outcome<std::vector<uint8_t>> bytes = readWhole(path);
  // The name is an extra: a file that cannot be read, or is over readWhole's limit, simply goes
  // without one.
  if (!bytes.ok()) return {};
  return photoName(encode::readExifCamera(encode::readImageMetadata(bytes.value()).exif));
}

// sRGB codes laid over black by their alpha image's coverage, in linear light.
void overBlack(SdrPicture& sdr, const std::optional<picture::RgbImage>& alpha) {
  // Without an alpha image the codes stay untouched, not even rounded through light and back.
  if (!alpha) return;
  const bool wide = alpha->bitDepth == 16;
  for (uint32_t y = 0; y < sdr.height; ++y) {
    const uint8_t* cover = alpha->row(y);
    for (uint32_t x = 0; x < sdr.width; ++x) {
      // Coverage runs from 0 to 1 at either depth. It is read at the picture's own x and y, so the
      // alpha image must be at least as large as the picture.
      const double a = (wide ? loadBe16(cover + 2 * size_t(x)) / 65535.0 : cover[x] / 255.0);
      uint8_t* p = sdr.rgb.data() + (size_t(y) * sdr.width + x) * 3;
      // The product is taken on light: code 255 at coverage 128 of 255 becomes 188, where scaling
      // the code itself would give 128 and look too dark.
      for (int c = 0; c < 3; ++c) p[c] = uint8_t(std::lround(linearToSrgb(srgbToLinear(p[c] / 255.0) * a) * 255));
    }
  }
}

// A picture of the general road: its own colour, alpha over black; the status line says what it is
// in words, the information panel keeps the programs' tokens.
ShownImage shownOfGeneral(const road::DecodedFile& file, const road::RoadLog& log, const LoadOptions& options,
                          double callSeconds, const Progress& progress, const std::string& photo) {
  // file.general must be set; loadHeif calls this only after testing it.
  const road::GeneralPicture& picture = *file.general;
  const road::GeneralColour& colour = picture.colour;
  ShownImage shown;
  shown.hdrSource = colour.hdr();
  std::string colourNote;
  // The light already has alpha laid over black. colourNote comes back non-empty only when there
  // is an ICC profile that lcms2 could not use, and the colour fact below depends on it.
  shown.hdr = generalLight(picture, colourNote);
  const std::string size = pixels(picture.rgb.width, picture.rgb.height);
  // Affects the wording alone: whether the file is called AVIF or HEIF depends on its coding's
  // description, not on its name.
  const bool av1 = picture.coded.find("AV1") != std::string::npos;
  const std::string name = colourName(colour);
  // A photo by its camera; otherwise an SDR picture by its format, an HDR one by its signal.
  const std::string kind = !photo.empty() ? photo + ", "
                           : colour.hdr() ? ""
                           : av1          ? "AVIF picture, "
                                          : "HEIF picture, ";
  shown.what = kind + name + ", " + size;
  // An HDR picture's SDR version is the compute library's rendition, as on the HDR path; where
  // there is none, its light clipped at SDR white rather than nothing.
  std::string sdrVersion;
  if (colour.hdr()) {
    if (progress) progress("making the SDR rendition");
    rendition::RenditionOptions sdr;
    sdr.computeLibrary = options.computeLibrary;
    sdr.callSeconds = callSeconds;
    sdr.threads = options.threads;
    Outcome<rendition::Rendition> rendition = rendition::renderGeneral(picture, sdr);
    if (rendition.ok()) {
      shown.sdr = sdrPictureOf(rendition.value().sdr);
      // The rendition's codes are laid over black here, as generalLight did for the HDR light, so
      // both versions show the same transparent areas.
      overBlack(*shown.sdr, picture.alpha);
      sdrVersion = "z8_hdr_compute's rendition, for an SDR display";
    } else {
      // A failed rendition leaves shown.sdr unset and only explains itself in the facts; the
      // fallback below then fills the gap.
      sdrVersion = "the HDR light clipped at SDR white (no SDR rendition: " + rendition.failure().message + ")";
    }
  }
  // Reached without a picture by an SDR source, which never asks for a rendition, and by an HDR
  // source whose rendition failed. sdrOfLight clips at SDR white, so highlights above it are lost,
  // and its input needs no further alpha.
  if (!shown.sdr) shown.sdr = sdrOfLight(shown.hdr);
  shown.facts = {{"Kind", std::string(av1 ? "AVIF" : "HEIF") + " image, " + picture.coded},
                 {"Picture", size + " pixels"}};
  // A profile takes precedence over the H.273 numbers, as in colourName. If lcms2 could not apply
  // it, the note that says so replaces the claim that it was applied.
  if (!colour.icc.empty()) {
    const std::string own = colour::iccDescription(colour.icc);
    shown.facts.push_back({"Colour", "ICC profile" + (own.empty() ? "" : " \u201C" + own + "\u201D") +
                                         (colourNote.empty() ? ", applied with lcms2" : ": " + colourNote)});
  } else {
    shown.facts.push_back({"Colour", "H.273 primaries " + std::to_string(colour.primaries) + ", transfer " +
                                         std::to_string(colour.transfer) + ", matrix " + std::to_string(colour.matrix) +
                                         (colour.fullRange ? ", full range" : ", limited range") + " (" + name + ")"});
  }
  if (picture.alpha) shown.facts.push_back({"Transparency", "an alpha image, shown over black"});
  shown.facts.push_back(headroomOf(shown.hdr, shown.hdrSource));
  for (const std::string& line : log.report) shown.facts.push_back({"Road", line});
  shown.facts.push_back({"Road", "shown the ordinary way: " + file.generalWhy});
  if (colour.hdr()) shown.facts.push_back({"SDR version", sdrVersion});
  return shown;
}

Outcome<ShownImage> loadHeif(const std::string& path, const LoadOptions& options, const Progress& progress) {
  road::RoadOptions road;
  road.input = path;
  road.toolsDir = options.toolsDir;
  road.threads = options.threads;
  road.generalRoad = true;
  road::RoadLog log;
  if (progress) progress("decoding");
  Outcome<std::unique_ptr<road::DecodedFile>> decoded = road::decodeFile(road, log);
  if (!decoded.ok()) return decoded.failure();
  // A reference into `decoded`, which keeps ownership until the function returns; the general
  // picture and the planes are used through it.
  road::DecodedFile& file = *decoded.value();
  // Read after decoding has succeeded, so a file that cannot be decoded is not read a second time
  // for its Exif.
  const std::string photo = photoOf(path);
  if (file.general) return shownOfGeneral(file, log, options, road.deadline.baseSeconds, progress, photo);
  const std::string kind = photo.empty() ? "" : photo + ", ";
  const uint32_t transfer = file.stream.transfer;
  // A copy, so that each branch can set its own output depth while file.signal stays as decoded
  // for renderDecoded.
  colour::ConversionOptions signal = file.signal;
  ShownImage shown;
  shown.hdrSource = file.hdr();
  shown.facts = {{"Kind", "HEIF image"}};
  if (file.hdr()) {
    // hdrLight reads two bytes a sample, so the depth has to be 16 here.
    signal.outputBits = 16;
    const picture::RgbImage rgb = colour::convertToRgb(*file.planes, signal);
    shown.hdr = hdrLight(rgb, transfer);
    shown.what = kind + "HDR " + transferName(transfer) + ", " + pixels(rgb.width, rgb.height);
    if (progress) progress("making the SDR rendition");
    rendition::RenditionOptions sdr;
    sdr.computeLibrary = options.computeLibrary;
    sdr.callSeconds = road.deadline.baseSeconds;
    sdr.threads = options.threads;
    // Works from the decoded file, not from the RGB made above. Failure is not fatal: the HDR
    // light is still shown and sdrMissing says why there is no SDR version. Unlike the general
    // road, no clipped substitute is made.
    Outcome<rendition::Rendition> rendition = rendition::renderDecoded(file, sdr);
    if (rendition.ok())
      shown.sdr = sdrPictureOf(rendition.value().sdr);
    else
      shown.sdrMissing = "no SDR rendition: " + rendition.failure().message;
    shown.facts.push_back({"Picture", pixels(rgb.width, rgb.height) + " pixels"});
    shown.facts.push_back({"Colour", "BT.2100 " + transferName(transfer) + " (BT.2020 primaries)"});
  } else {
    signal.outputBits = 8;
    const picture::RgbImage rgb = colour::convertToRgb(*file.planes, signal);
    // Has to come before the light, which is computed from these 8-bit codes. Both versions thus
    // share the same conversion.
    shown.sdr = sdrPictureOf(rgb);
    shown.hdr = sdrLight(*shown.sdr, transfer);
    shown.what = kind + "SDR " + transferName(transfer) + ", " + pixels(rgb.width, rgb.height);
    shown.facts.push_back({"Picture", pixels(rgb.width, rgb.height) + " pixels"});
    shown.facts.push_back({"Colour", "BT.709 primaries, " + transferName(transfer) + " transfer"});
  }
  shown.facts.push_back(headroomOf(shown.hdr, shown.hdrSource));
  // The road library's own report lines follow in the order they were logged, each under the same
  // label.
  for (const std::string& line : log.report) shown.facts.push_back({"Road", line});
  if (file.hdr())
    shown.facts.push_back(
        {"SDR version", shown.sdr ? "z8_hdr_compute's rendition, for an SDR display" : shown.sdrMissing});
  return shown;
}

}  // namespace

Outcome<ShownImage> loadImage(const std::string& path, const LoadOptions& options, const Progress& progress) {
  // Turns exceptions from the loaders, such as a failed allocation, into a Failure, so a caller
  // has one kind of error to handle for them.
  try {
    // The first bytes, enough to tell a JPEG or a PNG from anything else.
    Outcome<std::vector<uint8_t>> head = readStart(path, 8);
    // A file that cannot be opened or read ends here, before a format is chosen. An empty one
    // passes with no bytes.
    if (!head.ok()) return head.failure();
    // The content decides, not the extension: a JPEG named .heic still goes to the JPEG reader.
    if (looksLikeJpeg(head.value())) return loadJpeg(path);
    if (looksLikePng(head.value())) return loadPng(path);
    // Whatever is neither JPEG nor PNG goes to the HEIF loader, so for an unknown format the
    // message shown is the decoder's.
    return loadHeif(path, options, progress);
  } catch (const std::exception& e) {
    return Failure{ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
  }
}

}  // namespace z8::view

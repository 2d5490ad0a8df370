#include "z8/view/image_loading.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "z8/base/utf8_path.h"
#include "z8/rendition/rendition_stage.h"
#include "z8/road/decoded_file.h"
#include "z8/colour/light_level.h"
#include "z8/view/light.h"
#include "z8/view/ultra_hdr_jpeg.h"
#include "z8/hif/cicp.h"

namespace z8::view {
namespace {

std::string pixels(uint32_t width, uint32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// The first bytes, enough to tell a JPEG from anything else.
Outcome<std::vector<uint8_t>> readHead(const std::string& path, size_t bytes) {
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  if (!in) return Failure{ExitStatus::inputUnreadable, "cannot open " + path + "."};
  std::vector<uint8_t> head(bytes);
  in.read(reinterpret_cast<char*>(head.data()), std::streamsize(bytes));
  head.resize(size_t(in.gcount()));
  return head;
}

Outcome<std::vector<uint8_t>> readWhole(const std::string& path) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(pathFromUtf8(path), error);
  if (error) return Failure{ExitStatus::inputUnreadable, "cannot read " + path + ": " + error.message() + "."};
  if (size > kMaxFileBytes)
    return Failure{ExitStatus::inputUnreadable, path + " is larger than the 64 MiB the viewer reads."};
  std::ifstream in(pathFromUtf8(path), std::ios::binary);
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size));
  if (!in || in.gcount() != std::streamsize(size))
    return Failure{ExitStatus::inputUnreadable, "cannot read " + path + "."};
  return bytes;
}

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
  return shown;
}

// 16-bit R'G'B' codes (big-endian, as PNG stores them) of an HDR signal to linear scRGB.
LinearPicture hdrLight(const picture::RgbImage& rgb, uint32_t transfer) {
  LinearPicture out{rgb.width, rgb.height, std::vector<float>(size_t(rgb.width) * rgb.height * 3)};
  const bool pq = transfer == hif::cicp::kTransferPq;
  std::vector<float> pqNits;
  if (pq) {
    pqNits.resize(65536);
    for (size_t c = 0; c < pqNits.size(); ++c) pqNits[c] = float(colour::pqToLight(c / 65535.0));
  }
  for (uint32_t y = 0; y < rgb.height; ++y) {
    const uint8_t* row = rgb.row(y);
    for (uint32_t x = 0; x < rgb.width; ++x) {
      uint16_t code[3];
      for (int c = 0; c < 3; ++c) code[c] = uint16_t(row[6 * x + 2 * size_t(c)] << 8 | row[6 * x + 2 * size_t(c) + 1]);
      Rgb nits;
      if (pq) {
        nits = {pqNits[code[0]], pqNits[code[1]], pqNits[code[2]]};
      } else {
        // HLG as on its reference display, the one the HDR PNG's light levels assume.
        const double signal[3] = {code[0] / 65535.0, code[1] / 65535.0, code[2] / 65535.0};
        colour::displayLight(signal, 18, nits.data());
      }
      const Rgb v = bt2020ToBt709(nits);
      float* to = out.rgb.data() + (size_t(y) * rgb.width + x) * 3;
      for (int c = 0; c < 3; ++c) to[c] = float(v[size_t(c)] / kScrgbUnitNits);
    }
  }
  return out;
}

// 8-bit R'G'B' of an SDR source (BT.709 primaries) to linear scRGB, SDR white at kSdrWhiteScrgb.
LinearPicture sdrLight(const SdrPicture& sdr, uint32_t transfer) {
  std::array<float, 256> linear{};
  for (int c = 0; c < 256; ++c)
    linear[size_t(c)] = float(
        (transfer == hif::cicp::kTransferSrgb ? srgbToLinear(c / 255.0) : bt1886ToLinear(c / 255.0)) * kSdrWhiteScrgb);
  LinearPicture out{sdr.width, sdr.height, std::vector<float>(sdr.rgb.size())};
  for (size_t i = 0; i < sdr.rgb.size(); ++i) out.rgb[i] = linear[sdr.rgb[i]];
  return out;
}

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

Outcome<ShownImage> loadHeif(const std::string& path, const LoadOptions& options, const Progress& progress) {
  road::RoadOptions road;
  road.input = path;
  road.toolsDir = options.toolsDir;
  road.threads = options.threads;
  road::RoadLog log;
  if (progress) progress("decoding");
  Outcome<std::unique_ptr<road::DecodedFile>> decoded = road::decodeFile(road, log);
  if (!decoded.ok()) return decoded.failure();
  road::DecodedFile& file = *decoded.value();
  const uint32_t transfer = file.stream.transfer;
  colour::ConversionOptions signal = file.signal;
  ShownImage shown;
  if (file.hdr()) {
    signal.outputBits = 16;
    const picture::RgbImage rgb = colour::convertToRgb(*file.planes, signal);
    shown.hdr = hdrLight(rgb, transfer);
    shown.what = "HDR " + transferName(transfer) + ", " + pixels(rgb.width, rgb.height);
    if (progress) progress("making the SDR rendition");
    rendition::RenditionOptions sdr;
    sdr.computeLibrary = options.computeLibrary;
    sdr.callSeconds = road.deadline.baseSeconds;
    sdr.threads = options.threads;
    Outcome<rendition::Rendition> rendition = rendition::renderDecoded(file, sdr);
    if (rendition.ok())
      shown.sdr = sdrPictureOf(rendition.value().sdr);
    else
      shown.sdrMissing = "no SDR rendition: " + rendition.failure().message;
  } else {
    signal.outputBits = 8;
    const picture::RgbImage rgb = colour::convertToRgb(*file.planes, signal);
    shown.sdr = sdrPictureOf(rgb);
    shown.hdr = sdrLight(*shown.sdr, transfer);
    shown.what = "SDR " + transferName(transfer) + ", " + pixels(rgb.width, rgb.height);
  }
  return shown;
}

}  // namespace

Outcome<ShownImage> loadImage(const std::string& path, const LoadOptions& options, const Progress& progress) {
  try {
    Outcome<std::vector<uint8_t>> head = readHead(path, 3);
    if (!head.ok()) return head.failure();
    if (looksLikeJpeg(head.value())) return loadJpeg(path);
    return loadHeif(path, options, progress);
  } catch (const std::exception& e) {
    return Failure{ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
  }
}

}  // namespace z8::view

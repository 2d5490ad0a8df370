#include "z8/host/output_kind.h"

#include <cctype>
#include <cstdio>
#include <iterator>

#include "z8/base/atomic_file.h"
#include "z8/base/utf8_path.h"
#include "z8/encode/avif_output.h"
#include "z8/encode/gain_map_jpeg.h"
#include "z8/hif/cicp.h"

namespace z8::host {
namespace {

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Every kind so far encodes the whole picture at once: the rows are kept until finish().
class WholePictureWriter : public OutputWriter {
 public:
  explicit WholePictureWriter(OutputKind kind) : entry_(outputKind(kind)) {}

  Outcome<> open(const OutputHeader& header) override {
    header_ = header;
    return Passed{};
  }

  Outcome<> rows(const OutputRows& rows) override {
    const bool fits =
        rows.picture && rows.picture->width == header_.width && rows.picture->height == header_.height &&
        rows.picture->bitDepth == entry_.bitDepth && rows.first == next_ && rows.count <= header_.height - next_ &&
        (!entry_.gainMap || (rows.gainMap && rows.gainMap->width > 0 && rows.gainMap->width <= header_.width &&
                             rows.gainMap->height > 0 && rows.gainMap->height <= header_.height)) &&
        (!picture_ || (picture_ == rows.picture && gainMap_ == rows.gainMap));
    if (!fits)
      return Failure{ExitStatus::internalError,
                     std::string("internal error: rows out of order for the ") + entry_.name + " writer."};
    picture_ = rows.picture;
    gainMap_ = rows.gainMap;
    next_ += rows.count;
    return Passed{};
  }

  Outcome<std::string> finish() override {
    if (!picture_ || next_ != header_.height)
      return Failure{ExitStatus::internalError,
                     std::string("internal error: the ") + entry_.name + " writer was finished before its last row."};
    if (Outcome<> written = write(); !written.ok()) return written.failure();
    return "wrote " + header_.path + " (" + std::to_string(header_.width) + "x" + std::to_string(header_.height) +
           ", " + format() + leftOut() + ")";
  }

 protected:
  // Said where the photo's XMP is not written: a reader would otherwise take it for lost.
  std::string leftOut() const {
    if (!header_.metadata || header_.metadata->xmpLeftOut.empty()) return {};
    return "; the photo's XMP is left out: " + header_.metadata->xmpLeftOut;
  }
  virtual Outcome<> write() = 0;
  // The report line's words between the size and the closing parenthesis.
  virtual std::string format() const = 0;

  encode::JpegMetadata jpegMetadata() const {
    if (!header_.metadata) return {};
    return {header_.metadata->exif, header_.metadata->xmp};
  }

  static Outcome<> placed(const std::string& error) {
    if (error.empty()) return Passed{};
    return Failure{ExitStatus::outputFailed, error + "."};
  }

  const OutputKindEntry& entry_;
  OutputHeader header_;
  const picture::RgbImage* picture_ = nullptr;
  const picture::GreyImage* gainMap_ = nullptr;
  uint32_t next_ = 0;
};

class PngWriter final : public WholePictureWriter {
 public:
  using WholePictureWriter::WholePictureWriter;

 private:
  Outcome<> write() override {
    encode::PngMetadata metadata;
    if (const encode::ImageMetadata* m = header_.metadata) {
      metadata.exif = m->exif;
      metadata.xmp = m->xmp;
      // The mastering display describes the HDR signal, not a rendition of it.
      if (entry_.kind == OutputKind::hdrPng) metadata.masteringDisplay = m->masteringDisplay;
    }
    metadata.lightLevel = header_.lightLevel;
    return encode::writePngAtomically(header_.path, *picture_, header_.colour, header_.threads, header_.compression,
                                      metadata);
  }
  std::string format() const override {
    const encode::PngColour& c = header_.colour;
    if (!c.cicpChunk) return std::to_string(entry_.bitDepth) + "-bit RGB, " + header_.shows;
    return std::to_string(entry_.bitDepth) + "-bit RGB, cICP " + std::to_string(c.primaries) + "/" +
           std::to_string(c.transfer) + "/" + std::to_string(c.matrix) + "/" + std::to_string(c.fullRange) + ", " +
           header_.shows;
  }
};

class UltraHdrJpegWriter final : public WholePictureWriter {
 public:
  UltraHdrJpegWriter() : WholePictureWriter(OutputKind::ultraHdrJpeg) {}

 private:
  Outcome<> write() override {
    Outcome<encode::JpegFile> file = encode::encodeGainMapJpeg(*picture_, *gainMap_, header_.gainMapValues, header_.icc,
                                                               header_.threads, jpegMetadata(), header_.gainMapQuality);
    if (!file.ok()) return file.failure();
    return placed(writeFileAtomically(header_.path, file.value().bytes));
  }
  std::string format() const override {
    return "Ultra HDR JPEG: " + header_.shows + "; gain map log2 boost " + fixed(header_.gainMapValues.minLog2, 3) +
           " to " + fixed(header_.gainMapValues.maxLog2, 3);
  }
};

class PlainJpegWriter final : public WholePictureWriter {
 public:
  PlainJpegWriter() : WholePictureWriter(OutputKind::plainJpeg) {}

 private:
  Outcome<> write() override {
    Outcome<encode::JpegFile> file = encode::encodeSdrJpeg(*picture_, header_.icc, header_.threads, jpegMetadata());
    if (!file.ok()) return file.failure();
    return placed(writeFileAtomically(header_.path, file.value().bytes));
  }
  std::string format() const override { return "JPEG without gain map: " + header_.shows; }
};

class AvifWriter final : public WholePictureWriter {
 public:
  using WholePictureWriter::WholePictureWriter;

 private:
  Outcome<> write() override {
    encode::AvifMetadata metadata;
    if (const encode::ImageMetadata* m = header_.metadata) {
      metadata.exif = m->exif, metadata.xmp = m->xmp;
      // The mastering display describes the HDR signal, as in the HDR PNG.
      if (entry_.kind == OutputKind::hdrAvif) metadata.masteringDisplay = m->masteringDisplay;
    }
    metadata.lightLevel = header_.lightLevel;
    const encode::PngColour& c = header_.colour;
    // The samples are coded as Y'CbCr of the picture's own primaries (BT.2020 or BT.709).
    const encode::AvifColour colour{c.primaries, c.transfer,
                                    uint8_t(c.primaries == hif::cicp::kPrimariesBt2020 ? 9 : 1)};
    Outcome<std::vector<uint8_t>> file = encode::encodeAvif(*picture_, colour, header_.threads, metadata);
    if (!file.ok()) return file.failure();
    return placed(writeFileAtomically(header_.path, file.value()));
  }
  std::string format() const override {
    const encode::PngColour& c = header_.colour;
    return std::string(entry_.bitDepth == 16 ? "10" : "8") + "-bit 4:4:4 AVIF, CICP " + std::to_string(c.primaries) +
           "/" + std::to_string(c.transfer) + "/" + (c.primaries == hif::cicp::kPrimariesBt2020 ? "9" : "1") + ", " +
           header_.shows;
  }
};

template <class Writer, OutputKind... kind>
std::unique_ptr<OutputWriter> make() {
  return std::make_unique<Writer>(kind...);
}

constexpr OutputKindEntry kKinds[] = {
    {OutputKind::hdrPng, "HDR PNG", ".png", 16, false, &StageTimes::pngWrite, make<PngWriter, OutputKind::hdrPng>},
    {OutputKind::sdrPng, "SDR PNG", ".png", 8, false, &StageTimes::pngWrite, make<PngWriter, OutputKind::sdrPng>},
    {OutputKind::ultraHdrJpeg, "Ultra HDR JPEG", ".jpg", 8, true, &StageTimes::jpegWrite, make<UltraHdrJpegWriter>},
    {OutputKind::plainJpeg, "JPEG", ".jpg", 8, false, &StageTimes::jpegWrite, make<PlainJpegWriter>},
    {OutputKind::hdrAvif, "HDR AVIF", ".avif", 16, false, &StageTimes::avifWrite,
     make<AvifWriter, OutputKind::hdrAvif>},
    {OutputKind::sdrAvif, "SDR AVIF", ".avif", 8, false, &StageTimes::avifWrite, make<AvifWriter, OutputKind::sdrAvif>},
};

}  // namespace

std::span<const OutputKindEntry> outputKinds() { return kKinds; }

const OutputKindEntry& outputKind(OutputKind kind) {
  for (const OutputKindEntry& e : kKinds)
    if (e.kind == kind) return e;
  return kKinds[0];
}

OutputKind outputKindFor(OutputMode mode, bool hdrSource) {
  switch (mode) {
    case OutputMode::gainMapJpeg: return hdrSource ? OutputKind::ultraHdrJpeg : OutputKind::plainJpeg;
    case OutputMode::sdrPng: return OutputKind::sdrPng;
    case OutputMode::avif: return hdrSource ? OutputKind::hdrAvif : OutputKind::sdrAvif;
    default: return hdrSource ? OutputKind::hdrPng : OutputKind::sdrPng;
  }
}

namespace {

// The kinds of file an output's name can ask for.
enum class NamedKind { none, png, jpeg, avif };

struct NamedExtension {
  const char* extension;  // lower case
  NamedKind kind;
};
constexpr NamedExtension kNamedExtensions[] = {
    {".png", NamedKind::png}, {".jpg", NamedKind::jpeg}, {".jpeg", NamedKind::jpeg}, {".avif", NamedKind::avif}};

NamedKind namedKind(const std::string& output) {
  std::string extension = utf8Of(pathFromUtf8(output).filename().extension());
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedExtension& e : kNamedExtensions)
    if (extension == e.extension) return e.kind;
  return NamedKind::none;
}

const char* kindWords(NamedKind kind) {
  switch (kind) {
    case NamedKind::png: return "a PNG";
    case NamedKind::jpeg: return "a JPEG";
    default: return "an AVIF";
  }
}

}  // namespace

Outcome<OutputMode> modeForOutput(std::optional<OutputMode> asked, const std::string& output) {
  const NamedKind named = namedKind(output);
  if (named == NamedKind::avif && !encode::kWritesAvif)
    return Failure{ExitStatus::usage,
                   output + " names an AVIF file, which this build of z8_host does not write; name a .png or .jpg."};
  if (!asked) {
    if (named == NamedKind::jpeg) return OutputMode::gainMapJpeg;
    return named == NamedKind::avif ? OutputMode::avif : OutputMode::hdrPng;
  }
  const NamedKind writes = *asked == OutputMode::gainMapJpeg ? NamedKind::jpeg : NamedKind::png;
  if (named != NamedKind::none && named != writes)
    return Failure{ExitStatus::usage, std::string(*asked == OutputMode::gainMapJpeg ? "--gainmap" : "--sdr") +
                                          " writes " + kindWords(writes) + ", but " + output + " names " +
                                          kindWords(named) + " file."};
  return *asked;
}

std::string showsHdrSignal(uint32_t transfer) {
  return transfer == hif::cicp::kTransferPq ? "HDR, BT.2100 PQ" : "HDR, BT.2100 HLG";
}

std::string showsSdrSource(uint32_t transfer, OutputKind kind) {
  if (kind == OutputKind::plainJpeg)
    return std::string("SDR source, BT.709") + (transfer == hif::cicp::kTransferSrgb ? ", sRGB transfer" : "");
  return transfer == hif::cicp::kTransferSrgb ? "SDR, BT.709 primaries, sRGB transfer" : "SDR, BT.709";
}

std::string showsRendition(bool p3, bool pq, float measuredPeak, float white) {
  std::string shows = std::string("SDR rendition in ") + (p3 ? "Display P3" : "BT.709") + " of HDR, " +
                      (pq ? "BT.2100 PQ" : "BT.2100 HLG");
  if (pq) shows += ", peak " + fixed(measuredPeak, 0) + " cd/m2, white " + fixed(white, 0) + " cd/m2";
  return shows;
}

Outcome<std::string> writeOutput(OutputKind kind, const OutputHeader& header, const picture::RgbImage& picture,
                                 const picture::GreyImage* gainMap) {
  std::unique_ptr<OutputWriter> writer = outputKind(kind).makeWriter();
  if (Outcome<> opened = writer->open(header); !opened.ok()) return opened.failure();
  if (Outcome<> given = writer->rows({&picture, gainMap, 0, header.height}); !given.ok()) return given.failure();
  return writer->finish();
}

}  // namespace z8::host

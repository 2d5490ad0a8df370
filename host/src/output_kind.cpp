/*
 * Turns a finished picture into an output file and the line that reports it. Before the work,
 * modeForOutput settles the mode from the option and the file name, and outputKindFor combines
 * that mode with the source into a kind. writeOutput then finds the kind's row in a table, checks
 * the picture against it and calls the row's writer. The writer encodes, stores the file and
 * returns the descriptive words, which writeOutput wraps with path, size and any note on XMP.
 * Failures travel back as Outcome values carrying an exit status.
 */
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

// Rounds to the given number of decimals: 203.4 with 0 decimals gives "203".
std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// Said where the photo's XMP is not written: a reader would otherwise take it for lost.
std::string leftOut(const OutputHeader& header) {
  // Returns an empty string when there is nothing to say, so writeOutput can append the result
  // unconditionally.
  if (!header.metadata || header.metadata->xmpLeftOut.empty()) return {};
  return "; the photo's XMP is left out: " + header.metadata->xmpLeftOut;
}

encode::JpegMetadata jpegMetadata(const OutputHeader& header) {
  if (!header.metadata) return {};
  return {header.metadata->exif, header.metadata->xmp};
}

// Joins the two conventions: the file writer's error string is empty on success, while the writers
// here return an Outcome. The words are used only when the file is in place.
Outcome<std::string> placed(const std::string& error, std::string words) {
  if (!error.empty()) return Failure{ExitStatus::outputFailed, error + "."};
  return words;
}

// Serves both PNG rows of the table; the entry tells them apart. A 16-bit picture with three
// channels and a cICP chunk of 9, 16, 0, 1 gives "16-bit RGB, cICP 9/16/0/1, " followed by
// header.shows.
Outcome<std::string> writePng(const OutputKindEntry& entry, const OutputHeader& header,
                              const picture::RgbImage& picture, const picture::GreyImage*) {
  encode::PngMetadata metadata;
  if (const encode::ImageMetadata* m = header.metadata) {
    metadata.exif = m->exif;
    metadata.xmp = m->xmp;
    // The mastering display describes the HDR signal, not a rendition of it.
    if (entry.kind == OutputKind::hdrPng) metadata.masteringDisplay = m->masteringDisplay;
  }
  metadata.lightLevel = header.lightLevel;
  const encode::PngColour& c = header.colour;
  std::string words = std::to_string(entry.bitDepth) + (picture.channels == 4 ? "-bit RGBA, " : "-bit RGB, ");
  if (c.cicpChunk)
    words += "cICP " + std::to_string(c.primaries) + "/" + std::to_string(c.transfer) + "/" + std::to_string(c.matrix) +
             "/" + std::to_string(c.fullRange) + ", ";
  Outcome<> written =
      encode::writePngAtomically(header.path, picture, header.colour, header.threads, header.compression, metadata);
  if (!written.ok()) return written.failure();
  return words + header.shows;
}

Outcome<std::string> writeUltraHdrJpeg(const OutputKindEntry&, const OutputHeader& header,
                                       const picture::RgbImage& picture, const picture::GreyImage* gainMap) {
  // The gain map is dereferenced without a test because writeOutput has already refused a missing
  // one for a row that requires it; a direct caller must keep the same rule.
  Outcome<encode::JpegFile> file = encode::encodeGainMapJpeg(
      picture, *gainMap, header.gainMapValues, header.icc, header.threads, jpegMetadata(header), header.gainMapQuality);
  if (!file.ok()) return file.failure();
  return placed(writeFileAtomically(header.path, file.value().bytes),
                "Ultra HDR JPEG: " + header.shows + "; gain map log2 boost " + fixed(header.gainMapValues.minLog2, 3) +
                    " to " + fixed(header.gainMapValues.maxLog2, 3));
}

Outcome<std::string> writePlainJpeg(const OutputKindEntry&, const OutputHeader& header,
                                    const picture::RgbImage& picture, const picture::GreyImage*) {
  Outcome<encode::JpegFile> file = encode::encodeSdrJpeg(picture, header.icc, header.threads, jpegMetadata(header));
  if (!file.ok()) return file.failure();
  return placed(writeFileAtomically(header.path, file.value().bytes), "JPEG without gain map: " + header.shows);
}

Outcome<std::string> writeAvif(const OutputKindEntry& entry, const OutputHeader& header,
                               const picture::RgbImage& picture, const picture::GreyImage*) {
  encode::AvifMetadata metadata;
  if (const encode::ImageMetadata* m = header.metadata) {
    metadata.exif = m->exif, metadata.xmp = m->xmp;
    // The mastering display describes the HDR signal, as in the HDR PNG.
    if (entry.kind == OutputKind::hdrAvif) metadata.masteringDisplay = m->masteringDisplay;
  }
  metadata.lightLevel = header.lightLevel;
  const encode::PngColour& c = header.colour;
  // The samples are coded as Y'CbCr of the picture's own primaries (BT.2020 or BT.709).
  const bool bt2020 = c.primaries == hif::cicp::kPrimariesBt2020;
  // The matrix follows from the primaries, and header.colour's own matrix is not consulted:
  // primaries 9 (BT.2020) give matrix 9, others give 1. The words below repeat this choice, so the
  // two must change together.
  const encode::AvifColour colour{c.primaries, c.transfer,
                                  uint8_t(bt2020 ? hif::cicp::kMatrixBt2020 : hif::cicp::kMatrixBt709)};
  Outcome<std::vector<uint8_t>> file = encode::encodeAvif(picture, colour, header.threads, metadata);
  if (!file.ok()) return file.failure();
  // The table's bit depth is that of the picture handed in, not of the coded samples: a 16-bit
  // picture is reported as 10-bit AVIF.
  return placed(writeFileAtomically(header.path, file.value()),
                std::string(entry.bitDepth == 16 ? "10" : "8") + "-bit 4:4:4 AVIF, CICP " +
                    std::to_string(c.primaries) + "/" + std::to_string(c.transfer) + "/" + (bt2020 ? "9" : "1") + ", " +
                    header.shows);
}

// Each row gives the kind, its name, the extension, the bit depth the picture must have, whether a
// gain map is required, the StageTimes member for its writing time, and the writer. The first row
// doubles as the fallback of outputKind, so its place matters.
constexpr OutputKindEntry kKinds[] = {
    {OutputKind::hdrPng, "HDR PNG", ".png", 16, false, &StageTimes::pngWrite, writePng},
    {OutputKind::sdrPng, "SDR PNG", ".png", 8, false, &StageTimes::pngWrite, writePng},
    {OutputKind::ultraHdrJpeg, "Ultra HDR JPEG", ".jpg", 8, true, &StageTimes::jpegWrite, writeUltraHdrJpeg},
    {OutputKind::plainJpeg, "JPEG", ".jpg", 8, false, &StageTimes::jpegWrite, writePlainJpeg},
    {OutputKind::hdrAvif, "HDR AVIF", ".avif", 16, false, &StageTimes::avifWrite, writeAvif},
    {OutputKind::sdrAvif, "SDR AVIF", ".avif", 8, false, &StageTimes::avifWrite, writeAvif},
};

}  // namespace

std::span<const OutputKindEntry> outputKinds() { return kKinds; }

const OutputKindEntry& outputKind(OutputKind kind) {
  for (const OutputKindEntry& e : kKinds)
    if (e.kind == kind) return e;
  // Reached when no row has the kind; a reference must still be returned, so the first row, HDR
  // PNG, stands in.
  return kKinds[0];
}

// An SDR source has no HDR signal to carry, so the gain map mode falls back to a plain JPEG and
// AVIF to its SDR kind. The sdrPng mode ignores the source.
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

// Looks at the last extension alone, in any letter case: "a.b.JPG" names a JPEG. A bare ".png" is
// a file name without an extension and gives none, as does an extension outside the table.
NamedKind namedKind(const std::string& output) {
  std::string extension = utf8Of(pathFromUtf8(output).filename().extension());
  // The cast keeps bytes above 0x7f, as in UTF-8 names, from reaching tolower as negative values,
  // which is undefined.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (const NamedExtension& e : kNamedExtensions)
    if (extension == e.extension) return e.kind;
  return NamedKind::none;
}

// The caller rules out none before asking, so the default stands for AVIF here.
const char* kindWords(NamedKind kind) {
  switch (kind) {
    case NamedKind::png: return "a PNG";
    case NamedKind::jpeg: return "a JPEG";
    default: return "an AVIF";
  }
}

}  // namespace

// An empty `asked` means that the name decides. The AVIF test comes first so that a build without
// AVIF gives its own message even when a mode was asked for.
Outcome<OutputMode> modeForOutput(std::optional<OutputMode> asked, const std::string& output) {
  const NamedKind named = namedKind(output);
  if (named == NamedKind::avif && !encode::kWritesAvif)
    return Failure{ExitStatus::usage,
                   output + " names an AVIF file, which this build of z8_host does not write; name a .png or .jpg."};
  if (!asked) {
    if (named == NamedKind::jpeg) return OutputMode::gainMapJpeg;
    // A .png name, an unknown extension and no extension at all end here as HDR PNG.
    return named == NamedKind::avif ? OutputMode::avif : OutputMode::hdrPng;
  }
  const NamedKind writes = *asked == OutputMode::gainMapJpeg ? NamedKind::jpeg : NamedKind::png;
  // A name without a known extension goes with the asked mode; a known one must agree. So
  // --gainmap accepts "out" and "out.jpeg" but refuses "out.png".
  if (named != NamedKind::none && named != writes)
    return Failure{ExitStatus::usage, std::string(*asked == OutputMode::gainMapJpeg ? "--gainmap" : "--sdr") +
                                          " writes " + kindWords(writes) + ", but " + output + " names " +
                                          kindWords(named) + " file."};
  return *asked;
}

// Expects a PQ or HLG transfer: whatever is not PQ is worded as HLG.
std::string showsHdrSignal(uint32_t transfer) {
  return transfer == hif::cicp::kTransferPq ? "HDR, BT.2100 PQ" : "HDR, BT.2100 HLG";
}

std::string showsSdrSource(uint32_t transfer, OutputKind kind) {
  if (kind == OutputKind::plainJpeg)
    return std::string("SDR source, BT.709") + (transfer == hif::cicp::kTransferSrgb ? ", sRGB transfer" : "");
  return transfer == hif::cicp::kTransferSrgb ? "SDR, BT.709 primaries, sRGB transfer" : "SDR, BT.709";
}

// The peak and white are used for PQ alone. With p3 and pq set, 1000 and 203 give "SDR rendition
// in Display P3 of HDR, BT.2100 PQ, peak 1000 cd/m2, white 203 cd/m2".
std::string showsRendition(bool p3, bool pq, float measuredPeak, float white) {
  std::string shows = std::string("SDR rendition in ") + (p3 ? "Display P3" : "BT.709") + " of HDR, " +
                      (pq ? "BT.2100 PQ" : "BT.2100 HLG");
  if (pq) shows += ", peak " + fixed(measuredPeak, 0) + " cd/m2, white " + fixed(white, 0) + " cd/m2";
  return shows;
}

Outcome<std::string> writeOutput(OutputKind kind, const OutputHeader& header, const picture::RgbImage& picture,
                                 const picture::GreyImage* gainMap) {
  const OutputKindEntry& entry = outputKind(kind);
  // Guards what the writers rely on. A required gain map may be smaller than the picture, but
  // neither empty nor larger; for other kinds it is not looked at. A mismatch is the calling
  // code's error, not the user's, hence internalError.
  const bool fits = picture.width == header.width && picture.height == header.height &&
                    picture.bitDepth == entry.bitDepth &&
                    (!entry.gainMap || (gainMap && gainMap->width > 0 && gainMap->width <= header.width &&
                                        gainMap->height > 0 && gainMap->height <= header.height));
  if (!fits)
    return Failure{ExitStatus::internalError,
                   std::string("internal error: a picture the ") + entry.name + " writer does not take."};
  Outcome<std::string> words = entry.write(entry, header, picture, gainMap);
  if (!words.ok()) return words.failure();
  return "wrote " + header.path + " (" + std::to_string(header.width) + "x" + std::to_string(header.height) + ", " +
         words.value() + leftOut(header) + ")";
}

}  // namespace z8::host

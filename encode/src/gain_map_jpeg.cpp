#include "z8/encode/gain_map_jpeg.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>

#include <jpeglib.h>

#include "jpeg_huffman.h"

#include "z8/base/md5.h"
#include "z8/bytes.h"
#include "z8/encode/xmp_packet.h"
#include "z8/base/thread_share.h"

namespace z8::encode {
namespace {

constexpr std::string_view kXmpNamespace("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kIccSignature("ICC_PROFILE\0", 12);
constexpr std::string_view kMpfSignature("MPF\0", 4);
constexpr std::string_view kExifSignature("Exif\0\0", 6);
constexpr std::string_view kIsoGainMapNamespace("urn:iso:std:iso:ts:21496:-1\0", 28);
// One APP segment holds at most 65,533 bytes after its length field.
constexpr size_t kSegmentPayloadMax = 65'533;

// MPF: the TIFF-style header, one IFD of three entries, then two 16-byte picture entries.
constexpr size_t kMpfIfdOffset = 8;
constexpr size_t kMpfEntriesOffset = kMpfIfdOffset + 2 + 3 * 12 + 4;
constexpr size_t kMpfPayload = kMpfSignature.size() + kMpfEntriesOffset + 2 * 16;
constexpr uint32_t kMpfPrimaryAttribute = 0x20030000;  // representative, baseline primary picture

void onError(j_common_ptr info);
void onMessage(j_common_ptr) {}

// One coding's error handling: a libjpeg error keeps its message and jumps back to `jump`, which
// the caller has set; warnings are not shown.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];

  jpeg_error_mgr* handler() {
    jpeg_error_mgr* m = jpeg_std_error(&manager);
    manager.error_exit = onError;
    manager.output_message = onMessage;
    return m;
  }
};

void onError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

// A decompression of the JPEG in memory, up to its header; after setjmp, as it may jump.
void readHeader(jpeg_decompress_struct& info, const uint8_t* data, size_t size) {
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
}

struct Segment {
  int marker;
  std::string payload;
};

// The picture is coded in strips of whole coding-block rows, on several threads, each strip one
// restart interval: the strips' coded data joined with restart markers is the very file one
// encoder writes with that restart interval. The Huffman tables are made for the picture: each
// strip's symbols are counted first (coded with the standard tables and read back as
// coefficients), the counts added up, and every strip coded with the tables made from the sum,
// which are the tables libjpeg's own optimisation makes for the whole picture with that restart
// interval. Counts add up exactly in any order, so the bytes do not depend on the number of
// threads.
//
// A grey picture is a gain map, which is often small: there the restart markers and the JFIF
// segment are a good share of its bytes. It has no JFIF segment (a grey JPEG needs none to be
// read), and up to kOptimisedMapPixels it is coded in one pass (libjpeg gathers the statistics
// first; the decoded samples are the same). Larger maps keep the strips: one pass over a
// 12-megapixel map costs about 0.1 s on one thread and a full-size coefficient buffer.
constexpr uint32_t kBlock = 8;                    // rows and columns of a coding block (no subsampling)
constexpr uint32_t kStripBlockRows = 8;           // 64 pixel rows
constexpr uint32_t kMostIntervalBlocks = 65'535;  // the restart interval is a 16-bit count
constexpr uint64_t kOptimisedMapPixels = 4'000'000;

struct Strips {
  uint32_t rows;  // pixel rows per strip, the last one may have fewer
  uint32_t count;
  uint32_t interval;  // coding blocks per strip
};

Strips stripsOf(uint32_t width, uint32_t height) {
  const uint32_t blocksPerRow = (width + kBlock - 1) / kBlock;
  const uint32_t blockRows = std::max(1u, std::min(kStripBlockRows, kMostIntervalBlocks / blocksPerRow));
  const uint32_t rows = blockRows * kBlock;
  return {rows, (height + rows - 1) / rows, blockRows * blocksPerRow};
}

struct Coded {
  std::vector<uint8_t> bytes;
  std::string error;
};

// The tables every strip of a picture is coded with: luminance (0) and chrominance (1).
struct Tables {
  HuffmanTable dc[2], ac[2];
};

void useTables(j_compress_ptr info, const Tables& tables) {
  for (int t = 0; t < (info->num_components == 1 ? 1 : 2); ++t) {
    const std::pair<JHUFF_TBL**, const HuffmanTable*> slots[] = {{&info->dc_huff_tbl_ptrs[t], &tables.dc[t]},
                                                                 {&info->ac_huff_tbl_ptrs[t], &tables.ac[t]}};
    for (const auto& [slot, table] : slots) {
      if (!*slot) *slot = jpeg_alloc_huff_table(j_common_ptr(info));
      std::memcpy((*slot)->bits, table->bits.data(), sizeof(*slot)->bits);
      std::memcpy((*slot)->huffval, table->symbols.data(), sizeof(*slot)->huffval);
      (*slot)->sent_table = FALSE;
    }
  }
}

// One strip as a JPEG of its own. Kept apart from its caller so that setjmp sees no automatic
// variables change.
// `tables`: the tables to code with, or null for the standard ones (or, where `optimised`, the
// tables libjpeg makes for this picture alone).
bool compressStrip(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int quality,
                   unsigned restartInterval, bool optimised, const Tables* tables, const std::vector<Segment>* segments,
                   Coded& out) {
  jpeg_compress_struct info{};
  JpegError e{};
  info.err = e.handler();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (setjmp(e.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    out.error = e.message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.write_JFIF_header = components == 3;
  info.optimize_coding = optimised;
  // Full-resolution chroma: the gain map restores luminance from the decoded colours, and
  // halved chroma moves the luminance of saturated edges by more than the map's own steps.
  for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
  info.restart_interval = restartInterval;
  if (tables) useTables(&info, *tables);
  jpeg_start_compress(&info, TRUE);
  if (segments)
    for (const Segment& s : *segments)
      jpeg_write_marker(&info, s.marker, reinterpret_cast<const JOCTET*>(s.payload.data()), unsigned(s.payload.size()));
  const size_t stride = size_t(width) * unsigned(components);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(info.next_scanline) * stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  out.bytes.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return true;
}

// The symbols of a strip's JPEG, from its coefficients read back, added to `counts`. Kept apart
// from its caller so that setjmp sees no automatic variables change.
bool countStrip(const std::vector<uint8_t>& jpeg, SymbolCounts& counts, std::string& error) {
  jpeg_decompress_struct info{};
  JpegError e{};
  info.err = e.handler();
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    error = e.message;
    return false;
  }
  readHeader(info, jpeg.data(), jpeg.size());
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&info);
  countSymbols(&info, coefficients, counts);
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Runs work(k) for every strip k on up to `threads` threads.
template <class Work>
void eachStrip(uint32_t count, unsigned threads, Work work) {
  std::atomic<uint32_t> next = 0;
  auto worker = [&] {
    for (uint32_t k = next++; k < count; k = next++) work(k);
  };
  runOnThreads(std::max(1u, std::min<unsigned>(threads, count)), [&](size_t) { worker(); });
}

// Walks a JPEG's segments from the start of image, each skipped by its own length, up to its
// start of scan: the offset of the first segment for which `wanted(marker, at, length)` holds
// (`at` its 0xFF, `length` its length field), or 0 when none does or a segment does not fit.
template <class Wanted>
size_t findSegment(const std::vector<uint8_t>& jpeg, Wanted wanted) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    const size_t length = loadBe16(&jpeg[at + 2]);
    if (length < 2 || at + 2 + length > jpeg.size()) return 0;
    if (wanted(marker, at, length)) return at;
    if (marker == 0xDA) return 0;  // the coded data follows
    at += 2 + length;
  }
  return 0;
}

// Where the coded data of a strip's JPEG begins: just after its start-of-scan segment; 0 when
// there is none.
size_t codedDataOf(const std::vector<uint8_t>& jpeg, size_t* frameHeight) {
  const size_t scan = findSegment(jpeg, [&](uint8_t marker, size_t at, size_t) {
    if (marker == 0xC0 && frameHeight) *frameHeight = at + 5;  // SOF0: length, precision, height
    return marker == 0xDA;
  });
  return scan == 0 ? 0 : scan + 2 + loadBe16(&jpeg[scan + 2]);
}

// `optimised`: whether the picture is coded with tables made for it (a small grey picture in
// one pass), rather than the standard ones.
bool compress(const uint8_t* pixels, uint32_t width, uint32_t height, int components, int quality,
              const std::vector<Segment>& segments, std::vector<uint8_t>& out, std::string& error, unsigned threads,
              bool optimised = true) {
  if (optimised && components == 1 && uint64_t(width) * height <= kOptimisedMapPixels) {
    Coded whole;
    if (!compressStrip(pixels, width, height, 1, quality, 0, true, nullptr, &segments, whole)) {
      error = whole.error;
      return false;
    }
    out = std::move(whole.bytes);
    return true;
  }
  const Strips strips = stripsOf(width, height);
  const size_t stride = size_t(width) * unsigned(components);
  std::vector<Coded> coded(strips.count);
  // The first strip's file carries the segments, once it is coded for the picture.
  auto strip = [&](uint32_t k, const Tables* tables, bool final, Coded& into) {
    const uint32_t y0 = k * strips.rows;
    compressStrip(pixels + size_t(y0) * stride, width, std::min(strips.rows, height - y0), components, quality,
                  strips.interval, false, tables, final && k == 0 ? &segments : nullptr, into);
  };
  std::optional<Tables> tables;
  if (optimised) {
    std::vector<SymbolCounts> counts(strips.count);
    eachStrip(strips.count, threads, [&](uint32_t k) {
      Coded standard;
      strip(k, nullptr, false, standard);
      if (standard.error.empty())
        countStrip(standard.bytes, counts[k], coded[k].error);
      else
        coded[k].error = standard.error;
    });
    SymbolCounts sum;
    for (const SymbolCounts& c : counts) sum.add(c);
    tables.emplace();
    for (int t = 0; t < 2; ++t) tables->dc[t] = optimalTable(sum.dc[t]), tables->ac[t] = optimalTable(sum.ac[t]);
  }
  eachStrip(strips.count, threads, [&](uint32_t k) {
    if (coded[k].error.empty()) strip(k, tables ? &*tables : nullptr, true, coded[k]);
  });
  size_t total = 0;
  for (const Coded& c : coded) {
    if (!c.error.empty()) {
      error = c.error;
      return false;
    }
    total += c.bytes.size();
  }
  // The first strip's file, its frame made as tall as the picture, then each further strip's
  // coded data behind the next restart marker (RST0 to RST7 in turn), then the end of image.
  size_t heightField = 0;
  std::vector<uint8_t>& first = coded[0].bytes;
  if (codedDataOf(first, &heightField) == 0 || heightField == 0 || first.size() < 2) {
    error = "cannot find the frame and scan of a strip";
    return false;
  }
  first[heightField] = uint8_t(height >> 8), first[heightField + 1] = uint8_t(height);
  out.clear();
  out.reserve(total);
  out.insert(out.end(), first.begin(), first.end() - 2);
  for (uint32_t k = 1; k < strips.count; ++k) {
    const std::vector<uint8_t>& c = coded[k].bytes;
    const size_t data = codedDataOf(c, nullptr);
    if (data == 0 || c.size() < data + 2) {
      error = "cannot find the scan of a strip";
      return false;
    }
    out.push_back(0xFF), out.push_back(uint8_t(0xD0 + (k - 1) % 8));
    out.insert(out.end(), c.begin() + long(data), c.end() - 2);
    std::vector<uint8_t>().swap(coded[k].bytes);
  }
  out.push_back(0xFF), out.push_back(0xD9);
  return true;
}

std::string number(double v) {
  char text[32];
  auto r = std::to_chars(text, text + sizeof text, float(v));
  return std::string(text, r.ptr);
}

std::string wrapXmp(const std::string& description) {
  return std::string(kXmpNamespace) +
         "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"z8_host\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
         description +
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>";
}

bool iccSegment(const std::vector<uint8_t>* icc, std::vector<Segment>& segments, std::string& error) {
  if (!icc) return true;
  if (icc->size() > kSegmentPayloadMax - kIccSignature.size() - 2) {
    error = "the ICC profile does not fit one segment";
    return false;
  }
  std::string p(kIccSignature);
  p += char(1), p += char(1);  // part 1 of 1
  p.append(reinterpret_cast<const char*>(icc->data()), icc->size());
  segments.push_back({JPEG_APP0 + 2, std::move(p)});
  return true;
}

// Offset of the MPF segment's payload (just after "MPF\0") in a JPEG, or 0.
size_t findMpfPayload(const std::vector<uint8_t>& jpeg) {
  const size_t segment = findSegment(jpeg, [&](uint8_t marker, size_t at, size_t length) {
    return marker == 0xE2 && length - 2 >= kMpfPayload &&
           std::memcmp(jpeg.data() + at + 4, kMpfSignature.data(), kMpfSignature.size()) == 0;
  });
  return segment == 0 ? 0 : segment + 4 + kMpfSignature.size();
}

Failure failed(std::string what) { return {ExitStatus::outputFailed, std::move(what) + "."}; }

constexpr std::string_view kXmpExtensionSignature("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr size_t kGuidChars = 32;
// A piece of the extension after its signature, GUID, full length and offset.
constexpr size_t kExtensionPieceMax = kSegmentPayloadMax - kXmpExtensionSignature.size() - kGuidChars - 8;

constexpr std::string_view kDirectoryDescription =
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:Container=\"http://ns.google.com/photos/1.0/container/\"\n"
    "    xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"\n"
    "    xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\"\n"
    "    hdrgm:Version=\"1.0\">\n"
    "   <Container:Directory>\n"
    "    <rdf:Seq>\n"
    "     <rdf:li rdf:parseType=\"Resource\">\n"
    "      <Container:Item Item:Semantic=\"Primary\" Item:Mime=\"image/jpeg\"/>\n"
    "     </rdf:li>\n"
    "     <rdf:li rdf:parseType=\"Resource\">\n"
    "      <Container:Item Item:Semantic=\"GainMap\" Item:Mime=\"image/jpeg\" Item:Length=\"";
constexpr std::string_view kDirectoryEnd =
    "\"/>\n"
    "     </rdf:li>\n"
    "    </rdf:Seq>\n"
    "   </Container:Directory>\n"
    "  </rdf:Description>\n";

std::string directoryDescription(uint64_t gainMapLength) {
  return std::string(kDirectoryDescription) + std::to_string(gainMapLength) + std::string(kDirectoryEnd);
}

// The photo's packet (a clean one, image_metadata.h) with `description` added as the last child
// of its RDF element, or `description` alone when the photo has no packet. The joined packet is
// read back as its readers will read it: one directory and the gain-map version, else the
// description alone, so that no output names a gain map its readers cannot find.
std::string joinXmp(const std::string& description, std::string_view photoXmp) {
  if (photoXmp.empty()) return wrapXmp(description);
  std::optional<std::string> joined = encode::xmpWithDescription(photoXmp, description);
  if (!joined) return wrapXmp(description);
  const auto properties = encode::xmpProperties(*joined, encode::kGainMapNamespace);
  const auto directories = encode::xmpElementCount(*joined, encode::kContainerNamespace, "Directory");
  if (!properties || !properties->contains("Version") || properties->at("Version") != "1.0" || directories != 1u)
    return wrapXmp(description);
  return std::string(kXmpNamespace) + *joined;
}

// The photo's packet as an extension carries it: its x:xmpmeta element without the packet
// wrapper, or its RDF element inside one; empty when it has neither.
std::string extensionOf(std::string_view photoXmp) { return encode::xmpMetaElement(photoXmp).value_or(""); }

// The XMP: one packet where it fits a segment. Where it does not, the main packet keeps only
// `description` and the name (the MD5 of its bytes) of an extension that holds the photo's whole
// packet, in as many segments as it takes; readers join the two.
void xmpSegments(std::string_view photoXmp, const std::string& description, std::vector<Segment>& segments) {
  if (photoXmp.empty() && description.empty()) return;
  std::string main =
      description.empty() ? std::string(kXmpNamespace) + std::string(photoXmp) : joinXmp(description, photoXmp);
  if (main.size() <= kSegmentPayloadMax) {
    segments.push_back({JPEG_APP0 + 1, std::move(main)});
    return;
  }
  const std::string extension = extensionOf(photoXmp);
  if (extension.empty() || extension.size() > UINT32_MAX) {
    // A reader still needs the directory to find the gain map.
    if (!description.empty()) segments.push_back({JPEG_APP0 + 1, wrapXmp(description)});
    return;
  }
  std::string guid = md5Hex(reinterpret_cast<const uint8_t*>(extension.data()), extension.size());
  for (char& c : guid) c = char(std::toupper(static_cast<unsigned char>(c)));
  segments.push_back({JPEG_APP0 + 1, wrapXmp(description +
                                             "  <rdf:Description rdf:about=\"\"\n"
                                             "    xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\"\n"
                                             "    xmpNote:HasExtendedXMP=\"" +
                                             guid + "\"/>\n")});
  for (size_t at = 0; at < extension.size(); at += kExtensionPieceMax) {
    const size_t piece = std::min(kExtensionPieceMax, extension.size() - at);
    std::string p(kXmpExtensionSignature);
    p += guid;
    uint8_t lengthAndOffset[8];
    storeBe32(lengthAndOffset, uint32_t(extension.size())), storeBe32(lengthAndOffset + 4, uint32_t(at));
    p.append(reinterpret_cast<const char*>(lengthAndOffset), sizeof lengthAndOffset);
    p.append(extension, at, piece);
    segments.push_back({JPEG_APP0 + 1, std::move(p)});
  }
}

// The Exif first, as its format asks, where it fits its one segment; then the XMP.
void metadataSegments(const JpegMetadata& m, const std::string& description, std::vector<Segment>& segments) {
  if (!m.exif.empty() && m.exif.size() <= kSegmentPayloadMax - kExifSignature.size())
    segments.push_back({JPEG_APP0 + 1, std::string(kExifSignature) +
                                           std::string(reinterpret_cast<const char*>(m.exif.data()), m.exif.size())});
  xmpSegments(m.xmp, description, segments);
}

}  // namespace

std::string primaryXmp(uint64_t gainMapLength, std::string_view photoXmp) {
  return joinXmp(directoryDescription(gainMapLength), photoXmp);
}

std::string gainMapXmp(const colour::GainMapValues& v) {
  // One line, no toolkit tag: on a small map every byte of the packet counts against the picture.
  std::string fields;
  auto field = [&](std::string_view name, const std::string& value) {
    fields += " hdrgm:";
    fields += name;
    fields += "=\"" + value + "\"";
  };
  field("Version", "1.0");
  field("GainMapMin", number(v.minLog2));
  field("GainMapMax", number(v.maxLog2));
  field("Gamma", number(v.gamma));
  field("OffsetSDR", number(v.offsetSdr));
  field("OffsetHDR", number(v.offsetHdr));
  field("HDRCapacityMin", number(v.capacityMin));
  field("HDRCapacityMax", number(v.capacityMax));
  field("BaseRenditionIsHDR", "False");
  return std::string(kXmpNamespace) +
         "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
         "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\"" +
         fields + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

namespace {

// The gain-map metadata's version fields: the version a reader must know, and the writer's.
constexpr uint16_t kIsoMinimumVersion = 0, kIsoWriterVersion = 0;
// Flags: one map for all channels (bit 7 clear), applied in the base picture's colour space.
constexpr uint8_t kIsoUseBaseColourSpace = 1 << 6;

void appendIsoVersions(std::string& p) {
  uint8_t versions[4];
  storeBe16(versions, kIsoMinimumVersion), storeBe16(versions + 2, kIsoWriterVersion);
  p.append(reinterpret_cast<const char*>(versions), sizeof versions);
}

// A value as the format's fraction of two 32-bit fields: over the largest power of two, up to
// 2^30, that leaves the numerator within 31 bits, which holds a float's 24 bits exactly for every
// value the map can have. The numerator is stored in two's complement where the field is signed.
void appendFraction(std::string& p, float v) {
  uint32_t denominator = 1u << 30;
  while (denominator > 1 && std::fabs(double(v)) * denominator > double(INT32_MAX)) denominator >>= 1;
  const double scaled = std::clamp(std::round(double(v) * denominator), double(INT32_MIN), double(INT32_MAX));
  uint8_t fields[8];
  storeBe32(fields, uint32_t(int32_t(scaled))), storeBe32(fields + 4, denominator);
  p.append(reinterpret_cast<const char*>(fields), sizeof fields);
}

}  // namespace

std::string isoGainMapVersion() {
  std::string p(kIsoGainMapNamespace);
  appendIsoVersions(p);
  return p;
}

std::string isoGainMapMetadata(const colour::GainMapValues& v) {
  // The same float values as the XMP's, so that both say the same.
  std::string p(kIsoGainMapNamespace);
  appendIsoVersions(p);
  p += char(kIsoUseBaseColourSpace);
  appendFraction(p, float(v.capacityMin));  // base_hdr_headroom: the SDR base shows at no headroom above it
  appendFraction(p, float(v.capacityMax));  // alternate_hdr_headroom
  appendFraction(p, float(v.minLog2));
  appendFraction(p, float(v.maxLog2));
  appendFraction(p, float(v.gamma));
  appendFraction(p, float(v.offsetSdr));  // base_offset
  appendFraction(p, float(v.offsetHdr));  // alternate_offset
  return p;
}

Outcome<JpegFile> encodeSdrJpeg(const picture::RgbImage& sdr, const std::vector<uint8_t>* icc, unsigned threads,
                                const JpegMetadata& metadata) {
  JpegFile out;
  std::string error;
  std::vector<Segment> segments;
  metadataSegments(metadata, {}, segments);
  if (!iccSegment(icc, segments, error)) return failed(error);
  if (!compress(sdr.bytes.data(), sdr.width, sdr.height, 3, kPrimaryQuality, segments, out.bytes, error, threads))
    return failed("libjpeg: " + error);
  out.primaryBytes = out.bytes.size();
  return out;
}

Outcome<JpegFile> encodeGainMapJpeg(const picture::RgbImage& sdr, const picture::GreyImage& gainMap,
                                    const colour::GainMapValues& values, const std::vector<uint8_t>* icc,
                                    unsigned threads, const JpegMetadata& metadata, int gainMapQuality) {
  JpegFile out;
  std::string error;
  std::vector<uint8_t> map;
  if (!compress(gainMap.bytes.data(), gainMap.width, gainMap.height, 1, gainMapQuality,
                {{JPEG_APP0 + 1, gainMapXmp(values)}, {JPEG_APP0 + 2, isoGainMapMetadata(values)}}, map, error,
                threads))
    return failed("libjpeg (gain map): " + error);
  std::vector<Segment> segments;
  metadataSegments(metadata, directoryDescription(map.size()), segments);
  if (!iccSegment(icc, segments, error)) return failed(error);
  segments.push_back({JPEG_APP0 + 2, isoGainMapVersion()});
  // Placeholder, filled in once the primary's size is known.
  segments.push_back(
      {JPEG_APP0 + 2, std::string(kMpfSignature) + std::string(kMpfPayload - kMpfSignature.size(), '\0')});
  if (!compress(sdr.bytes.data(), sdr.width, sdr.height, 3, kPrimaryQuality, segments, out.bytes, error, threads))
    return failed("libjpeg: " + error);
  const size_t tiff = findMpfPayload(out.bytes);
  if (tiff == 0 || out.bytes.size() > UINT32_MAX || map.size() > UINT32_MAX - out.bytes.size())
    return failed("the picture is too large for the multi-picture index");
  // Offsets of the index count from its own byte-order mark; the primary's offset is 0.
  uint8_t* m = out.bytes.data() + tiff;
  m[0] = 'M', m[1] = 'M', storeBe16(m + 2, 0x002A), storeBe32(m + 4, kMpfIfdOffset);
  uint8_t* ifd = m + kMpfIfdOffset;
  storeBe16(ifd, 3);
  storeBe16(ifd + 2, 0xB000), storeBe16(ifd + 4, 7), storeBe32(ifd + 6, 4), std::memcpy(ifd + 10, "0100", 4);
  storeBe16(ifd + 14, 0xB001), storeBe16(ifd + 16, 4), storeBe32(ifd + 18, 1), storeBe32(ifd + 22, 2);
  storeBe16(ifd + 26, 0xB002), storeBe16(ifd + 28, 7), storeBe32(ifd + 30, 32), storeBe32(ifd + 34, kMpfEntriesOffset);
  storeBe32(ifd + 38, 0);  // no further IFD
  uint8_t* entry = m + kMpfEntriesOffset;
  storeBe32(entry, kMpfPrimaryAttribute), storeBe32(entry + 4, uint32_t(out.bytes.size())), storeBe32(entry + 8, 0);
  storeBe32(entry + 12, 0);
  entry += 16;
  storeBe32(entry, 0), storeBe32(entry + 4, uint32_t(map.size())),
      storeBe32(entry + 8, uint32_t(out.bytes.size() - tiff));
  storeBe32(entry + 12, 0);
  out.primaryBytes = out.bytes.size();
  out.bytes.insert(out.bytes.end(), map.begin(), map.end());
  return out;
}

std::vector<uint8_t> encodeGreyJpeg(const picture::GreyImage& picture, int quality, unsigned threads) {
  std::vector<uint8_t> out;
  std::string error;
  // Only the decoded samples are measured, which the tables do not change: the fast strips do.
  if (!compress(picture.bytes.data(), picture.width, picture.height, 1, quality, {}, out, error, threads, false))
    out.clear();
  return out;
}

namespace {

// Kept apart from its caller so that setjmp sees no automatic variables change.
bool decodeRows(std::span<const uint8_t> bytes, bool grey, const std::function<bool(const JpegHeader&)>& check,
                const std::function<void(uint32_t, const uint8_t*)>& row, std::vector<uint8_t>& line,
                std::string& error) {
  jpeg_decompress_struct info{};
  JpegError e{};
  info.err = e.handler();
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    error = e.message;
    return false;
  }
  readHeader(info, bytes.data(), bytes.size());
  const JpegHeader header{info.image_width, info.image_height, info.num_components,
                          info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK};
  if (check && !check(header)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = grey || info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  line.resize(size_t(info.output_width) * unsigned(info.output_components));
  while (info.output_scanline < info.output_height) {
    const uint32_t y = info.output_scanline;
    JSAMPROW at = line.data();
    jpeg_read_scanlines(&info, &at, 1);
    row(y, line.data());
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

bool decodeJpeg(std::span<const uint8_t> bytes, bool grey, const std::function<bool(const JpegHeader&)>& check,
                const std::function<void(uint32_t, const uint8_t*)>& row, std::string& error) {
  std::vector<uint8_t> line;
  return decodeRows(bytes, grey, check, row, line, error);
}

bool decodeGreyJpeg(const std::vector<uint8_t>& bytes, const std::function<void(uint32_t, const uint8_t*)>& row) {
  std::string error;
  return !bytes.empty() && decodeJpeg(bytes, true, nullptr, row, error);
}

}  // namespace z8::encode

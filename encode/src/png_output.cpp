#include "z8/encode/png_output.h"

#include <fcntl.h>
#include <libdeflate.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>  // adler32_combine

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

#include "z8/base/atomic_file.h"
#include "z8/bytes.h"
#include "z8/encode/huffman_deflate.h"
#include "z8/encode/png_filter.h"
#include "z8/encode/strip_deflate.h"

namespace z8::encode {
namespace {

struct PngFailure {
  std::string message;
};

void onError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->message = message ? message : "libpng error";
  png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Kept apart from the caller's frame so that setjmp sees no automatic variables change.
// Writes the signature and every chunk before the image data.
// mDCV lists red, green and blue; a file's mdcv lists its primaries in HEVC's order, which
// only convention makes green, blue, red. So each is placed by its chromaticity: red has the
// largest x, green the largest y of the other two.
std::vector<uint8_t> masteringDisplayChunk(const hif::MasteringDisplay& m) {
  int red = 0;
  for (int i = 1; i < 3; ++i)
    if (m.primaries[i].x > m.primaries[red].x) red = i;
  int green = red == 0 ? 1 : 0, blue = 3 - red - green;
  if (m.primaries[blue].y > m.primaries[green].y) std::swap(green, blue);
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v, int bytes) {
    for (int b = bytes - 1; b >= 0; --b) out.push_back(uint8_t(v >> (8 * b)));
  };
  for (int i : {red, green, blue}) put(m.primaries[i].x, 2), put(m.primaries[i].y, 2);
  put(m.whitePoint.x, 2), put(m.whitePoint.y, 2);
  put(m.maxLuminance, 4), put(m.minLuminance, 4);
  return out;
}

struct Chunk {
  const char* type;
  std::vector<uint8_t> data;
};

// The chunks libpng 1.6.39 does not know, written by hand before the image data. Made before
// libpng is called, whose errors jump past the objects of the frames they leave.
std::vector<Chunk> metadataChunks(const PngMetadata& m) {
  std::vector<Chunk> chunks;
  if (m.lightLevel) {
    std::vector<uint8_t> clli;
    for (uint32_t v : {m.lightLevel->maxContentLight, m.lightLevel->maxFrameAverage}) appendBe32(clli, v);
    chunks.push_back({"cLLI", std::move(clli)});
  }
  if (m.masteringDisplay) chunks.push_back({"mDCV", masteringDisplayChunk(*m.masteringDisplay)});
  if (!m.exif.empty()) chunks.push_back({"eXIf", std::vector<uint8_t>(m.exif.begin(), m.exif.end())});
  if (!m.xmp.empty()) {
    // Keyword, then no compression, no language tag and no translated keyword.
    static constexpr char kKeyword[] = "XML:com.adobe.xmp";
    std::vector<uint8_t> itxt(kKeyword, kKeyword + sizeof kKeyword);
    itxt.insert(itxt.end(), {0, 0, 0, 0});
    itxt.insert(itxt.end(), m.xmp.begin(), m.xmp.end());
    chunks.push_back({"iTXt", std::move(itxt)});
  }
  return chunks;
}

bool writeHeader(FILE* file, const picture::RgbImage& image, const PngColour& colour, const std::vector<Chunk>& extra,
                 PngFailure& failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, onError, onWarning);
  if (!png) {
    failure.message = "cannot create the PNG writer";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    failure.message = "cannot create the PNG writer";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  // libpng refuses sides over 1,000,000 by default; PNG itself allows 2^31 - 1.
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
  png_set_IHDR(png, info, image.width, image.height, int(image.bitDepth),
               image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  if (colour.srgbChunk) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (colour.iccProfile)
    png_set_iCCP(png, info, colour.iccName, PNG_COMPRESSION_TYPE_BASE, colour.iccProfile->data(),
                 png_uint_32(colour.iccProfile->size()));
  png_write_info(png, info);
  // libpng 1.6.39 has no cICP support; the chunk must come before IDAT, so write it by hand
  // between the header chunks and the image data.
  png_byte cicp[4] = {colour.primaries, colour.transfer, colour.matrix, colour.fullRange};
  if (colour.cicpChunk) png_write_chunk(png, reinterpret_cast<png_const_bytep>("cICP"), cicp, sizeof cicp);
  for (const Chunk& c : extra)
    png_write_chunk(png, reinterpret_cast<png_const_bytep>(c.type), c.data.data(), c.data.size());
  png_destroy_write_struct(&png, &info);
  return true;
}

bool writeAll(int fd, const uint8_t* data, size_t n, PngFailure& failure) {
  std::string problem = writeAllTo(fd, {data, n});
  if (problem.empty()) return true;
  failure.message = std::move(problem);
  return false;
}

// One IDAT chunk: length, type, data (at offset 8, already in place), CRC of type and data.
size_t closeChunk(uint8_t* chunk, size_t dataSize) {
  storeBe32(chunk, uint32_t(dataSize));
  std::memcpy(chunk + 4, "IDAT", 4);
  storeBe32(chunk + 8 + dataSize, libdeflate_crc32(0, chunk + 4, dataSize + 4));
  return dataSize + 12;
}

// About 512 KiB of filtered rows per strip: enough strips to share among threads, few enough
// bytes held by each, and each
// strip's deflate blocks long enough to cost nothing extra. Strip bounds depend on the
// picture alone, so the file is the same whatever the number of threads.
constexpr size_t kStripBytes = size_t(512) << 10;
// Strips whose bytes carry at least this much entropy are not worth a search for repeats.
// Measured on the benchmark's pictures: the 16-bit grid, noise in every low byte, has strips of
// 6.7 to 6.9 bits a byte, where libdeflate gains 1 % over Huffman codes at three times the
// time; the scene's strips have at most 3.9, the SDR renditions' at most 4.1.
constexpr double kRandomBitsPerByte = 6.5;
// Pictures of at most this many filtered bytes take libdeflate's slowest level, which costs a
// few milliseconds at their size and gains 5 to 10 % on the samples.
constexpr size_t kSmallPictureBytes = 128 * 1024;
constexpr int kSmallPictureLevel = 12;
// The filter trial: the first bytes of a strip coded fast, filtered per row and unfiltered.
constexpr size_t kTrialBytes = 64 * 1024;
constexpr int kTrialLevel = 1;
// The trial's smaller size over its bytes also foretells what a slower search gains, measured
// on the benchmark's pictures. Strips that shrink 100-fold or more are runs, which zlib's
// level 9 codes 2 % smaller than any of libdeflate's levels, and as fast. At 10-fold or more
// (a near-black frame: a few grey levels, whose every 3 bytes begin a dozen sequences) the
// longest matches lie deep in the hash chains: zlib's level 9 with a chain of 2560 and a
// short lazy search codes within 1.05 of optipng's, where libdeflate's level 6 is 1.33 times
// it and 10 1.07; libdeflate's 11 is 9 % smaller at twice the time. At 4-fold or more (smooth
// gradients) level 8 is 4 % smaller than 6, within 1.05 of optipng's where 6 is not. They
// cost 6 to 30 times level 6's time, spent only where the strips are small to begin with:
// not on the grids of noise nor on photographs. 8-bit strips that barely halve (photographs
// under noise) take level 4: 1 to 2 % larger, 35 % faster.
constexpr double kRunsRatio = 0.01, kNearBlackRatio = 0.1, kSmoothRatio = 0.25, kNoisyEightBitRatio = 0.4;
constexpr int kSmoothLevel = 8, kNoisyEightBitLevel = 4;
// zlib's level, for strips of runs and near-black ones, and the latter's search.
constexpr int kZlibLevel = 9;
constexpr ZlibStripDeflater::Search kNearBlackSearch{4, 16, 258, 2560};
// Strips coded smaller than this share an IDAT chunk (12 bytes each, a few per cent of a
// near-black SDR picture), up to kSharedChunkBytes.
constexpr size_t kSmallStripBytes = 16 * 1024;
constexpr size_t kSharedChunkBytes = 256 * 1024;

struct Strip {
  std::unique_ptr<uint8_t[]> chunk;  // a whole IDAT chunk
  size_t chunkSize = 0;
  uint32_t adler = 0;  // of the strip's filtered rows
  size_t filteredSize = 0;
  bool ready = false;
};

// One worker's tools: the row filter, the coders, and room for a strip's filtered rows.
struct StripCoder {
  StripCoder(const picture::RgbImage& image, const PngCompression& compression, uint32_t rowsPerStrip)
      : image(image),
        compression(compression),
        filteredRow(image.rowBytes() + 1),
        filter(image.rowBytes(), unsigned(image.pixelBytes())),
        filtered(new uint8_t[size_t(rowsPerStrip) * filteredRow]) {}

  // The search's coders, made for the first strip that needs each: strips of noise, all of a
  // grid's, never do.
  StripDeflater& deflaterFor(int level) {
    std::optional<StripDeflater>& d = deflaters[size_t(level)];
    if (!d) d.emplace(level);
    return *d;
  }
  void makeTrial() {
    if (trial || !compression.choosePerRow) return;
    trial.emplace(kTrialLevel);
    trialRows.reset(new uint8_t[kTrialBytes]);
    trialOut.reset(new uint8_t[StripDeflater::bound(kTrialBytes)]);
  }

  // libdeflate's level for the picture's rows.
  static int levelFor(const picture::RgbImage& image, const PngCompression& compression) {
    if (compression.deflateLevel == 0) return 0;
    if ((image.rowBytes() + 1) * image.height <= kSmallPictureBytes) return kSmallPictureLevel;
    return image.bitDepth == 8 ? compression.eightBitLevel : compression.deflateLevel;
  }

  // Filters rows [first, first + count) as the settings ask; answers the filtered bytes.
  std::span<uint8_t> filterRows(uint32_t first, uint32_t count) {
    for (uint32_t y = first; y < first + count; ++y)
      filter.filter(image.row(y), y ? image.row(y - 1) : nullptr, compression.choosePerRow,
                    filtered.get() + size_t(y - first) * filteredRow);
    return {filtered.get(), size_t(count) * filteredRow};
  }

  // Rows whose low bytes are noise, which a filter cannot predict, often deflate smaller
  // unfiltered: their high bytes then repeat (dark pictures, say), where differences turn every
  // small negative step into 0xff. A fast trial on the strip's first bytes decides, and the
  // strip's rows are then rewritten unfiltered in place; the choice depends on the rows alone.
  // Answers the trial's smaller size over its bytes; none without a trial.
  std::optional<double> chooseRows(std::span<uint8_t> rows, uint32_t first, uint32_t count) {
    makeTrial();
    if (!trial) return std::nullopt;
    const size_t n = std::min(rows.size(), kTrialBytes);
    for (size_t at = 0; at < n; at += filteredRow) {
      const size_t take = std::min(filteredRow, n - at);
      trialRows[at] = uint8_t(PngFilter::none);
      std::memcpy(trialRows.get() + at + 1, image.row(first + uint32_t(at / filteredRow)), take - 1);
    }
    const size_t filteredSize = trial->deflate(rows.first(n), true, trialOut.get());
    const size_t plainSize = trial->deflate({trialRows.get(), n}, true, trialOut.get());
    if (filteredSize == 0 || plainSize == 0) return std::nullopt;
    if (plainSize >= filteredSize) return double(filteredSize) / double(n);
    for (uint32_t y = first; y < first + count; ++y) {
      uint8_t* out = rows.data() + size_t(y - first) * filteredRow;
      out[0] = uint8_t(PngFilter::none);
      std::memcpy(out + 1, image.row(y), image.rowBytes());
    }
    return double(plainSize) / double(n);
  }

  // Filters and codes rows [first, first + count) into `out`: answers the bytes coded, for
  // the checksum, and the size they take, 0 if the coder failed.
  std::pair<std::span<const uint8_t>, size_t> code(uint32_t first, uint32_t count, bool last, uint8_t* out) {
    const std::span<uint8_t> rows = filterRows(first, count);
    if (compression.deflateLevel == 0 || nearlyRandom(rows)) return {rows, huffmanDeflate(rows, last, out)};
    const std::optional<double> ratio = chooseRows(rows, first, count);
    int level = levelFor(image, compression);
    const bool small = (image.rowBytes() + 1) * image.height <= kSmallPictureBytes;
    if (ratio && compression.levelByTrial && !small) {
      if (*ratio < kRunsRatio) {
        if (!runs) runs.emplace(kZlibLevel);
        return {rows, runs->deflate(rows, last, out)};
      }
      if (*ratio < kNearBlackRatio) {
        if (!nearBlack) nearBlack.emplace(kZlibLevel, kNearBlackSearch);
        return {rows, nearBlack->deflate(rows, last, out)};
      }
      if (*ratio < kSmoothRatio)
        level = std::max(level, kSmoothLevel);
      else if (image.bitDepth == 8 && *ratio >= kNoisyEightBitRatio)
        level = std::min(level, kNoisyEightBitLevel);
    }
    return {rows, deflaterFor(level).deflate(rows, last, out)};
  }

  // Rows whose bytes are close to random (noise in the low bytes of 16-bit samples, say) leave
  // back-references little to find: the search then spends its time for about 1 %. Such a
  // strip is coded with Huffman codes only, which the byte counts' entropy foretells; either
  // way the pieces join, and the choice depends on the rows alone.
  static bool nearlyRandom(std::span<const uint8_t> strip) {
    uint64_t counts[256] = {};
    for (uint8_t b : strip) ++counts[b];
    double bits = 0;
    const double n = double(strip.size());
    for (uint64_t c : counts)
      if (c) bits -= double(c) * std::log2(double(c) / n);
    return bits >= kRandomBitsPerByte * n;
  }

  static size_t bound(const PngCompression& compression, size_t bytes) {
    return compression.deflateLevel > 0 ? std::max(StripDeflater::bound(bytes), huffmanDeflateBound(bytes))
                                        : huffmanDeflateBound(bytes);
  }

  const picture::RgbImage& image;
  const PngCompression& compression;
  const size_t filteredRow;
  PngRowFilter filter;
  std::unique_ptr<uint8_t[]> filtered;
  std::optional<StripDeflater> deflaters[13];  // by level
  std::optional<ZlibStripDeflater> runs;       // for strips of runs
  std::optional<ZlibStripDeflater> nearBlack;  // for near-black strips
  std::optional<StripDeflater> trial;          // the filter trial's coder
  std::unique_ptr<uint8_t[]> trialRows;        // the trial's rows unfiltered
  std::unique_ptr<uint8_t[]> trialOut;
};

// The image data as one zlib stream over IDAT chunks: each strip of rows is filtered and
// deflated on its own, the strips joined in order; the main thread writes each chunk as soon
// as it and those before it are done.
bool writeImageData(int fd, const picture::RgbImage& image, const PngCompression& compression, unsigned threads,
                    PngFailure& failure) {
  const size_t filteredRow = image.rowBytes() + 1;
  const uint32_t rowsPerStrip = uint32_t(std::clamp<size_t>(kStripBytes / filteredRow, 1, image.height));
  const uint32_t strips = (image.height + rowsPerStrip - 1) / rowsPerStrip;
  std::vector<Strip> done(strips);
  std::mutex mutex;
  std::condition_variable changed;  // a strip done, a strip written, or a failure
  std::atomic<uint32_t> nextStrip{0};
  std::atomic<bool> stop{false};
  std::string workerError;
  // Written chunks' buffers go back to the workers, which would otherwise fault in fresh
  // pages for every strip.
  std::vector<std::unique_ptr<uint8_t[]>> spare;
  const size_t chunkCapacity = 14 + StripCoder::bound(compression, size_t(rowsPerStrip) * filteredRow);
  const unsigned helpers = std::max(1u, std::min(threads, strips));
  // Workers stay at most this many strips ahead of the writing, so that a slow disk (or a
  // descheduled writer) does not pile up coded strips in memory: 8 MiB at most on 8 threads,
  // which keeps the HDR PNG's peak within 8 bytes a pixel. One strip ahead per worker stalled
  // them on a loaded machine (the grid's PNG 10 % slower as a whole process); two did not. Not
  // when the work is done before any writing, on this thread alone.
  const uint32_t ahead = 2 * helpers;
  uint32_t writtenStrips = 0;
  bool aheadOfWriting = true;

  auto work = [&] {
    auto failed = [&](const char* why) {
      std::lock_guard lock(mutex);
      if (workerError.empty()) workerError = why;
      stop = true;
      changed.notify_all();
    };
    try {
      StripCoder coder(image, compression, rowsPerStrip);
      for (uint32_t s; !stop && (s = nextStrip++) < strips;) {
        const uint32_t first = s * rowsPerStrip, count = std::min(rowsPerStrip, image.height - first);
        Strip strip;
        const size_t head = s == 0 ? 2 : 0;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return stop || !aheadOfWriting || s < writtenStrips + ahead; });
          if (stop) break;
          if (!spare.empty()) strip.chunk = std::move(spare.back()), spare.pop_back();
        }
        if (!strip.chunk) strip.chunk.reset(new uint8_t[chunkCapacity]);
        if (head) StripDeflater::header(StripCoder::levelFor(image, compression), strip.chunk.get() + 8);
        const auto [input, size] = coder.code(first, count, s + 1 == strips, strip.chunk.get() + 8 + head);
        if (size == 0) return failed("the image data could not be compressed");
        strip.chunkSize = closeChunk(strip.chunk.get(), head + size);
        strip.filteredSize = input.size();
        strip.adler = libdeflate_adler32(1, input.data(), input.size());
        strip.ready = true;
        std::lock_guard lock(mutex);
        done[s] = std::move(strip);
        changed.notify_all();
      }
    } catch (const std::bad_alloc&) { failed("out of memory"); }
  };

  std::vector<std::thread> pool;
  for (unsigned t = 0; t < helpers; ++t) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) { break; }
  }
  // Without a thread of its own the work is done here first, then written.
  if (pool.empty()) {
    aheadOfWriting = false;
    work();
  }
  bool ok = true;
  uint32_t adler = 1;
#ifdef SYNC_FILE_RANGE_WRITE
  off_t written = ::lseek(fd, 0, SEEK_CUR);
#endif
  auto put = [&](const uint8_t* bytes, size_t n) {
    if (!writeAll(fd, bytes, n, failure)) return false;
#ifdef SYNC_FILE_RANGE_WRITE
    // Starts the disk writing now, so that the closing fsync has little left to wait for.
    (void)::sync_file_range(fd, written, off_t(n), SYNC_FILE_RANGE_WRITE);
    written += off_t(n);
#endif
    return true;
  };
  // Small strips' data, gathered into one chunk after the room for its length and type.
  std::vector<uint8_t> shared(8);
  auto putShared = [&] {
    if (shared.size() == 8) return true;
    shared.resize(shared.size() + 4);
    const size_t n = closeChunk(shared.data(), shared.size() - 12);
    shared.resize(8);
    return put(shared.data(), n);
  };
  for (uint32_t s = 0; s < strips && ok; ++s) {
    Strip strip;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return done[s].ready || stop; });
      if (!done[s].ready) {
        failure.message = workerError;
        ok = false;
        break;
      }
      strip = std::move(done[s]);
    }
    adler = uint32_t(adler32_combine(adler, strip.adler, z_off_t(strip.filteredSize)));
    const size_t dataSize = strip.chunkSize - 12;
    if (dataSize < kSmallStripBytes) {
      shared.insert(shared.end(), strip.chunk.get() + 8, strip.chunk.get() + 8 + dataSize);
      if (shared.size() >= kSharedChunkBytes) ok = putShared();
    } else {
      ok = putShared() && put(strip.chunk.get(), strip.chunkSize);
    }
    std::lock_guard lock(mutex);
    spare.push_back(std::move(strip.chunk));
    writtenStrips = s + 1;
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    if (!ok) stop = true;
    changed.notify_all();
  }
  for (auto& t : pool) t.join();
  if (!ok) return false;

  // The checksum ends the last chunk of small strips, or is a chunk of its own.
  shared.resize(shared.size() + 4);
  storeBe32(shared.data() + shared.size() - 4, adler);
  static constexpr uint8_t kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
  return putShared() && writeAll(fd, kEnd, sizeof kEnd, failure);
}

bool encode(FILE* file, const picture::RgbImage& image, const PngColour& colour, const PngCompression& compression,
            const PngMetadata& metadata, unsigned threads, PngFailure& failure) {
  if (!writeHeader(file, image, colour, metadataChunks(metadata), failure)) return false;
  if (std::fflush(file) != 0) {
    failure.message = std::strerror(errno);
    return false;
  }
  return writeImageData(::fileno(file), image, compression, threads, failure);
}

}  // namespace

Outcome<> writePngAtomically(const std::string& path, const picture::RgbImage& image, const PngColour& colour,
                             unsigned threads, const PngCompression& compression, const PngMetadata& metadata) {
  std::string error = writeAtomically(path, "the PNG", [&](int fd) -> std::string {
    // libpng writes the header through stdio; a stream of its own keeps the descriptor ours.
    int own = ::dup(fd);
    FILE* file = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (!file) {
      std::string e = std::strerror(errno);
      if (own >= 0) ::close(own);
      return e;
    }
    PngFailure failure;
    bool ok = encode(file, image, colour, compression, metadata, threads, failure);
    if (ok && std::fflush(file) != 0) ok = false, failure.message = std::strerror(errno);
    if (std::fclose(file) != 0 && ok) ok = false, failure.message = std::strerror(errno);
    return ok ? std::string() : failure.message;
  });
  if (!error.empty()) return Failure{ExitStatus::outputFailed, error + "."};
  return Passed{};
}

}  // namespace z8::encode

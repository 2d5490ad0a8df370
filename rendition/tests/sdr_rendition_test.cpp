// The SDR rendition against the library the tests load (z8_hdr_compute where it is built,
// else its CPU stand-in).
#include "z8/encode/gain_map_jpeg.h"
#include "z8/rendition/sdr_rendition.h"

#include <gtest/gtest.h>
#include "z8/base/stop_signals.h"
#include <filesystem>
#include <thread>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace z8::rendition {
namespace {

std::unique_ptr<ComputeLibrary> openLibrary() {
  auto lib = ComputeLibrary::load(Z8_COMPUTE_LIBRARY);
  EXPECT_TRUE(lib.ok()) << lib.failure().message;
  if (!lib.ok()) return nullptr;
  EXPECT_TRUE(lib.value()->open().ok());
  return std::move(lib.value());
}

// A full-range BT.2020 image, 4:2:2, of luma codes that rise along both axes, grey chroma except
// for a red corner; `brightest` is the top luma code.
picture::YcbcrImage ramp(uint32_t w, uint32_t h, uint16_t brightest) {
  picture::YcbcrImage img = picture::YcbcrImage::blank(w, h, 2);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) img.y[size_t(y) * w + x] = uint16_t(brightest * (x + y) / (w + h - 2));
  for (size_t i = 0; i < img.cb.size(); ++i) img.cb[i] = img.cr[i] = 512;
  img.cr[0] = 900;
  return img;
}

colour::ConversionOptions fullRange2020() {
  colour::ConversionOptions o;
  o.weights = colour::lumaWeightsFor(9);
  o.fullRange = true;
  return o;
}

Rendition rendered(const picture::PlaneSource& image, ComputeLibrary& lib, const RenditionRequest& request) {
  Outcome<Rendition> r = renderSdr(image, fullRange2020(), lib, request);
  EXPECT_TRUE(r.ok()) << r.failure().message;
  return r.ok() ? std::move(r.value()) : Rendition{};
}

TEST(SdrRendition, TurnsThePictureAsTheImageIsShown) {
  auto lib = openLibrary();
  if (!lib) return;
  picture::YcbcrImage img = ramp(9, 5, 900);
  RenditionRequest request;
  request.gainMap = true;
  Rendition upright = rendered(img, *lib, request);
  ASSERT_FALSE(HasFailure());
  for (uint32_t q = 1; q < 4; ++q) {
    request.rotation = q;
    Rendition turned = rendered(img, *lib, request);
    ASSERT_FALSE(HasFailure());
    const uint32_t tw = turned.sdr.width;
    EXPECT_EQ(tw, q == 2 ? 9u : 5u);
    // q quarter turns anticlockwise move source (x, y) to q=1: (y, w-1-x); 2: (w-1-x, h-1-y); 3: (h-1-y, x).
    for (uint32_t y = 0; y < 5; ++y)
      for (uint32_t x = 0; x < 9; ++x) {
        uint32_t dx = q == 1 ? y : q == 2 ? 8 - x : 4 - y;
        uint32_t dy = q == 1 ? 8 - x : q == 2 ? 4 - y : x;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(turned.sdr.bytes[3 * (size_t(dy) * tw + dx) + c], upright.sdr.bytes[3 * (size_t(y) * 9 + x) + c])
              << q;
        ASSERT_EQ(turned.gainMap.bytes[size_t(dy) * tw + dx], upright.gainMap.bytes[size_t(y) * 9 + x]) << q;
      }
  }
}

// The map is as small as the ratio's detail allows: a gentle ramp needs a quarter of the size per
// side, luma that alternates from pixel to pixel needs every pixel. Near black, where SDR and HDR
// differ by less than the offsets, the ratio is flat in either primaries: noise between black and
// a code above it needs no boost either way.
TEST(SdrRendition, StoresTheGainMapSmallerWhereTheRatioIsSmooth) {
  auto lib = openLibrary();
  if (!lib) return;
  picture::YcbcrImage checker = ramp(256, 192, 700);
  picture::YcbcrImage nearBlack = ramp(256, 192, 700);
  for (uint32_t y = 0; y < 192; ++y)
    for (uint32_t x = 0; x < 256; ++x) {
      checker.y[size_t(y) * 256 + x] = (x + y) % 2 ? 900 : 150;
      nearBlack.y[size_t(y) * 256 + x] = (x * 7 + y * 3) % 5 ? 0 : 40;
    }
  struct Row {
    const char* label;
    picture::YcbcrImage image;
    uint32_t rotation, width, height;
    bool p3 = false;
  } rows[] = {
      {"gentle ramp", ramp(256, 192, 700), 0, 64, 48},
      {"gentle ramp, turned", ramp(256, 192, 700), 1, 48, 64},
      {"gentle ramp, Display P3", ramp(256, 192, 700), 0, 64, 48, true},
      {"alternating luma", checker, 0, 256, 192},
      {"near-black noise", nearBlack, 0, 64, 48},
      {"near-black noise, Display P3", nearBlack, 0, 64, 48, true},
  };
  for (const auto& row : rows) {
    RenditionRequest request;
    request.gainMap = true;
    request.rotation = row.rotation;
    request.p3 = row.p3;
    Rendition r = rendered(row.image, *lib, request);
    ASSERT_FALSE(HasFailure()) << row.label;
    EXPECT_EQ(r.gainMap.width, row.width) << row.label;
    EXPECT_EQ(r.gainMap.height, row.height) << row.label;
    EXPECT_EQ(r.gainMap.bytes.size(), size_t(row.width) * row.height) << row.label;
    EXPECT_LT(r.gainMapValues.minLog2, r.gainMapValues.maxLog2) << row.label;
    // Threads enough to try the qualities at once choose the same map.
    request.threads = 8;
    const Rendition many = rendered(row.image, *lib, request);
    EXPECT_EQ(many.gainMapQuality, r.gainMapQuality) << row.label;
    EXPECT_TRUE(many.gainMap.bytes == r.gainMap.bytes && many.gainMap.width == r.gainMap.width) << row.label;
    // The quality is the lowest whose decoded map keeps the ratio: lowered for the smooth ramp's
    // map, and never so low that the checkerboard's per-pixel ratio is lost.
    if (row.width < 256) { EXPECT_LT(r.gainMapQuality, colour::kGainMapQuality) << row.label; }
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(encode::decodeGreyJpeg(
        encode::encodeGreyJpeg(r.gainMap, r.gainMapQuality, 1),
        [&](uint32_t, const uint8_t* line) { decoded.insert(decoded.end(), line, line + r.gainMap.width); }))
        << row.label;
    ASSERT_EQ(decoded.size(), r.gainMap.bytes.size()) << row.label;
    size_t far = 0;
    for (size_t i = 0; i < decoded.size(); ++i)
      far += std::abs(colour::gainMapBoost(decoded[i], r.gainMapValues) -
                      colour::gainMapBoost(r.gainMap.bytes[i], r.gainMapValues)) > kGainMapTolerance;
    EXPECT_LE(far * 100, decoded.size()) << row.label << ": " << far << " map pixels lost";
  }
}

TEST(SdrRendition, CoversImagesOfManyBatchesWhoseRowsStraddleThem) {
  auto lib = openLibrary();
  if (!lib) return;
  // 1,003 x 700 = 702,100 pixels: three batches, none of them ending on a row.
  picture::YcbcrImage img = ramp(1003, 700, 1000);
  RenditionRequest request;
  request.threads = 3;
  Rendition r = rendered(img, *lib, request);
  ASSERT_FALSE(HasFailure());
  // Three conversion batches; the peak pass sends only the ramp's brightest pixels, one batch.
  EXPECT_EQ(r.dispatches, 3u + 1u);
  // (Away from the red corner.) A one-row image of every pixel's own signal converts each pixel alone: the same codes.
  const uint32_t probes[][2] = {{4, 0}, {1002, 0}, {500, 261}, {1002, 699}, {3, 699}};
  for (const auto& p : probes) {
    picture::YcbcrImage one = picture::YcbcrImage::blank(2, 1, 2);
    one.y = {img.y[size_t(p[1]) * 1003 + p[0]], img.y[size_t(p[1]) * 1003 + p[0]]};
    one.cb = {512}, one.cr = {512};
    // Same white as the whole image, so that the tone map matches.
    ComputeTimings t;
    colour::SignalRows rows(one, fullRange2020());
    float rgb[6], out[8];
    rows.row(0, rgb);
    ASSERT_EQ(lib->dispatch({.pq = true, .pqPeak = r.white}, rgb, 1, out, t), DispatchCode::ok);
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(r.sdr.bytes[3 * (size_t(p[1]) * 1003 + p[0]) + c], std::lround(out[c] * 255), 1)
          << p[0] << "," << p[1];
  }
}

TEST(SdrRendition, GivesTheSamePictureOnAnyNumberOfHandles) {
  auto lib = openLibrary();
  if (!lib) return;
  std::vector<std::unique_ptr<ComputeLibrary>> more;
  std::vector<ComputeLibrary*> three = {lib.get()};
  for (int i = 0; i < 2; ++i) {
    more.push_back(openLibrary());
    ASSERT_TRUE(more.back());
    three.push_back(more.back().get());
  }
  // Nine batches a pass, so that every handle takes several, and a turn, so that the threads
  // store into columns of the output.
  picture::YcbcrImage img = ramp(1500, 1570, 1000);
  for (bool pq : {true, false}) {
    RenditionRequest request;
    request.pq = pq;
    request.gainMap = true;
    request.rotation = 1;
    request.threads = 3;
    Rendition alone = rendered(img, *lib, request);
    Outcome<Rendition> shared = renderSdr(img, fullRange2020(), three, request);
    ASSERT_TRUE(shared.ok()) << shared.failure().message;
    const Rendition& r = shared.value();
    EXPECT_EQ(r.measuredPeak, alone.measuredPeak) << pq;
    EXPECT_EQ(r.white, alone.white) << pq;
    EXPECT_TRUE(r.sdr.bytes == alone.sdr.bytes) << pq;
    EXPECT_TRUE(r.gainMap.bytes == alone.gainMap.bytes) << pq;
    EXPECT_EQ(r.gainMapValues.minLog2, alone.gainMapValues.minLog2) << pq;
    EXPECT_EQ(r.gainMapValues.maxLog2, alone.gainMapValues.maxLog2) << pq;
  }
}

// The library's peak pass over every pixel of the image, batch by batch.
float peakOfEveryPixel(const picture::PlaneSource& image, ComputeLibrary& lib) {
  colour::SignalRows rows(image, fullRange2020());
  std::vector<float> floats(size_t(3) * image.width * image.height);
  for (uint32_t y = 0; y < image.height; ++y) rows.row(y, floats.data() + size_t(3) * y * image.width);
  float peak = 0;
  ComputeTimings t;
  for (size_t at = 0; at < floats.size() / 3; at += ComputeLibrary::kMaxBatch) {
    const auto count = uint32_t(std::min<size_t>(ComputeLibrary::kMaxBatch, floats.size() / 3 - at));
    float batch = 0;
    EXPECT_EQ(lib.dispatch({.pq = true, .reducePeak = true}, floats.data() + 3 * at, count, &batch, t),
              DispatchCode::ok);
    peak = std::max(peak, batch);
  }
  return peak;
}

TEST(SdrRendition, MeasuresThePeakOfEveryPixelThoughItSendsOnlyTheBrightest) {
  auto lib = openLibrary();
  auto second = openLibrary();
  if (!lib || !second) return;
  ComputeLibrary* two[] = {lib.get(), second.get()};
  struct Row {
    const char* label;
    picture::YcbcrImage image;
  } rows[] = {
      {"one bright pixel on the last row of a batch", ramp(1500, 600, 700)},
      {"two highlights a hair apart in different batches", ramp(1500, 600, 700)},
      {"a flat light: every pixel is sent", ramp(1500, 600, 0)},
      {"black", ramp(700, 500, 0)},
  };
  rows[0].image.y[size_t(174) * 1500 + 3] = 1000;
  rows[1].image.y[size_t(10) * 1500 + 1400] = 950;
  rows[1].image.y[size_t(590) * 1500 + 20] = 951;
  for (uint16_t& y : rows[2].image.y) y = 800;
  for (auto& row : rows) {
    const float expected = peakOfEveryPixel(row.image, *lib);
    for (size_t handles : {1, 2}) {
      Outcome<Rendition> r =
          renderSdr(row.image, fullRange2020(), std::span<ComputeLibrary* const>(two, handles), RenditionRequest{});
      ASSERT_TRUE(r.ok()) << r.failure().message;
      EXPECT_EQ(r.value().measuredPeak, expected) << row.label << " on " << handles;
    }
  }
}

TEST(SdrRendition, KeepsAFullSizeMapOfEveryPixelsOwnRatioWhenTheRatioIsFine) {
  auto lib = openLibrary();
  if (!lib) return;
  // Bright noise: the tone map's ratio changes from pixel to pixel, so no smaller map holds it.
  picture::YcbcrImage img = ramp(64, 48, 900);
  uint32_t noise = 7;
  for (uint16_t& y : img.y) noise = noise * 1103515245u + 12345u, y = uint16_t(400 + (noise >> 16) % 600);
  RenditionRequest request;
  request.gainMap = true;
  Rendition r = rendered(img, *lib, request);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(r.gainMap.width, 64u);
  ASSERT_EQ(r.gainMap.height, 48u);
  colour::SignalRows rows(img, fullRange2020());
  std::vector<float> floats(3 * 64 * 48), out(4 * 64 * 48);
  for (uint32_t y = 0; y < 48; ++y) rows.row(y, floats.data() + 3 * 64 * y);
  ComputeTimings t;
  ASSERT_EQ(lib->dispatch({.pq = true, .pqPeak = r.white}, floats.data(), 64 * 48, out.data(), t), DispatchCode::ok);
  float lo = INFINITY, hi = -INFINITY;
  for (size_t i = 0; i < 64 * 48; ++i) lo = std::min(lo, out[4 * i + 3]), hi = std::max(hi, out[4 * i + 3]);
  // Ratios are kept to 1/2048 of a log2 step before they are coded.
  EXPECT_NEAR(r.gainMapValues.minLog2, lo, 1.0 / 2048);
  EXPECT_NEAR(r.gainMapValues.maxLog2, hi, 1.0 / 2048);
  for (size_t i = 0; i < 64 * 48; ++i)
    ASSERT_NEAR(r.gainMap.bytes[i], colour::gainMapCode(out[4 * i + 3], r.gainMapValues), 1) << i;
}

TEST(SdrRendition, TakesTheWhiteFromTheMeasuredPeakWithinItsLimits) {
  auto lib = openLibrary();
  if (!lib) return;
  struct Row {
    const char* label;
    uint16_t brightest;
    bool pq;
    float white;  // 0: the measured peak
    uint64_t dispatches;
  } rows[] = {
      {"dim PQ: the lowest white", 500, true, 600.0f, 2},
      {"bright PQ: the peak", 900, true, 0.0f, 2},
      {"PQ at the signal's top: the highest white", 1023, true, 10000.0f, 2},
      {"HLG: no peak pass", 900, false, 1000.0f, 1},
  };
  for (const auto& row : rows) {
    RenditionRequest request;
    request.pq = row.pq;
    Rendition r = rendered(ramp(64, 32, row.brightest), *lib, request);
    ASSERT_FALSE(HasFailure()) << row.label;
    EXPECT_EQ(r.dispatches, row.dispatches) << row.label;
    EXPECT_FLOAT_EQ(r.white, row.white > 0 ? row.white : r.measuredPeak) << row.label;
    EXPECT_EQ(r.measuredPeak > 0.0f, row.pq) << row.label;
  }
  EXPECT_FLOAT_EQ(whiteForPeak(NAN), 600.0f);
  EXPECT_FLOAT_EQ(whiteForPeak(12000.0f), 10000.0f);
}

TEST(SdrRendition, ReportsTheCallThatFailed) {
  auto lib = ComputeLibrary::load(Z8_FAILING_COMPUTE_LIBRARY);
  ASSERT_TRUE(lib.ok()) << lib.failure().message;
  ASSERT_TRUE(lib.value()->open().ok());
  Outcome<Rendition> r = renderSdr(ramp(8, 8, 700), fullRange2020(), *lib.value(), RenditionRequest{});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.failure().status, ExitStatus::computeFailed);
  EXPECT_EQ(r.failure().message,
            "z8_hdr_compute: z8_hdr_dispatch returned 3 (the GPU did not finish) in the conversion pass.");
  // One failing handle among several working ones fails the whole rendition with its call.
  auto working = openLibrary();
  auto failing = ComputeLibrary::load(Z8_FAILING_COMPUTE_LIBRARY);
  ASSERT_TRUE(working && failing.ok() && failing.value()->open().ok());
  ComputeLibrary* both[] = {working.get(), failing.value().get()};
  Outcome<Rendition> shared = renderSdr(ramp(1500, 800, 700), fullRange2020(), both, RenditionRequest{});
  ASSERT_FALSE(shared.ok());
  EXPECT_EQ(shared.failure().message, r.failure().message);
  auto missing = ComputeLibrary::load("/nonexistent/libz8_hdr_compute.so");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, ExitStatus::computeFailed);
  EXPECT_EQ(missing.failure().message.rfind("cannot load z8_hdr_compute (/nonexistent/libz8_hdr_compute.so): ", 0), 0u);
  // A FIFO would hang the loader, which reads it, for ever; a folder is no library either.
  const std::string fifo = ::testing::TempDir() + "z8-compute-fifo-" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/tmp")}) {
    auto notFile = ComputeLibrary::load(path);
    ASSERT_FALSE(notFile.ok()) << path;
    EXPECT_EQ(notFile.failure().message, "cannot load z8_hdr_compute (" + path + "): it is not a regular file.");
  }
  ::unlink(fifo.c_str());
}

// A library that crashes in a call (or as it loads), never returns from it or calls exit in it
// ends z8_host with status 13 and a line that names the call, as a program past its deadline would be ended; also while
// other handles' calls run at the same time on their threads.
TEST(SdrRenditionDeathTest, EndsWithItsOwnStatusWhenTheLibraryCrashesOrHangs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* library;
    const char* message;
    int handles;  // the first with the faulty library, the others with a working one
  } rows[] = {
      {"crash_load", "z8_host: z8_hdr_compute crashed in its loading \\(signal 11, SIGSEGV\\)\\.\n", 1},
      {"hang_load", "z8_host: z8_hdr_compute did not return from its loading within 1 s", 1},
      {"exit_load", "z8_host: z8_hdr_compute ended the program in its loading \\(it called exit\\)\\.\n", 1},
      {"exit_open", "z8_host: z8_hdr_compute ended the program in z8_hdr_open \\(it called exit\\)\\.\n", 1},
      {"exit_dispatch", "z8_host: z8_hdr_compute ended the program in z8_hdr_dispatch \\(it called exit\\)\\.\n", 1},
      {"exit_close", "z8_host: z8_hdr_compute ended the program in z8_hdr_close \\(it called exit\\)\\.\n", 1},
      {"crash_open", "z8_host: z8_hdr_compute crashed in z8_hdr_open \\(signal 11, SIGSEGV\\)\\.\n", 1},
      {"crash_dispatch", "z8_host: z8_hdr_compute crashed in z8_hdr_dispatch \\(signal 11, SIGSEGV\\)\\.\n", 1},
      {"crash_close", "z8_host: z8_hdr_compute crashed in z8_hdr_close \\(signal 11, SIGSEGV\\)\\.\n", 1},
      {"hang_open", "z8_host: z8_hdr_compute did not return from z8_hdr_open within 1 s", 1},
      {"hang_dispatch", "z8_host: z8_hdr_compute did not return from z8_hdr_dispatch within 1 s", 1},
      {"hang_close", "z8_host: z8_hdr_compute did not return from z8_hdr_close within 1 s", 1},
      {"crash_dispatch", "z8_host: z8_hdr_compute crashed in z8_hdr_dispatch \\(signal 11, SIGSEGV\\)\\.\n", 3},
      {"hang_dispatch", "z8_host: z8_hdr_compute did not return from z8_hdr_dispatch within 1 s", 3},
  };
  // Four batches a pass, so that the working handles keep calling while the faulty one hangs.
  picture::YcbcrImage small = ramp(9, 5, 900), large = ramp(1500, 600, 900);
  const std::string working = std::string(Z8_FAKE_COMPUTE_DIR) + "/libz8_fake_hdr_compute_working.so";
  for (const auto& row : rows) {
    const std::string path = std::string(Z8_FAKE_COMPUTE_DIR) + "/libz8_fake_hdr_compute_" + row.library + ".so";
    auto render = [&] {
      std::vector<std::unique_ptr<ComputeLibrary>> libs;
      std::vector<ComputeLibrary*> handles;
      for (int i = 0; i < row.handles; ++i) {
        auto lib = ComputeLibrary::load(i == 0 ? path : working, 1);
        if (!lib.ok() || !lib.value()->open().ok()) std::exit(99);
        libs.push_back(std::move(lib.value()));
        handles.push_back(libs.back().get());
      }
      (void)renderSdr(row.handles > 1 ? large : small, fullRange2020(), handles, {});
      libs.clear();
    };
    EXPECT_EXIT(render(), ::testing::ExitedWithCode(13), row.message) << row.library << " on " << row.handles;
  }
}

// A thread of the library's own that crashes between calls still ends z8_host with the library's
// status and a line naming it, and the run's temporary files are removed.
TEST(SdrRenditionDeathTest, NamesTheLibraryWhenItsOwnThreadCrashesBetweenCalls) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string temporary = ::testing::TempDir() + "z8-crash-later-" + std::to_string(::getpid());
  auto run = [&] {
    { std::ofstream(temporary) << "half"; }
    StopCleanup cleanup;
    cleanup.hold([&] { ::unlink(temporary.c_str()); });
    auto lib = ComputeLibrary::load(std::string(Z8_FAKE_COMPUTE_DIR) + "/libz8_fake_hdr_compute_crash_later.so", 1);
    if (!lib.ok() || !lib.value()->open().ok()) std::exit(99);
    std::this_thread::sleep_for(std::chrono::seconds(5));  // outside any call
    std::exit(98);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(13),
              "z8_host: z8_hdr_compute crashed between calls, on a thread of its own \\(signal 11, SIGSEGV\\)\\.\n");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

}  // namespace
}  // namespace z8::rendition

// z8_host's SDR renditions through z8_hdr_compute (the built library, or the CPU stand-in where
// it is not built): the 8-bit PNG, the Ultra HDR JPEG, and folders converted in parallel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "z8/rendition/compute_library.h"
#include "z8/colour/display_p3_icc.h"
#include "z8/colour/gain_map.h"
#include "z8/testing/hevc_fixtures.h"
#include "z8/base/atomic_file.h"
#include "host_test_support.h"
#include "jpeg_reader.h"
#include "png_reader.h"

namespace z8::testing {
namespace {

std::vector<uint8_t> fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The image's R'G'B' signal as z8_host's HDR PNG holds it: the independent way to the decoded
// image, already turned as shown.
struct Signal {
  uint32_t width = 0, height = 0;
  std::vector<float> rgb;
};

Signal hdrSignal(const fs::path& tools, const std::string& input, const fs::path& dir) {
  std::string png = (dir / "signal.png").string();
  auto r = runHost({"--tools", tools.string(), input, png});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  PngContents c = readPng(png);
  fs::remove(png);
  Signal s{c.width, c.height, {}};
  for (uint16_t v : c.samples) s.rgb.push_back(float(v) / 65535.0f);
  return s;
}

// The library called directly: peak pass, white, conversion pass.
struct LibraryRendition {
  float white = 1000.0f;
  std::vector<float> out;  // R, G, B, ratio per pixel
};

LibraryRendition libraryRendition(const Signal& s, bool pq, bool p3) {
  auto loaded = rendition::ComputeLibrary::load(Z8_COMPUTE_LIBRARY);
  EXPECT_TRUE(loaded.ok()) << loaded.failure().message;
  LibraryRendition r;
  if (!loaded.ok()) return r;
  rendition::ComputeLibrary* lib = loaded.value().get();
  EXPECT_TRUE(lib->open().ok());
  const size_t pixels = size_t(s.width) * s.height;
  rendition::ComputeTimings t;
  if (pq) {
    float peak = 0;
    for (size_t at = 0; at < pixels; at += rendition::ComputeLibrary::kMaxBatch) {
      uint32_t n = uint32_t(std::min<size_t>(rendition::ComputeLibrary::kMaxBatch, pixels - at));
      float p = 0;
      EXPECT_EQ(lib->dispatch({.pq = true, .reducePeak = true, .pqPeak = 1000.0f}, s.rgb.data() + 3 * at, n, &p, t),
                rendition::DispatchCode::ok);
      peak = std::max(peak, p);
    }
    r.white = std::clamp(peak, 600.0f, 10000.0f);
  }
  r.out.resize(4 * pixels);
  for (size_t at = 0; at < pixels; at += rendition::ComputeLibrary::kMaxBatch) {
    uint32_t n = uint32_t(std::min<size_t>(rendition::ComputeLibrary::kMaxBatch, pixels - at));
    EXPECT_EQ(
        lib->dispatch({.p3 = p3, .pq = pq, .pqPeak = r.white}, s.rgb.data() + 3 * at, n, r.out.data() + 4 * at, t),
        rendition::DispatchCode::ok);
  }
  return r;
}

int largestCodeDifference(const std::vector<uint8_t>& got, const LibraryRendition& want) {
  int worst = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    int expected = int(std::lround(std::clamp(want.out[4 * (i / 3) + i % 3], 0.0f, 1.0f) * 255.0f));
    worst = std::max(worst, std::abs(int(got[i]) - expected));
  }
  return worst;
}

double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// Luminance of the source relative to 203 cd/m², from the BT.2100 equations.
double sourceLuminance(const float* e, bool pq) {
  double light[3];
  for (int c = 0; c < 3; ++c) {
    if (pq) {
      double p = std::pow(std::clamp<double>(e[c], 0, 1), 32.0 / 2523.0);
      light[c] = 10000.0 * std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 8192.0 / 1305.0);
    } else {
      double v = e[c];
      light[c] = v <= 0.5 ? v * v / 3 : (std::exp((v - 0.55991073) / 0.17883277) + 0.28466892) / 12;
    }
  }
  double y = 0.2627 * light[0] + 0.6780 * light[1] + 0.0593 * light[2];
  if (!pq) y = 1000.0 * std::pow(y, 1.2);
  return y / 203.0;
}

#ifdef Z8_PATH_Z8_PICTURE_DECODE
const char* kPictureDecoder = Z8_PATH_Z8_PICTURE_DECODE;
#else
const char* kPictureDecoder = nullptr;
#endif

// One past the raw bytes of the profile_tier_level's general part (12 bytes of payload, its
// emulation prevention bytes skipped) that begin at `at` of a parameter set.
size_t profileEnd(const t::Bytes& nal, size_t at) {
  int zeros = 0;
  for (size_t payload = 0; payload < 12; ++at) {
    if (zeros >= 2 && nal.at(at) == 3) {
      zeros = 0;
      continue;
    }
    zeros = nal[at] == 0 ? zeros + 1 : 0;
    ++payload;
  }
  return at;
}

// A Main 10 picture whose VPS, SPS and hvcC signal the range extensions profile that x265 gave a
// one-picture encode of the same frame (the committed rext_420_64x64, whose planes are the same),
// its slices untouched: the same picture, which the HDR path's rules refuse for its profile and
// the general road takes. Both profiles' general parts end in a level byte that is not zero, so
// what follows them reads as before.
t::CodedPicture asRangeExtensions(const std::string& main10) {
  t::CodedPicture p = t::firstCodedPicture(t::hevcFixture(main10).annexB);
  const t::CodedPicture rext = t::firstCodedPicture(t::hevcFixture("rext_420_64x64").annexB);
  auto swap = [](t::Bytes& to, const t::Bytes& from, size_t at) {
    t::Bytes out(to.begin(), to.begin() + std::ptrdiff_t(at));
    out.insert(out.end(), from.begin() + std::ptrdiff_t(at), from.begin() + std::ptrdiff_t(profileEnd(from, at)));
    out.insert(out.end(), to.begin() + std::ptrdiff_t(profileEnd(to, at)), to.end());
    to = out;
  };
  swap(p.vps.at(0), rext.vps.at(0), 6);  // after the header and 32 bits of fields
  swap(p.sps.at(0), rext.sps.at(0), 3);  // after the header and 8 bits of fields
  p.profile = rext.profile;
  return p;
}

t::Bytes generalRoadFile(const std::string& main10, Nclx colour) {
  t::HeifFile f;
  f.items.push_back(z8::testing::pictureItem(1, asRangeExtensions(main10), primaryProperties(colour, 0)));
  return f.build();
}

// The fixture's first picture as coded.
t::Bytes asCoded(const std::string& fixture, Nclx colour) {
  t::HeifFile f;
  f.items.push_back(
      z8::testing::pictureItem(1, t::firstCodedPicture(t::hevcFixture(fixture).annexB), primaryProperties(colour, 0)));
  return f.build();
}

// Display P3 linear light in BT.2020's primaries, as published (rounded to six places).
void displayP3ToBt2020(Signal& s) {
  constexpr double m[9] = {0.753833, 0.198597, 0.047570, 0.045744, 0.941777, 0.012479, -0.001210, 0.017602, 0.983608};
  auto light = [](double e) {
    double p = std::pow(std::clamp(e, 0.0, 1.0), 32.0 / 2523.0);
    return std::pow(std::max(p - 0.8359375, 0.0) / (18.8515625 - 18.6875 * p), 8192.0 / 1305.0);
  };
  auto signal = [](double l) {
    l = std::clamp(l, 0.0, 1.0);
    const double p = std::pow(l, 1305.0 / 8192.0);
    return std::pow((0.8359375 + 18.8515625 * p) / (1 + 18.6875 * p), 2523.0 / 32.0);
  };
  for (size_t i = 0; i < s.rgb.size(); i += 3) {
    const double l[3] = {light(s.rgb[i]), light(s.rgb[i + 1]), light(s.rgb[i + 2])};
    for (int c = 0; c < 3; ++c)
      s.rgb[i + size_t(c)] = float(signal(m[3 * c] * l[0] + m[3 * c + 1] * l[1] + m[3 * c + 2] * l[2]));
  }
}

class SdrProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
    dir_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    tools_ = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
    // The same programs and the general road's decoder.
    if (kPictureDecoder) {
      generalTools_ = toolsWith(dir_ / "general-tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
      fs::create_symlink(kPictureDecoder, generalTools_ / "z8_picture_decode");
    }
    fs::create_directories(dir_ / "out");
  }
  t::ProcessResult host(std::vector<std::string> args, bool general = false) {
    args.insert(args.begin(),
                {"--tools", (general ? generalTools_ : tools_).string(), "--compute", Z8_COMPUTE_LIBRARY});
    return runHost(args);
  }
  fs::path dir_, tools_, generalTools_;
};

TEST_F(SdrProcess, WritesThePixelsOfTheLibraryWithTheirColourSignalled) {
  std::string grid422 = (dir_ / "grid422.heic").string();
  t::writeFile(grid422, gridImage("hdr_422_limited", 53, 37, {9, 16, 9, false}, 1));
  // HDR pictures of the general road: their R'G'B' as its HDR PNG holds it, Display P3 primaries
  // carried into BT.2020 here by the published matrix.
  std::string rext = (dir_ / "rext.heic").string(), rextP3 = (dir_ / "rext-p3.heic").string();
  t::writeFile(rext, generalRoadFile("main10_420_64x64", {9, 16, 9, false}));
  t::writeFile(rextP3, generalRoadFile("main10_420_64x64", {12, 16, 9, false}));
  std::string hlg12 = (dir_ / "hlg12.heic").string();
  t::writeFile(hlg12, asCoded("rext_422_12bit_62x34", {9, 18, 9, true}));
  struct Row {
    const char* label;
    std::string input;
    bool pq, p3;
    bool general = false, fromDisplayP3 = false;
  } rows[] = {
      {"PQ grid, BT.709", sample("hdr-pq-grid"), true, false},
      {"PQ grid, Display P3", sample("hdr-pq-grid"), true, true},
      {"HLG 4:2:2 turned, BT.709", sample("hdr-hlg-422-rotated"), false, false},
      {"HLG 4:2:2 turned, Display P3", sample("hdr-hlg-422-rotated"), false, true},
      {"PQ 4:2:2 grid, turned", grid422, true, false},
      {"general road, PQ 4:2:0 range extensions", rext, true, false, true},
      {"general road, PQ in Display P3 primaries", rextP3, true, false, true, true},
      {"general road, PQ in Display P3 primaries, to Display P3", rextP3, true, true, true, true},
      {"general road, HLG 12-bit 4:2:2", hlg12, false, false, true},
  };
  for (const auto& row : rows) {
    if (row.general && !kPictureDecoder) continue;
    std::string out = (dir_ / "out" / "sdr.png").string();
    std::vector<std::string> args = {"--sdr"};
    if (row.p3) args.push_back("--p3");
    args.insert(args.end(), {row.input, out});
    auto r = host(args, row.general);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    PngContents png = readPng(out);
    Signal signal = hdrSignal(row.general ? generalTools_ : tools_, row.input, dir_);
    if (row.fromDisplayP3) displayP3ToBt2020(signal);
    if (row.general) {
      EXPECT_NE(
          r.out.find(std::string(row.fromDisplayP3 ? "; its Display P3 primaries carried into BT.2020 first" : "") +
                     "; shown the ordinary way: not an HDR image for the pane ("),
          std::string::npos)
          << r.out;
    }
    ASSERT_EQ(png.width, signal.width) << row.label;
    ASSERT_EQ(png.height, signal.height) << row.label;
    EXPECT_EQ(png.bitDepth, 8) << row.label;
    ASSERT_TRUE(png.cicp) << row.label;
    EXPECT_EQ(*png.cicp, (std::vector<uint8_t>{uint8_t(row.p3 ? 12 : 1), 13, 0, 1})) << row.label;
    EXPECT_EQ(png.srgb, !row.p3) << row.label;
    EXPECT_EQ(png.iccName, row.p3 ? "Display P3" : "") << row.label;
    EXPECT_EQ(png.icc, row.p3 ? colour::displayP3IccProfile() : std::vector<uint8_t>{}) << row.label;
    std::vector<uint8_t> got(png.samples.begin(), png.samples.end());
    EXPECT_LE(largestCodeDifference(got, libraryRendition(signal, row.pq, row.p3)), 1) << row.label;
    EXPECT_NE(r.out.find("SDR rendition in " + std::string(row.p3 ? "Display P3" : "BT.709")), std::string::npos)
        << r.out;
  }
}

TEST_F(SdrProcess, WritesAGainMapJpegThatIndependentReadersOpenAndThatRestoresTheHdr) {
#ifndef Z8_DJPEG
  GTEST_SKIP() << "djpeg or ffmpeg is not installed";
#else
  // A smooth ramp of light, whose ratio is smooth too: its map is stored smaller than the picture.
  const fs::path ramp = dir_ / "ramp.heic";
  {
    t::HeifFile f;
    f.items.push_back(z8::testing::pictureItem(
        1, z8::testing::firstCodedPicture(z8::testing::hevcFixture("main10_420_ramp_128x96").annexB),
        primaryProperties({9, 16, 9, false}, 0)));
    t::writeFile(ramp.string(), f.build());
  }
  // The same ramp and the 64 x 64 picture as the general road takes them.
  const fs::path rextRamp = dir_ / "rext-ramp.heic", rext = dir_ / "rext.heic";
  t::writeFile(rextRamp.string(), generalRoadFile("main10_420_ramp_128x96", {9, 16, 9, false}));
  t::writeFile(rext.string(), generalRoadFile("main10_420_64x64", {9, 16, 9, false}));
  struct Row {
    const char* label;
    std::string input;
    bool pq, p3;
    bool smallerMap = false;  // the map must be stored at less than full size
    bool general = false;
  } rows[] = {
      {"PQ grid", sample("hdr-pq-grid"), true, false},
      {"HLG 4:2:2 turned", sample("hdr-hlg-422-rotated"), false, false},
      {"PQ grid, Display P3", sample("hdr-pq-grid"), true, true},
      {"PQ smooth ramp", ramp.string(), true, false, true},
      {"general road, PQ smooth ramp", rextRamp.string(), true, false, true, true},
      {"general road, PQ smooth ramp, Display P3", rextRamp.string(), true, true, true, true},
      {"general road, PQ 4:2:0 range extensions", rext.string(), true, false, false, true},
  };
  for (const auto& row : rows) {
    if (row.general && !kPictureDecoder) continue;
    fs::path out = dir_ / "out" / "hdr.jpg";
    std::vector<std::string> args = {"--gainmap"};
    if (row.p3) args.push_back("--p3");
    args.insert(args.end(), {row.input, out.string()});
    auto r = host(args, row.general);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    if (row.general) { EXPECT_NE(r.out.find("; shown the ordinary way: "), std::string::npos) << r.out; }
    Signal signal = hdrSignal(row.general ? generalTools_ : tools_, row.input, dir_);
    const std::vector<uint8_t> file = fileBytes(out);

    // Independent decoders read the primary picture.
    auto djpeg = t::runProcess({Z8_DJPEG, "-pnm", out.string()});
    ASSERT_EQ(djpeg.exitStatus, 0) << djpeg.err;
    EXPECT_EQ(djpeg.out.rfind("P6\n" + std::to_string(signal.width) + " " + std::to_string(signal.height) + "\n", 0),
              0u);
    auto ffmpeg = t::runProcess(
        {Z8_FFMPEG, "-v", "error", "-i", out.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    ASSERT_EQ(ffmpeg.exitStatus, 0) << ffmpeg.err;
    EXPECT_EQ(ffmpeg.out.size(), size_t(signal.width) * signal.height * 3) << row.label;

    // The multi-picture index leads to the gain map, which djpeg reads as a grey picture.
    MpfIndex mpf = mpfOf(file);
    ASSERT_TRUE(mpf.found) << row.label;
    ASSERT_EQ(mpf.entries.size(), 2u);
    EXPECT_EQ(mpf.entries[0].attribute, 0x20030000u);
    EXPECT_EQ(mpf.entries[0].offset, 0u);
    const uint64_t mapStart = mpf.base + mpf.entries[1].offset;
    EXPECT_EQ(mpf.entries[0].size, mapStart) << "the primary ends where the gain map begins";
    ASSERT_EQ(mapStart + mpf.entries[1].size, file.size());
    std::vector<uint8_t> map(file.begin() + std::ptrdiff_t(mapStart), file.end());
    fs::path mapFile = dir_ / "map.jpg";
    t::writeFile(mapFile.string(), t::Bytes(map.begin(), map.end()));
    auto mapRead = t::runProcess({Z8_DJPEG, "-pnm", mapFile.string()});
    ASSERT_EQ(mapRead.exitStatus, 0) << mapRead.err;
    // The map is a quarter, half or the full size of the picture per side (rounded up).
    uint32_t scale = 0, mapW = 0, mapH = 0;
    for (uint32_t s : {1u, 2u, 4u})
      if (mapRead.out.rfind("P5\n" + std::to_string((signal.width + s - 1) / s) + " " +
                                std::to_string((signal.height + s - 1) / s) + "\n",
                            0) == 0)
        scale = s, mapW = (signal.width + s - 1) / s, mapH = (signal.height + s - 1) / s;
    ASSERT_NE(scale, 0u) << row.label << ": " << mapRead.out.substr(0, 20);
    if (row.smallerMap) { EXPECT_GT(scale, 1u) << row.label; }

    // The XMP of both pictures reads back to what the image calls for.
    auto primary = xmpAttributes(xmpOf(file));
    EXPECT_EQ(primary["hdrgm:Version"], "1.0");
    EXPECT_EQ(primary["Item:Length"], std::to_string(map.size()));
    auto meta = xmpAttributes(xmpOf(map));
    EXPECT_EQ(meta["hdrgm:Version"], "1.0");
    EXPECT_EQ(meta["hdrgm:BaseRenditionIsHDR"], "False");
    LibraryRendition lib = libraryRendition(signal, row.pq, row.p3);
    float lo = INFINITY, hi = -INFINITY;
    for (size_t i = 3; i < lib.out.size(); i += 4) lo = std::min(lo, lib.out[i]), hi = std::max(hi, lib.out[i]);
    colour::GainMapValues v;
    v.minLog2 = std::stod(meta["hdrgm:GainMapMin"]);
    v.maxLog2 = std::stod(meta["hdrgm:GainMapMax"]);
    v.gamma = std::stod(meta["hdrgm:Gamma"]);
    v.offsetSdr = std::stod(meta["hdrgm:OffsetSDR"]);
    v.offsetHdr = std::stod(meta["hdrgm:OffsetHDR"]);
    // The map's range is that of its blocks' means: inside the picture's own. The Display-P3
    // ratio, a boost of every component, is stored by the luminance rule with offsets, which
    // lies between 0 and the boost.
    if (row.p3) lo = std::min(lo, 0.0f), hi = std::max(hi, 0.0f);
    EXPECT_GE(v.minLog2, lo - 1e-3) << row.label;
    EXPECT_LE(v.maxLog2, hi + 1e-3) << row.label;
    EXPECT_GT(v.maxLog2, v.minLog2) << row.label;
    EXPECT_EQ(v.gamma, 1.0);
    // One offset rule for both primaries, so that black needs no boost.
    EXPECT_EQ(v.offsetSdr, 1.0 / 64) << row.label;
    EXPECT_EQ(v.offsetHdr, 1.0 / 64) << row.label;
    bool icc = false;
    for (const auto& [n, payload] : appSegments(file)) icc = icc || (n == 2 && payload.rfind("ICC_PROFILE", 0) == 0);
    EXPECT_EQ(icc, row.p3) << row.label;
    EXPECT_EQ(std::stod(meta["hdrgm:HDRCapacityMin"]), std::max(0.0, v.minLog2));
    EXPECT_NEAR(std::stod(meta["hdrgm:HDRCapacityMax"]), v.maxLog2, 1e-6);

    // The gain map, scaled up to the picture as a reader does (bilinear, between the centres of
    // the blocks it averages) and applied to the decoded SDR picture, gives back the source's
    // luminance: within a quarter stop for 99 % of the pixels of at least 2 cd/m², and closely
    // on average.
    JpegPicture sdr = decodeJpeg(std::vector<uint8_t>(file.begin(), file.begin() + std::ptrdiff_t(mapStart)));
    JpegPicture gain = decodeJpeg(map);
    ASSERT_EQ(gain.components, 1);
    ASSERT_EQ(gain.width, mapW);
    ASSERT_EQ(gain.height, mapH);
    // Luminance in the picture's own primaries; errors are compared as log2 of (Y + 1/64).
    const double k[3] = {row.p3 ? 0.22897456 : 0.2126, row.p3 ? 0.69173855 : 0.7152, row.p3 ? 0.07928691 : 0.0722};
    auto luminance = [&](double r, double g, double b) {
      return k[0] * srgbToLinear(r) + k[1] * srgbToLinear(g) + k[2] * srgbToLinear(b);
    };
    auto mapCode = [&](uint32_t x, uint32_t y) {
      const double u = std::clamp((x + 0.5) / scale - 0.5, 0.0, double(mapW - 1));
      const double w = std::clamp((y + 0.5) / scale - 0.5, 0.0, double(mapH - 1));
      const uint32_t u0 = uint32_t(u), w0 = uint32_t(w);
      const uint32_t u1 = std::min(u0 + 1, mapW - 1), w1 = std::min(w0 + 1, mapH - 1);
      const double fu = u - u0, fw = w - w0;
      auto at = [&](uint32_t i, uint32_t j) { return double(gain.samples[size_t(j) * mapW + i]); };
      return (at(u0, w0) * (1 - fu) + at(u1, w0) * fu) * (1 - fw) + (at(u0, w1) * (1 - fu) + at(u1, w1) * fu) * fw;
    };
    const double o = 1.0 / 64;
    std::vector<double> brightErrors;
    double sum = 0;
    const size_t pixels = size_t(signal.width) * signal.height;
    for (size_t p = 0; p < pixels; ++p) {
      const uint8_t* s = &sdr.samples[3 * p];
      const float* want = &lib.out[4 * p];
      // Display P3: the ratio restores a pixel unless a component was clipped at white.
      if (row.p3 && std::max({want[0], want[1], want[2]}) >= 0.999f) continue;
      const double y = luminance(s[0] / 255.0, s[1] / 255.0, s[2] / 255.0);
      const double t = mapCode(uint32_t(p % signal.width), uint32_t(p / signal.width)) / 255;
      const double boost = v.minLog2 * (1 - t) + v.maxLog2 * t;
      const double restored = (y + v.offsetSdr) * std::exp2(boost) - v.offsetHdr;
      const double source = sourceLuminance(&signal.rgb[3 * p], row.pq);
      const double error = std::abs(std::log2((restored + o) / (source + o)));
      if (source * 203 >= 2) brightErrors.push_back(error);
      sum += error;
    }
    ASSERT_FALSE(brightErrors.empty()) << row.label;
    std::sort(brightErrors.begin(), brightErrors.end());
    EXPECT_LE(brightErrors[brightErrors.size() * 99 / 100], 0.25) << row.label << ": p99 error in stops";
    EXPECT_LE(sum / double(pixels), 0.05) << row.label << ": mean error in log2 units";
  }
#endif
}

// The same picture through both roads: a Main 10 file that the HDR path takes, and the same
// slices signalled as range extensions, which only the general road takes. Their renditions differ
// by the general road's 16-bit R'G'B' between the decoding and the library alone. With an alpha
// image the SDR PNG carries it; primaries without known chromaticities end in a sentence.
TEST_F(SdrProcess, RendersAnHdrPictureOfTheGeneralRoadAsTheHdrPathRendersTheSamePicture) {
  if (!kPictureDecoder) GTEST_SKIP() << "z8_picture_decode is not built";
  const std::string main10 = (dir_ / "main10.heic").string(), rext = (dir_ / "rext.heic").string(),
                    alpha = (dir_ / "alpha.heic").string(), xyz = (dir_ / "xyz.heic").string();
  t::writeFile(main10, asCoded("main10_420_64x64", {9, 16, 9, false}));
  t::writeFile(rext, generalRoadFile("main10_420_64x64", {9, 16, 9, false}));
  t::writeFile(xyz, generalRoadFile("main10_420_64x64", {10, 16, 9, false}));
  {
    t::HeifFile f;
    f.items = {
        z8::testing::pictureItem(1, asRangeExtensions("main10_420_64x64"), primaryProperties({9, 16, 9, false}, 0)),
        z8::testing::pictureItem(2, t::firstCodedPicture(t::hevcFixture("rext_400_8bit_64x64").annexB),
                                 {{t::auxC("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha")}})};
    f.references = {{"auxl", 2, {1}}};
    t::writeFile(alpha, f.build());
  }
  const std::string out = (dir_ / "out" / "sdr.png").string();
  auto rendition = [&](const std::string& input, bool p3, t::ProcessResult* result = nullptr) {
    std::vector<std::string> args = {"--sdr"};
    if (p3) args.push_back("--p3");
    args.insert(args.end(), {input, out});
    t::ProcessResult r = host(args, true);
    EXPECT_EQ(r.exitStatus, 0) << input << ": " << r.err;
    if (result) *result = r;
    return r.exitStatus == 0 ? readPng(out) : PngContents{};
  };
  for (bool p3 : {false, true}) {
    const std::string label = p3 ? "Display P3" : "BT.709";
    t::ProcessResult hdrPath, general, withAlpha;
    const PngContents want = rendition(main10, p3, &hdrPath);
    const PngContents got = rendition(rext, p3, &general);
    EXPECT_EQ(hdrPath.out.find("ordinary way"), std::string::npos) << hdrPath.out;
    const std::string rest = general.out.substr(general.out.find(" (64x64, "));
    EXPECT_EQ(rest.rfind(" (64x64, 8-bit RGB, cICP " + std::string(p3 ? "12" : "1") + "/13/0/1, SDR rendition in " +
                             label + " of HDR, BT.2100 PQ, peak ",
                         0),
              0u)
        << rest;
    EXPECT_EQ(
        rest.substr(rest.find("; shown")),
        "; shown the ordinary way: not an HDR image for the pane (HDR_NOT_SUPPORTED_HEVC_10_BIT), not for the SDR "
        "path (SDR_COLOR_NOT_PROVEN))\n")
        << rest;
    ASSERT_EQ(got.samples.size(), want.samples.size()) << label;
    EXPECT_EQ(got.cicp, want.cicp) << label;
    EXPECT_EQ(got.icc, want.icc) << label;
    int worst = 0;
    for (size_t i = 0; i < got.samples.size(); ++i) worst = std::max(worst, std::abs(got.samples[i] - want.samples[i]));
    EXPECT_LE(worst, 1) << label << ": largest code difference";

    const PngContents rgba = rendition(alpha, p3, &withAlpha);
    EXPECT_NE(withAlpha.out.find(" (64x64, 8-bit RGBA, cICP "), std::string::npos) << withAlpha.out;
    ASSERT_EQ(rgba.colourType, 6) << label;
    ASSERT_EQ(rgba.samples.size(), size_t(64) * 64 * 4) << label;
    // The coverage as the general road's HDR PNG holds it, in 8 bits.
    auto hdr = runHost({"--tools", generalTools_.string(), alpha, out});
    ASSERT_EQ(hdr.exitStatus, 0) << hdr.err;
    const PngContents cover = readPng(out);
    ASSERT_EQ(cover.samples.size(), rgba.samples.size()) << label;
    size_t off = 0;
    for (size_t p = 0; p < size_t(64) * 64; ++p) {
      off += rgba.samples[4 * p + 3] != (cover.samples[4 * p + 3] * 255 + 32767) / 65535;
      for (int c = 0; c < 3; ++c) off += rgba.samples[4 * p + size_t(c)] != got.samples[3 * p + size_t(c)];
    }
    EXPECT_EQ(off, 0u) << label;
  }
  for (const char* mode : {"--sdr", "--gainmap"}) {
    auto r = host({mode, xyz, (dir_ / "out" / "xyz").string()}, true);
    EXPECT_EQ(r.exitStatus, 4) << mode;
    EXPECT_EQ(r.err, "z8_host: " + xyz +
                         " cannot be converted to an SDR rendition: its colour primaries (H.273 code point 10) have no "
                         "known chromaticities to carry its light into BT.2020.\n")
        << mode;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "xyz")) << mode;
  }
}

// Without a mode, a JPEG name asks for the Ultra HDR JPEG: the very file --gainmap writes.
TEST_F(SdrProcess, WritesTheUltraHdrJpegThatAJpegNameAsksFor) {
  struct Row {
    const char* label;
    std::vector<std::string> flags;
    std::string name;
  } rows[] = {
      {"photo.jpg", {}, "photo.jpg"},
      {"photo.JPEG, Display P3", {"--p3"}, "photo.JPEG"},
  };
  for (const auto& row : rows) {
    const fs::path named = dir_ / "out" / row.name, asked = dir_ / "out" / "asked.jpg";
    std::vector<std::string> args = row.flags, gainMap = row.flags;
    args.insert(args.end(), {sample("hdr-pq-grid"), named.string()});
    gainMap.insert(gainMap.begin(), "--gainmap");
    gainMap.insert(gainMap.end(), {sample("hdr-pq-grid"), asked.string()});
    auto r = host(args);
    ASSERT_EQ(r.exitStatus, 0) << row.label << ": " << r.err;
    EXPECT_NE(r.out.find("wrote " + named.string() + " (240x176, Ultra HDR JPEG: "), std::string::npos) << r.out;
    ASSERT_EQ(host(gainMap).exitStatus, 0) << row.label;
    EXPECT_EQ(fileBytes(named), fileBytes(asked)) << row.label;
  }
}

TEST_F(SdrProcess, RefusesTheDisplayP3SwitchWithoutASdrMode) {
  auto r = host({"--p3", sample("hdr-pq-grid"), (dir_ / "out" / "x.png").string()});
  EXPECT_EQ(r.exitStatus, 2);
  auto both = host({"--sdr", "--gainmap", sample("hdr-pq-grid"), (dir_ / "out" / "x.png").string()});
  EXPECT_EQ(both.exitStatus, 2);
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{});
}

TEST_F(SdrProcess, SaysWhenTheComputeLibraryCannotBeUsedAndWritesNothing) {
  fs::path notALibrary = dir_ / "libz8_hdr_compute.so";
  t::writeFile(notALibrary.string(), {'n', 'o'});
  struct Row {
    const char* label;
    std::string library;
    std::string message;
  } rows[] = {
      {"missing", (dir_ / "none.so").string(), "cannot load z8_hdr_compute (" + (dir_ / "none.so").string() + "): "},
      {"not a library", notALibrary.string(), "cannot load z8_hdr_compute (" + notALibrary.string() + "): "},
      {"GPU never finishes", Z8_FAILING_COMPUTE_LIBRARY,
       "z8_hdr_compute: z8_hdr_dispatch returned 3 (the GPU did not finish) in the conversion pass."},
  };
  for (const auto& row : rows) {
    auto r = runHost({"--tools", tools_.string(), "--compute", row.library, "--gainmap", sample("hdr-pq-grid"),
                      (dir_ / "out" / "x.jpg").string()});
    EXPECT_EQ(r.exitStatus, 10) << row.label;
    EXPECT_EQ(r.err.rfind("z8_host: " + row.message, 0), 0u) << row.label << ": " << r.err;
  }
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{});
}

// A GPU too busy to finish a batch in time once costs a fresh handle, not the file.
TEST_F(SdrProcess, TriesABatchTheGpuDidNotFinishOnceMoreOnAFreshHandle) {
  for (const char* mode : {"--sdr", "--gainmap"}) {
    auto r = runHost({"--tools", tools_.string(), "--compute", Z8_FLAKY_COMPUTE_LIBRARY, mode, sample("hdr-pq-grid"),
                      (dir_ / "out" / "x").string()});
    EXPECT_EQ(r.exitStatus, 0) << mode << ": " << r.err;
  }
}

// What no pixel can give (a peak beyond 10,000 cd/m2, a red beyond 1) is a library failure.
TEST_F(SdrProcess, TakesResultsNoPixelCanGiveAsALibraryFailure) {
  struct Row {
    const char* library;
    std::string message;
  } rows[] = {
      {"peak_inf", "z8_hdr_dispatch gave a peak of inf cd/m2 in the peak pass, where 0 to 10000 can be"},
      {"peak_huge", "z8_hdr_dispatch gave a peak of 3e+38 cd/m2 in the peak pass, where 0 to 10000 can be"},
      {"red_beyond", "z8_hdr_dispatch gave a value of 1.5 in the conversion pass, where SDR values lie in 0 to 1"},
  };
  for (const auto& row : rows) {
    const std::string library = std::string(Z8_FAKE_COMPUTE_DIR) + "/libz8_fake_hdr_compute_" + row.library + ".so";
    auto r = runHost({"--tools", tools_.string(), "--compute", library, "--sdr", sample("hdr-pq-grid"),
                      (dir_ / "out" / "x.png").string()});
    EXPECT_EQ(r.exitStatus, 10) << row.library;
    EXPECT_EQ(r.err, "z8_host: z8_hdr_compute: " + row.message + ".\n") << row.library;
    EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
  }
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{});
}

// A library that crashes costs its own status and a line, not z8_host's life without a word.
TEST_F(SdrProcess, SaysWhichCallOfTheLibraryCrashed) {
  const std::string library = std::string(Z8_FAKE_COMPUTE_DIR) + "/libz8_fake_hdr_compute_crash_dispatch.so";
  auto r = runHost({"--tools", tools_.string(), "--compute", library, "--gainmap", sample("hdr-pq-grid"),
                    (dir_ / "out" / "x.jpg").string()});
  EXPECT_EQ(r.exitStatus, 13);
  EXPECT_EQ(r.err, "z8_host: z8_hdr_compute crashed in z8_hdr_dispatch (signal 11, SIGSEGV).\n");
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{});
  // In a folder, the worker's answer says so.
  fs::create_directories(dir_ / "in");
  fs::copy_file(sample("hdr-pq-grid"), dir_ / "in" / "a.heic");
  r = runHost({"--tools", tools_.string(), "--compute", library, "--gainmap", (dir_ / "in").string(),
               (dir_ / "folder").string()});
  EXPECT_EQ(r.exitStatus, 11);
  EXPECT_EQ(r.out,
            "failed a.heic: status 13: z8_hdr_compute crashed in z8_hdr_dispatch (signal 11, SIGSEGV).\n"
            "1 file: 0 converted, 0 refused, 1 failed\n");
}

// A name without a folder is a file in the current folder, never one on the system's library path.
TEST_F(SdrProcess, TakesABareComputeLibraryNameAsAFileInTheCurrentFolder) {
  fs::create_symlink(Z8_COMPUTE_LIBRARY, dir_ / "libhere.so");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  struct Row {
    const char* library;
    int status;
    std::string err;
  } rows[] = {
      {"libhere.so", 0, ""},
      {"libm.so.6", 10,
       "z8_host: cannot load z8_hdr_compute (libm.so.6): ./libm.so.6: cannot open shared object file: No such file or "
       "directory.\n"},
  };
  for (const auto& row : rows) {
    auto r = runHost({"--tools", tools_.string(), "--compute", row.library, "--sdr", sample("hdr-pq-grid"),
                      (dir_ / "out" / "x.png").string()});
    EXPECT_EQ(r.exitStatus, row.status) << row.library;
    EXPECT_EQ(r.err, row.err) << row.library;
  }
  fs::current_path(before);
}

TEST_F(SdrProcess, FindsTheComputeLibraryNextToItselfByDefault) {
  fs::path own = fs::path(Z8_HOST_PATH).parent_path();
  if (!fs::exists(own / rendition::ComputeLibrary::kFileName))
    GTEST_SKIP() << "z8_hdr_compute is not linked next to z8_host";
  fs::path out = dir_ / "out" / "sdr.png";
  auto r = runHost({"--tools", tools_.string(), "--sdr", sample("hdr-pq-grid"), out.string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readPng(out.string()).bitDepth, 8);
}

TEST_F(SdrProcess, WritesAnSdrSourceAsAPlainJpegInTheGainMapMode) {
  fs::path out = dir_ / "out" / "sdr.jpg";
  auto r = host({"--gainmap", sample("sdr-bt709-10bit"), out.string()});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("JPEG without gain map: SDR source"), std::string::npos) << r.out;
  std::vector<uint8_t> file = fileBytes(out);
  EXPECT_FALSE(mpfOf(file).found);
  EXPECT_EQ(decodeJpeg(file).components, 3);
}

// A folder of the bundled samples and a damaged (cut short) file, in every mode.
TEST_F(SdrProcess, ConvertsAFolderWithEachFilesStatus) {
  fs::path in = dir_ / "in";
  fs::create_directories(in);
  for (const char* name : {"hdr-pq-grid", "hdr-hlg-422-rotated", "sdr-bt709-10bit", "sdr-bt709-8bit", "sdr-p3-refused"})
    fs::copy_file(sample(name), in / (std::string(name) + ".heic"));
  t::Bytes whole = t::readFile(sample("hdr-pq-grid"));
  t::writeFile((in / "damaged.HIF").string(),
               t::Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2)));
  t::writeFile((in / "notes.txt").string(), {'h', 'i'});
  struct Row {
    const char* mode;
    const char* ext;
  } rows[] = {{"", ".png"}, {"--sdr", ".png"}, {"--gainmap", ".jpg"}};
  for (const auto& row : rows) {
    fs::path out = dir_ / (std::string("out") + row.mode);
    std::vector<std::string> args = {"--jobs", "3"};
    if (*row.mode) args.push_back(row.mode);
    args.insert(args.end(), {in.string(), out.string()});
    auto r = host(args);
    EXPECT_EQ(r.exitStatus, 11) << row.mode;
    const std::string o = out.string() + "/";
    EXPECT_EQ(r.out,
              "refused damaged.HIF: PARSE, SDR_HEIF_PARSE\n"
              "converted hdr-hlg-422-rotated.heic -> " +
                  o + "hdr-hlg-422-rotated" + row.ext +
                  "\n"
                  "converted hdr-pq-grid.heic -> " +
                  o + "hdr-pq-grid" + row.ext +
                  "\n"
                  "converted sdr-bt709-10bit.heic -> " +
                  o + "sdr-bt709-10bit" + row.ext +
                  "\n"
                  "failed sdr-bt709-8bit.heic: status 5: " +
                  in.string() +
                  "/sdr-bt709-8bit.heic cannot be converted: "
                  "it is an 8-bit image and z8_hevc_decode decodes only 10-bit pictures.\n"
                  "refused sdr-p3-refused.heic: PRIMARY_NOT_EXPLICIT_HDR, SDR_COLOR_NOT_PROVEN\n"
                  "6 files: 3 converted, 2 refused, 1 failed\n")
        << row.mode;
    EXPECT_EQ(r.err, "") << "no progress line when standard error is not a terminal";
    EXPECT_EQ(entries(out), (std::vector<std::string>{std::string("hdr-hlg-422-rotated") + row.ext,
                                                      std::string("hdr-pq-grid") + row.ext,
                                                      std::string("sdr-bt709-10bit") + row.ext}));
  }
}

TEST_F(SdrProcess, KeepsGoingWhenAWorkersProgramOrTheWorkerIsKilled) {
  fs::path in = dir_ / "in";
  fs::create_directories(in);
  for (const char* name : {"a", "b", "victim", "c", "d"})
    fs::copy_file(sample("hdr-pq-grid"), in / (std::string(name) + ".heic"));
  struct Row {
    const char* label;
    const char* kill;
    std::string line;
  } rows[] = {
      {"the program", "kill -9 $$", "failed victim.heic: status 7: preflight was ended by signal 9."},
      {"the worker", "kill -9 $PPID", "failed victim.heic: its worker was ended by signal 9"},
      {"the worker amid writing", "touch \"$TMP\"Ab12Cd; kill -9 $PPID",
       "failed victim.heic: its worker was ended by signal 9"},
  };
  int index = 0;
  for (const auto& row : rows) {
    fs::path tools = dir_ / ("tools" + std::to_string(index));
    fs::path out = dir_ / ("out" + std::to_string(index++));
    toolsWith(tools, {"z8_sdr_pack", "z8_hevc_decode"});
    // The last row leaves what a worker killed while writing leaves: its temporary file.
    writeScript(tools / "preflight", "TMP=" + temporaryPrefixFor((out / "victim.png").string()) +
                                         "\ncase \"$*\" in *victim*) " + row.kill + ";; esac\nexec " + kPreflightPath +
                                         " \"$@\"");
    auto r = runHost({"--tools", tools.string(), "--compute", Z8_COMPUTE_LIBRARY, "--sdr", "--jobs", "4", in.string(),
                      out.string()});
    EXPECT_EQ(r.exitStatus, 11) << row.label;
    EXPECT_NE(r.out.find(row.line + "\n"), std::string::npos) << row.label << ": " << r.out;
    EXPECT_NE(r.out.find("5 files: 4 converted, 0 refused, 1 failed\n"), std::string::npos) << r.out;
    EXPECT_EQ(entries(out), (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png"})) << row.label;
  }
}

}  // namespace
}  // namespace z8::testing

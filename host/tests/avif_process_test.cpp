// The AVIF z8_host writes for an output named .avif, decoded by libavif's own program (with
// dav1d, apart from the writer's libaom) and held against the PNG of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host_test_support.h"
#include "png_reader.h"

namespace z8::testing {
namespace {

class AvifProcess : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef Z8_AVIFDEC
    GTEST_SKIP() << "this build writes no AVIF, or avifdec is not installed";
#endif
    if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
    dir_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    tools_ = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  }
  fs::path dir_, tools_;
};

// Errors in codes of the AVIF's samples (10-bit from a 16-bit PNG, else 8-bit): the mean, and the
// largest but for 1 % of the samples.
struct Errors {
  double mean = 0, p99 = 0;
};

Errors errorsOf(const PngContents& want, const PngContents& got) {
  std::vector<double> e(want.samples.size());
  const double unit = want.bitDepth == 16 ? 65535.0 / 1023 : 1.0;
  for (size_t i = 0; i < e.size(); ++i) e[i] = std::abs(double(want.samples[i]) - double(got.samples[i])) / unit;
  Errors r;
  for (double v : e) r.mean += v / double(e.size());
  std::nth_element(e.begin(), e.begin() + long(e.size() * 99 / 100), e.end());
  r.p99 = e[e.size() * 99 / 100];
  return r;
}

TEST_F(AvifProcess, WritesAnAvifWhoseDecodedPixelsAreThoseOfThePng) {
#ifdef Z8_AVIFDEC
  struct Row {
    const char* name;
    std::string line;  // the report line after the path
    int depth;
    size_t smallerBy;  // than the PNG, at least
  } rows[] = {
      {"hdr-pq-grid", " (240x176, 10-bit 4:4:4 AVIF, CICP 9/16/9, HDR, BT.2100 PQ)", 16, 10},
      {"hdr-hlg-422-rotated", " (96x160, 10-bit 4:4:4 AVIF, CICP 9/18/9, HDR, BT.2100 HLG)", 16, 10},
      {"sdr-bt709-10bit", " (160x120, 8-bit 4:4:4 AVIF, CICP 1/13/1, SDR, BT.709 primaries, sRGB transfer)", 8, 2},
  };
  for (const Row& row : rows) {
    const fs::path avif = dir_ / (std::string(row.name) + ".AVIF"), png = dir_ / (std::string(row.name) + ".png");
    auto r = runHost({"--tools", tools_.string(), sample(row.name), avif.string()});
    ASSERT_EQ(r.exitStatus, 0) << row.name << ": " << r.err;
    EXPECT_NE(r.out.find("wrote " + avif.string() + row.line + "\n"), std::string::npos) << r.out;
    ASSERT_EQ(runHost({"--tools", tools_.string(), sample(row.name), png.string()}).exitStatus, 0) << row.name;
    const fs::path decoded = dir_ / (std::string(row.name) + "-decoded.png");
    auto dec = t::runProcess({Z8_AVIFDEC, "-d", std::to_string(row.depth), avif.string(), decoded.string()});
    ASSERT_EQ(dec.exitStatus, 0) << row.name << ": " << dec.out << dec.err;
    const PngContents want = readPng(png.string()), got = readPng(decoded.string());
    ASSERT_EQ(got.width, want.width) << row.name;
    ASSERT_EQ(got.height, want.height) << row.name;
    ASSERT_EQ(got.bitDepth, want.bitDepth) << row.name;
    const Errors e = errorsOf(want, got);
    // The samples' sharp synthetic edges cost AV1 most: 2.5 to 2.8 codes on average, p99 13 to 15.
    EXPECT_LE(e.mean, 3.5) << row.name << ": mean error in codes";
    EXPECT_LE(e.p99, 20.0) << row.name << ": p99 error in codes";
    EXPECT_LT(fs::file_size(avif) * row.smallerBy, fs::file_size(png)) << row.name;
  }
#endif
}

}  // namespace
}  // namespace z8::testing

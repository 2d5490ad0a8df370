// The benchmarks' inputs: HEIF grids coded by x265 when a benchmark first needs them, kept
// in the benchmark's scratch folder so that later runs reuse them; nothing large is committed.
#include "bench_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "z8/base/child_process.h"
#include "z8/testing/coded_picture.h"
#include "z8/testing/heif_builder.h"

namespace z8::host::bench {

namespace fs = std::filesystem;
namespace t = ::z8::testing;

namespace {

// The 8 x 6 tiles of 512 cover 4096 x 3072, so the last column and row reach beyond the 4000 x
// 3000 picture and are cropped by the grid.
constexpr uint32_t kWidth = 4000, kHeight = 3000, kTile = 512, kCols = 8, kRows = 6;

// The raw 10-bit input x265 is given: the same planes as two frames.
void writeTwoFrames(const std::string& path, const std::vector<uint16_t>& y, const std::vector<uint16_t>& cb,
                    const std::vector<uint16_t>& cr) {
  // Planar order, all of Y, then Cb, then Cr, with two bytes per sample in the host's byte order.
  // The two frames must agree with the --frames 2 that codeTile passes.
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  for (int frame = 0; frame < 2; ++frame)
    for (const auto* plane : {&y, &cb, &cr}) std::fwrite(plane->data(), 2, plane->size(), f);
  std::fclose(f);
}

// The chroma format has to match the planes in the raw file: i420 needs chroma planes of a quarter
// of the luma samples, i422 of half. The other fields must suit that format and the transfer named
// in the grid's colour property.
struct TileCoding {
  const char* chroma;  // x265's --input-csp
  const char* profile;
  const char* transfer;
};

// One 512 x 512 tile through x265: its first coded picture.
::z8::testing::CodedPicture codeTile(const std::string& yuv, const std::string& hevc, const TileCoding& coding) {
  auto r = z8::runChild(Z8_X265,
                        {"--log-level",
                         "error",
                         "--no-progress",
                         "--no-info",
                         "--input",
                         yuv,
                         "--input-res",
                         "512x512",
                         "--input-depth",
                         "10",
                         "--output-depth",
                         "10",
                         "--input-csp",
                         coding.chroma,
                         "--profile",
                         coding.profile,
                         "--fps",
                         "1",
                         "--frames",
                         "2",
                         "--keyint",
                         "1000",
                         "--min-keyint",
                         "1000",
                         "--bframes",
                         "0",
                         "--preset",
                         "fast",
                         "--crf",
                         "22",
                         "--colorprim",
                         "bt2020",
                         "--transfer",
                         coding.transfer,
                         "--colormatrix",
                         "bt2020nc",
                         "--range",
                         "limited",
                         "-o",
                         hevc},
                        {}, 1 << 20);
  if (!r.exited || r.exitStatus != 0) throw std::runtime_error("x265 failed: " + r.err);
  // The result is read back from the output file, so the caller may reuse both paths for the next
  // tile once this returns.
  return ::z8::testing::firstCodedPicture(t::readFile(hevc));
}

// A smooth synthetic scene in PQ code values: a diagonal luminance ramp under a slow colour
// wave, limited-range BT.2020 Y'CbCr, 4:2:0.
void writeTileYuv(const std::string& path, uint32_t col, uint32_t row) {
  std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 4), cr(kTile * kTile / 4);
  for (uint32_t j = 0; j < kTile; ++j)
    for (uint32_t i = 0; i < kTile; ++i) {
      // Positions are fractions of the whole picture, not of the tile, so the ramp and the waves
      // run across tile borders without a seam.
      double gx = (col * kTile + i) / double(kWidth), gy = (row * kTile + j) / double(kHeight);
      double luma = 0.1 + 0.6 * (gx + gy) / 2 + 0.05 * std::sin(40 * gx) * std::cos(30 * gy);
      // Fine texture, as a photograph has: without it the tiles code to almost nothing and
      // decode unrealistically fast.
      uint32_t hash = (col * kTile + i) * 73856093u ^ (row * kTile + j) * 19349663u;
      // The hash depends on position alone, so every run produces the same texture. Its remainder
      // by 41, less 20, gives between -20 and 20, and dividing by 876 makes that an offset of at
      // most 20 luma codes.
      hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
      luma += (double(hash % 41) - 20) / 876.0;
      // Limited-range 10-bit luma: 0 maps to code 64, 0.5 to 502 and 1 to 940.
      y[j * kTile + i] = uint16_t(std::lround(64 + 876 * std::clamp(luma, 0.0, 1.0)));
      if (i % 2 == 0 && j % 2 == 0) {
        size_t c = (j / 2) * (kTile / 2) + i / 2;
        // No clamp is needed: the wave moves at most 179.2 codes from the neutral 512 and the
        // noise adds at most 4, which keeps the result between 329 and 695.
        cb[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::sin(6 * gx + 2 * gy)) + int(hash % 9) - 4);
        cr[c] = uint16_t(std::lround(512 + 896 * 0.2 * std::cos(5 * gy - 3 * gx)) + int((hash >> 8) % 9) - 4);
      }
    }
  writeTwoFrames(path, y, cb, cr);
}

// The scene's R'G'B' signal (PQ, BT.2020) at (x, y) of a w x h picture.
void sceneSignal(double x, double y, double rgb[3]) {
  // Sky-like gradients under slow waves.
  rgb[0] = 0.32 + 0.22 * x + 0.03 * std::sin(9 * y);
  // Positions may lie slightly beyond 1, because pqGrid also samples the cropped part of the edge
  // tiles.
  rgb[1] = 0.36 + 0.18 * y + 0.03 * std::cos(7 * x);
  rgb[2] = 0.50 - 0.16 * x * y;
  // A chart of 6 x 4 patches with dark borders in the lower right.
  static const double kPatches[24][3] = {
      {0.45, 0.36, 0.32}, {0.62, 0.52, 0.47}, {0.40, 0.45, 0.55}, {0.38, 0.42, 0.30}, {0.50, 0.48, 0.62},
      {0.45, 0.62, 0.58}, {0.66, 0.45, 0.22}, {0.33, 0.36, 0.60}, {0.62, 0.34, 0.38}, {0.30, 0.25, 0.40},
      {0.55, 0.64, 0.30}, {0.70, 0.58, 0.20}, {0.22, 0.25, 0.55}, {0.35, 0.55, 0.32}, {0.58, 0.25, 0.24},
      {0.75, 0.70, 0.18}, {0.60, 0.35, 0.55}, {0.20, 0.48, 0.60}, {0.72, 0.72, 0.72}, {0.62, 0.62, 0.62},
      {0.52, 0.52, 0.52}, {0.42, 0.42, 0.42}, {0.32, 0.32, 0.32}, {0.20, 0.20, 0.20}};
  if (x >= 0.5 && x < 0.95 && y >= 0.45 && y < 0.9) {
    // Maps the chart area to 6 columns and 4 rows; the whole part picks the patch and the fraction
    // the place inside it. At (0.6, 0.5), u is 1.33 and v is 0.44, giving patch 0 * 6 + 1 = 1,
    // away from the border. The open upper ends of the area keep the index within the 24 entries.
    const double u = (x - 0.5) / 0.45 * 6, v = (y - 0.45) / 0.45 * 4;
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    const double* p = kPatches[int(v) * 6 + int(u)];
    const bool border = fu < 0.06 || fu > 0.94 || fv < 0.06 || fv > 0.94;
    for (int c = 0; c < 3; ++c) rgb[c] = border ? 0.08 : p[c];
  }
  // A highlight of some 4,000 cd/m2 with a soft edge.
  const double d = std::hypot(x - 0.2, (y - 0.25) * 1.5);
  // Full strength up to a distance of 0.05, fading to nothing at 0.09; at 0.07 the factor is 0.5,
  // which moves each channel halfway towards 0.9.
  const double glow = std::clamp((0.09 - d) / 0.04, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) rgb[c] += (0.9 - rgb[c]) * glow;
}

}  // namespace

// The lambda runs at the first call and its path is kept for the process. A file from an earlier
// run is accepted by name alone, so after a change to the scene or the coding the old one must be
// deleted by hand. The same holds for the other pictures here.
const std::string& benchGrid() {
  static const std::string path = [] {
    fs::path dir = fs::path(Z8_BENCH_TMP);
    fs::create_directories(dir);
    fs::path heic = dir / "grid-4000x3000.heic";
    if (fs::exists(heic)) return heic.string();
    t::HeifFile file;
    file.items.push_back(
        t::gridItem(1, kRows, kCols, kWidth, kHeight, {{t::ispe(kWidth, kHeight)}, {t::colrNclx(9, 16, 9, false)}}));
    // Item 1 is the grid and the tiles follow from item 2. The order of these references places
    // the tiles, row by row from the top left: index 9 is item 11 at column 1, row 1.
    t::Reference dimg{"dimg", 1, {}};
    for (uint32_t i = 0; i < kCols * kRows; ++i) {
      // Both scratch files are overwritten for each tile, which works because the tiles are coded
      // one after another.
      std::string yuv = (dir / "tile.yuv").string(), hevc = (dir / "tile.hevc").string();
      writeTileYuv(yuv, i % kCols, i / kCols);
      file.items.push_back(::z8::testing::pictureItem(i + 2, codeTile(yuv, hevc, {"i420", "main10", "smpte2084"})));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    // Written only once all tiles are coded, so an x265 failure throws before a file exists that a
    // later run would take as finished.
    t::writeFile(heic.string(), file.build());
    return heic.string();
  }();
  return path;
}

// A camera's file: 6000 x 4000, 4:2:2, HLG, 12 x 8 tiles of 512 x 512 (the last row and column
// cropped). Tiles repeat one coded picture per column so that x265 runs 12 times, not 96.
const std::string& cameraGrid() {
  static const std::string path = [] {
    constexpr uint32_t kW = 6000, kH = 4000, kC = 12, kR = 8;
    fs::path dir = fs::path(Z8_BENCH_TMP);
    fs::create_directories(dir);
    fs::path heic = dir / "camera-6000x4000-422-hlg.heic";
    if (fs::exists(heic)) return heic.string();
    t::HeifFile file;
    file.items.push_back(t::gridItem(1, kR, kC, kW, kH, {{t::ispe(kW, kH)}, {t::colrNclx(9, 18, 9, false)}}));
    t::Reference dimg{"dimg", 1, {}};
    std::vector<::z8::testing::CodedPicture> columns;
    for (uint32_t c = 0; c < kC; ++c) {
      // In 4:2:2 the chroma planes have half the width and the full height: 131,072 samples each
      // against 262,144 for luma.
      std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 2), cr(kTile * kTile / 2);
      for (uint32_t j = 0; j < kTile; ++j)
        for (uint32_t i = 0; i < kTile; ++i) {
          // Uses the row inside the tile, not inside the picture, because the same coded tile
          // stands in all 8 grid rows.
          uint32_t hash = (c * kTile + i) * 73856093u ^ j * 19349663u;
          hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
          double luma = 0.15 + 0.7 * (c * kTile + i) / double(kW) + (double(hash % 41) - 20) / 876.0;
          y[j * kTile + i] = uint16_t(std::lround(64 + 876 * std::clamp(luma, 0.0, 1.0)));
          // Only columns are halved, so every luma row has chroma samples and the row offset is j
          // * 256.
          if (i % 2 == 0) {
            cb[j * kTile / 2 + i / 2] = uint16_t(512 + int(hash % 9) - 4 + int(100 * std::sin(j / 40.0)));
            cr[j * kTile / 2 + i / 2] = uint16_t(512 + int((hash >> 8) % 9) - 4 + int(80 * std::cos(i / 50.0)));
          }
        }
      std::string yuv = (dir / "camera.yuv").string(), hevc = (dir / "camera.hevc").string();
      writeTwoFrames(yuv, y, cb, cr);
      columns.push_back(codeTile(yuv, hevc, {"i422", "main422-10", "arib-std-b67"}));
    }
    for (uint32_t i = 0; i < kC * kR; ++i) {
      // Each grid position gets an item of its own even though the coded data repeats: index 13
      // becomes item 15 with the picture of column 1.
      file.items.push_back(::z8::testing::pictureItem(i + 2, columns[i % kC]));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    t::writeFile(heic.string(), file.build());
    return heic.string();
  }();
  return path;
}

namespace {

// A PQ grid of 512 x 512 tiles over w x h whose Y'CbCr (limited range, 4:2:0) `sample` gives.
std::string pqGrid(const std::string& name, uint32_t kW, uint32_t kH,
                   const std::function<void(uint32_t x, uint32_t y, uint16_t yCbCr[3])>& sample) {
  // Rounds up so that the tiles cover the whole picture: 1920 x 1280 takes 4 x 3 tiles, that is
  // 2048 x 1536 samples.
  const uint32_t kC = (kW + kTile - 1) / kTile, kR = (kH + kTile - 1) / kTile;
  fs::path dir = fs::path(Z8_BENCH_TMP);
  fs::create_directories(dir);
  fs::path heic = dir / (name + ".heic");
  if (fs::exists(heic)) return heic.string();
  t::HeifFile file;
  file.items.push_back(t::gridItem(1, kR, kC, kW, kH, {{t::ispe(kW, kH)}, {t::colrNclx(9, 16, 9, false)}}));
  t::Reference dimg{"dimg", 1, {}};
  for (uint32_t i = 0; i < kC * kR; ++i) {
    std::vector<uint16_t> y(kTile * kTile), cb(kTile * kTile / 4), cr(kTile * kTile / 4);
    for (uint32_t j = 0; j < kTile; ++j)
      for (uint32_t k = 0; k < kTile; ++k) {
        uint16_t v[3];
        // The sampler is called for the cropped area too, up to (2047, 1535) for a 1920 x 1280
        // picture, so it must accept positions outside w x h.
        sample((i % kC) * kTile + k, (i / kC) * kTile + j, v);
        y[j * kTile + k] = v[0];
        // Chroma is taken from the top left pixel of each 2 x 2 block and not averaged; the values
        // given for the other three pixels are dropped.
        if (k % 2 == 0 && j % 2 == 0)
          cb[(j / 2) * (kTile / 2) + k / 2] = v[1], cr[(j / 2) * (kTile / 2) + k / 2] = v[2];
      }
    std::string yuv = (dir / (name + ".yuv")).string(), hevc = (dir / (name + ".hevc")).string();
    writeTwoFrames(yuv, y, cb, cr);
    file.items.push_back(::z8::testing::pictureItem(i + 2, codeTile(yuv, hevc, {"i420", "main10", "smpte2084"})));
    dimg.toItemIds.push_back(i + 2);
  }
  file.references.push_back(dimg);
  t::writeFile(heic.string(), file.build());
  return heic.string();
}

}  // namespace

const std::string& nearBlackImage() {
  static const std::string path = pqGrid("near-black-1920x1280", 1920, 1280, [](uint32_t x, uint32_t y, uint16_t v[3]) {
    uint32_t hash = x * 73856093u ^ y * 19349663u;
    hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
    // Black (64) and a few codes above it; chroma neutral with a little noise.
    v[0] = uint16_t(64 + std::max(0, int(hash % 9) - 3));
    // Takes other bits of the hash than luma does, so that the noise of the three planes is not
    // tied together.
    v[1] = uint16_t(512 + int((hash >> 8) % 3) - 1);
    v[2] = uint16_t(512 + int((hash >> 16) % 3) - 1);
  });
  return path;
}

const std::string& sceneImage() {
  static const std::string path = pqGrid("scene-1920x1280", 1920, 1280, [](uint32_t x, uint32_t y, uint16_t v[3]) {
    double rgb[3];
    sceneSignal(double(x) / 1920, double(y) / 1280, rgb);
    uint32_t hash = x * 73856093u ^ y * 19349663u;
    hash ^= hash >> 13, hash *= 0x5bd1e995u, hash ^= hash >> 15;
    // The BT.2020 luma weights add up to 1, so a grey patch keeps its value: 0.72 gives luma code
    // 695 before the noise, and both chroma differences come out as 512.
    const double luma = 0.2627 * rgb[0] + 0.6780 * rgb[1] + 0.0593 * rgb[2];
    v[0] = uint16_t(std::clamp<long>(std::lround(64 + 876 * luma) + long(hash % 7) - 3, 4, 1019));
    // The divisors are 2 * (1 - 0.0593) here and 2 * (1 - 0.2627) for red, which bring each colour
    // difference into -0.5 to 0.5 before it is spread over 896 codes.
    v[1] = uint16_t(std::lround(512 + 896 * (rgb[2] - luma) / 1.8814) + long((hash >> 8) % 5) - 2);
    v[2] = uint16_t(std::lround(512 + 896 * (rgb[0] - luma) / 1.4746) + long((hash >> 16) % 5) - 2);
  });
  return path;
}

// One path is remembered for depth 8 and one for any other value, so a process can use 8 and a
// single other depth. The path is set last: if the script or a tile fails, it stays empty and the
// next call tries again.
const std::string& phoneGrid(int depth) {
  static std::string paths[2];
  std::string& path = paths[depth == 8 ? 0 : 1];
  if (!path.empty()) return path;
  constexpr uint32_t kW = 4032, kH = 3024, kC = 8, kR = 6;
  const fs::path dir = fs::path(Z8_BENCH_TMP);
  const fs::path heic = dir / ("phone-4032x3024-" + std::to_string(depth) + "bit.heic");
  if (!fs::exists(heic)) {
    const std::string tiles = (dir / "phone-tiles").string();
    // The script has to leave the files phone0 to phone7 for this depth in the tiles folder, as
    // the loop below reads them by name.
    auto r = z8::runChild("/bin/bash", {Z8_PHONE_TILES_SCRIPT, tiles}, {}, 1 << 20);
    if (!r.exited || r.exitStatus != 0) throw std::runtime_error("make-phone-tiles.sh failed: " + r.err);
    t::HeifFile file;
    const t::Bytes colour = depth == 8 ? t::colrNclx(1, 13, 6, true) : t::colrNclx(9, 16, 9, false);
    file.items.push_back(t::gridItem(1, kR, kC, kW, kH, {{t::ispe(kW, kH)}, {colour}}));
    t::Reference dimg{"dimg", 1, {}};
    for (uint32_t i = 0; i < kC * kR; ++i) {
      // With 8 columns, i % 8 is the column, so each grid row repeats the same eight tiles: index
      // 17 uses phone1 and becomes item 19.
      const std::string hevc = tiles + "/phone" + std::to_string(i % 8) + "_" + std::to_string(depth) + ".hevc";
      file.items.push_back(::z8::testing::pictureItem(i + 2, ::z8::testing::firstCodedPicture(t::readFile(hevc))));
      dimg.toItemIds.push_back(i + 2);
    }
    file.references.push_back(dimg);
    t::writeFile(heic.string(), file.build());
  }
  path = heic.string();
  return path;
}

}  // namespace z8::host::bench

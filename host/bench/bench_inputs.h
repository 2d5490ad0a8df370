// The benchmarks' inputs, coded by x265 the first time a benchmark asks for them.
#pragma once

#include <string>

namespace z8::host::bench {

// 4000 x 3000 PQ grid of 8 x 6 tiles of 512 x 512 (the last column and row cropped), 4:2:0.
const std::string& benchGrid();
// A camera's file: 6000 x 4000, 4:2:2, HLG, 12 x 8 tiles.
const std::string& cameraGrid();
// 1920 x 1280 PQ scene of 4 x 3 tiles: smooth gradients, a colour chart, a highlight and
// sensor-like noise, the mix a photograph has.
const std::string& sceneImage();

// 1920 x 1280 PQ frame that is almost black: codes just above the black level under sensor
// noise, with some exactly black, as a lens cap or a night sky gives.
const std::string& nearBlackImage();

// 4032 x 3024 grid of 8 x 6 tiles of 512 x 512 (the last column and row cropped), as phones
// write their photos: with `depth` 8, Main Still Picture 4:2:0 under nclx 1/13/6 full range,
// which the general road takes; with 10, the same samples as PQ BT.2020 Main 10, which the HDR
// path takes. Tiles from make-phone-tiles.sh (8 distinct pictures, repeated).
const std::string& phoneGrid(int depth);

}  // namespace z8::host::bench

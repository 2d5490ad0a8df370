// What one conversion of a HEIF file is asked to do, and how long its stages took.
#pragma once

#include <cstdint>
#include <string>

#include "z8/road/decoded_file.h"

namespace z8::host {

enum class OutputMode {
  hdrPng,       // 16-bit PNG of the HDR signal
  sdrPng,       // 8-bit SDR rendition through z8_hdr_compute
  gainMapJpeg,  // the SDR rendition with the library's ratio as an Ultra HDR gain map
  avif,         // an AVIF of the signal as it is, HDR or SDR
};

struct HostOptions {
  std::string input;
  std::string output;
  std::string toolsDir;  // holds preflight, z8_sdr_pack and z8_hevc_decode
  unsigned threads = 1;  // for the colour conversion
  OutputMode mode = OutputMode::hdrPng;
  bool p3 = false;             // the SDR rendition in Display P3 instead of BT.709
  bool fastPng = false;        // PNGs with Huffman codes only: faster to write, larger
  std::string computeLibrary;  // the z8_hdr_compute file, for the SDR modes
  road::ChildDeadline deadline;
};

// Seconds spent in each stage; 0 for a stage that did not run.
struct StageTimes {
  double preflight = 0;  // plan line and packet stream
  double sdrPack = 0;
  double decode = 0;
  double conversion = 0;  // tile assembly, crop, upsampling, matrix, rotation
  double pngWrite = 0;
  double toFloats = 0;        // SDR modes: decoded samples to R'G'B' floats, both passes
  double peakPass = 0;        // SDR modes: the library's peak pass (PQ)
  double conversionPass = 0;  // SDR modes: the library's conversion pass and its results
  double jpegWrite = 0;       // gain-map mode
  double avifWrite = 0;       // AVIF mode
};

}  // namespace z8::host

// One conversion of a HEIF file to a PNG through the toolkit's programs.
#pragma once

#include <string>
#include <vector>

#include "exit_status.h"

namespace z8::host {

struct HostOptions {
  std::string input;
  std::string output;
  std::string toolsDir;  // holds preflight, z8_sdr_pack and z8_hevc_decode
  unsigned threads = 1;  // for the colour conversion
};

// Seconds spent in each stage; 0 for a stage that did not run.
struct StageTimes {
  double preflight = 0;    // plan line and packet stream
  double sdrPack = 0;
  double decode = 0;
  double conversion = 0;   // tile assembly, crop, upsampling, matrix, rotation
  double pngWrite = 0;
};

struct HostResult {
  ExitStatus status = ExitStatus::internalError;
  std::vector<std::string> report;  // what the programs said and what was written, for stdout
  std::string error;                // one plain sentence for stderr, empty on success
  StageTimes times;
};

HostResult convertHeifToPng(const HostOptions& options);

}  // namespace z8::host

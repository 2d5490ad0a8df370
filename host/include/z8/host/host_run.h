// One conversion of a HEIF file to a PNG or JPEG through the toolkit's programs.
#pragma once

#include <string>
#include <vector>

#include "z8/host/host_options.h"
#include "z8/base/outcome.h"
#include "z8/rendition/rendition_stage.h"
#include "z8/road/decoded_file.h"

namespace z8::host {

struct HostResult {
  Outcome<> outcome = Passed{};       // or the exit status and the sentence for standard error
  std::vector<std::string> report;    // what the programs said and what was written, for stdout
  std::vector<std::string> refusals;  // when refused: the reason tokens, preflight's first
  StageTimes times;

  ExitStatus status() const { return outcome.ok() ? ExitStatus::ok : outcome.failure().status; }
};

// What the road and the rendition are asked, from the host's options.
road::RoadOptions roadOptions(const HostOptions& options);
rendition::RenditionOptions renditionOptions(const HostOptions& options);

// Converts `options.input` into the output kind that `options.mode` gives for its image.
HostResult convertFile(const HostOptions& options);

}  // namespace z8::host

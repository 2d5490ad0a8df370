// What the viewer shows for a file: a HEIF image through the toolkit's programs (as z8_host
// drives them) and z8_hdr_compute for its SDR rendition, or a JPEG (an Ultra HDR JPEG with its
// gain map applied). Runs on a worker thread; it touches no window.
#pragma once

#include <functional>
#include <string>

#include "z8/base/outcome.h"
#include "z8/view/picture.h"

namespace z8::view {

// Files above this are refused before they are read, as preflight refuses them.
constexpr uint64_t kMaxFileBytes = 64ull << 20;

struct LoadOptions {
  std::string toolsDir;        // preflight, z8_sdr_pack and z8_hevc_decode
  std::string computeLibrary;  // z8_hdr_compute, for the SDR rendition of an HDR image
  unsigned threads = 1;
};

// Told each stage as it starts ("decoding", "making the SDR rendition"), from the loading thread.
using Progress = std::function<void(const std::string& stage)>;

// A failure's message is a whole sentence for the status line.
Outcome<ShownImage> loadImage(const std::string& path, const LoadOptions& options, const Progress& progress = {});

}  // namespace z8::view

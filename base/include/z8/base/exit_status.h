// Exit statuses of z8_host; each names one thing a user can act on.
#pragma once

namespace z8 {

enum class ExitStatus : int {
  ok = 0,                // the PNG was written
  internalError = 1,     // unexpected failure inside z8_host (for example out of memory)
  usage = 2,             // the command line does not fit
  inputUnreadable = 3,   // the input file cannot be opened, is not a regular file, or is empty
  refused = 4,           // neither preflight nor z8_sdr_pack accepts the image
  notDecodable = 5,      // accepted, but z8_hevc_decode cannot decode it (8-bit SDR, tile over 8192)
  programMissing = 6,    // a program of the toolkit cannot be found or started
  programFailed = 7,     // a program ended with an unexpected exit status or a signal
  protocolError = 8,     // a program's output does not follow its format or disagrees with the request
  outputFailed = 9,      // the output could not be written or renamed into place, is not a regular file
                         // or is the input itself, or standard output could not be written
  computeFailed = 10,    // z8_hdr_compute cannot be loaded, opens no device, or fails a call
  someFilesFailed = 11,  // folder mode: a file failed for another reason than a refusal
  programTimedOut = 12,  // a program ran past its deadline and was ended
  libraryFailed = 13,    // z8_hdr_compute crashed in a call or did not return from it in time
};

constexpr int code(ExitStatus s) { return static_cast<int>(s); }

}  // namespace z8

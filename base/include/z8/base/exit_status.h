// Exit statuses of z8_host; each names one thing a user can act on. Every step of the host
// answers a failure with one of them (Outcome), and the help text's table is made from
// kExitStatusMeanings, the one place their meaning is written.
#pragma once

namespace z8 {

enum class ExitStatus : int {
  ok = 0,
  internalError = 1,
  usage = 2,
  inputUnreadable = 3,
  refused = 4,
  notDecodable = 5,
  programMissing = 6,
  programFailed = 7,
  protocolError = 8,
  outputFailed = 9,
  computeFailed = 10,
  someFilesFailed = 11,
  programTimedOut = 12,
  libraryFailed = 13,
};

constexpr int code(ExitStatus s) { return static_cast<int>(s); }

struct ExitStatusMeaning {
  ExitStatus status;
  const char* meaning;  // one or more sentences' worth, without a full stop
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
    {ExitStatus::ok, "the output was written; folders: every file was converted"},
    {ExitStatus::internalError, "internal error in z8_host (for example out of memory)"},
    {ExitStatus::usage, "the command line does not fit"},
    {ExitStatus::inputUnreadable,
     "the input cannot be opened, is not a regular file, is empty, or preflight could not read it (over 64 MiB)"},
    {ExitStatus::refused,
     "refused: preflight and z8_sdr_pack both refuse the image (or preflight --packets its tiles) and the general "
     "road cannot decode it either; folders: a file was refused and none failed"},
    {ExitStatus::notDecodable,
     "accepted, but z8_hevc_decode cannot decode it (an 8-bit image, a tile over 8192) and z8_picture_decode is not "
     "there"},
    {ExitStatus::programMissing, "a program is missing or cannot be started"},
    {ExitStatus::programFailed, "a program failed: an unexpected exit status or a signal"},
    {ExitStatus::protocolError, "a program's output breaks its format or disagrees with the request"},
    {ExitStatus::outputFailed,
     "the output could not be written or moved into place, exists and is not a regular file, or is the input "
     "itself; or standard output could not be written"},
    {ExitStatus::computeFailed, "z8_hdr_compute cannot be loaded, opens no device, or fails a call"},
    {ExitStatus::someFilesFailed, "folders: a file failed for another reason than a refusal"},
    {ExitStatus::programTimedOut, "a program ran past its deadline and was ended"},
    {ExitStatus::libraryFailed,
     "z8_hdr_compute crashed, did not return in time or called exit, as it loaded or in a call"},
};

}  // namespace z8

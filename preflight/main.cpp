// preflight: judges a HEIF file as an HDR still image and prints its plan or reject line.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "z8/preflight/decoder_enumeration.h"
#include "z8/preflight/command_line.h"
#include "z8/preflight/header_file.h"
#include "z8/preflight/packet_stream.h"
#include "z8/preflight/plan.h"
#include "z8/base/standard_streams.h"
#include "z8/wire/hif_packets.h"

namespace {

using namespace z8::preflight;

constexpr int kAccepted = z8::wire::kPreflightAccepted;
constexpr int kRefused = z8::wire::kPreflightRefused;
constexpr int kInputError = z8::wire::kPreflightInputError;
constexpr int kWriteError = z8::wire::kPreflightWriteError;

// A line that could not be written is not reported as success.
int finish(const std::string& line, bool refused) {
  if (!writeAll(stdout, line)) return kWriteError;
  return refused ? kRefused : kAccepted;
}

using Path = std::filesystem::path;

// A mapped file that shrank while it was checked or written ends as a failed read does.
int runPlan(const Path& path) {
  z8::WholeInputBytes file;
  if (readWholeFile(path, file) != InputStatus::ok) return kInputError;
  Plan plan;
  Refusal refusal = checkHdrPlan({file.bytes().data(), file.bytes().size()}, plan, {}, nullptr);
  if (!file.intact()) return kInputError;
  return finish(refusal ? rejectLine(*refusal) : planLine(plan), refusal.has_value());
}

int runHeadersOnly(const Path& path) {
  std::ifstream in;
  uint64_t size = 0;
  if (!openMeasured(path, in, size)) return kInputError;
  Plan plan;
  uint64_t bytesRead = 0;
  Refusal refusal = headerFile(in, size, plan, bytesRead);
  return finish(refusal ? headersOnlyRejectLine(*refusal, bytesRead) : headersOnlyPlanLine(plan, bytesRead),
                refusal.has_value());
}

int runPackets(const Path& operand) {
  z8::WholeInputBytes file;
  if (operand == "-") {
    if (!z8::setBinaryMode(stdin) || readWholeStream(stdin, file) != InputStatus::ok) return kInputError;
  } else if (readWholeFile(operand, file) != InputStatus::ok) {
    return kInputError;
  }
  Plan plan;
  std::vector<TilePacket> packets;
  Refusal refusal = checkHdrPlan({file.bytes().data(), file.bytes().size()}, plan, {}, &packets);
  if (!file.intact()) return kInputError;
  if (refusal) {
    // Standard output carries nothing but the binary stream.
    std::fputs(packetsRejectLine(*refusal).c_str(), stderr);
    return kRefused;
  }
  // The tiles go out from the input in place: a write that the shrunk file cut short is a
  // failed read, not a failed write.
  const bool written = writePacketStream(stdout, plan, packets);
  if (written ? file.faulted() : !file.intact()) return kInputError;
  return written ? kAccepted : kWriteError;
}

int run(const std::vector<Path>& args) {
  Invocation inv = parseArguments(args);
  // Lines end in a bare line feed on both streams and the packet stream passes untranslated.
  // Standard error only carries a line, so a failure to switch it changes nothing else.
  z8::setBinaryMode(stderr);
  if (inv.mode != Mode::usage && !z8::setBinaryMode(stdout)) return kWriteError;
  switch (inv.mode) {
    case Mode::usage: std::fputs(kUsage, stderr); return kInputError;
    case Mode::enumerate: {
      const int status = runDecoderEnumeration(stdout);
      // The lines are the whole answer: one that did not reach the host is a write failure.
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? status : kWriteError;
    }
    case Mode::plan: return runPlan(inv.operand);
    case Mode::headersOnly: return runHeadersOnly(inv.operand);
    case Mode::packets: return runPackets(inv.operand);
  }
  return kInputError;
}

template <typename Char>
int guardedRun(int argc, Char** argv) {
  z8::reportBrokenPipesAsWriteErrors();
  try {
    return run(std::vector<Path>(argv + 1, argv + argc));
  } catch (...) { return kInputError; }
}

}  // namespace

// Windows hands over the arguments as wide strings, so paths outside the code page survive.
#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return guardedRun(argc, argv); }
#else
int main(int argc, char** argv) { return guardedRun(argc, argv); }
#endif

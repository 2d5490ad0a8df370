// preflight: judges a HEIF file as an HDR still image and prints its plan or reject line.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "decoder_enumeration.h"
#include "z8/preflight/command_line.h"
#include "z8/preflight/header_file.h"
#include "z8/preflight/packet_stream.h"
#include "z8/preflight/plan.h"

namespace {

using namespace z8::preflight;

constexpr int kAccepted = 0;
constexpr int kRefused = 1;
constexpr int kInputError = 2;
constexpr int kWriteError = 3;

// A line that could not be written is not reported as success.
int finish(const std::string& line, bool refused) {
  if (!writeAll(stdout, line)) return kWriteError;
  return refused ? kRefused : kAccepted;
}

int runPlan(const std::string& path) {
  std::vector<uint8_t> file;
  if (readWholeFile(path, file) != InputStatus::ok) return kInputError;
  Plan plan;
  Reason refusal = checkHdrPlan({file.data(), file.size()}, plan, {}, nullptr);
  return finish(refusal ? rejectLine(refusal) : planLine(plan), refusal != nullptr);
}

int runHeadersOnly(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kInputError;
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();
  if (!in || end <= 0) return kInputError;
  Plan plan;
  uint64_t bytesRead = 0;
  Reason refusal = headerFile(in, uint64_t(end), plan, bytesRead);
  return finish(refusal ? headersOnlyRejectLine(refusal, bytesRead) : headersOnlyPlanLine(plan, bytesRead),
                refusal != nullptr);
}

int runPackets(const std::string& operand) {
  std::vector<uint8_t> file;
  if (operand == "-") {
    if (!setBinaryMode(stdin) || readWholeStream(stdin, file) != InputStatus::ok) return kInputError;
  } else if (readWholeFile(operand, file) != InputStatus::ok) {
    return kInputError;
  }
  Plan plan;
  std::vector<TilePacket> packets;
  Reason refusal = checkHdrPlan({file.data(), file.size()}, plan, {}, &packets);
  if (refusal) {
    // Standard output carries nothing but the binary stream.
    std::fputs(packetsRejectLine(refusal).c_str(), stderr);
    return kRefused;
  }
  return writePacketStream(stdout, plan, packets) ? kAccepted : kWriteError;
}

int run(int argc, char** argv) {
  Invocation inv = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (inv.mode) {
    case Mode::usage:
      std::fputs(kUsage, stderr);
      return kInputError;
    case Mode::enumerate: return runDecoderEnumeration(stdout);
    case Mode::plan: return runPlan(inv.operand);
    case Mode::headersOnly: return runHeadersOnly(inv.operand);
    case Mode::packets: return runPackets(inv.operand);
  }
  return kInputError;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (...) {
    return kInputError;
  }
}

/*
 * Turns the argument list into a mode and an operand, loads the input within the size limit and
 * builds the answer lines. A path is either opened and measured for a caller that reads parts of
 * it, or taken whole by mapping, with a buffered read as the fallback; a stdio stream is taken
 * whole too. The line builders only return text, and writeAll sends and flushes it.
 */
#include "z8/preflight/command_line.h"

#include "z8/wire/hif_packets.h"
#include "z8/wire/plan_line.h"

namespace z8::preflight {
namespace {

// Compared as path names, which for these strings is exact, case-sensitive equality.
const std::filesystem::path kHeadersOnly{"--headers-only"};
const std::filesystem::path kPackets{"--packets"};
const std::filesystem::path kEnumOnly{"--enum-only"};

const char* colourSource(const Plan& plan) { return plan.colorFromTiles ? "UNANIMOUS_TILES" : "PRIMARY"; }

std::string planFields(const Plan& plan) {
  wire::PlanLine line;
  static_cast<wire::ImageLayout&>(line) = layoutOf(plan);
  line.colorSource = colourSource(plan);
  return wire::planFieldsText(line);
}

// Appended, not concatenated: mingw's g++ 12 warns falsely (-Wrestrict) on " " + std::string.
std::string lineEnd() { return std::string(" ").append(wire::kNativeDecodeWord).append("\n"); }

}  // namespace

// The count decides first: a lone argument is an operand, so "--packets" by itself is taken as a
// file name. Two arguments with an unknown first one give usage even when the second is
// "--enum-only", because that return skips the last test.
Invocation parseArguments(const std::vector<std::filesystem::path>& args) {
  Invocation inv;
  if (args.size() == 1) {
    inv = {Mode::plan, args[0]};
  } else if (args.size() == 2 && args[0] == kHeadersOnly) {
    inv = {Mode::headersOnly, args[1]};
  } else if (args.size() == 2 && args[0] == kPackets) {
    inv = {Mode::packets, args[1]};
  } else {
    return {Mode::usage, {}};
  }
  if (inv.operand == kEnumOnly) inv.mode = Mode::enumerate;
  return inv;
}

bool openMeasured(const std::filesystem::path& path, std::ifstream& in, uint64_t& size) {
  std::error_code ec;
  // With the error code passed in, a path that cannot be examined answers false instead of
  // throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  in.open(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff end = in.tellg();  // 64-bit on every target, unlike off_t on some
  // tellg gives -1 on failure, so this one test covers an error and an empty file. The stream
  // stays at its end, and callers must seek before they read.
  if (!in || end <= 0) return false;
  size = uint64_t(end);
  return true;
}

InputStatus readWholeFile(const std::filesystem::path& path, InputBuffer& out) {
  std::ifstream in;
  uint64_t size = 0;
  // The limit is tested before the buffer is reserved, so an oversized file costs no allocation.
  if (!openMeasured(path, in, size) || size > kMaxInputBytes) return InputStatus::failed;
  in.seekg(0, std::ios::beg);
  out.reserve(size_t(size));
  // A read this large goes straight into the buffer, past the stream's own.
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
  // A file that shrank after it was measured comes back short and fails here, before setSize
  // declares the bytes present.
  if (!in || uint64_t(in.gcount()) != size) return InputStatus::failed;
  out.setSize(size_t(size));
  return InputStatus::ok;
}

InputStatus readWholeFile(const std::filesystem::path& path, WholeInputBytes& out) {
  // Where the file cannot be mapped, reading it decides how it ends, as it always did.
  if (out.mapping.mapPath(path, kMaxInputBytes) == Mapping::mapped) return InputStatus::ok;
  return readWholeFile(path, out.buffer);
}

InputStatus readWholeStream(std::FILE* in, WholeInputBytes& out) {
  StdioSource source(in);
  return mapOrReadWholeInput(in, source, kMaxInputBytes, out) == WholeInput::ok ? InputStatus::ok : InputStatus::failed;
}

std::string planLine(const Plan& plan) { return planFields(plan) + lineEnd(); }

std::string headersOnlyPlanLine(const Plan& plan, uint64_t bytesRead) {
  return planFields(plan) + " headers_only=1 bytes_read=" + std::to_string(bytesRead) + lineEnd();
}

std::string rejectLine(Reason reason) { return wire::rejectLineText(reason); }

std::string headersOnlyRejectLine(Reason reason, uint64_t bytesRead) {
  return std::string(wire::kPreflightRejectPrefix) + reason +
         " headers_only=1 bytes_read=" + std::to_string(bytesRead) + lineEnd();
}

std::string packetsRejectLine(Reason reason) { return wire::packetsRejectLineText(reason); }

bool writeAll(std::FILE* out, const std::string& text) {
  // fwrite may only fill the stdio buffer, so a full disk can first show up in the flush.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace z8::preflight

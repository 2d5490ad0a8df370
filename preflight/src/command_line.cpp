#include "z8/preflight/command_line.h"


#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace z8::preflight {
namespace {

constexpr char kHeadersOnly[] = "--headers-only";
constexpr char kPackets[] = "--packets";
constexpr char kEnumOnly[] = "--enum-only";

const char* colourSource(const Plan& plan) { return plan.colorFromTiles ? "UNANIMOUS_TILES" : "PRIMARY"; }

std::string planFields(const Plan& plan) {
  char line[512];
  std::snprintf(line, sizeof line,
                "HDR_HEADER_PLAN_ONLY primary=%u width=%u height=%u cols=%u rows=%u tiles=%u nclx=9,%u,9,%u "
                "color_source=%s chroma_idc=%u hevc_profile=%u tile_width=%u tile_height=%u",
                plan.primary, plan.width, plan.height, plan.cols, plan.rows, plan.tiles, plan.transfer,
                unsigned(plan.fullRange), colourSource(plan), plan.chromaIdc, plan.hevcProfile, plan.tileWidth,
                plan.tileHeight);
  return line;
}


}  // namespace

Invocation parseArguments(const std::vector<std::string>& args) {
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

InputStatus readWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return InputStatus::failed;
  InputStatus status = InputStatus::failed;
  if (fseeko(f, 0, SEEK_END) == 0) {
    off_t size = ftello(f);
    if (size > 0 && uint64_t(size) <= kMaxInputBytes && fseeko(f, 0, SEEK_SET) == 0) {
      out.resize(size_t(size));
      if (std::fread(out.data(), 1, out.size(), f) == out.size()) status = InputStatus::ok;
    }
  }
  std::fclose(f);
  return status;
}

InputStatus readWholeStream(std::FILE* in, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint8_t> chunk(kStdinChunk);
  for (;;) {
    size_t n = std::fread(chunk.data(), 1, chunk.size(), in);
    if (n > kMaxInputBytes - out.size()) return InputStatus::failed;
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
    if (n < chunk.size()) break;
  }
  if (std::ferror(in) || out.empty()) return InputStatus::failed;
  return InputStatus::ok;
}

bool setBinaryMode(std::FILE* stream) {
#ifdef _WIN32
  return _setmode(_fileno(stream), _O_BINARY) != -1;
#else
  (void)stream;
  return true;
#endif
}

std::string planLine(const Plan& plan) { return planFields(plan) + " native_decode=0\n"; }

std::string headersOnlyPlanLine(const Plan& plan, uint64_t bytesRead) {
  return planFields(plan) + " headers_only=1 bytes_read=" + std::to_string(bytesRead) + " native_decode=0\n";
}

std::string rejectLine(Reason reason) { return "REJECT reason=" + std::string(reason) + " native_decode=0\n"; }

std::string headersOnlyRejectLine(Reason reason, uint64_t bytesRead) {
  return "REJECT reason=" + std::string(reason) + " headers_only=1 bytes_read=" + std::to_string(bytesRead) +
         " native_decode=0\n";
}

std::string packetsRejectLine(Reason reason) { return "REJECT reason=" + std::string(reason) + "\n"; }

bool writeAll(std::FILE* out, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace z8::preflight

// z8_host: converts a HEIF image to a PNG through preflight, z8_sdr_pack and z8_hevc_decode.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "exit_status.h"
#include "host_run.h"

namespace {

constexpr char kUsage[] = "usage: z8_host [--tools DIR] INPUT.heic OUTPUT.png\n";
constexpr char kHelp[] =
    "Converts a HEIF image to a PNG through the toolkit's programs.\n"
    "\n"
    "An HDR image (BT.2020, PQ or HLG, 10-bit) becomes a 16-bit RGB PNG with a cICP chunk;\n"
    "a 10-bit SDR image (BT.709) becomes an 8-bit RGB PNG with its colour signalled.\n"
    "\n"
    "  --tools DIR   where preflight, z8_sdr_pack and z8_hevc_decode are\n"
    "                (default: the directory of z8_host)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Exit status: 0 written, 1 internal error, 2 usage, 3 input unreadable, 4 refused by\n"
    "preflight and z8_sdr_pack, 5 accepted but not decodable (8-bit), 6 a program is missing,\n"
    "7 a program failed, 8 a program's output is malformed, 9 the PNG could not be written.\n";

std::string ownDirectory() {
  std::vector<char> buf(PATH_MAX + 1, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), PATH_MAX);
  if (n <= 0) return ".";
  std::string path(buf.data(), size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

int main(int argc, char** argv) {
  using z8::host::ExitStatus;
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("z8_host %s\n", Z8_HOST_VERSION);
    return 0;
  }
  z8::host::HostOptions options;
  size_t next = 0;
  if (args.size() == 4 && args[0] == "--tools") {
    options.toolsDir = args[1];
    next = 2;
  } else {
    options.toolsDir = ownDirectory();
  }
  if (args.size() != next + 2 || args[next].empty() || args[next + 1].empty() || args[next][0] == '-' ||
      args[next + 1][0] == '-' || options.toolsDir.empty()) {
    std::fputs(kUsage, stderr);
    return z8::host::code(ExitStatus::usage);
  }
  options.input = args[next];
  options.output = args[next + 1];
  options.threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));

  z8::host::HostResult result = z8::host::convertHeifToPng(options);
  for (const auto& line : result.report) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (!result.error.empty()) std::fprintf(stderr, "z8_host: %s\n", result.error.c_str());
  return z8::host::code(result.status);
}

// z8_host: converts a HEIF image to a PNG or JPEG through preflight, z8_sdr_pack,
// z8_hevc_decode and z8_hdr_compute; or every HEIF image of a folder.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "z8/base/cpu_count.h"
#include "z8/base/folder_listing.h"
#include "z8/base/stop_signals.h"
#include "z8/base/atomic_file.h"
#include "z8/rendition/library_guard.h"
#include "process_setup.h"
#include "z8/base/path_facts.h"
#include "z8/rendition/compute_library.h"
#include "z8/base/exit_status.h"
#include "z8/base/utf8_path.h"
#include "z8/host/command_line.h"
#include "z8/host/folder_run.h"
#include "z8/host/host_run.h"
#include "z8/host/output_kind.h"
#include "z8/host/report_text.h"
#include "z8/base/child_process.h"
#include "z8/wire/worker_answer.h"

namespace {

constexpr char kUsage[] =
    "usage: z8_host [--tools DIR] [--sdr | --gainmap] [--p3] [--fast] [--overwrite] [--compute FILE] [--jobs N]\n"
    "               INPUT [OUTPUT]\n";
constexpr char kHelp[] =
    "Converts a HEIF image to a PNG or JPEG through the toolkit's programs and libraries.\n"
    "\n"
    "An HDR image (BT.2020, PQ or HLG, 10-bit) becomes a 16-bit RGB PNG with a cICP chunk;\n"
    "a 10-bit SDR image (BT.709) becomes an 8-bit RGB PNG with its colour signalled.\n"
    "\n"
    "  --sdr         an 8-bit SDR rendition of an HDR image (sRGB), through z8_hdr_compute\n"
    "  --gainmap     an Ultra HDR JPEG: the SDR rendition with a gain map that restores the HDR\n"
    "  --p3          the SDR rendition in Display P3 (with --sdr, --gainmap or a JPEG OUTPUT)\n"
    "  --fast        PNGs: Huffman codes only, several times faster to write and larger\n"
    "  --overwrite   without OUTPUT: replace a file already beside INPUT under its name\n"
    "  --compute FILE  the z8_hdr_compute library (default: beside z8_host, or in the lib\n"
    "                folder of an installed tree)\n"
    "  --tools DIR   where preflight, z8_sdr_pack and z8_hevc_decode are\n"
    "                (default: the directory of z8_host)\n"
    "  --jobs N      folders: files converted at once, 1 to 256 and at most the usable\n"
    "                processors (default: the usable processors, which each file shares)\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "Without OUTPUT, the output goes beside INPUT, named after its stem: IMAGE.heic becomes\n"
    "IMAGE.png (IMAGE.jpg with --gainmap); a file already there is kept unless --overwrite.\n"
    "OUTPUT's extension (in any case) chooses what is written where no mode is asked: .png a PNG,\n"
    ".jpg or .jpeg an Ultra HDR JPEG (as --gainmap), .avif an AVIF of the image as it is (HDR:\n"
    "10-bit 4:4:4, CICP); a mode that writes another kind of file than the extension names is a\n"
    "usage error.\n"
    "\n"
    "When INPUT is a folder, every *.heic, *.heif and *.hif file in it is converted into the\n"
    "folder OUTPUT (made if missing), one line per file and a summary on standard output.\n"
    "Outputs are named after the input's stem (the whole name where stems coincide); a file\n"
    "whose output would be an earlier one's, also where only case tells them apart, gets\n"
    "NAME~2, NAME~3, ... and its line says so. In every line, control characters and bytes\n"
    "that are not UTF-8 are written as \\xNN.\n"
    "\n"
    "Each program gets 30 s plus 2 s per MiB of its input (the file, or the decode request),\n"
    "and z8_hevc_decode 1 s more per million pixels it decodes; one still running then is\n"
    "ended (exit status 12). Each call into z8_hdr_compute gets 30 s; one that crashes or has\n"
    "not returned by then ends z8_host (exit status 13). A folder's worker gets 120 s plus 60 s\n"
    "per MiB of its file.\n"
    "\n";
constexpr char kHelpStatuses[] =
    "\n"
    "Exit status:\n";

// The help text, its table of exit statuses made from the one list of them, each meaning
// wrapped to the text's width beside its number.
std::string helpText() {
  std::string text = std::string(kHelp) + z8::host::kStopHelp + kHelpStatuses;
  const size_t width = 92, indent = 13;
  auto add = [&](const std::string& number, const std::string& meaning) {
    std::string line = "  " + number + std::string(indent - 2 - number.size(), ' ');
    size_t at = 0;
    while (at < meaning.size()) {
      size_t end = std::min(meaning.size(), at + (width - indent));
      if (end < meaning.size()) end = meaning.rfind(' ', end) > at ? meaning.rfind(' ', end) : end;
      line += meaning.substr(at, end - at);
      text += line + "\n";
      at = meaning.find_first_not_of(' ', end);
      if (at == std::string::npos) break;
      line = std::string(indent, ' ');
    }
  };
  for (const z8::ExitStatusMeaning& m : z8::kExitStatusMeanings) add(std::to_string(z8::code(m.status)), m.meaning);
  add(z8::host::kStopStatus, z8::host::kStopStatusMeaning);
  return text;
}

// Folders: at most this many workers, whatever --jobs says.
constexpr unsigned kMostJobs = 256;

bool isDirectory(const std::string& path) {
  return z8::inspectPath(path, z8::PathAccess::lookOnly).kind == z8::PathKind::directory;
}

bool exists(const std::string& path) {
  return z8::inspectPath(path, z8::PathAccess::lookOnly).kind != z8::PathKind::missing;
}

// Beside z8_host in a build tree; in an installed tree, in the lib folder next to bin.
std::string defaultComputeLibrary(const std::string& home) {
  const std::string beside = z8::pathInFolder(home, z8::rendition::ComputeLibrary::kFileName);
  const std::string installed =
      z8::pathInFolder(z8::pathInFolder(home, Z8_HOST_BIN_TO_LIB), z8::rendition::ComputeLibrary::kFileName);
  return !exists(beside) && exists(installed) ? installed : beside;
}

bool parseJobs(const std::string& text, unsigned& jobs) {
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
  jobs = unsigned(std::stoul(text));
  return jobs >= 1 && jobs <= kMostJobs;
}

// What reached standard output decides: a reader that went away is a failed write.
int withStandardOutput(z8::ExitStatus status) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return z8::code(status);
  std::fputs("z8_host: cannot write to standard output.\n", stderr);
  return z8::code(status == z8::ExitStatus::ok ? z8::ExitStatus::outputFailed : status);
}

}  // namespace

int z8::host::hostMain(int argc, char** argv) {
  using z8::ExitStatus;
  using z8::host::OutputMode;
  prepareProcess();
  // Before any thread starts: a stop request ends the programs and removes the temporary files.
  z8::handleStopSignals("z8_host");
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && z8::host::isHelpSwitch(args[0])) {
    std::fputs(kUsage, stdout);
    std::fputs(helpText().c_str(), stdout);
    return withStandardOutput(ExitStatus::ok);
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("z8_host %s\n", Z8_HOST_VERSION);
    return withStandardOutput(ExitStatus::ok);
  }
  const std::string self = z8::host::ownProgramPath();
  const std::string home = self.empty() ? "." : z8::folderOf(self);
  z8::host::HostOptions options;
  z8::host::CommandLine line = z8::host::parseCommandLine(args);
  const unsigned cpus = z8::usableCpuCount();
  unsigned jobs = cpus;
  const bool jobsInRange = !line.jobs || parseJobs(*line.jobs, jobs);
  const bool usable = line.usable && jobsInRange;
  const bool sdr = line.sdr, gainMap = line.gainMap, worker = line.worker;
  // A worker killed by its parent cannot end its programs: they share its group, which the parent ends.
  if (worker) z8::childrenJoinOwnGroup();
  options.p3 = line.p3;
  options.fastPng = line.fast;
  options.toolsDir = line.tools.value_or(home);
  options.computeLibrary = line.compute ? *line.compute : defaultComputeLibrary(home);
  // What a folder's workers are given: the resolved folders, not the defaults' rules again.
  line.tools = options.toolsDir;
  line.compute = options.computeLibrary;
  std::vector<std::string> operands = line.operands;
  // INPUT alone (a file dropped on the program, too) is written beside itself.
  const bool beside = !worker && operands.size() == 1;
  if (beside && !operands[0].empty() && operands[0][0] != '-') operands.push_back("");
  if (!usable || (sdr && gainMap) || operands.size() != 2 || operands[0].empty() || (operands[1].empty() && !beside) ||
      operands[0][0] == '-' || operands[1].rfind('-', 0) == 0 || options.toolsDir.empty() ||
      options.computeLibrary.empty()) {
    if (!jobsInRange) std::fprintf(stderr, "z8_host: --jobs takes a whole number from 1 to %u.\n", kMostJobs);
    std::fputs(kUsage, stderr);
    return z8::code(ExitStatus::usage);
  }
  const std::optional<OutputMode> asked = sdr       ? std::optional(OutputMode::sdrPng)
                                          : gainMap ? std::optional(OutputMode::gainMapJpeg)
                                                    : std::nullopt;
  options.mode = asked.value_or(OutputMode::hdrPng);
  options.input = operands[0];
  options.output = operands[1];
  // A file's name says what it holds: where no mode is asked it chooses one, and it may not
  // contradict the one asked. A folder's outputs are named from the kinds' table.
  if (!beside && !isDirectory(options.input)) {
    z8::Outcome<OutputMode> mode = z8::host::modeForOutput(asked, options.output);
    if (!mode.ok()) {
      std::fprintf(stderr, "z8_host: %s\n", z8::host::printable(mode.failure().message).c_str());
      std::fputs(kUsage, stderr);
      return z8::code(ExitStatus::usage);
    }
    options.mode = mode.value();
  }
  // The Display-P3 switch is for a rendition.
  if (options.p3 && options.mode != OutputMode::sdrPng && options.mode != OutputMode::gainMapJpeg) {
    std::fputs(kUsage, stderr);
    return z8::code(ExitStatus::usage);
  }
  if (beside) {
    if (isDirectory(options.input)) {
      std::fprintf(stderr, "z8_host: %s is a folder: give the folder for its outputs as OUTPUT.\n",
                   z8::host::printable(options.input).c_str());
      std::fputs(kUsage, stderr);
      return z8::code(ExitStatus::usage);
    }
    const char* extension = z8::host::outputKind(z8::host::outputKindFor(options.mode, true)).extension;
    options.output = z8::utf8Of(z8::pathFromUtf8(options.input).replace_extension(z8::pathFromUtf8(extension)));
    if (!line.overwrite && exists(options.output)) {
      std::fprintf(stderr, "z8_host: %s already exists; z8_host --overwrite replaces it.\n",
                   z8::host::printable(options.output).c_str());
      return z8::code(ExitStatus::outputFailed);
    }
  }
  // The conversion gains little past eight threads; a folder worker has a share of the processors.
  options.threads = std::min(8u, cpus);

  // A worker converts the one file its parent named, even should a folder have taken its place.
  if (!worker && isDirectory(options.input)) {
    z8::host::FolderOptions folder;
    folder.inputDir = options.input;
    folder.outputDir = options.output;
    folder.worker = self;
    folder.mode = options.mode;
    folder.jobs = jobs;
    folder.deadline = options.deadline;
    folder.progress = ::isatty(2) == 1;
    folder.workerFlags = z8::host::workerOptions(line);
    if (self.empty()) {
      std::fputs("z8_host: cannot find its own program file to start workers.\n", stderr);
      return z8::code(ExitStatus::internalError);
    }
    z8::Outcome<z8::host::FolderTally> tally = z8::host::convertFolder(folder, stdout, stderr);
    // A stop request under way has ended the workers: it has the last word.
    if (z8::stopRequested()) z8::exitProcess(0);
    if (!tally.ok()) {
      std::fprintf(stderr, "z8_host: %s\n", z8::host::printable(tally.failure().message).c_str());
      z8::exitProcess(z8::code(tally.failure().status));
    }
    z8::exitProcess(withStandardOutput(tally.value().status()));
  }

  // A worker answers its parent even when a call into the compute library ends it.
  if (worker)
    z8::rendition::answerLibraryFailuresWith([](int status, const std::string& message) {
      z8::wire::WorkerAnswer answer;
      answer.status = status;
      answer.message = message;
      return z8::wire::workerAnswerText(answer);
    });
  z8::host::HostResult result = z8::host::convertFile(options);
  // A stop request under way has ended the programs; what they left is no result to report.
  if (z8::stopRequested()) z8::exitProcess(0);
  if (worker) {
    z8::wire::WorkerAnswer answer;
    answer.status = z8::code(result.status());
    answer.reasons = result.refusals;
    if (!result.outcome.ok()) answer.message = result.outcome.failure().message;
    // A program that could not start for want of a resource fails the file; with fewer workers
    // beside this one it may start.
    if (!result.outcome.ok()) answer.shortage = z8::host::shortageWord(z8::startShortage());
    std::fputs(z8::wire::workerAnswerText(answer).c_str(), stdout);
    z8::exitProcess(withStandardOutput(result.status()));
  }
  // Names come from the user's file system: each line stays one line of text.
  for (const auto& line : result.report) std::printf("%s\n", z8::host::printable(line).c_str());
  const int status = withStandardOutput(result.status());
  if (!result.outcome.ok())
    std::fprintf(stderr, "z8_host: %s\n", z8::host::printable(result.outcome.failure().message).c_str());
  z8::exitProcess(status);
}

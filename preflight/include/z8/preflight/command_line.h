// Arguments, input reading and result lines of the preflight program.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "z8/base/whole_input.h"
#include "z8/preflight/plan.h"
#include "z8/wire/limits.h"

namespace z8::preflight {

inline constexpr char kUsage[] = "usage: preflight [--headers-only|--packets] <file>|--enum-only\n";
using wire::kMaxInputBytes;
inline constexpr size_t kStdinChunk = kInputChunk;

enum class Mode { usage, plan, headersOnly, packets, enumerate };

// Arguments are paths: wide strings on Windows, byte strings elsewhere.
struct Invocation {
  Mode mode = Mode::usage;
  std::filesystem::path operand;
};

// The operand "--enum-only" selects the enumeration whatever option came before it.
Invocation parseArguments(const std::vector<std::filesystem::path>& args);

// Exit-status classes of reading the input; `ok` means the bytes are in the buffer.
enum class InputStatus { ok, failed };

// Opens a regular file for binary reading and measures it from its end; false when it is not
// a regular file, cannot be opened or is empty.
bool openMeasured(const std::filesystem::path& path, std::ifstream& in, uint64_t& size);

// Opens the path, measures it and reads it whole: empty, unopenable, over 64 MiB or short
// reads fail.
InputStatus readWholeFile(const std::filesystem::path& path, InputBuffer& out);
// The same answer with the file mapped where it can be; read as above where it cannot.
InputStatus readWholeFile(const std::filesystem::path& path, WholeInputBytes& out);

// Reads a stream in 64 KiB chunks until one comes back short; empty, erroring or over-64 MiB
// input fails. A regular file on the stream is mapped instead, with the same answers.
InputStatus readWholeStream(std::FILE* in, WholeInputBytes& out);

std::string planLine(const Plan& plan);
std::string headersOnlyPlanLine(const Plan& plan, uint64_t bytesRead);
std::string rejectLine(Reason reason);
std::string headersOnlyRejectLine(Reason reason, uint64_t bytesRead);
std::string packetsRejectLine(Reason reason);

// Writes all bytes and flushes; false on any short write or flush error.
bool writeAll(std::FILE* out, const std::string& text);

}  // namespace z8::preflight

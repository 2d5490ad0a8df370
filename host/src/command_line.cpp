/*
 * Parses arguments against one option table, and rebuilds from that same table the options handed
 * on to workers. Each row points at the CommandLine member it fills, so neither function needs
 * code for a particular option.
 */
#include "z8/host/command_line.h"

#include "z8/wire/worker_answer.h"

namespace z8::host {

// A row sets either `flag` or `value`; the parser takes a row without a flag as one that needs a
// value.
const OptionRow kOptions[9] = {
    {.name = "--tools", .value = &CommandLine::tools, .toWorkers = true},
    {.name = "--compute", .value = &CommandLine::compute, .toWorkers = true},
    {.name = "--jobs", .value = &CommandLine::jobs},
    {.name = "--sdr", .flag = &CommandLine::sdr, .toWorkers = true},
    {.name = "--gainmap", .flag = &CommandLine::gainMap, .toWorkers = true},
    {.name = "--p3", .flag = &CommandLine::p3, .toWorkers = true},
    {.name = "--fast", .flag = &CommandLine::fast, .toWorkers = true},
    {.name = "--overwrite", .flag = &CommandLine::overwrite},
    {.name = wire::kWorkerOption, .flag = &CommandLine::worker},
};

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  size_t next = 0;
  // The first argument that is not "--" plus more text ends the options, so a bare "--" is already
  // an operand.
  for (; next < args.size() && args[next].size() > 2 && args[next].rfind("--", 0) == 0 && line.usable; ++next) {
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions)
      if (args[next] == r.name) row = &r;
    if (row == nullptr) {
      line.usable = false;
    } else if (row->flag) {
      // A repeated flag makes the line unusable.
      line.usable = !(line.*row->flag);
      line.*row->flag = true;
    } else if (next + 1 < args.size() && !(line.*row->value)) {
      // The next argument is taken as it stands: "--jobs --fast" stores "--fast".
      line.*row->value = args[++next];
    } else {
      line.usable = false;
    }
  }
  line.operands.assign(args.begin() + std::ptrdiff_t(next), args.end());
  return line;
}

std::vector<std::string> workerOptions(const CommandLine& line) {
  std::vector<std::string> options;
  for (const OptionRow& row : kOptions) {
    if (!row.toWorkers) continue;
    if (row.flag && line.*row.flag) options.emplace_back(row.name);
    if (row.value && line.*row.value) {
      options.emplace_back(row.name);
      options.push_back(*(line.*row.value));
    }
  }
  return options;
}

}  // namespace z8::host

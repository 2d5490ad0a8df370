// z8_host's options as one table: each option's name, where its value goes and whether a folder's
// workers get it; the parser reads the command line through the table and the workers' options are
// written back from it, so an option is added in one row.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z8::host {

// What the command line asks, before the defaults that depend on where z8_host is.
struct CommandLine {
  std::optional<std::string> tools, compute, jobs;
  bool sdr = false, gainMap = false, p3 = false, fast = false, overwrite = false, worker = false;
  std::vector<std::string> operands;  // what follows the options: INPUT and OUTPUT
  bool usable = true;                 // every option known, none twice, each value present
};

struct OptionRow {
  std::string_view name;
  bool CommandLine::*flag = nullptr;                         // a switch
  std::optional<std::string> CommandLine::*value = nullptr;  // else an option with a value
  bool toWorkers = false;                                    // a folder's workers are started with it
};

extern const OptionRow kOptions[9];

// Options come first, each once; the first argument that is not one ends them (so does "--").
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The options a folder's worker is started with, in the table's order: the values as `line`
// holds them (the caller puts the resolved defaults there first) and the switches it sets.
std::vector<std::string> workerOptions(const CommandLine& line);

}  // namespace z8::host

// What z8_host's entry needs from the operating system before its portable work starts: one
// implementation per platform.
#pragma once

#include <string>

#include "z8/base/path_facts.h"

namespace z8::host {

// How a user stops z8_host, in the words of the platform, for its help: the paragraph, and the
// exit status of a stop and its meaning for the table of statuses.
extern const char kStopHelp[];
extern const char kStopStatus[];
extern const char kStopStatusMeaning[];

// An argument that asks for the help: --help, and /? on Windows, where programs take that.
bool isHelpSwitch(const std::string& argument);

// The program's own file, as a UTF-8 path; empty when it cannot be found.
std::string ownProgramPath();

// Standard streams and signals as the host expects them: a closed pipe on standard output is a
// failed write, not the end of the process; text goes out byte for byte as UTF-8.
void prepareProcess();

// The portable entry: the arguments as UTF-8.
int hostMain(int argc, char** argv);

}  // namespace z8::host

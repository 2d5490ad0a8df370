// The command line of a Windows child process. Windows passes one string, which the child's C
// run time splits into arguments by its own rules; each argument is quoted here so that it comes
// back intact: spaces, quotes and backslashes before a quote or at the end included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace z8 {

// One argument, quoted where the run time would otherwise split or change it.
std::string quoteWindowsArgument(std::string_view argument);

// The program (always quoted: a path may hold spaces, never a quote) and its arguments, joined
// by spaces. Empty when no command line can carry them: a quote in the program's path, or a NUL
// byte anywhere.
std::optional<std::string> windowsCommandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace z8

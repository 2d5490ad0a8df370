#include "z8/base/windows_command_line.h"

namespace z8 {

std::string quoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) return std::string(argument);
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows: then each one doubles, and one more
    // escapes the quote itself.
    if (c == '"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote follows them, so they double too.
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::optional<std::string> windowsCommandLine(std::string_view program, const std::vector<std::string>& args) {
  // The program's name is split by a simpler rule: everything up to the next quote, no escapes.
  if (program.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) return std::nullopt;
  // Appended piece by piece: g++ 12 flags the concatenation falsely under -Wrestrict at -O2.
  std::string line(1, '"');
  line.append(program);
  line += '"';
  for (const std::string& a : args) {
    if (a.find('\0') != std::string::npos) return std::nullopt;
    line += ' ';
    line += quoteWindowsArgument(a);
  }
  return line;
}

}  // namespace z8

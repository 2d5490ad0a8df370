#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "process_setup.h"
#include "z8/base/stop_signals.h"
#include "z8/base/windows_system.h"

namespace z8::host {

const char kStopHelp[] =
    "Ctrl+C or Ctrl+Break, or closing the console window, ends every program z8_host started\n"
    "(folders: every worker) and removes every temporary file; z8_host then exits with status\n"
    "130 (Ctrl+C, Ctrl+Break) or 129 (the console closed, signing out, shutting down).\n";
const char kStopStatus[] = "129 or 130";
const char kStopStatusMeaning[] =
    "stopped by Ctrl+C or Ctrl+Break (130) or by the console closing (129): every program and worker ended, every "
    "temporary file removed";

bool isHelpSwitch(const std::string& argument) { return argument == "--help" || argument == "/?"; }

std::string ownProgramPath() {
  std::vector<wchar_t> path(32768);
  DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  if (n == 0 || n >= path.size()) return {};
  return utf8FromWide(std::wstring(path.data(), n)).value_or(std::string());
}

namespace {

UINT consoleCodePage = 0;  // the console's own output code page, given back at the end

void restoreConsoleCodePage() {
  if (consoleCodePage != 0) ::SetConsoleOutputCP(consoleCodePage);
}

}  // namespace

void prepareProcess() {
  // Lines end in \n as on Linux, and UTF-8 names show as themselves on a console.
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // The console is the user's: its code page goes back as it was, at every exit and every stop.
  consoleCodePage = ::GetConsoleOutputCP();
  if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(restoreConsoleCodePage);
    static StopCleanup stopped;
    stopped.hold(restoreConsoleCodePage);
  } else {
    consoleCodePage = 0;
  }
}

}  // namespace z8::host

// UTF-16 arguments from Windows, UTF-8 inside.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) {
    std::optional<std::string> arg = z8::utf8FromWide(argv[i]);
    if (!arg) {
      std::fputs("z8_host: an argument is not valid UTF-16.\n", stderr);
      return 2;
    }
    args.push_back(std::move(*arg));
  }
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  return z8::host::hostMain(argc, pointers.data());
}

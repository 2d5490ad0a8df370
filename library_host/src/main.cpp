// z8_library_host: loads z8_hdr_compute.dll or Z8HdrPane.dll the way a host does and checks
// what it exports and how its calls answer. Usage: z8_library_host compute|pane DLL
// Exit status 0 when every check held, 1 when one failed, 2 on usage or a library that does not load.
#include <windows.h>

#include <cstdio>
#include <string>

#include "checks.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || (std::wstring(argv[1]) != L"compute" && std::wstring(argv[1]) != L"pane")) {
    std::fputs("usage: z8_library_host compute|pane DLL\n", stderr);
    return 2;
  }
  // A failed load must come back as an error here, not as a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryW(argv[2]);
  if (module == nullptr) {
    std::printf("FAIL LoadLibrary %ls: error %lu\n", argv[2], GetLastError());
    return 2;
  }
  std::printf("loaded %ls\n", argv[2]);
  z8::windows::Report report;
  if (std::wstring(argv[1]) == L"compute")
    z8::windows::checkComputeLibrary(module, report);
  else
    z8::windows::checkPaneLibrary(module, report);
  report.check(FreeLibrary(module) != 0, "FreeLibrary");
  std::printf("%s\n", report.failed() ? "library host: FAILED" : "library host: every check held");
  return report.failed() ? 1 : 0;
}

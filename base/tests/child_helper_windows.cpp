// A child for the Windows runner's tests: each mode does one thing a toolkit program might.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "z8/base/windows_system.h"

namespace {

void writeOut(HANDLE h, const std::string& s) {
  DWORD done = 0;
  ::WriteFile(h, s.data(), DWORD(s.size()), &done, nullptr);
}

std::wstring ownPath() {
  std::vector<wchar_t> path(32768);
  DWORD n = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
  return std::wstring(path.data(), n);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE), err = ::GetStdHandle(STD_ERROR_HANDLE);
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"args") {
    // Each argument as the run time split it, one UTF-8 line each.
    for (int i = 2; i < argc; ++i) writeOut(out, z8::utf8FromWide(argv[i]).value_or("<not UTF-16>") + "\n");
    return 0;
  }
  if (mode == L"cat") {
    std::vector<char> buf(65536);
    DWORD n = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buf.data(), DWORD(buf.size()), &n, nullptr) && n > 0)
      writeOut(out, std::string(buf.data(), n));
    return 0;
  }
  if (mode == L"fail") {
    writeOut(err, "said\n");
    return 5;
  }
  if (mode == L"spam") {
    const std::string line(4096, 'y');
    for (;;) writeOut(out, line);
  }
  if (mode == L"sleep") {
    ::Sleep(30000);
    return 0;
  }
  if (mode == L"handles") {
    // Whether a handle value the parent holds open for itself reached us.
    const HANDLE probe = reinterpret_cast<HANDLE>(std::wcstoull(argv[2], nullptr, 10));
    DWORD flags = 0;
    writeOut(out, ::GetHandleInformation(probe, &flags) ? "inherited\n" : "not inherited\n");
    return 0;
  }
  if (mode == L"grandchild") {
    // Leaves a process behind that holds our standard streams, then exits at once.
    std::wstring line = L"\"" + ownPath() + L"\" sleep";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 3;
    writeOut(out, std::to_string(pi.dwProcessId) + "\n");
    return 0;
  }
  return 2;
}

// z8_view_remote.exe: drives a running z8_view.exe from outside, for the Wine lane. "wait SECONDS"
// waits until the viewer has shown or refused its file and prints its title, status line, window
// tree and the picture's place on the screen; "key left|right" presses that arrow key (sent, so
// the viewer has started on the next file when it returns); "size WIDTH HEIGHT" resizes its
// window and prints what "wait" prints; "close" sends WM_CLOSE.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring textOf(HWND window) {
  std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), int(text.size()))));
  return text;
}

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

HWND viewer() { return FindWindowW(L"Z8ViewFrame", nullptr); }

BOOL CALLBACK printChild(HWND child, LPARAM) {
  RECT r{};
  GetWindowRect(child, &r);
  std::printf("child: %s %ldx%ld \"%s\"\n", utf8(classOf(child)).c_str(), r.right - r.left, r.bottom - r.top,
              utf8(textOf(child)).c_str());
  return TRUE;
}

int report(HWND frame) {
  HWND picture = FindWindowExW(frame, nullptr, L"Z8ViewPicture", nullptr);
  HWND status = FindWindowExW(frame, nullptr, L"Static", nullptr);
  RECT client{};
  GetClientRect(picture, &client);
  POINT origin{0, 0};
  ClientToScreen(picture, &origin);
  std::printf("title: %s\n", utf8(textOf(frame)).c_str());
  std::printf("status: %s\n", utf8(textOf(status)).c_str());
  std::printf("picture: %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  std::printf("frame: %s\n", utf8(classOf(frame)).c_str());
  EnumChildWindows(frame, printChild, 0);
  return 0;
}

int wait(double seconds) {
  const DWORD until = GetTickCount() + DWORD(seconds * 1000);
  HWND frame = nullptr;
  while (!(frame = viewer()) || !GetPropW(frame, L"z8_view.shown")) {
    if (GetTickCount() > until) {
      std::fprintf(stderr, frame ? "z8_view showed nothing in time\n" : "no z8_view window\n");
      return 1;
    }
    Sleep(100);
  }
  return report(frame);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"wait") == 0) return wait(std::wcstod(argv[2], nullptr));
  if (argc == 2 && std::wcscmp(argv[1], L"close") == 0) {
    HWND frame = viewer();
    if (!frame) {
      std::fprintf(stderr, "no z8_view window\n");
      return 1;
    }
    return PostMessageW(frame, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (argc == 3 && std::wcscmp(argv[1], L"key") == 0) {
    const bool right = std::wcscmp(argv[2], L"right") == 0;
    HWND frame = viewer();
    if (!frame || (!right && std::wcscmp(argv[2], L"left") != 0)) {
      std::fprintf(stderr, frame ? "no such key\n" : "no z8_view window\n");
      return 1;
    }
    SendMessageW(frame, WM_KEYDOWN, right ? VK_RIGHT : VK_LEFT, 1);
    return 0;
  }
  if (argc == 4 && std::wcscmp(argv[1], L"size") == 0) {
    HWND frame = viewer();
    if (!frame) {
      std::fprintf(stderr, "no z8_view window\n");
      return 1;
    }
    // Returns once the viewer has handled the new size.
    if (!SetWindowPos(frame, nullptr, 0, 0, _wtoi(argv[2]), _wtoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER)) return 1;
    return report(frame);
  }
  std::fprintf(stderr, "usage: z8_view_remote wait SECONDS | key left|right | size WIDTH HEIGHT | close\n");
  return 2;
}

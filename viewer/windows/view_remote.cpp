// z8_view_remote.exe: drives a running z8_view.exe from outside, for the Wine lane. "wait SECONDS"
// waits until the viewer has shown or refused its file and prints its title, status line, window
// tree, the picture's place on the screen and the information panel; "key NAME" presses a key
// (left, right, f, 1, i, f11, esc, plus, minus; sent, so the viewer has acted when it returns) and
// prints the same; "wheel NOTCHES X Y" turns the wheel over a point of the picture; "drag DX DY"
// drags the picture from its centre; "dblclick" double-clicks it; "size WIDTH HEIGHT" resizes
// its window; "dpi DPI X Y WIDTH HEIGHT" sends what Windows sends on a move to a monitor of that
// scale (WM_DPICHANGED and the rectangle it suggests, written into the viewer's own memory, as
// the message's pointer is read there); each of these prints what "wait" prints. "copy-status" selects the status
// line's text, copies it and prints the clipboard. "close" sends WM_CLOSE.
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

// WM_GETTEXT itself: GetWindowText does not read a control of another process.
std::wstring textOf(HWND window) {
  std::wstring text(size_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  text.resize(size_t(SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()))));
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
  HWND status = GetDlgItem(frame, 1);
  HWND information = GetDlgItem(frame, 2);
  RECT client{};
  GetClientRect(picture, &client);
  POINT origin{0, 0};
  ClientToScreen(picture, &origin);
  std::printf("title: %s\n", utf8(textOf(frame)).c_str());
  std::printf("status: %s\n", utf8(textOf(status)).c_str());
  std::printf("picture: %ld %ld %ld %ld\n", origin.x, origin.y, client.right, client.bottom);
  RECT outer{};
  GetWindowRect(frame, &outer);
  std::printf("frame: %s %ldx%ld%s\n", utf8(classOf(frame)).c_str(), outer.right - outer.left, outer.bottom - outer.top,
              (GetWindowLongPtrW(frame, GWL_STYLE) & WS_CAPTION) == WS_CAPTION ? "" : " without a caption");
  EnumChildWindows(frame, printChild, 0);
  if (IsWindowVisible(information)) {
    std::string text = utf8(textOf(information));
    for (size_t at; (at = text.find('\r')) != std::string::npos;) text.erase(at, 1);
    std::printf("information:\n%s", text.c_str());
  }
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
  HWND frame = viewer();
  if (argc >= 2 && !frame) {
    std::fprintf(stderr, "no z8_view window\n");
    return 1;
  }
  HWND picture = frame ? FindWindowExW(frame, nullptr, L"Z8ViewPicture", nullptr) : nullptr;
  RECT client{};
  if (picture) GetClientRect(picture, &client);
  if (argc == 3 && std::wcscmp(argv[1], L"key") == 0) {
    const struct {
      const wchar_t* name;
      WPARAM key;
    } keys[] = {{L"left", VK_LEFT},  {L"right", VK_RIGHT}, {L"f", 'F'},
                {L"1", '1'},         {L"i", 'I'},          {L"f11", VK_F11},
                {L"esc", VK_ESCAPE}, {L"plus", VK_ADD},    {L"minus", VK_SUBTRACT}};
    for (const auto& k : keys)
      if (std::wcscmp(argv[2], k.name) == 0) {
        SendMessageW(frame, WM_KEYDOWN, k.key, 1);
        return report(frame);
      }
    std::fprintf(stderr, "no such key\n");
    return 1;
  }
  if (argc == 5 && std::wcscmp(argv[1], L"wheel") == 0) {
    POINT at{_wtoi(argv[3]), _wtoi(argv[4])};
    ClientToScreen(picture, &at);
    SendMessageW(frame, WM_MOUSEWHEEL, MAKEWPARAM(0, short(_wtoi(argv[2]) * WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
    return report(frame);
  }
  if (argc == 4 && std::wcscmp(argv[1], L"drag") == 0) {
    const int x = client.right / 2, y = client.bottom / 2;
    SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(picture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + _wtoi(argv[2]), y + _wtoi(argv[3])));
    SendMessageW(picture, WM_LBUTTONUP, 0, MAKELPARAM(x + _wtoi(argv[2]), y + _wtoi(argv[3])));
    return report(frame);
  }
  if (argc == 2 && std::wcscmp(argv[1], L"copy-status") == 0) {
    // Selects the status line's text and copies it, as a user does, then prints the clipboard.
    HWND status = GetDlgItem(frame, 1);
    SendMessageW(status, EM_SETSEL, 0, -1);
    SendMessageW(status, WM_COPY, 0, 0);
    if (!OpenClipboard(nullptr)) return 1;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    std::printf("clipboard: %s\n", text ? utf8(text).c_str() : "");
    if (text) GlobalUnlock(data);
    CloseClipboard();
    return text ? 0 : 1;
  }
  if (argc == 2 && std::wcscmp(argv[1], L"dblclick") == 0) {
    SendMessageW(picture, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(client.right / 2, client.bottom / 2));
    return report(frame);
  }
  if (argc == 4 && std::wcscmp(argv[1], L"size") == 0) {
    // Returns once the viewer has handled the new size.
    if (!SetWindowPos(frame, nullptr, 0, 0, _wtoi(argv[2]), _wtoi(argv[3]), SWP_NOMOVE | SWP_NOZORDER)) return 1;
    return report(frame);
  }
  if (argc == 7 && std::wcscmp(argv[1], L"dpi") == 0) {
    const int x = _wtoi(argv[3]), y = _wtoi(argv[4]);
    const RECT suggested{x, y, x + _wtoi(argv[5]), y + _wtoi(argv[6])};
    DWORD id = 0;
    GetWindowThreadProcessId(frame, &id);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, id);
    if (!process) return 1;
    void* there = VirtualAllocEx(process, nullptr, sizeof suggested, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    bool sent = false;
    if (there && WriteProcessMemory(process, there, &suggested, sizeof suggested, nullptr)) {
      const WORD dpi = WORD(_wtoi(argv[2]));
      SendMessageW(frame, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(there));
      sent = true;
    }
    if (there) VirtualFreeEx(process, there, 0, MEM_RELEASE);
    CloseHandle(process);
    return sent ? report(frame) : 1;
  }
  std::fprintf(stderr,
               "usage: z8_view_remote wait SECONDS | key NAME | wheel NOTCHES X Y | drag DX DY | dblclick | "
               "size WIDTH HEIGHT | dpi DPI X Y WIDTH HEIGHT | copy-status | close\n");
  return 2;
}

// z8_view.exe: the window shell of the viewer. It turns window messages into calls of the
// viewer core on the window's own thread, loads files on one worker thread, and paints what the
// core says: nothing where the pane shows the frame, the SDR bitmap with GDI where it refused,
// the start screen before any file.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "z8/base/utf16.h"
#include "z8/view/controls.h"
#include "z8/view/folder_steps.h"
#include "z8/view/frame_layout.h"
#include "z8/view/image_loading.h"
#include "z8/view/viewer_core.h"

namespace {

namespace fs = std::filesystem;
using z8::view::Command;
using z8::view::ShownImage;

constexpr wchar_t kFrameClass[] = L"Z8ViewFrame";
constexpr wchar_t kPictureClass[] = L"Z8ViewPicture";
constexpr UINT kLoadFinished = WM_APP + 1;  // the worker's result is waiting
constexpr UINT kLoadStage = WM_APP + 2;     // the worker started a stage
constexpr UINT_PTR kProgressTimer = 1;
// The status line and the information panel, by these child identifiers (z8_view_remote reads them).
constexpr int kStatusId = 1, kInformationId = 2;
// Set on the frame once a file is shown or refused, for whatever drives the viewer from outside.
constexpr wchar_t kShownProperty[] = L"z8_view.shown";
// The window's first size at 100%, scaled to the monitor it opens on.
constexpr int kFrameWidthAt96 = 800, kFrameHeightAt96 = 600;
constexpr wchar_t kOpenFilter[] =
    L"Images (*.heic, *.heif, *.hif, *.avif, *.jpg, *.jpeg, *.png)\0*.heic;*.heif;*.hif;*.avif;*.jpg;*.jpeg;*.png\0"
    L"All files (*.*)\0*.*\0";

std::wstring wide(const std::string& utf8) {
  std::optional<std::u16string> w = z8::utf16FromUtf8(utf8);
  return w ? std::wstring(w->begin(), w->end()) : std::wstring(L"?");
}

std::string narrow(const std::wstring& text) {
  std::optional<std::string> n = z8::utf8FromUtf16(std::u16string(text.begin(), text.end()));
  return n ? *n : std::string();
}

// What the worker hands the window thread, under the lock.
struct Loading {
  std::mutex lock;
  std::string stage;
  std::optional<z8::Outcome<ShownImage>> result;
};

class Viewer {
 public:
  explicit Viewer(HINSTANCE instance) : instance_(instance) {
    const fs::path exe = modulePath();
    options_.toolsDir = narrow(exe.parent_path().wstring());
    options_.computeLibrary = narrow((exe.parent_path() / L"z8_hdr_compute.dll").wstring());
    options_.threads = std::max(1u, std::thread::hardware_concurrency());
  }

  bool create() {
    frame_ = CreateWindowExW(WS_EX_ACCEPTFILES, kFrameClass, L"z8_view", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                             CW_USEDEFAULT, CW_USEDEFAULT, kFrameWidthAt96, kFrameHeightAt96, nullptr, nullptr,
                             instance_, this);
    if (frame_ == nullptr) return false;
    if (dpi_ != z8::view::kBaseDpi)
      SetWindowPos(frame_, nullptr, 0, 0, z8::view::scaledForDpi(kFrameWidthAt96, dpi_),
                   z8::view::scaledForDpi(kFrameHeightAt96, dpi_), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
  }

  void open(const fs::path& given) {
    // A relative name is taken in the current folder now, so that stepping keeps to its folder.
    std::error_code error;
    const fs::path file = given.is_absolute() ? given : fs::absolute(given, error);
    if (worker_.joinable()) {
      // One file at a time: the newest request waits for the running one.
      pending_ = file;
      return;
    }
    current_ = file;
    const std::string name = narrow(file.filename().wstring());
    SetWindowTextW(frame_, (file.filename().wstring() + L" - z8_view").c_str());
    stage_ = "opening";
    dots_ = 0;
    core_->showMessage(name, stage_ + " ...");
    refresh();
    RemovePropW(frame_, kShownProperty);
    SetTimer(frame_, kProgressTimer, 300, nullptr);
    loading_ = std::make_shared<Loading>();
    std::shared_ptr<Loading> loading = loading_;
    const std::string path = narrow(file.wstring());
    const z8::view::LoadOptions options = options_;
    const HWND frame = frame_;
    worker_ = std::thread([loading, path, options, frame] {
      auto stage = [&](const std::string& words) {
        {
          std::lock_guard<std::mutex> hold(loading->lock);
          loading->stage = words;
        }
        PostMessageW(frame, kLoadStage, 0, 0);
      };
      z8::Outcome<ShownImage> result = z8::view::loadImage(path, options, stage);
      {
        std::lock_guard<std::mutex> hold(loading->lock);
        loading->result.emplace(std::move(result));
      }
      PostMessageW(frame, kLoadFinished, 0, 0);
    });
  }

  void showStart() {
    core_->showStart();
    refresh();
    SetPropW(frame_, kShownProperty, HANDLE(1));
  }

  // Keys the viewer answers, from whichever child window has the focus; false for the others.
  bool key(const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const Command command = z8::view::commandForKey(uint32_t(message.wParam), control);
    if (command == Command::none) return false;
    // Ctrl+C in a text with a selection copies that selection, as text fields do.
    if (command == Command::copyStatus && message.hwnd != frame_) {
      DWORD from = 0, to = 0;
      SendMessageW(message.hwnd, EM_GETSEL, WPARAM(&from), LPARAM(&to));
      if (from != to) return false;
    }
    run(command);
    return true;
  }

  static LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Viewer*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->frame_ = window;
    }
    auto* self = reinterpret_cast<Viewer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->onFrame(message, w, l) : DefWindowProcW(window, message, w, l);
  }

  static LRESULT CALLBACK pictureProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    auto* self = reinterpret_cast<Viewer*>(GetWindowLongPtrW(GetParent(window), GWLP_USERDATA));
    if (message == WM_ERASEBKGND) return 1;
    if (self && self->core_) {
      if (LRESULT handled = 0; self->onPicture(window, message, w, l, handled)) return handled;
    }
    return DefWindowProcW(window, message, w, l);
  }

  int exitStatus() const { return exitStatus_; }
  HWND frame() const { return frame_; }
  // A file was still loading when the window closed: its worker was left to the process's end.
  bool abandonedWorker() const { return abandoned_; }

 private:
  static fs::path modulePath() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(n);
    return fs::path(buffer);
  }

  HWND makeText(int id, DWORD style) {
    return CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_READONLY | style, 0, 0, 0, 0, frame_,
                           reinterpret_cast<HMENU>(INT_PTR(id)), instance_, nullptr);
  }

  // The texts' font at the window's scale: the GUI font itself at 100%, scaled from it elsewhere.
  void useFontForDpi() {
    HFONT font = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    if (dpi_ != z8::view::kBaseDpi) {
      LOGFONTW shape{};
      GetObjectW(font, sizeof shape, &shape);
      shape.lfHeight = z8::view::scaledForDpi(shape.lfHeight, dpi_);
      if (HFONT scaled = CreateFontIndirectW(&shape)) font = scaled;
    }
    for (HWND text : {status_, information_}) SendMessageW(text, WM_SETFONT, WPARAM(font), TRUE);
    if (font_) DeleteObject(font_);
    font_ = font == GetStockObject(DEFAULT_GUI_FONT) ? nullptr : font;
  }

  HFONT textFont() const { return font_ ? font_ : HFONT(GetStockObject(DEFAULT_GUI_FONT)); }

  LRESULT onFrame(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_CREATE:
        picture_ = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, frame_,
                                   nullptr, instance_, nullptr);
        // Read-only edit controls: their text can be selected and copied.
        status_ = makeText(kStatusId, WS_VISIBLE | ES_AUTOHSCROLL);
        information_ = makeText(kInformationId, ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL);
        if (!picture_ || !status_ || !information_) return -1;
        dpi_ = std::max(1u, GetDpiForWindow(frame_));
        useFontForDpi();
        core_ = std::make_unique<z8::view::ViewerCore>(picture_);
        return 0;
      case WM_SIZE:
        if (w == SIZE_MINIMIZED) {
          minimised_ = true;
          return 0;
        }
        layout();
        if (minimised_) {
          minimised_ = false;
          core_->shown();
        }
        refresh();
        return 0;
      case WM_MOVE:
        core_->moved();
        refresh();
        return 0;
      case WM_DISPLAYCHANGE:
        core_->displayChanged();
        refresh();
        return 0;
      case WM_DPICHANGED:
        // Moved to a monitor of another scale: the rectangle Windows suggests, the texts and the
        // children at the new scale (the move itself reaches the core as WM_MOVE).
        dpi_ = std::max(1u, UINT(LOWORD(w)));
        useFontForDpi();
        if (fullScreen_) {
          // Full screen stays the whole of the monitor it is on.
          MONITORINFO monitor{};
          monitor.cbSize = sizeof monitor;
          GetMonitorInfoW(MonitorFromWindow(frame_, MONITOR_DEFAULTTONEAREST), &monitor);
          z8::view::takeSuggestedRectangle(frame_, monitor.rcMonitor);
        } else {
          z8::view::takeSuggestedRectangle(frame_, *reinterpret_cast<const RECT*>(l));
        }
        layout();
        refresh();
        return 0;
      case WM_KEYDOWN: {
        // Sent here directly (the message loop takes those it is given first).
        MSG sent{frame_, message, w, l, 0, {}};
        key(sent);
        return 0;
      }
      case WM_CTLCOLORSTATIC:
        // The read-only texts on the window's own face, as labels are.
        SetBkColor(HDC(w), GetSysColor(COLOR_BTNFACE));
        return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
      case WM_MOUSEWHEEL: {
        POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ScreenToClient(picture_, &at);
        core_->zoom(GET_WHEEL_DELTA_WPARAM(w) / double(WHEEL_DELTA), {double(at.x), double(at.y)});
        refresh();
        return 0;
      }
      case WM_DROPFILES: {
        HDROP drop = reinterpret_cast<HDROP>(w);
        std::wstring name(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, 0, name.data(), UINT(name.size())));
        DragFinish(drop);
        if (!name.empty()) open(fs::path(name));
        return 0;
      }
      case WM_TIMER:
        if (w == kProgressTimer && worker_.joinable()) {
          dots_ = dots_ % 3 + 1;
          core_->showMessage(narrow(current_.filename().wstring()), stage_ + std::string(size_t(dots_), '.'));
          refresh();
        }
        return 0;
      case kLoadStage: {
        std::lock_guard<std::mutex> hold(loading_->lock);
        stage_ = loading_->stage;
        return 0;
      }
      case kLoadFinished: finishLoading(); return 0;
      case WM_CLOSE: DestroyWindow(frame_); return 0;
      case WM_DESTROY: {
        KillTimer(frame_, kProgressTimer);
        RemovePropW(frame_, kShownProperty);
        if (font_) DeleteObject(font_);
        font_ = nullptr;
        // Closing ends at once: a file still loading is not waited for. Its worker ends with
        // the process, and its programs with their job objects.
        if (worker_.joinable()) {
          worker_.detach();
          abandoned_ = true;
        }
        // The pane goes before its window; a pane that does not close is a failure of the run.
        exitStatus_ = core_ && core_->closePane() != Z8_PANE_DONE ? 1 : 0;
        core_.reset();
        PostQuitMessage(exitStatus_);
        return 0;
      }
      default: return DefWindowProcW(frame_, message, w, l);
    }
  }

  // The mouse over the picture: dragging moves it, a double-click goes full screen.
  bool onPicture(HWND window, UINT message, WPARAM, LPARAM l, LRESULT& result) {
    const POINT at{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    switch (message) {
      case WM_PAINT: result = paintPicture(window); return true;
      case WM_LBUTTONDOWN:
        SetFocus(frame_);
        dragging_ = true;
        dragFrom_ = at;
        SetCapture(window);
        return true;
      case WM_MOUSEMOVE:
        if (dragging_ && (at.x != dragFrom_.x || at.y != dragFrom_.y)) {
          core_->drag(at.x - dragFrom_.x, at.y - dragFrom_.y);
          dragFrom_ = at;
          refresh();
        }
        return true;
      case WM_LBUTTONUP:
      case WM_CAPTURECHANGED:
        if (dragging_) {
          dragging_ = false;
          if (message == WM_LBUTTONUP) ReleaseCapture();
        }
        return true;
      case WM_LBUTTONDBLCLK: run(Command::fullScreen); return true;
      default: return false;
    }
  }

  void run(Command command) {
    switch (command) {
      case Command::open: openWithDialog(); break;
      case Command::previous: step(-1); break;
      case Command::next: step(1); break;
      case Command::fit: core_->fitToWindow(); break;
      case Command::actualSize: core_->actualSize(); break;
      case Command::zoomIn:
      case Command::zoomOut: {
        RECT client;
        GetClientRect(picture_, &client);
        core_->zoom(command == Command::zoomIn ? 1 : -1, {client.right / 2.0, client.bottom / 2.0});
        break;
      }
      case Command::fullScreen: setFullScreen(!fullScreen_); break;
      case Command::leaveFullScreen: setFullScreen(false); break;
      case Command::information:
        informationShown_ = !informationShown_;
        layout();
        break;
      case Command::copyStatus: copyText(core_->statusLine()); break;
      case Command::none: break;
    }
    refresh();
  }

  // Full screen: the picture alone over the whole monitor, without the frame's border, the status
  // line or the information.
  void setFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    if (on) {
      placement_.length = sizeof placement_;
      GetWindowPlacement(frame_, &placement_);
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(frame_, MONITOR_DEFAULTTONEAREST), &monitor);
      SetWindowLongPtrW(frame_, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
      const RECT& r = monitor.rcMonitor;
      SetWindowPos(frame_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
    } else {
      SetWindowLongPtrW(frame_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
      SetWindowPlacement(frame_, &placement_);
      SetWindowPos(frame_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    layout();
  }

  void layout() {
    RECT client;
    GetClientRect(frame_, &client);
    const z8::view::FrameLayout places =
        z8::view::layoutFrame({uint32_t(std::max(0L, client.right)), uint32_t(std::max(0L, client.bottom))}, dpi_,
                              informationShown_, fullScreen_);
    for (const auto& [child, place] : {std::pair{picture_, places.picture}, std::pair{information_, places.information},
                                       std::pair{status_, places.status}}) {
      MoveWindow(child, place.x, place.y, place.width, place.height, TRUE);
      if (child != picture_) ShowWindow(child, place.shown ? SW_SHOW : SW_HIDE);
    }
    core_->resized({uint32_t(places.picture.width), uint32_t(places.picture.height)});
  }

  void finishLoading() {
    worker_.join();
    KillTimer(frame_, kProgressTimer);
    std::optional<z8::Outcome<ShownImage>> result;
    {
      std::lock_guard<std::mutex> hold(loading_->lock);
      result = std::move(loading_->result);
    }
    const std::string name = narrow(current_.filename().wstring());
    if (result && result->ok())
      core_->show(std::make_shared<const ShownImage>(std::move(result->value())), name);
    else if (result)
      core_->showFailure(narrow(current_.wstring()), result->failure());
    else
      core_->showMessage(name, "the worker gave no answer.");
    refresh();
    SetPropW(frame_, kShownProperty, HANDLE(1));
    if (pending_) {
      const fs::path next = *pending_;
      pending_.reset();
      open(next);
    }
  }

  void step(int direction) {
    if (current_.empty()) return;
    const fs::path next = z8::view::stepInFolder(current_, direction);
    if (!next.empty()) open(next);
  }

  void openWithDialog() {
    std::wstring name(32768, L'\0');
    // Where the picture shown is; the dialog's own choice before any.
    const std::wstring folder = current_.empty() ? std::wstring() : current_.parent_path().wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frame_;
    dialog.lpstrFilter = kOpenFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (GetOpenFileNameW(&dialog)) open(fs::path(name.c_str()));
  }

  void copyText(const std::string& text) {
    const std::wstring w = wide(text);
    if (!OpenClipboard(frame_)) return;
    EmptyClipboard();
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (w.size() + 1) * sizeof(wchar_t))) {
      std::copy_n(w.c_str(), w.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
      GlobalUnlock(memory);
      if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
    }
    CloseClipboard();
  }

  // The status line as wide as the window allows: a long subject loses its middle.
  std::wstring fittedStatus() {
    const std::string& line = core_->statusLine();
    const std::string& subject = core_->statusSubject();
    const std::string said = subject.empty() ? line : line.substr(std::min(line.size(), subject.size() + 2));
    // The edit control's own formatting rectangle: its margins are the font's, and text beyond it
    // is cut off.
    RECT r{};
    SendMessageW(status_, EM_GETRECT, 0, LPARAM(&r));
    HDC dc = GetDC(status_);
    HGDIOBJ old = SelectObject(dc, textFont());
    auto measure = [&](const std::string& text) {
      const std::wstring w = wide(text);
      SIZE size{};
      GetTextExtentPoint32W(dc, w.c_str(), int(w.size()), &size);
      return int(size.cx);
    };
    const std::string fitted = z8::view::fitStatusLine(subject, said, std::max<int>(0, r.right - r.left - 1), measure);
    SelectObject(dc, old);
    ReleaseDC(status_, dc);
    return wide(fitted);
  }

  // The status line, the information and the picture after the core changed its mind.
  void refresh() {
    SetWindowTextW(status_, fittedStatus().c_str());
    std::string text;
    for (const z8::view::Fact& f : core_->information(narrow(current_.wstring())))
      text += f.label + ": " + f.value + "\r\n";
    SetWindowTextW(information_, wide(text).c_str());
    InvalidateRect(picture_, nullptr, FALSE);
  }

  void paintStart(HDC dc, const RECT& client) {
    HBRUSH face = CreateSolidBrush(RGB(48, 48, 48));
    FillRect(dc, &client, face);
    DeleteObject(face);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, textFont());
    const std::vector<std::string>& lines = z8::view::startScreenLines();
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight + 6;
    int y = (client.bottom - int(lines.size()) * lineHeight) / 2;
    for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
      SetTextColor(dc, i == 0 ? RGB(255, 255, 255) : i < 3 ? RGB(220, 220, 220) : RGB(170, 170, 170));
      RECT row{0, y, client.right, y + lineHeight};
      const std::wstring w = wide(lines[i]);
      DrawTextW(dc, w.c_str(), int(w.size()), &row, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    SelectObject(dc, old);
  }

  LRESULT paintPicture(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    if (core_->startScreen()) {
      paintStart(dc, client);
    } else if (core_->drawsSdr()) {
      const z8::view::Bitmap& b = core_->sdrBitmap();
      if (b.width > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = LONG(b.width);
        info.bmiHeader.biHeight = -LONG(b.height);  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, b.width, b.height, 0, 0, 0, b.height, b.bgrx.data(), &info, DIB_RGB_COLORS);
      } else {
        FillRect(dc, &client, HBRUSH(GetStockObject(BLACK_BRUSH)));
      }
    }
    EndPaint(window, &paint);
    return 0;
  }

  HINSTANCE instance_;
  HWND frame_ = nullptr, picture_ = nullptr, status_ = nullptr, information_ = nullptr;
  UINT dpi_ = z8::view::kBaseDpi;  // the monitor's scale, as the window last heard it
  HFONT font_ = nullptr;           // the texts' font where it is not the stock one
  std::unique_ptr<z8::view::ViewerCore> core_;
  z8::view::LoadOptions options_;
  fs::path current_;
  std::optional<fs::path> pending_;
  std::thread worker_;
  std::shared_ptr<Loading> loading_;
  std::string stage_;
  int dots_ = 0;
  bool minimised_ = false, fullScreen_ = false, informationShown_ = false, dragging_ = false, abandoned_ = false;
  POINT dragFrom_{};
  WINDOWPLACEMENT placement_{};
  int exitStatus_ = 0;
};

bool registerClasses(HINSTANCE instance) {
  WNDCLASSEXW frame{};
  frame.cbSize = sizeof frame;
  frame.lpfnWndProc = Viewer::frameProc;
  frame.hInstance = instance;
  frame.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  frame.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  frame.lpszClassName = kFrameClass;
  WNDCLASSEXW picture{};
  picture.cbSize = sizeof picture;
  picture.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  picture.lpfnWndProc = Viewer::pictureProc;
  picture.hInstance = instance;
  picture.hCursor = frame.hCursor;
  picture.lpszClassName = kPictureClass;
  return RegisterClassExW(&frame) != 0 && RegisterClassExW(&picture) != 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  if (!registerClasses(instance)) return 1;
  Viewer viewer(instance);
  if (!viewer.create()) return 1;
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  ShowWindow(viewer.frame(), show);
  UpdateWindow(viewer.frame());
  if (argv && argc > 1)
    viewer.open(fs::path(argv[1]));
  else
    viewer.showStart();
  LocalFree(argv);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (viewer.key(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // A worker still loading holds nothing that must be finished: the process ends at once.
  if (viewer.abandonedWorker()) TerminateProcess(GetCurrentProcess(), UINT(viewer.exitStatus()));
  return viewer.exitStatus();
}

// z8_view.exe: the window shell of the viewer. It turns window messages into calls of the
// viewer core on the window's own thread, loads files on one worker thread, and paints what the
// core says: nothing where the pane shows the frame, the SDR bitmap with GDI where it refused.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "z8/base/utf16.h"
#include "z8/view/folder_steps.h"
#include "z8/view/image_loading.h"
#include "z8/view/viewer_core.h"

namespace {

namespace fs = std::filesystem;
using z8::view::ShownImage;

constexpr wchar_t kFrameClass[] = L"Z8ViewFrame";
constexpr wchar_t kPictureClass[] = L"Z8ViewPicture";
constexpr UINT kLoadFinished = WM_APP + 1;  // the worker's result is waiting
constexpr UINT kLoadStage = WM_APP + 2;     // the worker started a stage
constexpr UINT_PTR kProgressTimer = 1;
// Set on the frame once a file is shown or refused, for whatever drives the viewer from outside.
constexpr wchar_t kShownProperty[] = L"z8_view.shown";
// Two lines of the dialog font: a refusal with its reason wraps.
constexpr int kStatusHeight = 32;
constexpr wchar_t kImageFilter[] = L"Images (*.heic, *.heif, *.hif, *.jpg, *.jpeg)\0*.heic;*.heif;*.hif;*.jpg;*.jpeg\0";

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
                             CW_USEDEFAULT, CW_USEDEFAULT, 800, 600, nullptr, nullptr, instance_, this);
    return frame_ != nullptr;
  }

  void open(const fs::path& file) {
    if (worker_.joinable()) {
      // One file at a time: the newest request waits for the running one.
      pending_ = file;
      return;
    }
    current_ = file;
    const std::string name = narrow(file.filename().wstring());
    SetWindowTextW(frame_, (file.filename().wstring() + L" - z8_view").c_str());
    stage_ = "decoding";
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
    if (self && message == WM_PAINT) return self->paintPicture(window);
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, w, l);
  }

  int exitStatus() const { return exitStatus_; }
  HWND frame() const { return frame_; }

 private:
  static fs::path modulePath() {
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    buffer.resize(n);
    return fs::path(buffer);
  }

  LRESULT onFrame(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
      case WM_CREATE:
        picture_ = CreateWindowExW(0, kPictureClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 0, 0, frame_,
                                   nullptr, instance_, nullptr);
        status_ = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0, frame_,
                                  nullptr, instance_, nullptr);
        if (!picture_ || !status_) return -1;
        SendMessageW(status_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        core_ = std::make_unique<z8::view::ViewerCore>(picture_);
        return 0;
      case WM_SIZE:
        if (w == SIZE_MINIMIZED) {
          minimised_ = true;
          return 0;
        }
        layout(LOWORD(l), HIWORD(l));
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
      case WM_KEYDOWN:
        if (w == VK_LEFT || w == VK_RIGHT) step(w == VK_RIGHT ? 1 : -1);
        if (w == 'O' && (GetKeyState(VK_CONTROL) & 0x8000)) openWithDialog();
        return 0;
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
        if (worker_.joinable()) worker_.join();
        // The pane goes before its window; a pane that does not close is a failure of the run.
        exitStatus_ = core_ && core_->closePane() != Z8_PANE_DONE ? 1 : 0;
        core_.reset();
        PostQuitMessage(exitStatus_);
        return 0;
      }
      default: return DefWindowProcW(frame_, message, w, l);
    }
  }

  void layout(int width, int height) {
    const int pictureHeight = std::max(0, height - kStatusHeight);
    MoveWindow(picture_, 0, 0, width, pictureHeight, TRUE);
    MoveWindow(status_, 0, pictureHeight, width, height - pictureHeight, TRUE);
    core_->resized({uint32_t(width), uint32_t(pictureHeight)});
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
    else
      core_->showMessage(name, result ? result->failure().message : "the worker gave no answer.");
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
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frame_;
    dialog.lpstrFilter = kImageFilter;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (GetOpenFileNameW(&dialog)) open(fs::path(name.c_str()));
  }

  // The status line and the picture after the core changed its mind.
  void refresh() {
    SetWindowTextW(status_, wide(core_->statusLine()).c_str());
    InvalidateRect(picture_, nullptr, FALSE);
  }

  LRESULT paintPicture(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    if (core_ && core_->drawsSdr()) {
      const z8::view::Bitmap& b = core_->sdrBitmap();
      RECT client;
      GetClientRect(window, &client);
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
  HWND frame_ = nullptr, picture_ = nullptr, status_ = nullptr;
  std::unique_ptr<z8::view::ViewerCore> core_;
  z8::view::LoadOptions options_;
  fs::path current_;
  std::optional<fs::path> pending_;
  std::thread worker_;
  std::shared_ptr<Loading> loading_;
  std::string stage_;
  int dots_ = 0;
  bool minimised_ = false;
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
  picture.style = CS_HREDRAW | CS_VREDRAW;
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
  if (argv && argc > 1) viewer.open(fs::path(argv[1]));
  LocalFree(argv);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return viewer.exitStatus();
}

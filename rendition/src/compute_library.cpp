#include "z8/rendition/compute_library.h"

#include <cstddef>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>

#include "z8/base/windows_system.h"
#else
#include <dlfcn.h>
#endif

// Only the declarations: the library itself is found at run time.
#include "z8/hdr_compute.h"
#include "z8/base/path_facts.h"
#include "z8/rendition/library_guard.h"

namespace z8::rendition {
namespace {

// The host's records are the library's, byte for byte.
static_assert(sizeof(ComputeDeviceInfo) == sizeof(z8_hdr_device_info));
static_assert(offsetof(ComputeDeviceInfo, level) == offsetof(z8_hdr_device_info, level));
static_assert(offsetof(ComputeDeviceInfo, adapterLuidHigh) == offsetof(z8_hdr_device_info, adapter_luid_high));
static_assert(sizeof(ComputeTimings) == sizeof(z8_hdr_timings));
static_assert(offsetof(ComputeTimings, gpuMs) == offsetof(z8_hdr_timings, gpu_ms));
static_assert(offsetof(ComputeTimings, runMs) == offsetof(z8_hdr_timings, run_ms));
static_assert(ComputeLibrary::kMaxBatch == Z8_HDR_MAX_PIXELS);
static_assert(int32_t(DispatchCode::ok) == Z8_HDR_OK && int32_t(DispatchCode::noHandle) == Z8_HDR_NO_HANDLE &&
              int32_t(DispatchCode::refused) == Z8_HDR_REFUSED &&
              int32_t(DispatchCode::gpuFailed) == Z8_HDR_GPU_FAILED);

using OpenFn = decltype(&z8_hdr_open);
using DispatchFn = decltype(&z8_hdr_dispatch);
using CloseFn = decltype(&z8_hdr_close);
static_assert(std::is_same_v<DispatchFn, decltype(&z8_hdr_dispatch_p3)>);

void* openModule(const std::string& path, std::string& error) {
#ifdef _WIN32
  // A full path, so that no search of the system's folders can find another library.
  const std::optional<std::wstring> full = systemPath(path);
  HMODULE m = full ? ::LoadLibraryExW(full->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
  if (!m) error = "LoadLibrary failed with error " + std::to_string(full ? ::GetLastError() : ERROR_INVALID_NAME);
  return reinterpret_cast<void*>(m);
#else
  // A name without a slash would be looked up on the system's library path: the user named a
  // file, in the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* m = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m) {
    const char* why = ::dlerror();
    error = why ? why : "dlopen failed";
  }
  return m;
#endif
}

void* symbol(void* module, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return ::dlsym(module, name);
#endif
}

void closeModule(void* module) {
#ifdef _WIN32
  ::FreeLibrary(static_cast<HMODULE>(module));
#else
  ::dlclose(module);
#endif
}

template <class Fn>
Fn lookUp(void* module, const char* name) {
  return reinterpret_cast<Fn>(symbol(module, name));
}

constexpr char kLibraryName[] = "z8_hdr_compute";

}  // namespace

#ifdef _WIN32
const char* const ComputeLibrary::kFileName = "z8_hdr_compute.dll";
#else
const char* const ComputeLibrary::kFileName = "libz8_hdr_compute.so";
#endif

struct ComputeLibrary::Exports {
  OpenFn open = nullptr;
  DispatchFn dispatch = nullptr;
  DispatchFn dispatchP3 = nullptr;
  CloseFn close = nullptr;
};

Outcome<std::unique_ptr<ComputeLibrary>> ComputeLibrary::load(const std::string& path, double callSeconds) {
  auto failed = [&](const std::string& why) {
    return Failure{ExitStatus::computeFailed, "cannot load z8_hdr_compute (" + path + "): " + why + "."};
  };
  std::unique_ptr<ComputeLibrary> lib(new ComputeLibrary);
  lib->callSeconds_ = callSeconds;
  // A FIFO or a device would hang or feed the loader; only a file is a library.
  // (A missing one is left to the loader, whose words say so.)
  const PathKind kind = inspectPath(path, PathAccess::lookOnly).kind;
  if (kind != PathKind::regular && kind != PathKind::missing) return failed("it is not a regular file");
  std::string error;
  // Its constructors run as it loads: they may crash, hang or exit like any of its calls.
  guardedCall(kLibraryName, "its loading", callSeconds, [&] { lib->module_ = openModule(path, error); });
  if (!lib->module_) return failed(error);
  lib->exports_ = std::make_unique<Exports>();
  Exports& e = *lib->exports_;
  e.open = lookUp<OpenFn>(lib->module_, "z8_hdr_open");
  e.dispatch = lookUp<DispatchFn>(lib->module_, "z8_hdr_dispatch");
  e.dispatchP3 = lookUp<DispatchFn>(lib->module_, "z8_hdr_dispatch_p3");
  e.close = lookUp<CloseFn>(lib->module_, "z8_hdr_close");
  const char* missing = !e.open         ? "z8_hdr_open"
                        : !e.dispatch   ? "z8_hdr_dispatch"
                        : !e.dispatchP3 ? "z8_hdr_dispatch_p3"
                        : !e.close      ? "z8_hdr_close"
                                        : nullptr;
  if (missing) return failed(std::string("it does not export ") + missing);
  noteLibraryCode(kLibraryName, reinterpret_cast<const void*>(e.open));
  return lib;
}

ComputeLibrary::~ComputeLibrary() {
  closeHandle();
  if (module_) closeModule(module_);
}

void ComputeLibrary::closeHandle() {
  if (!handle_) return;
  guardedCall(kLibraryName, "z8_hdr_close", callSeconds_,
              [&] { exports_->close(static_cast<z8_hdr_context*>(handle_)); });
  handle_ = nullptr;
}

void ComputeLibrary::openHandle(ComputeDeviceInfo& info) {
  guardedCall(kLibraryName, "z8_hdr_open", callSeconds_,
              [&] { handle_ = exports_->open(reinterpret_cast<z8_hdr_device_info*>(&info)); });
}

// What a user can do when the library finds no device, in the terms of the platform.
#ifdef _WIN32
constexpr char kNoDeviceAdvice[] =
    "the SDR rendition needs a Direct3D 11 device with compute shaders, which the graphics driver (or Windows' "
    "WARP) provides; under Wine the library's shaders cannot be compiled, so --sdr and --gainmap do not work there.";
#else
constexpr char kNoDeviceAdvice[] =
    "the SDR rendition needs a Vulkan device: a GPU's driver, or Mesa's lavapipe (the package mesa-vulkan-drivers) "
    "where there is no GPU.";
#endif

Outcome<ComputeDeviceInfo> ComputeLibrary::open() {
  if (!handle_) openHandle(info_);
  if (!handle_)
    return Failure{ExitStatus::computeFailed,
                   std::string("z8_hdr_compute opened no device (z8_hdr_open returned null): ") + kNoDeviceAdvice};
  return info_;
}

DispatchCode ComputeLibrary::dispatch(const DispatchOptions& options, const float* codes, uint32_t count, void* out,
                                      ComputeTimings& timings) {
  DispatchFn fn = options.p3 ? exports_->dispatchP3 : exports_->dispatch;
  auto run = [&] {
    int32_t code = 0;
    guardedCall(kLibraryName, options.p3 ? "z8_hdr_dispatch_p3" : "z8_hdr_dispatch", callSeconds_, [&] {
      code = fn(static_cast<z8_hdr_context*>(handle_), codes, count, options.pq ? 1u : 0u, options.reducePeak ? 1u : 0u,
                options.pqPeak, out, reinterpret_cast<z8_hdr_timings*>(&timings));
    });
    return DispatchCode(code);
  };
  DispatchCode code = run();
  // A GPU that did not finish in time may have been busy rather than lost: the batch gets one
  // more try on a fresh handle (a new device), since the failed one answers nothing any more.
  if (code == DispatchCode::gpuFailed && handle_) {
    closeHandle();
    ComputeDeviceInfo info;
    openHandle(info);
    if (handle_) code = run();
  }
  return code;
}

}  // namespace z8::rendition

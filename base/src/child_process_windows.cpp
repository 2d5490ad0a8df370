// The child runner on Windows: CreateProcessW with only the child's three standard handles
// inherited (an explicit handle list, so children started at once by several threads never get
// each other's pipes), the whole tree of each child in a job object that the deadline, an output
// past its cap and the child's own exit all end, and the pipes served by one thread each.
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "deadline.h"
#include "running_children_windows.h"
#include "z8/base/child_process.h"
#include "z8/base/path_facts.h"
#include "z8/base/windows_command_line.h"
#include "z8/base/windows_system.h"

namespace z8 {

void childrenJoinOwnGroup() {}
namespace {

std::atomic<Shortage> firstShortage{Shortage::none};

// The start failed with Windows' `error`: a shortage when the system refused a resource.
void noteStartFailure(ChildResult& result, DWORD error) {
  result.startError = systemErrorText(error);
  switch (error) {
    case ERROR_TOO_MANY_OPEN_FILES: result.shortage = Shortage::openFiles; break;
    case ERROR_MAX_THRDS_REACHED: result.shortage = Shortage::processes; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
    case ERROR_NO_SYSTEM_RESOURCES: result.shortage = Shortage::memory; break;
    default: result.shortage = Shortage::none;
  }
  Shortage none = Shortage::none;
  if (result.shortage != Shortage::none) firstShortage.compare_exchange_strong(none, result.shortage);
}

constexpr DWORD kChunk = 256 * 1024;
using detail::kEndedCode;
// What the POSIX runner reports for a child it ended, so both read alike.
constexpr int kKilledSignal = 9;

class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  void reset(HANDLE h = nullptr) {
    if (h_) ::CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

// A pipe whose child end alone is inheritable.
bool makePipe(Handle& ours, Handle& childs, bool childReads) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!::CreatePipe(&read, &write, &inherit, 0)) return false;
  ours.reset(childReads ? write : read);
  childs.reset(childReads ? read : write);
  return ::SetHandleInformation(ours.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// An inheritable copy of a C run-time descriptor's handle, leaving the caller's own untouched.
bool inheritableCopy(int fd, Handle& copy) {
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return false;
  HANDLE dup = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), h, ::GetCurrentProcess(), &dup, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return false;
  copy.reset(dup);
  return true;
}

// The three handles the child gets and our ends of the pipes behind them.
struct ChildHandles {
  Handle in, out, err;              // the child's
  Handle inOurs, outOurs, errOurs;  // ours
};

bool openHandles(const ChildInput& input, const ChildOutput& output, ChildHandles& h) {
  if (input.fd >= 0) {
    if (!inheritableCopy(input.fd, h.in)) return false;
  } else if (!input.closed) {
    if (!makePipe(h.inOurs, h.in, true)) return false;
  }
  if (output.fd >= 0) {
    if (!inheritableCopy(output.fd, h.out)) return false;
  } else if (!makePipe(h.outOurs, h.out, false)) {
    return false;
  }
  return makePipe(h.errOurs, h.err, false);
}

// Ends the child's whole tree when it goes out of scope, and with it any process the child
// left behind; a killed host takes its children along (the job ends when its last handle does).
// A thread confined to some processors gives its children those.
Handle makeJob() {
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (const DWORD_PTR affinity = detail::childAffinity()) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_AFFINITY;
    limits.BasicLimitInformation.Affinity = affinity;
  }
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) job.reset();
  return job;
}

struct Started {
  Handle process;
  Handle job;
};

// Starts the child suspended, puts it in its job, then lets it run: no process of its tree can
// start outside the job. Nothing, with the last error set, when that fails.
std::optional<Started> start(const std::wstring& application, std::wstring commandLine, ChildHandles& h) {
  Started s;
  s.job = makeJob();
  if (!s.job) return std::nullopt;
  std::vector<HANDLE> inherited;
  for (const Handle* c : {&h.in, &h.out, &h.err})
    if (*c && std::find(inherited.begin(), inherited.end(), c->get()) == inherited.end()) inherited.push_back(c->get());
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return std::nullopt;
  struct Cleanup {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~Cleanup() { ::DeleteProcThreadAttributeList(list); }
  } cleanup{attributes};
  if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                   inherited.size() * sizeof(HANDLE), nullptr, nullptr))
    return std::nullopt;

  STARTUPINFOEXW info{};
  info.StartupInfo.cb = sizeof info;
  info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  info.StartupInfo.hStdInput = h.in.get();
  info.StartupInfo.hStdOutput = h.out.get();
  info.StartupInfo.hStdError = h.err.get();
  info.lpAttributeList = attributes;
  PROCESS_INFORMATION pi{};
  // Its own process group: Ctrl-C reaches the host, which ends the job itself.
  DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | CREATE_NEW_PROCESS_GROUP;
  // A host without a console (z8_view.exe, a GUI program) would give every child a console window
  // of its own that flashes up while it runs; the children's streams are the pipes either way.
  if (::GetConsoleWindow() == nullptr) flags |= CREATE_NO_WINDOW;
  // Started and put in its job under the stop lock, so that a stop request ends it or prevents it.
  const bool started = detail::startRegisteredChild(s.job.get(), [&] {
    if (!::CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                          &info.StartupInfo, &pi))
      return false;
    if (::AssignProcessToJobObject(s.job.get(), pi.hProcess)) return true;
    const DWORD e = ::GetLastError();
    ::TerminateProcess(pi.hProcess, kEndedCode);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    ::SetLastError(e);
    return false;
  });
  if (!started) return std::nullopt;
  s.process.reset(pi.hProcess);
  Handle thread(pi.hThread);
  ::ResumeThread(pi.hThread);
  return s;
}

using detail::Deadline;

// The pipes' threads and the job they may end.
class Exchange {
 public:
  Exchange(HANDLE job, ChildHandles& h, const ChildInput& input, const ChildOutput& output, ChildResult& result)
      : job_(job), h_(h), input_(input), output_(output), result_(result) {
    result_.out.reserve(std::min(output_.expected, output_.cap));
  }

  // Threads that cannot start leave their pipe closed: the child then sees end of input or a
  // broken pipe, and the run still ends.
  void begin() {
    launch([this] { feedInput(); }, h_.inOurs, input_.bytes.empty());
    launch([this] { readOutput(); }, h_.outOurs, false);
    launch([this] { readError(); }, h_.errOurs, false);
  }

  void finish() {
    for (auto& t : threads_) t.join();
  }

  void endJob() {
    ended_ = true;
    ::TerminateJobObject(job_, kEndedCode);
  }
  bool ended() const { return ended_; }

 private:
  template <class Work>
  void launch(Work work, Handle& pipe, bool closeAtOnce) {
    if (!pipe) return;
    if (closeAtOnce) {
      pipe.reset();
      return;
    }
    try {
      threads_.emplace_back(work);
    } catch (const std::system_error&) { pipe.reset(); }
  }

  void feedInput() {
    size_t written = 0;
    while (written < input_.bytes.size()) {
      DWORD done = 0;
      const DWORD todo = DWORD(std::min<size_t>(kChunk, input_.bytes.size() - written));
      // A child that closed its input early has decided already; its status tells us how.
      if (!::WriteFile(h_.inOurs.get(), input_.bytes.data() + written, todo, &done, nullptr)) break;
      written += done;
    }
    h_.inOurs.reset();
  }

  void readOutput() {
    std::vector<uint8_t> chunk(kChunk);
    for (DWORD n = 0; ::ReadFile(h_.outOurs.get(), chunk.data(), kChunk, &n, nullptr) && n > 0;) {
      if (result_.out.size() + n > output_.cap) {
        result_.outputOverflow = true;
        endJob();
        break;
      }
      result_.out.insert(result_.out.end(), chunk.begin(), chunk.begin() + n);
    }
    h_.outOurs.reset();
  }

  // Standard error past its cap is read and dropped, so the child never blocks on it.
  void readError() {
    std::vector<char> chunk(kChunk);
    for (DWORD n = 0; ::ReadFile(h_.errOurs.get(), chunk.data(), kChunk, &n, nullptr) && n > 0;) {
      const size_t cap = output_.errorCap;
      result_.err.append(chunk.data(), std::min<size_t>(n, cap - std::min(cap, result_.err.size())));
    }
    h_.errOurs.reset();
  }

  HANDLE job_;
  ChildHandles& h_;
  const ChildInput& input_;
  const ChildOutput& output_;
  ChildResult& result_;
  std::atomic<bool> ended_{false};
  std::vector<std::thread> threads_;
};

std::optional<std::string> executableProblem(const std::string& program) {
  const PathFacts facts = inspectPath(program, PathAccess::lookOnly);
  if (!facts.error.empty()) return facts.error;
  if (facts.kind != PathKind::regular) return "not an executable file";
  return std::nullopt;
}

}  // namespace

Shortage startShortage() { return firstShortage; }

ChildResult runChild(const std::string& program, const std::vector<std::string>& args, const ChildInput& input,
                     const ChildOutput& output) {
  ChildResult result;
  if (std::optional<std::string> problem = executableProblem(program)) {
    result.startError = *problem;
    return result;
  }
  const std::optional<std::wstring> application = systemPath(program);
  const std::optional<std::string> line = windowsCommandLine(program, args);
  const std::optional<std::wstring> wideLine = line ? wideFromUtf8(*line) : std::nullopt;
  if (!application || !wideLine) {
    result.startError = "the program's name or an argument cannot be passed to Windows";
    return result;
  }
  ChildHandles handles;
  if (!openHandles(input, output, handles)) {
    noteStartFailure(result, ::GetLastError());
    return result;
  }
  std::optional<Started> child = start(*application, *wideLine, handles);
  // The child holds its own copies now; ours would keep its pipes open after it ends.
  handles.in.reset(), handles.out.reset(), handles.err.reset();
  if (!child) {
    noteStartFailure(result, ::GetLastError());
    return result;
  }
  result.started = true;

  const Deadline deadline(output.deadlineSeconds);
  Exchange exchange(child->job.get(), handles, input, output, result);
  exchange.begin();
  if (::WaitForSingleObject(child->process.get(), deadline.limited() ? DWORD(deadline.millisecondsLeft(0x7fffffff))
                                                                     : INFINITE) == WAIT_TIMEOUT) {
    result.timedOut = true;
    exchange.endJob();
    ::WaitForSingleObject(child->process.get(), INFINITE);
  }
  DWORD code = 0;
  ::GetExitCodeProcess(child->process.get(), &code);
  // What the child left running would hold its pipes open: its ending ends the whole tree.
  ::TerminateJobObject(child->job.get(), kEndedCode);
  exchange.finish();
  detail::forgetChild(child->job.get());
  if (exchange.ended()) {
    result.signal = kKilledSignal;
  } else {
    result.exited = true;
    result.exitStatus = int(code);
  }
  return result;
}

}  // namespace z8

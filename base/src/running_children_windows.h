// The children that a stop request must end, shared by the Windows child runner, the stop
// handling and the processor slices.
#pragma once

#include <windows.h>

#include <functional>

namespace z8::detail {

// The exit code of a child ended by the runner or a stop: what TerminateProcess and
// TerminateJobObject report to its waiters.
inline constexpr UINT kEndedCode = 0xC000013A;  // STATUS_CONTROL_C_EXIT

// Starts a child through `start` (which creates it suspended in `job` and answers false with the
// last error set when it cannot) unless a stop request is being carried out, and registers its
// job; both under the stop lock, so a stop request either ends the child or prevents it. False
// with ERROR_CANCELLED as the last error when stopping.
bool startRegisteredChild(HANDLE job, const std::function<bool()>& start);

// After the child's run ended.
void forgetChild(HANDLE job);

// The processors the calling thread was confined to (0: not confined), for its children's jobs.
DWORD_PTR childAffinity();

}  // namespace z8::detail

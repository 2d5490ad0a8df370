// The children that a stop request must end, shared by the child runner and the stop handling.
#pragma once

#include <sys/types.h>

#include <functional>

namespace z8::detail {

// Starts a child through `spawn` (which returns posix_spawn's error number and sets the pid)
// unless a stop request is being carried out, and registers it; both under the stop lock, so a
// stop request either sees the child or prevents it. Returns ECANCELED when stopping.
int startRegisteredChild(const std::function<int(pid_t&)>& spawn, double graceSeconds, pid_t& pid);

// After the child was reaped.
void forgetChild(pid_t pid);

// What kill() takes to end a child and what it started: its own group, or the child alone where
// children join the caller's group (childrenJoinOwnGroup).
pid_t killTargetOf(pid_t child);

}  // namespace z8::detail

// Calls into a loaded library, bounded as a child process is: a call that crashes (a fatal signal
// while it runs, on any thread) or does not return in its time ends z8_host with the status
// `libraryFailed` and one line naming the library and the call, instead of killing it without a
// word or hanging it. POSIX; one call at a time.
#pragma once

#include <functional>

namespace z8::host {

// `library` and `call` name the two in the message; both must be string literals.
void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body);

}  // namespace z8::host

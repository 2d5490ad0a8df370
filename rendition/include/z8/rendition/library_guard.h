// Calls into a loaded library, bounded as a child process is: a call that crashes (a fatal signal
// or an exception no handler takes while it runs, on any thread), does not return in its time or
// ends the program (exit) ends z8_host with the status `libraryFailed` and one line naming the
// library and the call, instead of killing it without a word, hanging it or ending it as if all
// went well. Calls may run at once on different threads, one per handle.
#pragma once

#include <functional>
#include <string>

namespace z8::rendition {

// What z8_host writes on standard output besides the line on standard error when a call fails so,
// given the status and the message: a folder worker's answer to its parent. Set once, at the start.
void answerLibraryFailuresWith(std::function<std::string(int status, const std::string& message)> answer);

// Where the library's code lies, from any of its symbols: a fatal signal (on Windows, an exception
// no handler takes) outside a call whose instruction is there is the library's crash (a thread of
// its own), reported as such; any other one after the first call is named too. Both remove the
// run's temporary files first.
void noteLibraryCode(const char* library, const void* symbol);

// `library` and `call` name the two in the message; both must be string literals.
void guardedCall(const char* library, const char* call, double seconds, const std::function<void()>& body);

}  // namespace z8::rendition

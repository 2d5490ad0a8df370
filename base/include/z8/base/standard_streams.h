// Standard streams without line-end translation.
#pragma once

#include <cstdio>
#include <string_view>

#include "z8/base/byte_io.h"

namespace z8 {

// Switches a stream to binary; true where there is no text mode to leave. A program that needs
// binary streams stops with its own status when this fails.
bool setBinaryMode(std::FILE* stream);

// A reader that goes away early (a closed pipe) then shows as a failed write, which the program
// reports with its own status, instead of ending the program by a signal. Nothing to do where
// there is no such signal.
void reportBrokenPipesAsWriteErrors();

// Writes `text` to `stream` after what it holds, flushed, giving up when the reader has taken
// nothing for `seconds` (POSIX; on Windows the write may wait): for a program that is ending,
// which must not wait for ever on a pipe nobody reads. False when not all of it went out.
bool writeUnlessStuck(std::FILE* stream, std::string_view text, double seconds);

// The whole of a program that reads requests on standard input and writes records on standard
// output, its outcome in the exit status alone: run(argumentCount, in, out) on binary streams,
// with a broken pipe a failed write and freed memory kept for the next request. Streams that
// cannot be made binary give streamsStatus; anything thrown (an allocation failure, say) gives
// failureStatus, not an abort.
int runOnStandardStreams(int argumentCount, int (*run)(int, ByteSource&, ByteSink&), int streamsStatus,
                         int failureStatus);

}  // namespace z8

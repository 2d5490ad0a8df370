// Standard streams without line-end translation.
#pragma once

#include <cstdio>

namespace z8 {

// Switches a stream to binary; true where there is no text mode to leave. A program that needs
// binary streams stops with its own status when this fails.
bool setBinaryMode(std::FILE* stream);

// A reader that goes away early (a closed pipe) then shows as a failed write, which the program
// reports with its own status, instead of ending the program by a signal. Nothing to do where
// there is no such signal.
void reportBrokenPipesAsWriteErrors();

}  // namespace z8

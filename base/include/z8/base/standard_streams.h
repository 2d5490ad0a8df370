// Standard streams without line-end translation.
#pragma once

#include <cstdio>

namespace z8 {

// Switches a stream to binary; true where there is no text mode to leave. A program that needs
// binary streams stops with its own status when this fails.
bool setBinaryMode(std::FILE* stream);

}  // namespace z8

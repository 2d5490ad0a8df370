// Keeps a copy of every input the tests give a program, so the Wine lane can run the Windows
// builds on exactly the files the Linux tests used.
#pragma once

#include <cstddef>

namespace z8::testing {

// When Z8_FIXTURE_DUMP_DIR names a folder, writes the bytes there once, named by their hash.
void dumpFixture(const void* data, size_t size);

}  // namespace z8::testing

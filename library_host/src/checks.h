// The checks of each library, run on a module that is already loaded.
#pragma once

#include <windows.h>

#include <initializer_list>

#include "report.h"

namespace z8::windows {

void checkComputeLibrary(HMODULE module, Report& report);
void checkPaneLibrary(HMODULE module, Report& report);

// Every name in `expected` is exported and nothing else is; prints what differs.
void checkExactExports(HMODULE module, std::initializer_list<const char*> expected, Report& report);

}  // namespace z8::windows

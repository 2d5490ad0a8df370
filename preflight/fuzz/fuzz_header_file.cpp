// Arbitrary bytes as a file read by headerFile, as measured and as a file that shrank after it
// was measured (reads past the bytes fail): the bytes charged never exceed the budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "z8/preflight/header_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (uint64_t missing : {uint64_t(0), uint64_t(1) << 30}) {
    std::istringstream in(bytes, std::ios::in | std::ios::binary);
    z8::preflight::Plan plan;
    uint64_t bytesRead = 0;
    z8::preflight::headerFile(in, size + missing, plan, bytesRead);
    if (bytesRead > z8::preflight::kReadBudget) std::abort();
  }
  return 0;
}

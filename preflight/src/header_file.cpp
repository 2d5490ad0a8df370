#include "z8/preflight/header_file.h"

namespace z8::preflight {

Reason headerFile(std::istream& in, uint64_t fileSize, Plan& plan, uint64_t& bytesRead) {
  (void)in;
  (void)fileSize;
  (void)plan;
  (void)bytesRead;
  return reason::kMetaMissing;
}

}  // namespace z8::preflight

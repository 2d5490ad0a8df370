// Whole files written atomically: a temporary file next to the target (".NAME.tmp-XXXXXX", as
// the PNG writer names it), renamed into place only once it is complete and on disk.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace z8::host {

// Empty on success, else what failed; on failure the target is untouched and no temporary
// file is left behind.
std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The prefix of every temporary file a writer makes for `path`: what a supervisor removes
// after a writer was killed.
std::string temporaryPrefixFor(const std::string& path);

}  // namespace z8::host

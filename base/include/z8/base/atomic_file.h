// Whole files written atomically: a temporary file next to the target (".z8-DIGEST-XXXXXX", 27
// bytes whatever the target's name), renamed into place only once it is complete and on disk. A
// stop request meanwhile removes the temporary file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace z8 {

// Writes the file through `write`, which gets the temporary file's open descriptor and answers
// empty or what failed. Empty on success, else what failed ("cannot write " + `what` + ": ..."
// for a failed write); on failure the target is untouched and no temporary file is left behind.
using ContentWriter = std::function<std::string(int fd)>;
std::string writeAtomically(const std::string& path, const std::string& what, const ContentWriter& write);

// The same for bytes already in memory.
std::string writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Writes all of `bytes` to `fd`; empty or what failed.
std::string writeAllTo(int fd, std::span<const uint8_t> bytes);

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path);

// The prefix of every temporary file a writer makes for `path`: what a supervisor removes
// after a writer was killed.
std::string temporaryPrefixFor(const std::string& path);

}  // namespace z8

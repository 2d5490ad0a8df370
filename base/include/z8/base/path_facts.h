// What the host needs to know about a path before it touches it: what kind of thing is there,
// its size, and which file it is (so that an output that is the input itself is refused). One
// implementation per platform; both answer in the same words.
#pragma once

#include <cstdint>
#include <string>

namespace z8 {

// The folder separators of the platform's paths.
#ifdef _WIN32
inline constexpr char kPathSeparators[] = "/\\";
#else
inline constexpr char kPathSeparators[] = "/";
#endif

enum class PathKind { missing, regular, directory, other };

// A file's identity: device and inode on POSIX, volume serial and file index on Windows.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct PathFacts {
  PathKind kind = PathKind::missing;
  uint64_t size = 0;
  FileIdentity identity;
  std::string error;  // why the path could not be looked at ("No such file or directory"); empty when it was
};

enum class PathAccess {
  read,      // opened for reading, without waiting on a FIFO or a device: a path the host will read
  lookOnly,  // only looked at: a path the host may replace
};

// Symbolic links are followed. A device (NUL, CON, /dev/null) is of kind `other`.
PathFacts inspectPath(const std::string& path, PathAccess access);

// The file opened for reading as a C run-time descriptor (close it with ::close), not inherited
// by children unless given to one; -1 with `error` set (as PathFacts::error) when it cannot be.
int openForReading(const std::string& path, std::string& error);

}  // namespace z8

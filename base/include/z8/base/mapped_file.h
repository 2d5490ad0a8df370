// A regular file's bytes in place, mapped read-only instead of read into a fresh buffer: for a
// 64 MiB input the kernel then neither zeroes new pages nor copies the page cache into them.
//
// A mapped file can shrink under its reader. Where a read then touches a page the file no
// longer has, the whole mapping is replaced by zeros and the read goes on (no signal ends the
// program, no jump skips a destructor); `faulted` tells it afterwards, so the caller ends as a
// failed read does. Writes from the mapping meet the same pages inside the kernel and come back
// short instead, which `intact` explains. Windows refuses to shorten a file that has a mapping,
// so there only an I/O error while paging in does the same.
//
// One mapping per reader, used by one thread; at most a few at once in a process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace z8 {

enum class Mapping {
  mapped,    // bytes() holds the file
  tooLarge,  // a regular file of more than the cap bytes; nothing mapped
  unmapped,  // not a regular file, empty, or the system would not map it: read it instead, which
             // also decides how an input that cannot be opened or read ends
};

class MappedFile {
 public:
  MappedFile() = default;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The file at `path`, from its start. Opening does not wait on a FIFO or a device.
  Mapping mapPath(const std::filesystem::path& path, uint64_t cap);
  // What is left of an open stream's file from its position; the position then moves to the
  // end, where reading it to the end would have left it. Nothing must have been read from the
  // stream through its buffer.
  Mapping mapRest(std::FILE* stream, uint64_t cap);

  bool mapped() const { return size_ > 0; }
  std::span<const uint8_t> bytes() const { return {data_, size_}; }

  // A read touched a page the file no longer had: it and every later read saw zeros.
  bool faulted() const;
  // Not faulted, and the file still holds every mapped byte. A write from the mapping that
  // came back short because the file shrank finds this false.
  bool intact() const;

 private:
  // file (closed by release where owned) mapped from start; released again unless mapped.
  Mapping adopt(intptr_t file, bool owned, uint64_t start, uint64_t cap);
  Mapping mapFrom(uint64_t start, uint64_t cap);  // file_ is open
  void release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* view_ = nullptr;  // start of the system's mapping, at or before data_
  size_t viewSize_ = 0;
  uint64_t end_ = 0;    // file offset of the last mapped byte plus one
  intptr_t file_ = -1;  // descriptor or handle kept for `intact`; -1 when none
  bool ownsFile_ = false;
  int slot_ = -1;  // in the table the fault handler consults
};

}  // namespace z8

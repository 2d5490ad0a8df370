#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "mapping_slots.h"
#include "z8/base/mapped_file.h"

namespace z8 {
namespace {

struct sigaction previousBusAction;
std::atomic<bool> handlerInstalled{false};

// A read of a page past the file's end: zeros in place of the whole mapping, and the read
// resumes. mmap is a plain system call here, safe in the handler.
void onBusError(int signal, siginfo_t* info, void* context) {
  if (detail::MappingSlot* slot = detail::mappingSlotHolding(reinterpret_cast<uintptr_t>(info->si_addr))) {
    const uintptr_t begin = slot->begin.load(), end = slot->end.load();
    void* zeros =
        ::mmap(reinterpret_cast<void*>(begin), end - begin, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      slot->faulted.store(true);
      return;
    }
  }
  // Not a mapping of ours: whatever would have happened without this handler.
  if (previousBusAction.sa_flags & SA_SIGINFO) {
    previousBusAction.sa_sigaction(signal, info, context);
  } else if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN) {
    previousBusAction.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the read runs again and ends the program by the signal
  }
}

void installHandler() {
  if (handlerInstalled.exchange(true)) return;
  struct sigaction action {};
  action.sa_sigaction = onBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGBUS, &action, &previousBusAction);
}

size_t pageSize() { return size_t(::sysconf(_SC_PAGESIZE)); }

}  // namespace

void MappedFile::release() {
  if (view_) ::munmap(view_, viewSize_);
  detail::releaseMappingSlot(slot_);
  if (ownsFile_) ::close(int(file_));
  data_ = nullptr, size_ = 0, view_ = nullptr, viewSize_ = 0, end_ = 0;
  file_ = -1, ownsFile_ = false, slot_ = -1;
}

Mapping MappedFile::mapPath(const std::filesystem::path& path, uint64_t cap) {
  release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Mapping::unmapped;
  return adopt(fd, true, 0, cap);
}

Mapping MappedFile::mapRest(std::FILE* stream, uint64_t cap) {
  release();
  const int fd = ::fileno(stream);
  const off_t position = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) return Mapping::unmapped;
  return adopt(fd, false, uint64_t(position), cap);
}

Mapping MappedFile::mapFrom(uint64_t start, uint64_t cap) {
  const int fd = int(file_);
  struct stat st {};
  // A file that says it is empty may still have bytes to read (/proc): it is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) <= start) return Mapping::unmapped;
  const uint64_t rest = uint64_t(st.st_size) - start;
  if (rest > cap) return Mapping::tooLarge;
  const uint64_t aligned = start / pageSize() * pageSize();
  const size_t viewSize = size_t(start - aligned + rest);
  void* view = ::mmap(nullptr, viewSize, PROT_READ, MAP_SHARED, fd, off_t(aligned));
  if (view == MAP_FAILED) return Mapping::unmapped;
  installHandler();
  const size_t rounded = (viewSize + pageSize() - 1) / pageSize() * pageSize();
  slot_ = detail::takeMappingSlot(view, rounded);
  if (slot_ < 0) {
    ::munmap(view, viewSize);
    return Mapping::unmapped;
  }
  view_ = view;
  viewSize_ = viewSize;
  data_ = static_cast<const uint8_t*>(view) + (start - aligned);
  size_ = size_t(rest);
  end_ = uint64_t(st.st_size);
  if (!ownsFile_) ::lseek(fd, off_t(end_), SEEK_SET);
  return Mapping::mapped;
}

bool MappedFile::intact() const {
  struct stat st {};
  return mapped() && !faulted() && ::fstat(int(file_), &st) == 0 && uint64_t(st.st_size) >= end_;
}

}  // namespace z8

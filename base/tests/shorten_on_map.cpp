// Preloaded into a program by the process tests: every file the program maps, of 1 MiB or more,
// is cut to 4 KiB the moment it is mapped, as another process may cut a file while it is read.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
  static const Mmap next = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  void* mapped = next(address, length, protection, flags, fd, offset);
  if (mapped != MAP_FAILED && fd >= 0 && length >= (size_t(1) << 20)) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int writable = ::open(path, O_WRONLY | O_CLOEXEC);
    if (writable >= 0) {
      if (::ftruncate(writable, 4096) != 0) std::perror("shorten_on_map");
      ::close(writable);
    }
  }
  return mapped;
}

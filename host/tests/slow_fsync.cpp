// Preloaded into z8_host by the stop tests: fsync first creates the file that
// Z8_TEST_FSYNC_MARK names, so the test knows the output is being made durable, then takes two
// seconds before it does its work.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

extern "C" __attribute__((visibility("default"))) int fsync(int fd) {
  if (const char* mark = std::getenv("Z8_TEST_FSYNC_MARK")) {
    int m = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (m >= 0) ::close(m);
  }
  ::sleep(2);
  using Fsync = int (*)(int);
  static Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  return real(fd);
}

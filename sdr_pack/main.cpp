// z8_sdr_pack: reads an SDR HEIF image on standard input and writes its tile packet stream or
// one reject line to standard output. Arguments are ignored; nothing goes to standard error.
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "z8/sdr_pack/driver.h"

namespace {

// The result is not checked: where there is no such switch, the streams are binary already.
void setBinaryMode() {
#ifdef _WIN32
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

class FileSource : public z8::sdr::ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  size_t read(uint8_t* buffer, size_t capacity) override { return std::fread(buffer, 1, capacity, file_); }
  bool failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

// fwrite may take bytes into the stdio buffer and fail only when they are flushed later, so
// a full device usually shows up at the flush.
class FileSink : public z8::sdr::ByteSink {
 public:
  explicit FileSink(std::FILE* file) : file_(file) {}
  size_t write(const uint8_t* data, size_t n) override { return std::fwrite(data, 1, n, file_); }
  bool flush() override { return std::fflush(file_) == 0; }

 private:
  std::FILE* file_;
};

}  // namespace

int main() {
  try {
    setBinaryMode();
    FileSource in(stdin);
    FileSink out(stdout);
    return z8::sdr::runPacketizer(in, out);
  } catch (...) {
    return z8::sdr::kStatusOtherError;
  }
}

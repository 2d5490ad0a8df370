#include "z8/base/mapped_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace z8 {
namespace {

namespace fs = std::filesystem;

class MappedFileTest : public ScratchFolderTest {
 protected:
  fs::path write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return dir_ / name;
  }
};

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 13 + i / 251);
  return bytes;
}

// Where the descriptor under the stream stands: the stream keeps its own note of where it stands.
int64_t descriptorPosition(std::FILE* f) {
#ifdef _WIN32
  return _telli64(_fileno(f));
#else
  return ::lseek(::fileno(f), 0, SEEK_CUR);
#endif
}

std::vector<uint8_t> copyOf(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST_F(MappedFileTest, MapsARegularFileUpToTheCapAndLeavesTheRestToBeRead) {
  const std::vector<uint8_t> bytes = pattern(100000);
  const fs::path file = write("a.heic", bytes);
  const fs::path empty = write("empty.heic", {});
  struct Row {
    const char* label;
    fs::path path;
    uint64_t cap;
    Mapping expected;
  } rows[] = {
      {"a file of exactly the cap", file, bytes.size(), Mapping::mapped},
      {"one byte over the cap", file, bytes.size() - 1, Mapping::tooLarge},
      {"empty", empty, 1000, Mapping::unmapped},
      {"missing", dir_ / "none.heic", 1000, Mapping::unmapped},
      {"a folder", dir_, 1000, Mapping::unmapped},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    MappedFile m;
    EXPECT_EQ(m.mapPath(r.path, r.cap), r.expected);
    EXPECT_EQ(m.mapped(), r.expected == Mapping::mapped);
    if (r.expected == Mapping::mapped) {
      EXPECT_EQ(copyOf(m.bytes()), bytes);
      EXPECT_TRUE(m.intact());
      EXPECT_FALSE(m.faulted());
    }
  }
}

TEST_F(MappedFileTest, MapsAStreamFromItsPositionAndLeavesItAtTheEnd) {
  const std::vector<uint8_t> bytes = pattern(3 * 65536 + 77);
  const fs::path file = write("a.heic", bytes);
  for (long start : {0L, 1L, 5000L, 65536L + 3}) {
    SCOPED_TRACE(start);
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, start, SEEK_SET), 0);
    MappedFile m;
    ASSERT_EQ(m.mapRest(f, bytes.size()), Mapping::mapped);
    EXPECT_EQ(copyOf(m.bytes()), std::vector<uint8_t>(bytes.begin() + start, bytes.end()));
    EXPECT_EQ(descriptorPosition(f), int64_t(bytes.size()));
    std::fclose(f);
  }
}

// The reader cannot stop another process from shortening the file. Where the system lets it
// (not Windows), the bytes past the new end read as zeros and the mapping says so.
TEST_F(MappedFileTest, AFileShortenedWhileMappedReadsAsFaultedNotAsASignal) {
  const std::vector<uint8_t> bytes = pattern(4 * 65536);
  const fs::path file = write("a.heic", bytes);
  MappedFile m;
  ASSERT_EQ(m.mapPath(file, bytes.size()), Mapping::mapped);
  EXPECT_EQ(m.bytes()[10], bytes[10]);
  std::error_code shortened;
  fs::resize_file(file, 4096, shortened);
#ifdef _WIN32
  EXPECT_TRUE(shortened) << "Windows keeps a mapped file at its length";
#else
  ASSERT_FALSE(shortened) << shortened.message();
#endif
  if (shortened) {
    EXPECT_TRUE(m.intact());
    EXPECT_EQ(copyOf(m.bytes()), bytes);
    return;
  }
  EXPECT_FALSE(m.intact()) << "shorter than mapped";
  EXPECT_FALSE(m.faulted()) << "nothing read past the end yet";
  uint64_t sum = 0;
  for (uint8_t b : m.bytes().subspan(8192)) sum += b;
  EXPECT_EQ(sum, 0u);
  EXPECT_TRUE(m.faulted());
  EXPECT_FALSE(m.intact());
}

#ifdef _WIN32
// Windows keeps a mapped file at its length, but paging a view in can still fail (a volume that
// went away): the same zeros and the same answer, raised here as the system would raise it.
TEST_F(MappedFileTest, APageErrorInAViewReadsAsFaulted) {
  const std::vector<uint8_t> bytes = pattern(4 * 65536);
  const fs::path file = write("a.heic", bytes);
  MappedFile m;
  ASSERT_EQ(m.mapPath(file, bytes.size()), Mapping::mapped);
  const ULONG_PTR details[3] = {0, reinterpret_cast<ULONG_PTR>(m.bytes().data() + 70000), 0};
  ::RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 3, details);
  EXPECT_TRUE(m.faulted());
  EXPECT_FALSE(m.intact());
  uint64_t sum = 0;
  for (uint8_t b : m.bytes()) sum += b;
  EXPECT_EQ(sum, 0u);
}
#else
// The kernel meets the missing pages in a write from the mapping: a short write, no signal.
TEST_F(MappedFileTest, AWriteFromAShortenedMappingComesBackShort) {
  const std::vector<uint8_t> bytes = pattern(8 * 65536);
  const fs::path file = write("a.heic", bytes);
  MappedFile m;
  ASSERT_EQ(m.mapPath(file, bytes.size()), Mapping::mapped);
  fs::resize_file(file, 65536);
  const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  const ssize_t first = ::write(out, m.bytes().data(), m.bytes().size());
  EXPECT_LT(first, ssize_t(m.bytes().size()));
  ::close(out);
  EXPECT_FALSE(m.faulted());
  EXPECT_FALSE(m.intact());
}
#endif

}  // namespace
}  // namespace z8

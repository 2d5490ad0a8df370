#include "z8/encode/png_output.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <optional>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <zlib.h>

#include "z8/base/child_process.h"
#include "png_reader.h"

namespace z8::encode {
namespace {

namespace fs = std::filesystem;

class PngOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("z8_host_png_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    return names;
  }
  fs::path dir_;
};

// Sample i of the picture is i * 997, cut to the bit depth.
picture::RgbImage gradient(uint32_t w, uint32_t h, unsigned bits) {
  picture::RgbImage img;
  img.allocate(w, h, bits);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w * 3; ++x) {
      uint16_t v = uint16_t((y * w * 3 + x) * 997);
      if (bits == 16)
        img.row(y)[2 * x] = uint8_t(v >> 8), img.row(y)[2 * x + 1] = uint8_t(v);
      else
        img.row(y)[x] = uint8_t(v);
    }
  return img;
}

uint16_t sample(uint32_t i, unsigned bits) { return bits == 16 ? uint16_t(i * 997) : uint8_t(i * 997); }

TEST_F(PngOutput, WritesSixteenBitSamplesAndACicpChunkBeforeTheImageData) {
  std::string path = (dir_ / "out.png").string();
  picture::RgbImage img = gradient(5, 3, 16);
  ASSERT_TRUE(writePngAtomically(path, img, {9, 18, 0, 1, false}).ok());
  auto png = testing::readPng(path);
  EXPECT_EQ(png.width, 5u);
  EXPECT_EQ(png.height, 3u);
  EXPECT_EQ(png.bitDepth, 16);
  EXPECT_EQ(png.colourType, 2);  // RGB
  ASSERT_TRUE(png.cicp);
  EXPECT_EQ(*png.cicp, (std::vector<uint8_t>{9, 18, 0, 1}));
  EXPECT_FALSE(png.srgb);
  ASSERT_EQ(png.samples.size(), 45u);
  for (uint32_t i = 0; i < 45; ++i) ASSERT_EQ(png.samples[i], sample(i, 16)) << "sample " << i;
  auto& order = png.chunkOrder;
  auto at = [&](const char* t) { return std::find(order.begin(), order.end(), t) - order.begin(); };
  EXPECT_EQ(at("IHDR"), 0);
  EXPECT_LT(at("cICP"), at("IDAT"));
  EXPECT_EQ(order.back(), "IEND");
  EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
}

TEST_F(PngOutput, WritesEightBitSamplesWithAnSrgbChunkWhenAsked) {
  std::string path = (dir_ / "sdr.png").string();
  picture::RgbImage img = gradient(4, 4, 8);
  ASSERT_TRUE(writePngAtomically(path, img, {1, 13, 0, 1, true}).ok());
  auto png = testing::readPng(path);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_TRUE(png.srgb);
  ASSERT_TRUE(png.cicp);
  EXPECT_EQ(*png.cicp, (std::vector<uint8_t>{1, 13, 0, 1}));
  ASSERT_EQ(png.samples.size(), 48u);
  for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(png.samples[i], sample(i, 8)) << "sample " << i;
}

// Rows strips apart in several strips, deflated on several threads: libpng and FFmpeg read the
// samples back exactly, and the file does not depend on the number of threads.
TEST_F(PngOutput, PicturesOfManyStripsReadBackExactlyWhateverTheThreads) {
  picture::RgbImage img;
  img.allocate(700, 500, 16);
  uint32_t state = 1;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.rowBytes(); ++x) {
      state = state * 1103515245u + 12345u;
      // A ramp with noise in the low byte, and a band of flat rows.
      img.row(y)[x] = y >= 200 && y < 260 ? 77 : x % 2 ? uint8_t(state >> 24) : uint8_t((x / 6 + y) / 5);
    }
  std::vector<uint16_t> expected;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.rowBytes(); x += 2)
      expected.push_back(uint16_t(img.row(y)[x] << 8 | img.row(y)[x + 1]));

  std::string one = (dir_ / "one.png").string(), eight = (dir_ / "eight.png").string();
  ASSERT_TRUE(writePngAtomically(one, img, {9, 16, 0, 1, false}, 1).ok());
  ASSERT_TRUE(writePngAtomically(eight, img, {9, 16, 0, 1, false}, 8).ok());
  std::ifstream a(one, std::ios::binary), b(eight, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) == std::string(std::istreambuf_iterator<char>(b), {}));
  auto png = testing::readPng(eight);
  EXPECT_TRUE(png.samples == expected);
  EXPECT_GT(std::count(png.chunkOrder.begin(), png.chunkOrder.end(), "IDAT"), 2);

#ifdef Z8_FFMPEG
  auto r = runChild(Z8_FFMPEG, {"-v", "error", "-i", eight, "-f", "rawvideo", "-pix_fmt", "rgb48be", "-"}, {},
                    size_t(1) << 24);
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_EQ(r.out.size(), expected.size() * 2);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(uint16_t(r.out[2 * i] << 8 | r.out[2 * i + 1]), expected[i]) << "sample " << i;
#endif
}

// The image data inflated by zlib (which also checks the stream's checksum) and cut into rows:
// each row's filter byte.
std::vector<int> filtersOf(const testing::PngContents& png, size_t rowBytes) {
  std::vector<uint8_t> stream;
  for (const auto& [type, data] : png.chunks)
    if (type == "IDAT") stream.insert(stream.end(), data.begin(), data.end());
  std::vector<uint8_t> raw((rowBytes + 1) * png.height);
  uLongf size = uLongf(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
  EXPECT_EQ(size, raw.size());
  std::vector<int> filters;
  for (uint32_t y = 0; y < png.height; ++y) filters.push_back(raw[y * (rowBytes + 1)]);
  return filters;
}

// Rows 0 to 9 are one horizontal ramp, repeated: Sub suits the first, Up the rest. Rows 10 to 19
// are flat, a little brighter each: after the first, Paeth (its first pixel predicted from above,
// the rest from the left). The rest is smooth in both directions.
picture::RgbImage rowsForEachFilter(unsigned bits) {
  picture::RgbImage img;
  img.allocate(300, 200, bits);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.width * 3; ++x) {
      const uint32_t v = y < 10 ? x * 40 : y < 20 ? y * 50 : (x / 3) * 30 + y * 45 + (x % 3) * 1000;
      if (bits == 16)
        img.row(y)[2 * x] = uint8_t(v >> 8), img.row(y)[2 * x + 1] = uint8_t(v);
      else
        img.row(y)[x] = uint8_t(v >> 4);
    }
  return img;
}

// The fast coder shows each row's own filter; the standard one may take filter None for the
// whole strip when its trial finds that smaller (these rows repeat exactly, unfiltered).
TEST_F(PngOutput, ChoosesTheFilterOfEachRowAndCompressesSmoothPicturesWell) {
  for (unsigned bits : {8u, 16u}) {
    const std::string path = (dir_ / "filters.png").string(), fast = (dir_ / "fast.png").string();
    const picture::RgbImage img = rowsForEachFilter(bits);
    ASSERT_TRUE(writePngAtomically(path, img, {}, 4).ok());
    ASSERT_TRUE(writePngAtomically(fast, img, {}, 4, kPngFast).ok());
    for (const std::string& file : {path, fast}) {
      const testing::PngContents png = testing::readPng(file);
      std::vector<int> filters = filtersOf(png, img.rowBytes());
      ASSERT_EQ(filters.size(), 200u);
      for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t i = 0; i < img.width * 3; ++i) {
          const uint8_t* r = img.row(y);
          const uint16_t want = bits == 16 ? uint16_t(r[2 * i] << 8 | r[2 * i + 1]) : r[i];
          ASSERT_EQ(png.samples[size_t(y) * img.width * 3 + i], want) << bits << " bits, row " << y << ", " << i;
        }
      if (file != fast) continue;
      for (uint32_t y = 1; y < 10; ++y) EXPECT_EQ(filters[y], 2) << bits << " bits, row " << y;
      // 16-bit samples' bytes are not differences of the samples: which filter suits the other
      // rows is not plain to see, so only the 8-bit picture names them.
      if (bits == 8) {
        EXPECT_EQ(filters[0], 1);
        for (uint32_t y = 11; y < 20; ++y) EXPECT_EQ(filters[y], 4) << "row " << y;
      }
    }
    // Deflate with back-references against Huffman codes alone.
    EXPECT_LT(fs::file_size(path) * 20, img.rowBytes() * img.height) << bits;
    EXPECT_LT(fs::file_size(path) * 2, fs::file_size(fast)) << bits;
  }
}

// A dark 16-bit picture under noise: its high bytes are zero, and differences would turn every
// small step down into 0xff. The trial leaves such strips unfiltered, far smaller; a ramp
// keeps its filters per row. The rows read back exactly either way.
TEST_F(PngOutput, LeavesDarkNoiseUnfilteredAndKeepsFiltersWhereTheyPay) {
  struct Row {
    const char* label;
    bool dark;
  } cases[] = {{"dark noise", true}, {"ramp", false}};
  for (const Row& c : cases) {
    picture::RgbImage img;
    img.allocate(1000, 400, 16);  // two strips
    uint32_t state = 3;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width * 3; ++x) {
        state = state * 1103515245u + 12345u;
        const uint16_t v = c.dark ? uint16_t(64 + (state >> 24) % 8) : uint16_t(x * 20 + y * 7);
        img.row(y)[2 * x] = uint8_t(v >> 8), img.row(y)[2 * x + 1] = uint8_t(v);
      }
    const std::string path = (dir_ / "dark.png").string(), perRow = (dir_ / "per-row.png").string(),
                      oneThread = (dir_ / "one-thread.png").string();
    ASSERT_TRUE(writePngAtomically(path, img, {}, 2).ok());
    // libdeflate's strips, joined, and the trial's choice do not depend on the threads either.
    ASSERT_TRUE(writePngAtomically(oneThread, img, {}, 1).ok());
    std::ifstream a(path, std::ios::binary), b(oneThread, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) ==
                std::string(std::istreambuf_iterator<char>(b), {}))
        << c.label;
    ASSERT_TRUE(writePngAtomically(perRow, img, {}, 2, {true, 0}).ok());
    const testing::PngContents png = testing::readPng(path);
    const std::vector<int> filters = filtersOf(png, img.rowBytes());
    EXPECT_EQ(std::count(filters.begin(), filters.end(), 0) == int(filters.size()), c.dark) << c.label;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t i = 0; i < img.width * 3; ++i)
        ASSERT_EQ(png.samples[size_t(y) * img.width * 3 + i], uint16_t(img.row(y)[2 * i] << 8 | img.row(y)[2 * i + 1]))
            << c.label << ", row " << y << ", sample " << i;
    if (c.dark) {
      EXPECT_LT(fs::file_size(path) * 10, fs::file_size(perRow) * 9) << "smaller than the filtered rows' codes";
    }
  }
}

// Strips of noise take Huffman codes only, smooth ones libdeflate's search: the stream, joined from
// both kinds, inflates (zlib checks its checksum) and reads back exactly.
TEST_F(PngOutput, JoinsStripsOfNoiseAndOfSmoothRowsIntoOneStream) {
  picture::RgbImage img;
  img.allocate(700, 1000, 16);  // strips of 249 rows: two of noise, one of both, then smooth ones
  uint32_t state = 7;
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t x = 0; x < img.rowBytes(); ++x) {
      state = state * 1103515245u + 12345u;
      const bool noise = y < 500;
      img.row(y)[x] = noise ? uint8_t(state >> 24) : uint8_t(x % 2 ? (x / 6 + y) : (x / 600));
    }
  const std::string path = (dir_ / "mixed.png").string();
  ASSERT_TRUE(writePngAtomically(path, img, {}, 3).ok());
  const testing::PngContents png = testing::readPng(path);
  ASSERT_EQ(filtersOf(png, img.rowBytes()).size(), 1000u);
  for (uint32_t y = 0; y < img.height; ++y)
    for (uint32_t i = 0; i < img.width * 3; ++i)
      ASSERT_EQ(png.samples[size_t(y) * img.width * 3 + i], uint16_t(img.row(y)[2 * i] << 8 | img.row(y)[2 * i + 1]))
          << "row " << y << ", sample " << i;
  // Half the rows are noise: the file holds them and little more.
  EXPECT_LT(fs::file_size(path), img.rowBytes() * img.height * 6 / 10);
}

// The trial's ratio moves each strip's level: a near-black 16-bit dither of two grey levels (as
// a dark frame decodes) takes a slower search, and flat 8-bit rows with a few specks, runs, take
// zlib's, their small strips sharing one IDAT chunk. Either way the file is smaller than at
// level 6 throughout, reads back exactly and does not depend on the threads.
TEST_F(PngOutput, MovesEachStripsLevelByWhatItsTrialForetells) {
  struct Row {
    const char* label;
    unsigned bits;
    double atMost;  // of the file at level 6 throughout
  } cases[] = {{"near-black dither", 16, 0.9}, {"runs", 8, 0.97}};
  for (const Row& c : cases) {
    picture::RgbImage img;
    img.allocate(1000, 600, c.bits);  // several strips either way
    uint32_t state = 5;
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t x = 0; x < img.width; ++x) {
        state = state * 1103515245u + 12345u;
        const uint16_t v = c.bits == 16 ? ((state >> 16) % 3 ? 150 : 75) : (state >> 16) % 5000 ? 20 : 200;
        for (int k = 0; k < 3; ++k) {
          if (c.bits == 16)
            img.row(y)[6 * x + 2 * k] = uint8_t(v >> 8), img.row(y)[6 * x + 2 * k + 1] = uint8_t(v);
          else
            img.row(y)[3 * x + k] = uint8_t(v);
        }
      }
    const std::string path = (dir_ / "moved.png").string(), oneThread = (dir_ / "one.png").string(),
                      fixed = (dir_ / "fixed.png").string();
    ASSERT_TRUE(writePngAtomically(path, img, {}, 3).ok());
    ASSERT_TRUE(writePngAtomically(oneThread, img, {}, 1).ok());
    ASSERT_TRUE(writePngAtomically(fixed, img, {}, 3, {true, 6, 6, false}).ok());
    std::ifstream a(path, std::ios::binary), b(oneThread, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(a), {}) ==
                std::string(std::istreambuf_iterator<char>(b), {}))
        << c.label;
    EXPECT_LT(double(fs::file_size(path)), c.atMost * double(fs::file_size(fixed))) << c.label;
    const testing::PngContents png = testing::readPng(path);
    ASSERT_EQ(filtersOf(png, img.rowBytes()).size(), img.height) << c.label;  // zlib checks the checksum
    for (uint32_t y = 0; y < img.height; ++y)
      for (uint32_t i = 0; i < img.width * 3; ++i) {
        const uint8_t* r = img.row(y);
        const uint16_t want = c.bits == 16 ? uint16_t(r[2 * i] << 8 | r[2 * i + 1]) : r[i];
        ASSERT_EQ(png.samples[size_t(y) * img.width * 3 + i], want) << c.label << ", row " << y << ", " << i;
      }
    const auto idat = std::count(png.chunkOrder.begin(), png.chunkOrder.end(), "IDAT");
    if (c.bits == 8) { EXPECT_EQ(idat, 1) << "small strips and the checksum share a chunk"; }
  }
}

TEST_F(PngOutput, WritesSidesBeyondLibpngsDefaultLimitOfOneMillion) {
  // A one-row grid can make an accepted image this wide.
  std::string path = (dir_ / "strip.png").string();
  ASSERT_TRUE(writePngAtomically(path, gradient(1000001, 1, 8), {1, 1, 0, 1, false}).ok());
  auto png = testing::readPng(path);
  EXPECT_EQ(png.width, 1000001u);
  EXPECT_EQ(png.height, 1u);
  EXPECT_EQ(png.samples[3000002], sample(3000002, 8));
}

TEST_F(PngOutput, ReplacesAnExistingFileWholeWithTheUsualPermissions) {
  std::string path = (dir_ / "out.png").string();
  std::ofstream(path) << "old";
  ASSERT_TRUE(writePngAtomically(path, gradient(2, 2, 16), {}).ok());
  EXPECT_EQ(testing::readPng(path).width, 2u);
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));
}

enum class WriteFault { folderTakesNoNewFile, noRoomForTheFile };

// Makes writes into `dir` fail for this process; false when the machine cannot.
bool applyFault(WriteFault fault, const fs::path& dir) {
  switch (fault) {
    case WriteFault::folderTakesNoNewFile:
      // Root ignores directory permissions but not a read-only mount: the folder bound onto
      // itself read-only, in a mount namespace of this process alone.
      if (::geteuid() != 0) return ::chmod(dir.c_str(), 0500) == 0;
      return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
             ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    case WriteFault::noRoomForTheFile: {
      // The temporary file is made, its first write fails (EFBIG), for root as for anyone.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit none{0, 0};
      return ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
  }
  return false;
}

// The PNG written by a child process under the fault, so that neither a mount nor a limit
// outlives the case: the writer's failure sentence (empty if it passed), or nothing when the
// fault cannot be had here.
std::optional<std::string> writeUnder(WriteFault fault, const fs::path& dir, const std::string& path) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (!applyFault(fault, dir)) ::_exit(77);
    const auto written = writePngAtomically(path, gradient(2, 2, 16), {});
    const std::string error = written.ok() ? "" : written.failure().message;
    const bool sent = ::write(fds[1], error.data(), error.size()) == ssize_t(error.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  std::string error;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, size_t(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  return error;
}

TEST_F(PngOutput, LeavesNothingBehindWhenTheFileCannotBeWritten) {
  const struct {
    const char* label;
    WriteFault fault;
  } cases[] = {
      {"the folder takes no new file", WriteFault::folderTakesNoNewFile},
      {"no room for the file once it exists", WriteFault::noRoomForTheFile},
  };
  std::vector<std::string> unavailable;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string path = (dir_ / "out.png").string();
    std::ofstream(path) << "old";
    const auto error = writeUnder(c.fault, dir_, path);
    fs::permissions(dir_, fs::perms::owner_all);
    if (!error) {
      unavailable.push_back(c.label);
      continue;
    }
    EXPECT_NE(*error, "");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
    std::ifstream in(path);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "old");
  }
  // Root without the right to make a mount namespace (a container without CAP_SYS_ADMIN).
  if (!unavailable.empty()) GTEST_SKIP() << "not available here: " << unavailable.front();
}

// libpng refuses a picture of width 0 after the temporary file exists: the error path must
// remove it and leave the target as it was.
TEST_F(PngOutput, RemovesTheTemporaryFileWhenEncodingFails) {
  std::string path = (dir_ / "out.png").string();
  std::ofstream(path) << "old";
  picture::RgbImage empty;
  empty.allocate(0, 2, 16);
  Outcome<> written = writePngAtomically(path, empty, {});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.failure().status, ExitStatus::outputFailed);
  EXPECT_NE(written.failure().message.find("cannot write the PNG"), std::string::npos) << written.failure().message;
  EXPECT_EQ(entries(), std::vector<std::string>{"out.png"});
  std::ifstream in(path);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "old");
}

TEST_F(PngOutput, FailsWithoutATemporaryFileWhenTheTargetIsADirectory) {
  fs::create_directory(dir_ / "taken");
  EXPECT_FALSE(writePngAtomically((dir_ / "taken").string(), gradient(2, 2, 16), {}).ok());
  EXPECT_EQ(entries(), std::vector<std::string>{"taken"});
  EXPECT_FALSE(writePngAtomically((dir_ / "missing" / "x.png").string(), gradient(2, 2, 16), {}).ok());
}

}  // namespace
}  // namespace z8::encode

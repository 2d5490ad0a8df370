/*
 * Checks what inspectPath reports about real files, folders, links and devices: kind, size,
 * identity and error text. The fixture makes the files in a scratch folder, and most facts are
 * asked for with both read and lookOnly access, which must agree.
 */
#include "z8/base/path_facts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace z8 {
namespace {

namespace fs = std::filesystem;

class PathFactsTest : public ScratchFolderTest {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, size_t size) const {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is handed out.
    std::ofstream(path(name), std::ios::binary) << std::string(size, 'x');
    return path(name);
  }
};

TEST_F(PathFactsTest, TellsKindSizeAndIdentityOfWhatIsThere) {
  const std::string file = write("a.heic", 1234);
  // Kind, size and error must not depend on the access asked for.
  for (PathAccess access : {PathAccess::read, PathAccess::lookOnly}) {
    PathFacts f = inspectPath(file, access);
    EXPECT_EQ(f.kind, PathKind::regular);
    EXPECT_EQ(f.size, 1234u);
    EXPECT_TRUE(f.error.empty());
    EXPECT_EQ(inspectPath(dir_.string(), access).kind, PathKind::directory);
    PathFacts missing = inspectPath(path("none.heic"), access);
    EXPECT_EQ(missing.kind, PathKind::missing);
    EXPECT_EQ(missing.error, "No such file or directory");
  }
}

TEST_F(PathFactsTest, OneFileHasOneIdentityUnderEveryName) {
  // Both files have the same size and content, so only a true identity tells them apart.
  const std::string a = write("a.heic", 10), b = write("b.heic", 10);
  fs::create_hard_link(a, path("link.heic"));
  const FileIdentity id = inspectPath(a, PathAccess::read).identity;
  EXPECT_EQ(inspectPath(path("link.heic"), PathAccess::lookOnly).identity, id);
  // The dot stays in the joined path, giving a second spelling of the same file.
  EXPECT_EQ(inspectPath((dir_ / "." / "a.heic").string(), PathAccess::lookOnly).identity, id);
  EXPECT_NE(inspectPath(b, PathAccess::lookOnly).identity, id);
}

TEST_F(PathFactsTest, DevicesAreNeitherFilesNorFolders) {
#ifdef _WIN32
  // Device names count in lower case and with an extension too, so nul.png must not pass for a
  // picture file.
  const char* devices[] = {"NUL", "CON", "COM1", "nul.png", "\\\\.\\NUL"};
#else
  const char* devices[] = {"/dev/null", "/dev/zero"};
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  // Opened for reading without a writer, it answers at once.
  EXPECT_EQ(inspectPath(path("fifo"), PathAccess::read).kind, PathKind::other);
#endif
  for (const char* d : devices) {
    SCOPED_TRACE(d);
    EXPECT_EQ(inspectPath(d, PathAccess::lookOnly).kind, PathKind::other);
  }
}

#ifdef _WIN32
// Names outside ASCII and beyond MAX_PATH reach the file system as the same file.
TEST_F(PathFactsTest, LongAndNonAsciiPathsWork) {
  std::string deep;
  std::vector<std::wstring> folders;
  ASSERT_NO_FATAL_FAILURE(createDeepFolders(dir_, deep, folders));
  // The plain UTF-8 name, without the extended prefix, is what inspectPath gets; the file itself
  // is made through the wide name below.
  const std::string name = deep + "\\caf\xC3\xA9 \xE2\x82\xAC.heic";
  // Widening deep byte by byte is right only while it is ASCII, so the other characters stand in
  // the wide literal. The prefix lifts the MAX_PATH limit for CreateFileW.
  const std::wstring wideName = L"\\\\?\\" + std::wstring(deep.begin(), deep.end()) + L"\\caf\u00E9 \u20AC.heic";
  HANDLE h = ::CreateFileW(wideName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD done = 0;
  ::WriteFile(h, "12345", 5, &done, nullptr);
  ::CloseHandle(h);
  PathFacts f = inspectPath(name, PathAccess::read);
  EXPECT_EQ(f.kind, PathKind::regular);
  // Five bytes were written, so this size shows that the long name reached that very file.
  EXPECT_EQ(f.size, 5u);
  EXPECT_EQ(inspectPath(name, PathAccess::lookOnly).identity, f.identity);
  // The C++ library cannot remove a tree this deep; the wide calls can.
  EXPECT_TRUE(::DeleteFileW(wideName.c_str()));
  // Goes from the deepest folder up, because a folder must be empty to be removed.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    EXPECT_TRUE(::RemoveDirectoryW(folder->c_str()));
}
#endif

}  // namespace
}  // namespace z8

/*
 * Checks listFolder against real entries in a scratch folder: names come back in UTF-8, and a
 * folder that cannot be listed gives an error text. Windows adds a folder too deep for the
 * ordinary path limit, built and removed with wide calls; other systems check how pathInFolder
 * joins instead.
 */
#include "z8/base/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "z8/base/utf8_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace z8 {
namespace {

namespace fs = std::filesystem;

using FolderListingTest = ScratchFolderTest;

// Also expects every entry to be free of errors. Sorting lets the tests compare names without
// relying on the order of the listing.
std::vector<std::string> sortedNames(const FolderListing& listing) {
  std::vector<std::string> names;
  for (const FolderEntry& e : listing.entries) {
    EXPECT_EQ(e.error, "") << e.name;
    names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FolderListingTest, ListsEveryEntryButTheDotsWhateverItIs) {
  fs::create_directories(dir_ / "sub.heic");
  std::ofstream(dir_ / "a.heic") << "x";
  std::ofstream(dir_ / pathFromUtf8("caf\xC3\xA9.hif")) << "x";
  std::vector<std::string> expected = {"a.heic", "caf\xC3\xA9.hif", "sub.heic"};
#ifndef _WIN32
  // A link to nothing is still an entry: what it is, is for the caller to find out.
  fs::create_symlink(dir_ / "gone", dir_ / "gone.heic");
  // Index 2 keeps the expected names sorted, between the accented name and sub.heic, as the
  // comparison needs.
  expected.insert(expected.begin() + 2, "gone.heic");
#endif
  const FolderListing listing = listFolder(dir_.string());
  EXPECT_EQ(listing.error, "");
  EXPECT_EQ(sortedNames(listing), expected);
  // An empty folder must give no names at all; a dot entry let through would show here.
  EXPECT_EQ(sortedNames(listFolder(pathInFolder(dir_.string(), "sub.heic"))), std::vector<std::string>{});
}

TEST_F(FolderListingTest, SaysWhyAFolderCannotBeListed) {
  std::ofstream(dir_ / "file") << "x";
  const FolderListing missing = listFolder(pathInFolder(dir_.string(), "missing"));
  EXPECT_EQ(missing.error, "No such file or directory");
  EXPECT_TRUE(missing.entries.empty());
  // Only some error is required, as the wording for a file in place of a folder is left open.
  EXPECT_NE(listFolder(pathInFolder(dir_.string(), "file")).error, "");
}

#ifdef _WIN32
// A folder beyond MAX_PATH, named plainly and in the extended form: the C++ library finds nothing
// there.
TEST_F(FolderListingTest, ListsAFolderBeyondMaxPath) {
  std::string deep;
  std::vector<std::wstring> folders;
  // A fatal failure inside a helper function returns from that function only; this wrapper ends
  // the test too.
  ASSERT_NO_FATAL_FAILURE(createDeepFolders(dir_, deep, folders));
  const std::wstring file = folders.back() + L"\\caf\u00E9.heic";
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ::CloseHandle(h);
  for (const std::string& folder : {deep, "\\\\?\\" + deep}) {
    SCOPED_TRACE(folder);
    const FolderListing listing = listFolder(folder);
    EXPECT_EQ(listing.error, "");
    EXPECT_EQ(sortedNames(listing), std::vector<std::string>{"caf\xC3\xA9.heic"});
  }
  EXPECT_TRUE(::DeleteFileW(file.c_str()));
  // Deepest folder first, since RemoveDirectoryW removes only empty folders. The file had to go
  // before them.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
    EXPECT_TRUE(::RemoveDirectoryW(folder->c_str()));
}
#else
// An empty folder must leave the name bare: a slash in front would point it at the root.
TEST_F(FolderListingTest, JoinsWithOneSlash) {
  EXPECT_EQ(pathInFolder("in", "a.heic"), "in/a.heic");
  EXPECT_EQ(pathInFolder("in/", "a.heic"), "in/a.heic");
  EXPECT_EQ(pathInFolder("/", "a.heic"), "/a.heic");
  EXPECT_EQ(pathInFolder("", "a.heic"), "a.heic");
}
#endif

}  // namespace
}  // namespace z8

// A fresh folder for each test of base's file-system pieces, named for the test and removed after
// it, and on Windows a tree deeper than MAX_PATH inside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace z8 {

class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance();
    dir_ = std::filesystem::temp_directory_path() /
           ("z8-" + std::string(test->current_test_info()->test_suite_name()) + "-" +
            std::to_string(test->random_seed()) + "-" + test->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

#ifdef _WIN32
// Six nested folders of 50 characters below dir: deep names the innermost plainly, beyond
// MAX_PATH; folders holds each in the extended form, outermost first, for RemoveDirectoryW.
inline void createDeepFolders(const std::filesystem::path& dir, std::string& deep, std::vector<std::wstring>& folders) {
  deep = dir.string();
  for (int i = 0; i < 6; ++i) {
    deep += "\\" + std::string(50, char('a' + i));
    folders.push_back(L"\\\\?\\" + std::wstring(deep.begin(), deep.end()));
    ASSERT_TRUE(::CreateDirectoryW(folders.back().c_str(), nullptr)) << deep;
  }
  ASSERT_GT(deep.size(), 300u);
}
#endif

}  // namespace z8

/*
 * Checks three rules on the text of Windows paths: which names mean a device, when a full path
 * needs the extended form, and how a file name is joined to a folder. Each test walks a table of
 * inputs and expected results without touching the file system, so nothing here depends on the
 * platform.
 */
#include "z8/base/windows_path.h"

#include <gtest/gtest.h>

#include <string>

namespace z8 {
namespace {

TEST(WindowsPath, KnowsTheNamesWindowsMapsToDevices) {
  struct Row {
    const char* path;
    bool device;
  };
  const Row rows[] = {
      {"NUL", true},
      {"nul", true},
      {"C:\\out\\NUL", true},
      {"out/con.png", true},
      {"NUL ", true},
      {"Nul.tar.gz", true},
      {"PRN", true},
      {"aux", true},
      {"COM1", true},
      {"com9.png", true},
      {"LPT0", true},
      {"COM\xC2\xB9", true},
      {"CONIN$", true},
      {"conout$", true},
      {"C:NUL", true},
      {"\\\\.\\PhysicalDrive0", true},
      {"//./pipe/x", true},
      {"\\\\.\\C:", true},
      {"null", false},
      {"nul1", false},
      {"COM", false},
      {"COM10", false},
      {"LPTX", false},
      {"my nul", false},
      {"console.png", false},
      {"C:\\NUL\\out.png", false},
      {"\\\\?\\C:\\out.png", false},
      {"out.png", false},
      {"", false},
  };
  for (const Row& r : rows) EXPECT_EQ(isWindowsDeviceName(r.path), r.device) << "path: " << r.path;
}

TEST(WindowsPath, GivesLongPathsTheExtendedForm) {
  const std::u16string dir(300, u'd');
  struct Row {
    const char* label;
    std::u16string full;
    std::u16string extended;
  };
  const Row rows[] = {
      {"short drive path", u"C:\\out\\a.png", u"C:\\out\\a.png"},
      {"long drive path", u"C:\\" + dir + u"\\a.png", u"\\\\?\\C:\\" + dir + u"\\a.png"},
      {"long UNC path", u"\\\\srv\\share\\" + dir, u"\\\\?\\UNC\\srv\\share\\" + dir},
      {"already extended", u"\\\\?\\C:\\" + dir, u"\\\\?\\C:\\" + dir},
      {"device namespace", u"\\\\.\\" + dir, u"\\\\.\\" + dir},
      {"just below the limit", u"C:\\" + std::u16string(244, u'x'), u"C:\\" + std::u16string(244, u'x')},
      {"at the limit", u"C:\\" + std::u16string(245, u'x'), u"\\\\?\\C:\\" + std::u16string(245, u'x')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(extendedLengthPath(r.full), r.extended);
  }
}

TEST(WindowsPath, JoinsANameToAFolderWithOneBackslash) {
  struct Row {
    const char* folder;
    const char* joined;
  };
  // C: gets no backslash, because C:a.png is relative to the drive's current folder while C:\a.png
  // is in its root. An empty folder likewise leaves the bare name, as \a.png would point to the
  // root.
  const Row rows[] = {
      {"D:\\out", "D:\\out\\a.png"},
      {"D:/o-f\xC3\xBCr", "D:\\o-f\xC3\xBCr\\a.png"},
      {"D:\\out\\", "D:\\out\\a.png"},
      {"out/", "out\\a.png"},
      {"C:", "C:a.png"},
      {"C:\\", "C:\\a.png"},
      {"\\\\?\\C:\\deep", "\\\\?\\C:\\deep\\a.png"},
      {"\\\\srv\\share", "\\\\srv\\share\\a.png"},
      {"", "a.png"},
  };
  for (const Row& r : rows) EXPECT_EQ(windowsPathInFolder(r.folder, "a.png"), r.joined) << "folder: " << r.folder;
}

}  // namespace
}  // namespace z8

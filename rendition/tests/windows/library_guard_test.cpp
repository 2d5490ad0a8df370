// The library guard on Windows, with stand-ins for z8_hdr_compute that end the program, hang or
// crash: each ends the test's child as z8_host would end, with status 13 and one line, after the
// run's temporary files are removed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "z8/base/stop_signals.h"
#include "z8/rendition/compute_library.h"

namespace z8::rendition {
namespace {

namespace fs = std::filesystem;

std::string fake(const std::string& variant) {
  return std::string(Z8_GUARD_FAKE_DIR) + "/z8_guard_fake_" + variant + ".dll";
}

// This run's number: the test process's, which its death tests' children inherit.
const std::string& runNumber() {
  static const std::string number = [] {
    if (const char* inherited = std::getenv("Z8_GUARD_TEST_RUN")) return std::string(inherited);
    const std::string own = std::to_string(::GetCurrentProcessId());
    _putenv_s("Z8_GUARD_TEST_RUN", own.c_str());
    return own;
  }();
  return number;
}

// A fresh folder of this row's own, holding what stands for an output being written; the same
// path in the death test's child, which makes the file, and in the test, which looks for it.
fs::path temporaryIn(const std::string& name) {
  const fs::path folder = fs::path(::testing::TempDir()) / (name + "-" + runNumber());
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder / ".z8-0123456789abcdef-test";
}

// What z8_host does with the library: load it, open a handle, convert a batch, close it, while a
// temporary file waits to be removed should the program end meanwhile. A thread of the program's
// own ends during the calls, as a worker does. Ends with 98 when nothing went wrong.
[[noreturn]] void useLibrary(const std::string& library, const fs::path& temporary) {
  { std::ofstream(temporary) << "half"; }
  StopCleanup cleanup;
  cleanup.hold([temporary] {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  });
  std::thread([] { ::Sleep(100); }).detach();
  auto lib = ComputeLibrary::load(library, 1);
  if (!lib.ok()) std::exit(99);
  if (!lib.value()->open().ok()) std::exit(97);
  const float codes[3] = {0.5f, 0.5f, 0.5f};
  float out[4];
  ComputeTimings timings;
  if (lib.value()->dispatch({}, codes, 1, out, timings) != DispatchCode::ok) std::exit(96);
  lib.value().reset();
  cleanup.release();
  std::exit(98);
}

// A library that calls exit as it loads or in a call ends the program as if all went well: with a
// C run time of its own, past the program's atexit. Reported instead, as a hang is; a program that
// ends by itself, with or without calls made, keeps its status and says nothing.
TEST(LibraryGuardDeathTest, ReportsALibraryThatEndsTheProgramOrHangsInACall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* variant;
    int status;
    const char* err;
  } rows[] = {
      {"exit_load", 13, "^z8_host: z8_hdr_compute ended the program in its loading \\(it called exit\\)\\.\n$"},
      {"exit_open", 13, "^z8_host: z8_hdr_compute ended the program in z8_hdr_open \\(it called exit\\)\\.\n$"},
      {"exit_dispatch", 13, "^z8_host: z8_hdr_compute ended the program in z8_hdr_dispatch \\(it called exit\\)\\.\n$"},
      {"exit_close", 13, "^z8_host: z8_hdr_compute ended the program in z8_hdr_close \\(it called exit\\)\\.\n$"},
      {"exit_dispatch_shared", 13,
       "^z8_host: z8_hdr_compute ended the program in z8_hdr_dispatch \\(it called exit\\)\\.\n$"},
      {"hang_dispatch", 13,
       "^z8_host: z8_hdr_compute did not return from z8_hdr_dispatch within 1 s \\(z8_host --help gives the time it "
       "allows\\)\\.\n$"},
      {"working", 98, "^$"},
  };
  for (const Row& row : rows) {
    const fs::path temporary = temporaryIn(std::string("z8-guard-") + row.variant);
    EXPECT_EXIT(useLibrary(fake(row.variant), temporary), ::testing::ExitedWithCode(row.status), row.err)
        << row.variant;
    EXPECT_EQ(fs::exists(temporary), row.status != 13) << row.variant;
    std::error_code ignored;
    fs::remove_all(temporary.parent_path(), ignored);
  }
  // Without a call made, the program's own exit is no library's.
  EXPECT_EXIT(
      {
        auto lib = ComputeLibrary::load(fake("working"), 1);
        std::exit(lib.ok() ? 98 : 99);
      },
      ::testing::ExitedWithCode(98), "^$");
}

// A thread of the library's own that crashes between calls names the library; a crash elsewhere
// names the exception (or abort) and takes its earlier course. All remove the run's temporary
// files first.
TEST(LibraryGuardDeathTest, NamesTheLibraryOrTheExceptionOfACrashBetweenCalls) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  enum class Own { none, fault, abort };  // what a thread of the program's own does, if anything
  struct Row {
    const char* variant;
    Own own;
    int status;
    const char* err;
  } rows[] = {
      {"crash_later", Own::none, 13,
       "^z8_host: z8_hdr_compute crashed between calls, on a thread of its own \\(exception 0xC0000005\\)\\.\n$"},
      {"working", Own::fault, 77, "^z8_host: ended by exception 0xC0000005\\.\n$"},
      // msvcrt's own ending of abort(): status 3.
      {"working", Own::abort, 3, "z8_host: ended by abort\\.\n"},
  };
  for (const Row& row : rows) {
    const fs::path temporary = temporaryIn(std::string("z8-guard-crash-") + row.variant + std::to_string(int(row.own)));
    auto run = [&] {
      { std::ofstream(temporary) << "half"; }
      StopCleanup cleanup;
      cleanup.hold([temporary] {
        std::error_code ignored;
        fs::remove(temporary, ignored);
      });
      // The course a crash took before the library was loaded, which the guard keeps: here an
      // end with a status of its own (and no debugger under Wine).
      ::SetUnhandledExceptionFilter([](EXCEPTION_POINTERS*) -> LONG {
        ::TerminateProcess(::GetCurrentProcess(), 77);
        return EXCEPTION_CONTINUE_SEARCH;
      });
      // The library's thread strikes once a file is made in the current folder after z8_hdr_open.
      ::SetCurrentDirectoryW(temporary.parent_path().c_str());
      auto lib = ComputeLibrary::load(fake(row.variant), 1);
      if (!lib.ok() || !lib.value()->open().ok()) std::exit(99);
      { std::ofstream("another") << "file"; }
      if (row.own == Own::fault)
        std::thread([] {
          volatile uintptr_t address = 16;
          *reinterpret_cast<volatile int*>(address) = 1;
        }).join();
      if (row.own == Own::abort) std::thread([] { std::abort(); }).join();
      ::Sleep(15000);  // outside any call
      std::exit(98);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(row.status), row.err) << row.variant;
    EXPECT_FALSE(fs::exists(temporary)) << row.variant;
    std::error_code ignored;
    fs::remove_all(temporary.parent_path(), ignored);
  }
}

}  // namespace
}  // namespace z8::rendition

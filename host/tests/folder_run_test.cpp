#include "z8/host/folder_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace z8::host {
namespace {

namespace fs = std::filesystem;

TEST(FolderRun, PicksHeifFilesInNameOrderAndNamesTheirOutputs) {
  fs::path dir = fs::temp_directory_path() / ("z8_folder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "sub.heic");
  for (const char* name : {"b.HEIC", "a.heif", "a.hif", "c.hif", "notes.txt", "heic", "d.heic.bak"})
    std::ofstream(dir / name) << "x";
  fs::create_symlink(dir / "c.hif", dir / "e.heic");
  auto files = folderFiles(dir.string(), OutputMode::gainMapJpeg);
  ASSERT_TRUE(files.ok()) << files.failure().message;
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& f : files.value()) got.emplace_back(f.input, f.output);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"a.heif", "a.heif.jpg"},
                                                                   {"a.hif", "a.hif.jpg"},
                                                                   {"b.HEIC", "b.jpg"},
                                                                   {"c.hif", "c.jpg"},
                                                                   {"e.heic", "e.jpg"}}));
  EXPECT_EQ(folderFiles(dir.string(), OutputMode::sdrPng).value()[2].output, "b.png");
  auto missing = folderFiles((dir / "missing").string(), OutputMode::hdrPng);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().status, ExitStatus::inputUnreadable);
  EXPECT_EQ(missing.failure().message.rfind("cannot read the folder " + (dir / "missing").string() + ": ", 0), 0u);
  fs::remove_all(dir);
}

std::string contents(std::FILE* f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
  return text;
}

TEST(FolderRun, DrawsAProgressLineOnlyWhenAskedAndClearsItBeforeEachLine) {
  fs::path dir = fs::temp_directory_path() / ("z8_progress_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  for (const char* name : {"a.heic", "b.heic"}) std::ofstream(dir / "in" / name) << "x";
  // A worker that converts nothing and says it did.
  fs::path worker = dir / "worker";
  std::ofstream(worker) << "#!/bin/sh\nprintf 'Z8WORKER1 status=0\\n'\n";
  fs::permissions(worker, fs::perms::owner_all);
  for (bool progress : {false, true}) {
    FolderOptions o;
    o.inputDir = (dir / "in").string();
    o.outputDir = (dir / "out").string();
    o.worker = worker.string();
    o.progress = progress;
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    auto tally = convertFolder(o, out, err);
    ASSERT_TRUE(tally.ok()) << tally.failure().message;
    EXPECT_EQ(tally.value().status(), ExitStatus::ok);
    const std::string o1 = o.outputDir;
    EXPECT_EQ(contents(out), "converted a.heic -> " + o1 + "/a.png\nconverted b.heic -> " + o1 +
                                 "/b.png\n"
                                 "2 files: 2 converted, 0 refused, 0 failed\n");
    EXPECT_EQ(contents(err), progress ? "\r\033[K[0/2] converting\r\033[K\r\033[K[1/2] converting\r\033[K"
                                        "\r\033[K[2/2] converting\r\033[K"
                                      : "");
    std::fclose(out);
    std::fclose(err);
  }
  fs::remove_all(dir);
}

// A folder of stand-in inputs converted by a worker script; its lines with the two folders
// written IN and OUT.
class ScriptedFolder {
 public:
  ScriptedFolder(const std::string& name, const std::vector<std::string>& inputs, const std::string& workerBody)
      : dir_(fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
    for (const auto& input : inputs) std::ofstream(dir_ / "in" / input) << "x";
    std::ofstream(dir_ / "worker") << "#!/bin/sh\n" << workerBody << "\n";
    fs::permissions(dir_ / "worker", fs::perms::owner_all);
    options.inputDir = (dir_ / "in").string();
    options.outputDir = (dir_ / "out").string();
    options.worker = (dir_ / "worker").string();
  }
  ~ScriptedFolder() { fs::remove_all(dir_); }

  // Standard output and error of the run, and its status (internal error when it failed).
  std::string run(ExitStatus* status = nullptr, std::string* errors = nullptr) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    auto tally = convertFolder(options, out, err);
    if (status) *status = tally.ok() ? tally.value().status() : ExitStatus::internalError;
    std::string lines = contents(out);
    if (errors) *errors = contents(err);
    std::fclose(out);
    std::fclose(err);
    for (const auto& [folder, word] : {std::pair{options.inputDir, "IN"}, {options.outputDir, "OUT"}})
      for (size_t at; (at = lines.find(folder)) != std::string::npos;) lines.replace(at, folder.size(), word);
    return lines;
  }

  FolderOptions options;

 private:
  fs::path dir_;
};

// Outputs that would be one file, by name or on a file system that ignores case, are kept apart:
// the first in name order keeps the name, a later one is renamed and its line says so.
TEST(FolderRun, GivesNoTwoFilesTheSameOutput) {
  ScriptedFolder folder("z8_collide", {"a.heic", "a.heic.heic", "a.heif", "B.heic", "b.HEIC", "b~2.heic", "c.heic"},
                        "printf 'Z8WORKER1 status=0\\n'");
  auto files = folderFiles(folder.options.inputDir, OutputMode::hdrPng);
  ASSERT_TRUE(files.ok()) << files.failure().message;
  std::vector<std::vector<std::string>> got;
  for (const auto& f : files.value()) got.push_back({f.input, f.output, f.wantedOutput, f.outputTakenBy});
  EXPECT_EQ(got, (std::vector<std::vector<std::string>>{{"B.heic", "B.png", "", ""},
                                                        {"a.heic", "a.heic.png", "", ""},
                                                        {"a.heic.heic", "a.heic~2.png", "a.heic.png", "a.heic"},
                                                        {"a.heif", "a.heif.png", "", ""},
                                                        {"b.HEIC", "b~3.png", "b.png", "B.heic"},
                                                        {"b~2.heic", "b~2.png", "", ""},
                                                        {"c.heic", "c.png", "", ""}}));
  EXPECT_EQ(folder.run(),
            "converted B.heic -> OUT/B.png\n"
            "converted a.heic -> OUT/a.heic.png\n"
            "converted a.heic.heic -> OUT/a.heic~2.png (renamed: a.heic.png is a.heic's)\n"
            "converted a.heif -> OUT/a.heif.png\n"
            "converted b.HEIC -> OUT/b~3.png (renamed: b.png is B.heic's)\n"
            "converted b~2.heic -> OUT/b~2.png\n"
            "converted c.heic -> OUT/c.png\n"
            "7 files: 7 converted, 0 refused, 0 failed\n");
}

// Case outside ASCII too: on Windows É.png and é.png are one file, and one picture would replace
// the other. The names are the same on every platform.
TEST(FolderRun, KeepsOutputsApartWhoseNamesDifferOnlyByCaseOutsideAscii) {
  ScriptedFolder folder("z8_collide_unicode", {"\xC3\x89.heic", "\xC3\xA9.heic", "\xC3\x84.heic", "\xC3\xA4.heic"},
                        "printf 'Z8WORKER1 status=0\\n'");
  EXPECT_EQ(folder.run(),
            "converted \xC3\x84.heic -> OUT/\xC3\x84.png\n"
            "converted \xC3\x89.heic -> OUT/\xC3\x89.png\n"
            "converted \xC3\xA4.heic -> OUT/\xC3\xA4~2.png (renamed: \xC3\xA4.png is \xC3\x84.heic's)\n"
            "converted \xC3\xA9.heic -> OUT/\xC3\xA9~2.png (renamed: \xC3\xA9.png is \xC3\x89.heic's)\n"
            "4 files: 4 converted, 0 refused, 0 failed\n");
}

// Outputs named after whole names (their stems coincide) or renamed with ~N give up the end of
// the name, at a character's start, where it would be too long: "File name too long" failed them.
TEST(FolderRun, ShortensOutputNamesThatWouldBeTooLong) {
  const std::string stem = std::string(247, 'x') + "\xC3\xA9";  // 249 bytes, ending in a two-byte character
  ScriptedFolder folder("z8_collide_long", {stem + ".heic", stem + ".heif", stem + ".hif"},
                        "printf 'Z8WORKER1 status=0\\n'");
  auto files = folderFiles(folder.options.inputDir, OutputMode::hdrPng);
  ASSERT_TRUE(files.ok()) << files.failure().message;
  std::vector<std::string> outputs;
  for (const auto& f : files.value()) outputs.push_back(f.output);
  EXPECT_EQ(outputs, (std::vector<std::string>{stem + ".h.png", stem + "~2.png", stem + "~3.png"}));
  const std::string run = folder.run();
  EXPECT_NE(run.find("3 files: 3 converted, 0 refused, 0 failed\n"), std::string::npos) << run;
}

// A name with a line feed or bytes that are not UTF-8 still gives one line of text per file.
TEST(FolderRun, KeepsEachFilesLineOneLineOfText) {
  ScriptedFolder folder("z8_names", {"new\nline.heic", "\xff.heic"},
                        "case \"$2\" in *line*) printf 'Z8WORKER1 status=0\\n'; exit 0;; esac\n"
                        "printf 'Z8WORKER1 status=5\\nmessage=%s is broken.\\n' \"$2\"; exit 5");
  EXPECT_EQ(folder.run(),
            "converted new\\x0aline.heic -> OUT/new\\x0aline.png\n"
            "failed \\xff.heic: status 5: IN/\\xff.heic is broken.\n"
            "2 files: 1 converted, 0 refused, 1 failed\n");
}

// A worker that hangs costs its file once its deadline (shortened here) has passed.
TEST(FolderRun, EndsAWorkerThatRunsPastItsDeadline) {
  ScriptedFolder folder("z8_worker_deadline", {"a.heic", "hangs.heic"},
                        "case \"$*\" in *hangs*) exec sleep 60;; esac\nprintf 'Z8WORKER1 status=0\\n'");
  folder.options.jobs = 2;
  folder.options.deadline.workerBaseSeconds = 2;
  auto start = std::chrono::steady_clock::now();
  ExitStatus status;
  EXPECT_EQ(folder.run(&status),
            "converted a.heic -> OUT/a.png\n"
            "failed hangs.heic: its worker did not finish in the time z8_host allows and was ended (z8_host --help "
            "gives it)\n"
            "2 files: 1 converted, 0 refused, 1 failed\n");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20);
  EXPECT_EQ(status, ExitStatus::someFilesFailed);
}

// Each file's line comes from its worker's answer alone, whatever the worker says on standard
// error; an answer that is missing, malformed or disagrees with the exit status fails the file.
TEST(FolderRun, JudgesEachFileByItsWorkersAnswer) {
  struct Row {
    const char* file;
    const char* script;  // the worker's body for this file
    std::string line;
  } rows[] = {
      {"a.heic", "echo 'REJECT reason=NOT_THIS' >&2; printf 'Z8WORKER1 status=0\\n'; exit 0",
       "converted a.heic -> OUT/a.png"},
      {"b.heic",
       "printf 'Z8WORKER1 status=4\\nreason=PRIMARY_NOT_EXPLICIT_HDR\\nreason=SDR_COLOR_NOT_PROVEN\\n'; exit 4",
       "refused b.heic: PRIMARY_NOT_EXPLICIT_HDR, SDR_COLOR_NOT_PROVEN"},
      {"c.heic", "printf 'Z8WORKER1 status=4\\n'; exit 4", "refused c.heic: no reason given"},
      {"d.heic", "echo 'z8_host: not this' >&2; printf 'Z8WORKER1 status=5\\nmessage=it is 8-bit.\\n'; exit 5",
       "failed d.heic: status 5: it is 8-bit."},
      {"e.heic", "printf 'Z8WORKER1 status=0\\n'; exit 7", "failed e.heic: status 7: the worker's answer is malformed"},
      {"f.heic", "echo 'wrote it'; exit 0", "failed f.heic: status 0: the worker's answer is malformed"},
      {"g.heic", "printf 'Z8WORKER1 status=4\\nreason=lower case\\n'; exit 4",
       "failed g.heic: status 4: the worker's answer is malformed"},
  };
  std::vector<std::string> inputs;
  std::string script = "# the answer option, then INPUT and OUTPUT\ncase \"$2\" in\n";
  for (const Row& row : rows) {
    inputs.push_back(row.file);
    script += std::string("*/") + row.file + ") " + row.script + ";;\n";
  }
  script += "esac\nexit 1";
  ScriptedFolder folder("z8_answers", inputs, script);
  folder.options.jobs = 3;
  std::string expected;
  for (const Row& row : rows) expected += row.line + "\n";
  expected += "7 files: 1 converted, 2 refused, 4 failed\n";
  ExitStatus status;
  std::string errors;
  EXPECT_EQ(folder.run(&status, &errors), expected);
  EXPECT_EQ(status, ExitStatus::someFilesFailed);
  EXPECT_EQ(errors, "");
}

// An entry with a HEIF name that cannot be examined (a link to nothing, a loop of links) is a
// failed line, never a file that was not there; no worker runs for it.
TEST(FolderRun, FailsEachFileThatCannotBeExamined) {
  ScriptedFolder folder("z8_unexamined", {"b.heic"},
                        "case \"$2\" in *b.heic) printf 'Z8WORKER1 status=0\\n'; exit 0;; esac\nexit 1");
  const fs::path in = folder.options.inputDir;
  fs::create_symlink(in / "nowhere", in / "a.heic");
  fs::create_symlink(in / "loop.hif", in / "loop.hif");
  fs::create_symlink(in / "nowhere", in / "notes.txt");  // not a HEIF name: not the run's business
  ExitStatus status;
  EXPECT_EQ(folder.run(&status),
            "failed a.heic: cannot be examined: No such file or directory\n"
            "converted b.heic -> OUT/b.png\n"
            "failed loop.hif: cannot be examined: Too many levels of symbolic links\n"
            "3 files: 1 converted, 0 refused, 2 failed\n");
  EXPECT_EQ(status, ExitStatus::someFilesFailed);
}

// A worker that met a shortage (the system refused it a program, a thread, open files) while
// others ran is tried again once fewer run, down to one at a time; one that meets it alone fails
// with a sentence naming what ran out. Other failures are never tried again.
TEST(FolderRun, RetriesAFileThatMetAShortageWithFewerWorkersBesideIt) {
  // Every attempt is logged; a worker started beside another meets a shortage, as under a
  // process limit that leaves room for one.
  const std::string oneAtATime =
      "echo \"${2##*/}\" >> \"${0%/*}/log\"\n"
      "case \"$2\" in *plain*) printf 'Z8WORKER1 status=5\\nmessage=broken.\\n'; exit 5;; esac\n"
      "if mkdir \"${0%/*}/running\" 2>/dev/null; then sleep 0.3; rmdir \"${0%/*}/running\";"
      " printf 'Z8WORKER1 status=0\\n'; exit 0; fi\n";
  struct Row {
    const char* label;
    unsigned jobs;
    std::string script;  // the worker's body
    std::string lines;   // what the run prints
    std::string log;     // the attempts, sorted, where they are known
    bool plainOnce;      // plain.heic met no shortage, or met it alone: tried once whatever the timing
  } rows[] = {
      {"refused beside others, then converted one at a time", 4,
       oneAtATime + "printf 'Z8WORKER1 status=6\\nshortage=processes\\nmessage=cannot run z8_hevc_decode.\\n'; exit 6",
       "converted a.heic -> OUT/a.png\nconverted b.heic -> OUT/b.png\nconverted c.heic -> OUT/c.png\n"
       "failed plain.heic: status 5: broken.\n"
       "4 files: 3 converted, 0 refused, 1 failed\n",
       "", true},  // a, b and c each as often as it met a shortage, plain.heic once
      {"open files refused even alone", 2,
       "echo \"${2##*/}\" >> \"${0%/*}/log\"\n"
       "printf 'Z8WORKER1 status=6\\nshortage=open-files\\nmessage=cannot run preflight.\\n'; exit 6",
       "failed a.heic: the system allows no more open files, even with one file converted at a time\n"
       "failed b.heic: the system allows no more open files, even with one file converted at a time\n"
       "failed c.heic: the system allows no more open files, even with one file converted at a time\n"
       "failed plain.heic: the system allows no more open files, even with one file converted at a time\n"
       "4 files: 0 converted, 0 refused, 4 failed\n",
       "", false},  // whether plain.heic ran beside another worker depends on the timing
      {"a worker that cannot start its thread for stop requests", 1,
       "echo \"${2##*/}\" >> \"${0%/*}/log\"\n"
       "echo 'z8_host: cannot start a thread (Resource temporarily unavailable): the system allows this process no "
       "more threads or no memory for one.' >&2; exit 1",
       "failed a.heic: the system allows no more processes or threads, even with one file converted at a time\n"
       "failed b.heic: the system allows no more processes or threads, even with one file converted at a time\n"
       "failed c.heic: the system allows no more processes or threads, even with one file converted at a time\n"
       "failed plain.heic: the system allows no more processes or threads, even with one file converted at a "
       "time\n"
       "4 files: 0 converted, 0 refused, 4 failed\n",
       "a.heic\nb.heic\nc.heic\nplain.heic\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ScriptedFolder folder("z8_shortage", {"a.heic", "b.heic", "c.heic", "plain.heic"}, row.script);
    folder.options.jobs = row.jobs;
    ExitStatus status;
    EXPECT_EQ(folder.run(&status), row.lines);
    EXPECT_EQ(status, ExitStatus::someFilesFailed);
    std::ifstream logFile(fs::path(folder.options.worker).parent_path() / "log");
    std::vector<std::string> attempts;
    for (std::string line; std::getline(logFile, line);) attempts.push_back(line);
    std::sort(attempts.begin(), attempts.end());
    // A file that met no shortage, or met it alone, is never tried again.
    if (row.plainOnce) { EXPECT_EQ(std::count(attempts.begin(), attempts.end(), "plain.heic"), 1); }
    if (!row.log.empty()) {
      std::string log;
      for (const auto& a : attempts) log += a + "\n";
      EXPECT_EQ(log, row.log);
    }
  }
}

}  // namespace
}  // namespace z8::host

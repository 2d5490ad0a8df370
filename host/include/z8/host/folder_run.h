// Folder mode: every HEIF file of a folder converted by its own z8_host worker process, several
// at once. A worker that fails or is killed costs only its own file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "z8/base/child_process.h"
#include "z8/base/exit_status.h"
#include "z8/host/host_options.h"
#include "z8/base/outcome.h"

namespace z8::host {

struct FolderOptions {
  std::string inputDir;
  std::string outputDir;
  std::string worker;                    // the z8_host program to run per file
  std::vector<std::string> workerFlags;  // options given before a worker's two operands (and its
                                         // answer option, which the run adds)
  OutputMode mode = OutputMode::hdrPng;
  unsigned jobs = 1;             // files at once, and at most the usable processors
  bool progress = false;         // a progress line on `err`
  road::ChildDeadline deadline;  // for each worker: forWorker of its file's size
};

enum class FileVerdict { converted, refused, failed };

struct FolderFile {
  std::string input;   // file name inside the input folder
  std::string output;  // file name inside the output folder, never another file's (case aside)
  // When the output was renamed because another file has its name: that name and that file.
  std::string wantedOutput, outputTakenBy;
  FileVerdict verdict = FileVerdict::failed;
  std::string detail;  // reason tokens of a refusal, or what failed
};

// The files the folder mode converts: regular files named *.heic, *.heif or *.hif (any case),
// in name order, each with its output name: the stem (the whole name where stems coincide),
// and NAME~2, NAME~3, ... for a later file whose output would be an earlier one's, case aside. An
// entry with such a name that cannot be examined comes already failed, with "cannot be examined:
// WHY" in its detail. Fails (inputUnreadable) when the folder cannot be read to its end.
Outcome<std::vector<FolderFile>> folderFiles(const std::string& inputDir, OutputMode mode);

struct FolderTally {
  size_t converted = 0, refused = 0, failed = 0;
  // 0 when every file was written, 4 when the others were and some were refused, 11 when any
  // failed.
  ExitStatus status() const;
};

// Converts the folder, printing one line per file in name order and a summary on `out`. Fails
// (3 or 9) when a folder cannot be read or made. A file whose worker met a shortage (the system
// refused it or the worker open files, processes or threads, or memory) is tried again once the
// workers beside it have ended, with fewer at once from then on, down to one; one that meets it
// alone fails with a sentence naming what ran out.
//
// A stop request prints the lines not printed yet, each file not done among them, and the summary
// before the program ends; a run it cut short answers a failure.
Outcome<FolderTally> convertFolder(const FolderOptions& options, std::FILE* out, std::FILE* err);

// The word of a worker's answer for `shortage` (empty for none).
std::string shortageWord(Shortage shortage);

}  // namespace z8::host

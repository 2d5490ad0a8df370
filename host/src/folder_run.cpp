#include "z8/host/folder_run.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "z8/base/atomic_file.h"
#include "z8/host/output_kind.h"
#include "z8/base/child_process.h"
#include "z8/base/utf8_path.h"
#include "z8/base/cpu_count.h"
#include "z8/base/case_key.h"
#include "z8/base/folder_listing.h"
#include "z8/base/path_facts.h"
#include "z8/base/standard_streams.h"
#include "z8/base/stop_signals.h"
#include "z8/host/report_text.h"
#include "z8/wire/worker_answer.h"
#include "z8/base/thread_share.h"

namespace z8::host {
namespace {

namespace fs = std::filesystem;

// A worker prints a few report lines; anything longer is not a worker.
constexpr size_t kWorkerOutputCap = 1 << 20;
// A worker asked to end ends its programs and removes its files at once; this is ample for that.
constexpr double kWorkerGraceSeconds = 5;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool heifName(const fs::path& p) {
  std::string ext = lower(utf8Of(p.extension()));
  return ext == ".heic" || ext == ".heif" || ext == ".hif";
}

std::string joined(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : separator) + w;
  return text;
}

// After a killed worker, its half-written output may remain as a temporary file.
void removeTemporaries(const std::string& outputPath) {
  const std::string prefix = temporaryPrefixFor(outputPath);
  const fs::path dir = pathFromUtf8(prefix).parent_path();
  const std::string stem = utf8Of(pathFromUtf8(prefix).filename());
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (utf8Of(e.path().filename()).rfind(stem, 0) == 0) fs::remove(e.path(), ec);
}

// Names that a file system which ignores case (as Windows does) takes for one file share a key,
// outside ASCII too (É.png and é.png); the same keys on every platform, so the names are too.
std::u32string folded(const std::string& name) { return caseKey(name); }

// The longest name a file system takes: 255 bytes on Linux, 255 UTF-16 units on Windows (never
// more than the bytes of the same name in UTF-8).
constexpr size_t kLongestName = 255;

// `base` shortened, at a character's start, so that `room` more bytes still make a name that fits.
std::string fittingName(const std::string& base, size_t room) {
  if (base.size() + room <= kLongestName) return base;
  size_t end = kLongestName > room ? kLongestName - room : 0;
  while (end > 0 && (static_cast<unsigned char>(base[end]) & 0xC0) == 0x80) --end;
  return base.substr(0, end);
}

// No two inputs may share an output, also where case alone tells their names apart: the first
// in name order keeps the name, and each later one becomes NAME~2, NAME~3, ... (the first of
// these that no other file takes), which its report line gives with the file that kept it.
void keepOutputsApart(std::vector<FolderFile>& files, const std::string& ext) {
  std::map<std::u32string, size_t> owner;  // folded output name -> index of the file it is
  std::vector<size_t> clashing;
  for (size_t i = 0; i < files.size(); ++i)
    if (!owner.emplace(folded(files[i].output), i).second) clashing.push_back(i);
  for (size_t i : clashing) {
    FolderFile& f = files[i];
    f.outputTakenBy = files[owner[folded(f.output)]].input;
    const std::string base = f.output.substr(0, f.output.size() - ext.size());
    for (unsigned n = 2;; ++n) {
      // Appended, not concatenated: mingw's g++ 12 warns falsely (-Wrestrict) on "~" + std::string.
      const std::string mark = std::string("~").append(std::to_string(n)).append(ext);
      std::string candidate = fittingName(base, mark.size()) + mark;
      if (owner.emplace(folded(candidate), i).second) {
        f.wantedOutput = f.output;
        f.output = candidate;
        break;
      }
    }
  }
}

// A worker's start refused, or a worker that says it met a shortage; a worker that could not start
// its thread for stop requests says so on standard error alone, before it can answer.
Shortage shortageOf(const ChildResult& r) {
  if (!r.started) return r.shortage;
  if (!r.exited) return Shortage::none;
  const std::string_view out(reinterpret_cast<const char*>(r.out.data()), r.out.size());
  if (out.empty()) {
    constexpr std::string_view kNoThread = "z8_host: cannot start a thread (";
    return r.exitStatus == code(ExitStatus::internalError) && r.err.compare(0, kNoThread.size(), kNoThread) == 0
               ? Shortage::processes
               : Shortage::none;
  }
  std::optional<wire::WorkerAnswer> answer = wire::readWorkerAnswer(out);
  if (!answer || answer->status != r.exitStatus || answer->status == code(ExitStatus::ok)) return Shortage::none;
  for (Shortage s : {Shortage::openFiles, Shortage::processes, Shortage::memory})
    if (answer->shortage == shortageWord(s)) return s;
  return Shortage::none;
}

std::string shortageSentence(Shortage s) {
  const char* what = s == Shortage::openFiles   ? "no more open files"
                     : s == Shortage::processes ? "no more processes or threads"
                                                : "no more memory";
  return std::string("the system allows ") + what + ", even with one file converted at a time";
}

// How many workers run at once: fewer after each shortage a worker met beside others, down to one.
class WorkerGate {
 public:
  explicit WorkerGate(size_t slots) : allowed_(slots), peak_(slots, 0) {}

  // Waits until one more worker may run.
  void enter(size_t slot) {
    std::unique_lock<std::mutex> guard(lock_);
    room_.wait(guard, [&] { return running_ < allowed_; });
    ++running_;
    // Each worker running meanwhile shared the system with this many at once.
    peak_[slot] = running_;
    for (size_t& peak : peak_)
      if (peak > 0) peak = std::max(peak, running_);
  }

  // True when the worker had the system to itself (no other worker ran at the same time).
  bool leave(size_t slot, bool shortage) {
    std::lock_guard<std::mutex> guard(lock_);
    const size_t peak = peak_[slot];
    if (shortage && peak > 1) allowed_ = std::max<size_t>(1, std::min(allowed_, peak) - 1);
    peak_[slot] = 0;
    --running_;
    room_.notify_all();
    return peak == 1;
  }

 private:
  std::mutex lock_;
  std::condition_variable room_;
  size_t allowed_, running_ = 0;
  std::vector<size_t> peak_;  // per slot: the most workers at once while its worker ran; 0 when idle
};

FolderFile judge(FolderFile f, const ChildResult& r) {
  if (!r.started) {
    f.detail = "cannot run z8_host: " + r.startError;
  } else if (r.timedOut) {
    f.detail = "its worker did not finish in the time z8_host allows and was ended (z8_host --help gives it)";
  } else if (r.outputOverflow) {
    f.detail = "the worker wrote more output than z8_host does";
  } else if (!r.exited) {
    f.detail = "its worker was ended by signal " + std::to_string(r.signal);
  } else if (std::optional<wire::WorkerAnswer> answer =
                 wire::readWorkerAnswer(std::string_view(reinterpret_cast<const char*>(r.out.data()), r.out.size()));
             !answer || answer->status != r.exitStatus) {
    f.detail = "status " + std::to_string(r.exitStatus) + ": the worker's answer is malformed";
  } else if (r.exitStatus == code(ExitStatus::ok)) {
    f.verdict = FileVerdict::converted;
  } else if (r.exitStatus == code(ExitStatus::refused)) {
    f.verdict = FileVerdict::refused;
    f.detail = answer->reasons.empty() ? "no reason given" : joined(answer->reasons, ", ");
  } else {
    f.detail = "status " + std::to_string(r.exitStatus) + ": " + answer->message;
  }
  return f;
}

std::string lineFor(const FolderFile& f, const std::string& outputDir) {
  switch (f.verdict) {
    case FileVerdict::converted:
      return "converted " + f.input + " -> " + pathInFolder(outputDir, f.output) +
             (f.outputTakenBy.empty() ? "" : " (renamed: " + f.wantedOutput + " is " + f.outputTakenBy + "'s)");
    case FileVerdict::refused: return "refused " + f.input + ": " + f.detail;
    default: return "failed " + f.input + ": " + f.detail;
  }
}

void count(FolderTally& tally, FileVerdict verdict) {
  (verdict == FileVerdict::converted ? tally.converted
   : verdict == FileVerdict::refused ? tally.refused
                                     : tally.failed)++;
}

std::string summary(size_t files, const FolderTally& tally, size_t stopped) {
  std::string text = std::to_string(files) + (files == 1 ? " file: " : " files: ") + std::to_string(tally.converted) +
                     " converted, " + std::to_string(tally.refused) + " refused, " + std::to_string(tally.failed) +
                     " failed";
  if (stopped > 0) text.append(", ").append(std::to_string(stopped)).append(" stopped");
  return text;
}

// What the files of a run came to, and its lines on standard output: one per file in name order,
// each as soon as every earlier file has its own. Lock order: the stop lock, then `lines`, then
// `state`; neither of the last two is held while waiting for the stop lock.
class FolderReport {
 public:
  FolderReport(std::vector<FolderFile> listed, const FolderOptions& options, std::FILE* out, std::FILE* err)
      : files(std::move(listed)),
        outputDir_(options.outputDir),
        progress_(options.progress),
        out_(out),
        err_(err),
        done_(files.size(), false) {}

  // `fromWorker`: the outcome is a worker's, which a stop request may have ended.
  void record(size_t index, FolderFile outcome, bool fromWorker) {
    bool kept = false;
    holdingStop([&] {
      // Workers ended by a stop request failed for no reason of their file; one that finished
      // its file before it did has its line.
      if (fromWorker && stopRequested() && outcome.verdict == FileVerdict::failed) return;
      std::lock_guard<std::mutex> guard(state_);
      files[index] = std::move(outcome);
      done_[index] = true;
      ++finished_;
      kept = true;
    });
    if (kept) printReady();
  }

  void showProgress() {
    std::lock_guard<std::timed_mutex> guard(lines_);
    drawProgress();
  }

  void clearProgress() {
    std::lock_guard<std::timed_mutex> guard(lines_);
    if (progress_) std::fputs("\r\033[K", err_), std::fflush(err_);
  }

  // Run by a stop request, with the stop lock held: the lines not printed yet, each file that
  // was not done among them, and a summary that counts those too.
  void listAtStop() {
    std::unique_lock<std::timed_mutex> guard(lines_, std::defer_lock);
    // A line still being written after this long goes to a reader that reads nothing.
    if (!guard.try_lock_for(std::chrono::seconds(2))) return;
    std::string text;
    FolderTally tally;
    size_t stopped = 0;
    {
      std::lock_guard<std::mutex> state(state_);
      for (size_t i = printed_; i < files.size(); ++i)
        text += printable(done_[i] ? lineFor(files[i], outputDir_) : "stopped " + files[i].input + ": not converted") +
                "\n";
      for (size_t i = 0; i < files.size(); ++i) {
        if (!done_[i])
          ++stopped;
        else
          count(tally, files[i].verdict);
      }
    }
    text += summary(files.size(), tally, stopped) + "\n";
    if (progress_) writeUnlessStuck(err_, "\r\033[K", kStuckSeconds);
    writeUnlessStuck(out_, text, kStuckSeconds);
    // Held until the program ends: a thread that recorded its file just before the stop prints
    // nothing more.
    guard.release();
  }

  std::vector<FolderFile> files;

 private:
  static constexpr double kStuckSeconds = 2;

  void printReady() {
    std::lock_guard<std::timed_mutex> guard(lines_);
    std::string text;
    size_t ready = printed_;
    {
      std::lock_guard<std::mutex> state(state_);
      for (; ready < files.size() && done_[ready]; ++ready) text += printable(lineFor(files[ready], outputDir_)) + "\n";
      shownFinished_ = finished_;
    }
    if (progress_) std::fputs("\r\033[K", err_), std::fflush(err_);
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
    printed_ = ready;
    drawProgress();
  }

  void drawProgress() {
    if (!progress_) return;
    std::fprintf(err_, "\r\033[K[%zu/%zu] converting", shownFinished_, files.size());
    std::fflush(err_);
  }

  const std::string outputDir_;
  const bool progress_;
  std::FILE* const out_;
  std::FILE* const err_;
  std::timed_mutex lines_;  // writing to out_ and err_; printed_ and shownFinished_
  size_t printed_ = 0, shownFinished_ = 0;
  std::mutex state_;  // done_, finished_, and files once the run has started
  std::vector<bool> done_;
  size_t finished_ = 0;
};

}  // namespace

Outcome<std::vector<FolderFile>> folderFiles(const std::string& inputDir, OutputMode mode) {
  const FolderListing listing = listFolder(inputDir);
  if (!listing.error.empty())
    return Failure{ExitStatus::inputUnreadable, "cannot read the folder " + inputDir + ": " + listing.error + "."};
  std::vector<FolderFile> files;
  for (const FolderEntry& entry : listing.entries) {
    if (!heifName(pathFromUtf8(entry.name))) continue;
    FolderFile f;
    f.input = entry.name;
    // A file that cannot be examined is a failure of the run, never a file that was not there.
    std::string error = entry.error;
    if (error.empty()) {
      const PathFacts facts = inspectPath(pathInFolder(inputDir, entry.name), PathAccess::lookOnly);
      if (facts.kind != PathKind::regular && facts.error.empty()) continue;
      error = facts.error;
    }
    if (!error.empty()) f.detail = "cannot be examined: " + error;
    files.push_back(std::move(f));
  }
  std::sort(files.begin(), files.end(), [](const FolderFile& a, const FolderFile& b) { return a.input < b.input; });
  // Outputs are named after the input's stem; inputs whose stems coincide keep their whole name.
  // Every kind a mode makes of either source has the same extension.
  const std::string ext = outputKind(outputKindFor(mode, true)).extension;
  std::map<std::string, int> stems;
  for (const auto& f : files) ++stems[utf8Of(pathFromUtf8(f.input).stem())];
  for (auto& f : files) {
    std::string stem = utf8Of(pathFromUtf8(f.input).stem());
    f.output = fittingName(stems[stem] > 1 ? f.input : stem, ext.size()) + ext;
  }
  keepOutputsApart(files, ext);
  return files;
}

ExitStatus FolderTally::status() const {
  if (failed) return ExitStatus::someFilesFailed;
  if (refused) return ExitStatus::refused;
  return ExitStatus::ok;
}

Outcome<FolderTally> convertFolder(const FolderOptions& options, std::FILE* out, std::FILE* err) {
  Outcome<std::vector<FolderFile>> listed = folderFiles(options.inputDir, options.mode);
  if (!listed.ok()) return listed.failure();
  std::error_code ec;
  fs::create_directories(pathFromUtf8(options.outputDir), ec);
  if (!fs::is_directory(pathFromUtf8(options.outputDir), ec))
    return Failure{ExitStatus::outputFailed, "cannot make the folder " + options.outputDir + "."};

  // Shared with the stop's clean-up, which may run after this function has given up waiting.
  auto report = std::make_shared<FolderReport>(std::move(listed.value()), options, out, err);
  // A stop request lists what the run came to before the program ends. Never released while a
  // stop is under way, so that the stop still finds it; the program ends with that stop.
  auto* listing = new StopCleanup;
  listing->hold([report] { report->listAtStop(); });
  std::vector<FolderFile>& files = report->files;

  // Jobs times the parallelism of each file stay within the processors: each worker thread has a
  // slice of them, which its workers (their programs, threads and GPU driver) inherit, so no file's
  // work can starve another's.
  const std::vector<CpuSlice> slices =
      splitUsableCpus(unsigned(std::max<size_t>(1, std::min<size_t>(options.jobs, files.size()))));
  std::atomic<size_t> next{0};
  WorkerGate gate(slices.size());
  auto work = [&](size_t slice) {
    if (slices.size() > 1) confineThreadTo(slices[slice]);
    for (size_t i = next++; i < files.size(); i = next++) {
      if (!files[i].detail.empty()) {
        report->record(i, files[i], false);
        continue;
      }
      const std::string input = pathInFolder(options.inputDir, files[i].input);
      const std::string output = pathInFolder(options.outputDir, files[i].output);
      std::vector<std::string> args = options.workerFlags;
      args.emplace_back(wire::kWorkerOption);
      args.push_back(input);
      args.push_back(output);
      ChildOutput limits;
      limits.cap = kWorkerOutputCap;
      limits.graceSeconds = kWorkerGraceSeconds;
      limits.deadlineSeconds = options.deadline.forWorker(inspectPath(input, PathAccess::lookOnly).size);
      for (;;) {
        gate.enter(slice);
        ChildResult r;
        {
          // A worker killed while writing leaves its temporary file; so may one ended by a stop.
          StopCleanup leftovers;
          leftovers.hold([output] { removeTemporaries(output); });
          r = runChild(options.worker, args, {}, limits);
          if (r.started && !r.exited) removeTemporaries(output);
        }
        const Shortage shortage = shortageOf(r);
        const bool alone = gate.leave(slice, shortage != Shortage::none);
        // Again once fewer run beside it: the others' ending may give back what it lacked.
        if (shortage != Shortage::none && !alone && !stopRequested()) continue;
        FolderFile outcome = judge(files[i], r);
        if (shortage != Shortage::none) {
          outcome.verdict = FileVerdict::failed;
          outcome.detail = shortageSentence(shortage);
        }
        report->record(i, std::move(outcome), true);
        break;
      }
    }
  };
  report->showProgress();
  runOnThreads(slices.size(), work);
  bool stopping = false;
  holdingStop([&] {
    stopping = stopRequested();
    if (!stopping) delete listing;
  });
  // A stop request ended the workers: it has the last word.
  if (stopping) return Failure{ExitStatus::internalError, "stopped"};
  report->clearProgress();

  FolderTally tally;
  for (const auto& f : files) count(tally, f.verdict);
  std::fprintf(out, "%s\n", summary(files.size(), tally, 0).c_str());
  std::fflush(out);
  return tally;
}

std::string shortageWord(Shortage shortage) {
  switch (shortage) {
    case Shortage::openFiles: return std::string(wire::kShortageWords[0]);
    case Shortage::processes: return std::string(wire::kShortageWords[1]);
    case Shortage::memory: return std::string(wire::kShortageWords[2]);
    default: return "";
  }
}

}  // namespace z8::host

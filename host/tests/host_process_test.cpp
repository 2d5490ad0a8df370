// z8_host as a user meets it: arguments, messages, exit statuses, and no half-written output.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "z8/host/host_run.h"
#include "host_test_support.h"
#include "png_reader.h"

namespace z8::testing {
namespace {

// Tests compare this text whole, so any change to the program's usage message has to be made here
// too. A usage error prints it on standard error with status 2, alone or after one sentence naming
// the mistake; --help prints it first on standard output with status 0.
constexpr char kUsage[] =
    "usage: z8_host [--tools DIR] [--sdr | --gainmap] [--p3] [--fast] [--overwrite] [--compute FILE] [--jobs N]\n"
    "               INPUT [OUTPUT]\n";

// Each test works in a folder named after itself, with "out" kept apart for results: whatever
// z8_host leaves there, a stray temporary file included, shows up when its entries are listed.
// Sources, tool folders and logs normally go beside "out", not in it.
class HostProcess : public ::testing::Test {
 protected:
  // out_ is only a path here. The file does not exist until z8_host writes it, so a test that
  // needs an earlier output has to create one itself.
  void SetUp() override {
    dir_ = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
    out_ = (dir_ / "out" / "image.png").string();
    fs::create_directories(dir_ / "out");
  }
  // Can be called twice with one name, as the row tables do for an argument and its expected
  // message: the second call finds the node and only returns its path.
  std::string fifo(const std::string& name) {
    std::string path = (dir_ / name).string();
    if (!fs::exists(path)) ::mkfifo(path.c_str(), 0600);
    return path;
  }
  // Returns the full path as a string because the tests use it both as an argument and inside the
  // exact message they expect.
  std::string input(const std::string& name, const t::Bytes& bytes) {
    std::string path = (dir_ / name).string();
    t::writeFile(path, bytes);
    return path;
  }
  // Nothing at all in the output folder: no PNG and no temporary file.
  void expectNoOutput() { EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{}); }

  fs::path dir_;
  std::string out_;
};

TEST_F(HostProcess, PrintsUsageHelpAndVersion) {
  struct Row {
    const char* label;
    std::vector<std::string> args;
  } rows[] = {
      {"no arguments", {}},
      {"an option where the operand goes", {"--sdr", "--fast"}},
      {"three operands", {"a.heic", "b.png", "c"}},
      {"unknown option", {"--faster", "a.heic", "b.png"}},
      {"tools without operands", {"--tools", "dir"}},
  };
  // Both streams are compared in full, so an extra line on either one fails the row. None of these
  // mistakes gets a sentence of its own, not even the unknown option.
  for (const auto& row : rows) {
    auto r = runHost(row.args);
    EXPECT_EQ(r.exitStatus, 2) << row.label;
    EXPECT_EQ(r.err, kUsage) << row.label;
    EXPECT_EQ(r.out, "") << row.label;
  }
  auto help = runHost({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  // rfind with position 0 can match only at the very start, so this asks whether the help begins
  // with the usage text, whatever follows it.
  EXPECT_EQ(help.out.rfind(kUsage, 0), 0u);
  EXPECT_NE(help.out.find("--tools DIR"), std::string::npos);
  auto version = runHost({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(version.out.rfind("z8_host ", 0), 0u);
}

// INPUT alone, as when a file is dropped on the program: the output goes beside it under its
// stem, and a file already there is kept unless --overwrite.
// A system that gives no thread (a default stack larger than any address space makes every start
// fail, as a process limit would) gets one clear line and status 1, not an abort.
TEST_F(HostProcess, SaysSoWhenTheSystemGivesNoThread) {
  const std::string out = (dir_ / "out" / "x.png").string();
  // The shell lowers nothing but its own limit and then execs z8_host, so the limit is inherited
  // and the exit status is z8_host's own. After -c and the script, the first argument becomes $0
  // (the program) and the rest "$@" (input and output). If ulimit fails, && keeps z8_host from
  // starting and the checks below fail.
  auto r = t::runProcess(
      {"/bin/sh", "-c", "ulimit -s 4000000000 && exec \"$0\" \"$@\"", Z8_HOST_PATH, sample("hdr-pq-grid"), out});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
  // The text in parentheses is the system's wording for EAGAIN, the error a thread start gives
  // when resources run out.
  EXPECT_EQ(r.err,
            "z8_host: cannot start a thread (Resource temporarily unavailable): the system allows this process no "
            "more threads or no memory for one.\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(HostProcess, WritesBesideTheInputWhenNoOutputIsNamed) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  // Two dots in the name check that only the last extension is replaced: photo.v2.heic must give
  // photo.v2.png, not photo.png. The four values are colour primaries, transfer, matrix and full
  // range; 9, 16, 9 is BT.2020 with PQ.
  const std::string hdr = input("photo.v2.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  const std::string beside = (dir_ / "photo.v2.png").string();
  auto r = runHost({"--tools", tools.string(), hdr});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // The leading line feed requires the report to start a line of its own, after what preflight
  // said.
  EXPECT_NE(r.out.find("\nwrote " + beside + " ("), std::string::npos) << r.out;
  // Taken between the two runs so that the refused one can be shown not to have touched the file.
  // Comparing contents would not do, since a rewrite from the same input could give the same
  // bytes.
  const auto written = fs::last_write_time(beside);
  r = runHost({"--tools", tools.string(), hdr});
  EXPECT_EQ(r.exitStatus, 9);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "z8_host: " + beside + " already exists; z8_host --overwrite replaces it.\n");
  EXPECT_EQ(fs::last_write_time(beside), written);
  r = runHost({"--tools", tools.string(), "--overwrite", hdr});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readPng(beside).bitDepth, 16);
  // A folder has no stem to build an output name from, so giving one alone is a usage error
  // (status 2) and not a refused output (status 9).
  r = runHost({"--tools", tools.string(), dir_.string()});
  EXPECT_EQ(r.exitStatus, 2);
  EXPECT_EQ(r.err, "z8_host: " + dir_.string() + " is a folder: give the folder for its outputs as OUTPUT.\n" + kUsage);
}

// A mode that writes another kind of file than OUTPUT's extension names is refused before any
// work, with a sentence saying so.
TEST_F(HostProcess, RefusesAModeThatContradictsTheOutputsExtension) {
  // The image itself is convertible, as other tests show with the same fixture, so each refusal
  // below can only come from the flags and the output's name.
  const std::string in = input("photo.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  struct Row {
    const char* label;
    std::vector<std::string> flags;
    // OUT in a sentence stands for the full output path, known only inside the loop. An empty
    // sentence means that the usage text is expected alone. The .JPG row also holds the extension
    // check to ignoring case.
    std::string name, sentence;
  } rows[] = {
      {"--gainmap, .png", {"--gainmap"}, "hdr.png", "--gainmap writes a JPEG, but OUT names a PNG file."},
      {"--sdr, .JPG", {"--sdr"}, "sdr.JPG", "--sdr writes a PNG, but OUT names a JPEG file."},
      {"--sdr, .avif", {"--sdr"}, "sdr.avif", "--sdr writes a PNG, but OUT names an AVIF file."},
      {"--p3 for an AVIF", {"--p3"}, "hdr.avif", ""},
      {"--p3 for an HDR PNG", {"--p3"}, "hdr.png", ""},
  };
  for (const Row& row : rows) {
    const std::string out = (dir_ / "out" / row.name).string();
    std::vector<std::string> args = row.flags;
    args.insert(args.end(), {in, out});
    auto r = runHost(args);
    EXPECT_EQ(r.exitStatus, 2) << row.label;
    std::string sentence = row.sentence;
    // Replaces the first OUT only, which is enough because no sentence has two. For the second row
    // the result reads "--sdr writes a PNG, but <folder>/out/sdr.JPG names a JPEG file."
    if (const size_t at = sentence.find("OUT"); at != std::string::npos) sentence.replace(at, 3, out);
    EXPECT_EQ(r.err, (sentence.empty() ? "" : "z8_host: " + sentence + "\n") + kUsage) << row.label;
    EXPECT_EQ(r.out, "") << row.label;
  }
  expectNoOutput();
}

TEST_F(HostProcess, NamesTheLimitOfJobs) {
  // 0 and 257 are the nearest values outside the range on either side, and "many" is no number at
  // all. The operands a and b are not created, so status 2 rather than 3 shows that the option is
  // checked before the input is opened.
  for (const char* jobs : {"0", "257", "1000", "many"}) {
    auto r = runHost({"--jobs", jobs, "a", "b"});
    EXPECT_EQ(r.exitStatus, 2) << jobs;
    EXPECT_EQ(r.err, std::string("z8_host: --jobs takes a whole number from 1 to 256.\n") + kUsage) << jobs;
  }
  // The help's line for the option gives its range, however the columns are laid out.
  std::istringstream help(runHost({"--help"}).out);
  std::string line;
  // Stops at the line whose first text is --jobs. rfind looks no further than the first non-blank
  // character, so the usage line, which has [--jobs N] in its middle, does not match. On a blank
  // line that position is npos and the whole line is searched, which finds nothing.
  while (std::getline(help, line) && line.rfind("--jobs", line.find_first_not_of(' ')) == std::string::npos) {}
  EXPECT_NE(line.find("1 to 256"), std::string::npos) << line;
}

TEST_F(HostProcess, SaysWhenTheInputCannotBeRead) {
  struct Row {
    const char* label;
    std::string path;
    // The path is repeated in each message, which is why input() and fifo() are called twice in a
    // row. /dev/null would read as empty, but the expected message is about its kind, so the kind
    // has to be checked before the size.
    std::string message;
  } rows[] = {
      {"missing", (dir_ / "nothing.heic").string(),
       "cannot open " + (dir_ / "nothing.heic").string() + ": No such file or directory."},
      {"empty", input("empty.heic", {}), input("empty.heic", {}) + " is empty."},
      {"device", "/dev/null", "/dev/null is not a regular file."},
      // Opening a FIFO for reading would wait for a writer that never comes.
      {"FIFO", fifo("input.heic"), fifo("input.heic") + " is not a regular file."},
  };
  for (const auto& row : rows) {
    // The tools folder does not exist. Status 3 instead of 6, the status for a program that cannot
    // be run, shows that the input is examined before any program is started.
    auto r = runHost({"--tools", (dir_ / "no-tools").string(), row.path, out_});
    EXPECT_EQ(r.exitStatus, 3) << row.label;
    EXPECT_EQ(r.err, "z8_host: " + row.message + "\n") << row.label;
  }
  expectNoOutput();
}

// The finished file is renamed over OUTPUT, so before any work (no program runs here) z8_host
// refuses an OUTPUT that is a node of another kind or the input itself under any name.
// A name with a line feed or bytes that are not UTF-8 is named in one line of text.
TEST_F(HostProcess, NamesAnOddlyNamedFileInOneLineOfText) {
  // Neither character may reach the terminal raw: the line feed would split the message and \xff
  // is never valid in UTF-8. The file is not created, so the path comes back in the error, with
  // byte 0x0a written as the four characters \x0a and 0xff as \xff.
  const std::string missing = (dir_ / "a\nb\xff.heic").string();
  auto r = runHost({missing, out_});
  EXPECT_EQ(r.exitStatus, 3);
  EXPECT_EQ(r.err, "z8_host: cannot open " + dir_.string() + "/a\\x0ab\\xff.heic: No such file or directory.\n");
}

TEST_F(HostProcess, RefusesAnOutputThatIsNotARegularFileOrIsTheInput) {
  const std::string heic = input("image.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  const std::string node = fifo("out/node.png");
  const std::string linked = (dir_ / "out" / "linked.heic").string();
  // A hard link shares the file but not the path, so comparing names would miss it. Renaming a
  // result over it would pass unnoticed unless the files' identities are compared.
  fs::create_hard_link(heic, linked);
  const std::string notRegular = " exists and is not a regular file; z8_host replaces only regular files.";
  struct Row {
    const char* label;
    std::string output;
    std::string message;
  } rows[] = {
      {"FIFO", node, node + notRegular},
      {"folder", (dir_ / "out").string(), (dir_ / "out").string() + notRegular},
      {"the input's own path", heic, heic + " is the input file itself."},
      {"a hard link to the input", linked, linked + " is the input file itself."},
  };
  const t::Bytes original = t::readFile(heic);
  for (const auto& row : rows) {
    // With no tools folder to run from, status 9 instead of 6 shows that the output is judged
    // before any program is started.
    auto r = runHost({"--tools", (dir_ / "no-tools").string(), heic, row.output});
    EXPECT_EQ(r.exitStatus, 9) << row.label;
    EXPECT_EQ(r.err, "z8_host: " + row.message + "\n") << row.label;
  }
  // The node must still be a FIFO and the source unchanged byte for byte; the listing then shows
  // that the refused runs added nothing beside the two entries made above.
  EXPECT_TRUE(fs::is_fifo(node));
  EXPECT_TRUE(t::readFile(heic) == original);
  EXPECT_EQ(entries(dir_ / "out"), (std::vector<std::string>{"linked.heic", "node.png"}));
}

TEST_F(HostProcess, WritesThroughASymlinkToARegularFile) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  std::ofstream(dir_ / "target.png") << "old";
  // OUTPUT is a link here, so the regular-file check has to look at what the link leads to.
  // Reading through out_ afterwards must find the 46-pixel-wide picture and no longer the text
  // "old".
  fs::create_symlink(dir_ / "target.png", out_);
  auto r = runHost({"--tools", tools.string(), hdr, out_});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readPng(out_).width, 46u);
}

// A reader that closed standard output early: a failed write with its own status, the PNG
// complete and nothing else left behind.
TEST_F(HostProcess, AReaderThatWentAwayIsAFailedWrite) {
  t::ProcessOptions gone;
  gone.readerGone = true;
  // --help comes first because it needs none of the other programs, so this half is checked even
  // where the rest is skipped.
  auto help = t::runProcess({Z8_HOST_PATH, "--help"}, gone);
  EXPECT_EQ(help.exitStatus, 9);
  EXPECT_EQ(help.err, "z8_host: cannot write to standard output.\n");
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  // The conversion itself succeeds, yet a report that cannot be delivered turns the status into 9.
  // The finished PNG stays: the failure concerns standard output, not the file.
  auto r = t::runProcess({Z8_HOST_PATH, "--tools", tools.string(), hdr, out_}, gone);
  EXPECT_EQ(r.exitStatus, 9);
  EXPECT_EQ(r.err, "z8_host: cannot write to standard output.\n");
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{"image.png"});
  EXPECT_EQ(readPng(out_).width, 46u);
}

// Item id and hidden flag of each version-2 infe box in a file's bytes.
std::map<uint32_t, bool> hiddenFlags(const t::Bytes& file) {
  std::map<uint32_t, bool> flags;
  for (size_t at = 4; at + 12 <= file.size(); ++at)
    if (std::memcmp(file.data() + at, "infe", 4) == 0 && file[at + 4] == 2)
      flags[uint32_t(file[at + 8] << 8 | file[at + 9])] = (file[at + 7] & 1) != 0;
  return flags;
}

// Readers list hidden items as no image of their own: a grid's tiles are hidden, the grid
// is not, in the bundled sample and in what the fixture builder writes.
TEST_F(HostProcess, GridTilesAreHiddenItems) {
  // Item 1 is the grid, items 2 to 5 its two by two tiles. Whole maps are compared, so a missing
  // or additional item fails as well as a wrong flag.
  const std::map<uint32_t, bool> grid = {{1, false}, {2, true}, {3, true}, {4, true}, {5, true}};
  EXPECT_EQ(hiddenFlags(t::readFile(std::string(Z8_HOST_SAMPLES) + "/hdr-pq-grid.heic")), grid);
  EXPECT_EQ(hiddenFlags(gridImage("hdr_420_limited", 53, 37, {9, 18, 9, false})), grid);
  EXPECT_EQ(hiddenFlags(singleImage("hdr_420_full_single", {9, 16, 9, true})), (std::map<uint32_t, bool>{{1, false}}));
}

// A program that hangs is ended at its deadline (shortened here; z8_host's own are tens of
// seconds) and named, with a status of its own.
TEST_F(HostProcess, EndsAProgramThatRunsPastItsDeadline) {
  fs::path tools = toolsWith(dir_ / "tools", {});
  // exec puts sleep in the shell's place, so the process that z8_host started is the one that
  // hangs. Otherwise, ending the shell could leave sleep running with the pipes still open.
  writeScript(tools / "preflight", "exec sleep 60");
  // The usage text has no option for deadlines, so this calls the conversion in-process instead of
  // running z8_host.
  z8::host::HostOptions options;
  options.input = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  options.output = out_;
  options.toolsDir = tools.string();
  options.deadline = {0.3, 0, 0};
  auto start = std::chrono::steady_clock::now();
  z8::host::HostResult r = z8::host::convertFile(options);
  // 20 seconds leaves a slow machine ample room but is far below the script's 60, so waiting for
  // sleep to end by itself fails.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20);
  EXPECT_EQ(r.status(), z8::ExitStatus::programTimedOut);
  EXPECT_EQ(r.outcome.failure().message,
            "preflight did not finish in the time z8_host allows for its input and was ended "
            "(z8_host --help gives the deadlines).");
  expectNoOutput();
}

TEST_F(HostProcess, NamesTheProgramThatIsMissing) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  std::string sdr = input("sdr.heic", singleImage("sdr709_420_limited_single", {1, 1, 1, false}));
  struct Row {
    const char* label;
    std::vector<std::string> present;
    std::string file;
    // The one program the message must name. It follows the order of work: preflight is needed
    // first for any file, the packer for the SDR file that preflight does not take, and the
    // decoder once a file is accepted.
    std::string missing;
  } rows[] = {
      {"no programs", {}, hdr, "preflight"},
      {"no decoder", {"preflight", "z8_sdr_pack"}, hdr, "z8_hevc_decode"},
      {"no packer for an SDR file", {"preflight", "z8_hevc_decode"}, sdr, "z8_sdr_pack"},
  };
  int n = 0;
  for (const auto& row : rows) {
    // A fresh folder per row (tools0, tools1, ...) keeps a program placed for one row from being
    // found in the next.
    fs::path tools = toolsWith(dir_ / ("tools" + std::to_string(n++)), row.present);
    auto r = runHost({"--tools", tools.string(), row.file, out_});
    EXPECT_EQ(r.exitStatus, 6) << row.label;
    EXPECT_EQ(r.err, "z8_host: cannot run " + row.missing + " (" + (tools / row.missing).string() +
                         "): No such file or directory.\n")
        << row.label;
  }
  expectNoOutput();
}

TEST_F(HostProcess, ExplainsARefusalWithTheReasonsOfBothPrograms) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  // Display P3 primaries: neither an HDR image preflight takes nor BT.709 SDR.
  std::string file = input("p3.heic", singleImage("sdr709_420_limited_single", {12, 13, 1, false}));
  auto r = runHost({"--tools", tools.string(), file, out_});
  // A refusal is an understood answer, so it has status 4 and not 7, which is for a program that
  // failed. Standard output passes on each program's own line behind its name; standard error sums
  // both up in one sentence.
  EXPECT_EQ(r.exitStatus, 4);
  EXPECT_EQ(r.out,
            "preflight: REJECT reason=PRIMARY_NOT_EXPLICIT_HDR native_decode=0\n"
            "z8_sdr_pack: Z8SDRREJ:SDR_COLOR_NOT_PROVEN\n");
  EXPECT_EQ(r.err, "z8_host: " + file +
                       " cannot be converted: preflight refused it as an HDR image (PRIMARY_NOT_EXPLICIT_HDR) and "
                       "z8_sdr_pack refused it as an SDR image (SDR_COLOR_NOT_PROVEN).\n");
  expectNoOutput();
}

TEST_F(HostProcess, ReportsARefusalThatOnlyThePacketStreamGives) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"z8_sdr_pack", "z8_hevc_decode"});
  // The tile budget is checked in packets mode only; stand in for a file over it.
  writeScript(tools / "preflight",
              std::string("if [ \"$1\" = --packets ]; then echo REJECT reason=TILE_PACKET_BUDGET >&2; "
                          "exit 1; fi\nexec ") +
                  kPreflightPath + " \"$@\"");
  std::string file = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  auto r = runHost({"--tools", tools.string(), file, out_});
  EXPECT_EQ(r.exitStatus, 4);
  // Searched for, not compared whole, because the accepted plan has its line on standard output
  // too.
  EXPECT_NE(r.out.find("preflight --packets: REJECT reason=TILE_PACKET_BUDGET\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "z8_host: " + file +
                " cannot be converted: preflight accepted its plan but refused its tiles (TILE_PACKET_BUDGET).\n");
  expectNoOutput();
}

TEST_F(HostProcess, SaysThatAnEightBitImageCannotBeDecoded) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string file = input("sdr8.heic", singleImage("sdr709_420_8bit_single", {1, 1, 1, false}));
  auto r = runHost({"--tools", tools.string(), file, out_});
  // Status 5 is separate from a refusal (4) and from a failed program (7): the packer accepted the
  // file, as its line on standard output shows, and only the decoder's bit depth stands in the
  // way.
  EXPECT_EQ(r.exitStatus, 5);
  EXPECT_NE(r.out.find("z8_sdr_pack: accepted 46x30 8-bit 4:2:0 SDR image"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "z8_host: " + file +
                       " cannot be converted: it is an 8-bit image and z8_hevc_decode decodes only 10-bit pictures.\n");
  expectNoOutput();
}

TEST_F(HostProcess, NamesAFailingProgramAndItsExitStatus) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  std::string sdr = input("sdr.heic", singleImage("sdr709_420_limited_single", {1, 1, 1, false}));
  // Status 7 means that a program ended badly, 8 that its answer could not be understood. "cat
  // >/dev/null" reads the whole request before the script exits; the "decoder stops reading" row
  // leaves it out on purpose, so z8_host may be writing into a closed pipe and must still report
  // the exit status instead of the failed write. The packer row takes the SDR file because that is
  // the conversion that needs z8_sdr_pack.
  struct Row {
    const char* label;
    std::string fake;  // program replaced by a script
    std::string script;
    std::string file;
    int status;
    std::string message;
  } rows[] = {
      {"preflight status 3", "preflight", "exit 3", hdr, 7, "preflight failed with exit status 3."},
      {"preflight killed", "preflight", "kill -9 $$", hdr, 7, "preflight was ended by signal 9."},
      {"preflight babbles", "preflight", "echo hello; exit 0", hdr, 8,
       "preflight gave an answer z8_host does not understand (exit status 0, \"hello\")."},
      {"packer status 3", "z8_sdr_pack", "cat >/dev/null; exit 3", sdr, 7, "z8_sdr_pack failed with exit status 3."},
      {"decoder status 5", "z8_hevc_decode", "cat >/dev/null; exit 5", hdr, 7,
       "z8_hevc_decode failed with exit status 5 (decode or output failure)."},
      {"decoder stops reading", "z8_hevc_decode", "exit 4", hdr, 7,
       "z8_hevc_decode failed with exit status 4 (malformed request)."},
      {"decoder answers nonsense", "z8_hevc_decode", "cat >/dev/null; printf Z8END002", hdr, 8,
       "z8_hevc_decode wrote a broken reply: record 1 does not start with Z8YUV001."},
  };
  int n = 0;
  for (const auto& row : rows) {
    std::vector<std::string> real;
    // The faked program is left out of the folder so that the script is written under a free name
    // and not over the real program.
    for (std::string p : {"preflight", "z8_sdr_pack", "z8_hevc_decode"})
      if (p != row.fake) real.push_back(p);
    fs::path tools = toolsWith(dir_ / ("tools" + std::to_string(n++)), real);
    writeScript(tools / row.fake, row.script);
    auto r = runHost({"--tools", tools.string(), row.file, out_});
    EXPECT_EQ(r.exitStatus, row.status) << row.label;
    EXPECT_EQ(r.err, "z8_host: " + row.message + "\n") << row.label;
  }
  expectNoOutput();
}

TEST_F(HostProcess, KeepsAnExistingOutputWhenTheConversionFails) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack"});
  writeScript(tools / "z8_hevc_decode", "cat >/dev/null; exit 5");
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  // An existing file at a named OUTPUT is no reason to refuse: the run gets as far as the decoder
  // and ends with 7, not 9. The old bytes must survive because the new picture may take the name
  // only once it is complete.
  std::ofstream(out_) << "previous";
  auto r = runHost({"--tools", tools.string(), hdr, out_});
  EXPECT_EQ(r.exitStatus, 7);
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{"image.png"});
  EXPECT_EQ(t::readFile(out_), (t::Bytes{'p', 'r', 'e', 'v', 'i', 'o', 'u', 's'}));
}

TEST_F(HostProcess, SaysWhenThePngCannotBeWritten) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  std::string target = (dir_ / "no-such-folder" / "x.png").string();
  auto r = runHost({"--tools", tools.string(), hdr, target});
  EXPECT_EQ(r.exitStatus, 9);
  // Only the beginning is compared, since the rest of the line may vary. Status 9 also shows that
  // z8_host does not create a missing parent folder for a single file.
  EXPECT_EQ(r.err.rfind("z8_host: cannot create a temporary file in " + (dir_ / "no-such-folder").string(), 0), 0u)
      << r.err;
  fs::create_directory(dir_ / "out" / "taken.png");
  r = runHost({"--tools", tools.string(), hdr, (dir_ / "out" / "taken.png").string()});
  EXPECT_EQ(r.exitStatus, 9);
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{"taken.png"});
}

// The calling thread, and what it starts, confined to the first `count` processors it may use.
class Confined {
 public:
  // Copies the lowest `count` processors out of the current mask, whose numbers need not start at
  // 0: with 2, 3 and 6 allowed and a count of 2, the new mask is 2 and 3. The mask is inherited by
  // child processes, which is how it reaches z8_host.
  explicit Confined(int count) {
    ::sched_getaffinity(0, sizeof saved_, &saved_);
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) CPU_SET(cpu, &fewer), ++taken;
    ok_ = CPU_COUNT(&saved_) >= count && ::sched_setaffinity(0, sizeof fewer, &fewer) == 0;
  }
  // Gives the old mask back at the end of each row. Without this the one-processor row would leave
  // only one for the next, which needs two.
  ~Confined() { ::sched_setaffinity(0, sizeof saved_, &saved_); }
  // False when fewer than `count` processors were available or the mask could not be set. Check it
  // before running anything, as the limit is not in force then.
  bool ok() const { return ok_; }

 private:
  cpu_set_t saved_;
  bool ok_ = false;
};

// Counts line feeds, so a last line without one is not counted. A file that was never created
// gives 0.
size_t linesOf(const fs::path& path) {
  std::ifstream in(path);
  return size_t(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
}

// Decoders per file and workers at once come from the processors z8_host may use, which a
// machine's processor count can far exceed: together they stay within them.
TEST_F(HostProcess, SizesItsWorkToTheProcessorsItMayUse) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  // The grid has four tiles, so one file could keep more than one decoder busy. With two
  // processors a single file gets two decoders, while the folder converts two files at once with
  // one decoder each: four runs in all, although --jobs allows four files together.
  struct Row {
    const char* label;
    int cpus;
    bool folder;
    size_t decoders;  // runs of z8_hevc_decode in all
    int mostAtOnce;   // preflight runs at once at most: one per file being converted
  } rows[] = {
      {"file, one processor", 1, false, 1, 1},
      {"file, two processors", 2, false, 2, 1},
      {"folder of four with --jobs 4, two processors", 2, true, 4, 2},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const fs::path dir = dir_ / std::to_string(index++);
    const fs::path tools = toolsWith(dir / "tools", {"z8_sdr_pack"});
    const fs::path log = dir / "decoders", runs = dir / "runs", counts = dir / "at-once";
    fs::create_directories(runs);
    // Adds one line per start and then becomes the real decoder, so the number of lines is the
    // number of runs. Appending keeps decoders that start together from erasing each other's line.
    writeScript(tools / "z8_hevc_decode", "echo $$ >> " + log.string() + "; exec " + kDecoderPath);
    // Each run marks itself with a folder named by its process id, then logs how many marks exist.
    // Marking before counting means that a run always counts itself. The pause keeps the mark in
    // place long enough for runs that overlap to see one another; it is removed before the real
    // preflight takes over.
    writeScript(tools / "preflight", "mkdir " + runs.string() + "/$$; ls " + runs.string() + " | wc -l >> " +
                                         counts.string() + "; sleep 0.3; rmdir " + runs.string() + "/$$; exec " +
                                         kPreflightPath + " \"$@\"");
    fs::create_directories(dir / "in");
    const t::Bytes grid = gridImage("hdr_420_limited", 53, 37, {9, 18, 9, false});
    for (const char* name : {"a", "b", "c", "d"})
      if (row.folder || *name == 'a') t::writeFile((dir / "in" / (std::string(name) + ".heic")).string(), grid);
    // Must stay alive until runHost returns, and is made anew for each row.
    Confined confined(row.cpus);
    // Skipping leaves the whole test, not just this row, so the rows go from fewer processors to
    // more.
    if (!confined.ok()) GTEST_SKIP() << "fewer than " << row.cpus << " processors";
    auto r = row.folder
                 ? runHost({"--tools", tools.string(), "--jobs", "4", (dir / "in").string(), (dir / "out").string()})
                 : runHost({"--tools", tools.string(), (dir / "in" / "a.heic").string(), (dir / "a.png").string()});
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    EXPECT_EQ(linesOf(log), row.decoders);
    std::ifstream seen(counts);
    int most = 0;
    for (int n = 0; seen >> n;) most = std::max(most, n);
    // Guards the next check: with an empty log, most would stay 0 and the upper limit would hold
    // without anything having been measured. Only a limit is checked above, because timing does
    // not guarantee that the full number is ever seen together.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, row.mostAtOnce);
  }
}

// The longest name the file system takes, for a file and for a folder's output.
TEST_F(HostProcess, WritesAnOutputWhoseNameIsAsLongAsTheFileSystemAllows) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  // 251 + 4 makes 255 bytes, the usual limit for one name on Linux file systems. A temporary file
  // named by adding a suffix to the output's name would be too long to create.
  const std::string longest = std::string(251, 'x') + ".png";
  std::string hdr = input("hdr.heic", singleImage("hdr_420_full_single", {9, 16, 9, true}));
  auto r = runHost({"--tools", tools.string(), hdr, (dir_ / "out" / longest).string()});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{longest});

  fs::create_directories(dir_ / "in");
  // Here the source has the longest name, 250 + 5 = 255 bytes, and its output comes to 254, which
  // still leaves no room for a suffix of more than one byte.
  fs::copy_file(hdr, dir_ / "in" / (std::string(250, 'y') + ".heic"));
  r = runHost({"--tools", tools.string(), (dir_ / "in").string(), (dir_ / "folder").string()});
  EXPECT_EQ(r.exitStatus, 0) << r.out;
  EXPECT_EQ(entries(dir_ / "folder"), std::vector<std::string>{std::string(250, 'y') + ".png"});
}

// A folder whose entry cannot be examined does not end in success: the entry gets its line.
TEST_F(HostProcess, FailsAFolderEntryThatCannotBeExamined) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  fs::create_directories(dir_ / "in");
  t::writeFile((dir_ / "in" / "a.heic").string(), singleImage("hdr_420_full_single", {9, 16, 9, true}));
  // The link leads to a file that does not exist, so the folder lists b.heic but looking at it
  // fails with "No such file or directory".
  fs::create_symlink(dir_ / "in" / "gone.heic", dir_ / "in" / "b.heic");
  const std::string folder = (dir_ / "folder").string();
  auto r = runHost({"--tools", tools.string(), (dir_ / "in").string(), folder});
  // One failed entry makes the whole folder end with 11 even though a.heic was converted. Results
  // per file, failures included, belong to the report on standard output, so standard error stays
  // empty.
  EXPECT_EQ(r.exitStatus, 11);
  EXPECT_EQ(r.out, "converted a.heic -> " + folder +
                       "/a.png\n"
                       "failed b.heic: cannot be examined: No such file or directory\n"
                       "2 files: 1 converted, 0 refused, 1 failed\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(entries(dir_ / "folder"), std::vector<std::string>{"a.png"});
}

TEST_F(HostProcess, ReportsWhatPreflightSaidAndWhereThePngIs) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string grid = input("grid.heic", gridImage("hdr_420_limited", 53, 37, {9, 18, 9, false}, 1));
  auto r = runHost({"--tools", tools.string(), grid, out_});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // Preflight describes the stored image and the last line the written one, so 53x37 becomes 37x53
  // for the turned picture. Primaries 9 and transfer 18 carry over from nclx to cICP, while matrix
  // 9 and range 0 become 0 and 1, because a PNG holds full-range RGB.
  EXPECT_EQ(r.out,
            "preflight: HDR_HEADER_PLAN_ONLY primary=1 width=53 height=37 cols=2 rows=2 tiles=4 nclx=9,18,9,0 "
            "color_source=PRIMARY chroma_idc=1 hevc_profile=2 tile_width=32 tile_height=24 native_decode=0\n"
            "wrote " +
                out_ + " (37x53, 16-bit RGB, cICP 9/18/0/1, HDR, BT.2100 HLG)\n");
  EXPECT_EQ(entries(dir_ / "out"), std::vector<std::string>{"image.png"});
}

// --fast changes only how the image data is compressed: the same pixels and chunks, more bytes.
TEST_F(HostProcess, WritesTheSamePictureWithTheFastCoder) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  std::string grid = input("grid.heic", gridImage("hdr_420_limited", 53, 37, {9, 18, 9, false}, 1));
  const std::string fast = (dir_ / "out" / "fast.png").string();
  // ASSERT, not EXPECT: both files are read below, so going on without one makes no sense.
  ASSERT_EQ(runHost({"--tools", tools.string(), grid, out_}).exitStatus, 0);
  auto r = runHost({"--tools", tools.string(), "--fast", grid, fast});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const PngContents standard = readPng(out_), quick = readPng(fast);
  EXPECT_TRUE(quick.samples == standard.samples);
  EXPECT_EQ(quick.chunkOrder.size(), standard.chunkOrder.size());
  EXPECT_EQ(quick.cicp, standard.cicp);
  // Shows that --fast had an effect. The equal samples and chunks above would also pass if the
  // option were ignored.
  EXPECT_GT(fs::file_size(fast), fs::file_size(out_));
}

TEST_F(HostProcess, ConvertsTheBundledSamplesAsTheirNamesSay) {
  if (!allProgramsBuilt()) GTEST_SKIP() << "a program is not built";
  fs::path tools = toolsWith(dir_ / "tools", {"preflight", "z8_sdr_pack", "z8_hevc_decode"});
  struct Row {
    const char* sample;
    int status;
    int bitDepth;
    // Expected primaries, transfer, matrix and range, left empty for samples that give no PNG. The
    // BT.709 sample is expected with transfer 13, the sRGB curve, at 8 bits, while the HDR ones
    // keep 16 (PQ) or 18 (HLG) at 16 bits.
    std::vector<uint8_t> cicp;
  } rows[] = {
      {"hdr-pq-grid", 0, 16, {9, 16, 0, 1}},
      {"hdr-hlg-422-rotated", 0, 16, {9, 18, 0, 1}},
      {"sdr-bt709-10bit", 0, 8, {1, 13, 0, 1}},
      {"sdr-bt709-8bit", 5, 0, {}},
      {"sdr-p3-refused", 4, 0, {}},
  };
  for (const auto& row : rows) {
    std::string out = (dir_ / "out" / (std::string(row.sample) + ".png")).string();
    auto r = runHost({"--tools", tools.string(), std::string(Z8_HOST_SAMPLES) + "/" + row.sample + ".heic", out});
    EXPECT_EQ(r.exitStatus, row.status) << row.sample << ": " << r.err;
    if (row.status != 0) continue;
    PngContents png = readPng(out);
    EXPECT_EQ(png.bitDepth, row.bitDepth) << row.sample;
    // Has to stop the test when the chunk is absent, since the next line dereferences it.
    ASSERT_TRUE(png.cicp) << row.sample;
    EXPECT_EQ(*png.cicp, row.cicp) << row.sample;
  }
}

TEST_F(HostProcess, FindsTheProgramsNextToItselfByDefault) {
  fs::path own = fs::path(Z8_HOST_PATH).parent_path();
  // Without --tools the programs are looked for in z8_host's own folder, which not every build
  // fills. Only two are checked because an HDR input does not need z8_sdr_pack.
  if (!allProgramsBuilt() || !fs::exists(own / "preflight") || !fs::exists(own / "z8_hevc_decode"))
    GTEST_SKIP() << "the programs are not linked next to z8_host";
  std::string hdr = input("hdr.heic", singleImage("hdr_422_limited_single", {9, 16, 9, false}));
  auto r = runHost({hdr, out_});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(readPng(out_).width, 46u);
}

}  // namespace
}  // namespace z8::testing

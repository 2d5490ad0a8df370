/*
 * Checks how arguments are split into options and operands, and which options a parent passes on
 * to a worker. The first test runs a table of argument lists through parseCommandLine; the second
 * feeds what workerOptions wrote back into the parser, so the two must agree.
 */
#include "z8/host/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z8::host {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ReadsEachOptionOnceAndStopsAtTheFirstOperand) {
  struct Row {
    const char* label;
    Args args;
    bool usable;
    Args operands;
  };
  // Operands are compared for unusable rows too. In "a value twice" the second --tools takes no
  // value, so U is left over and becomes the first operand.
  const Row rows[] = {
      {"operands only", {"in.heic", "out.png"}, true, {"in.heic", "out.png"}},
      {"every option",
       {"--tools", "T", "--compute", "C", "--jobs", "3", "--gainmap", "--p3", "--fast", "--overwrite", "a", "b"},
       true,
       {"a", "b"}},
      {"a switch twice", {"--fast", "--fast", "a", "b"}, false, {"a", "b"}},
      {"a value twice", {"--tools", "T", "--tools", "U", "a"}, false, {"U", "a"}},
      {"a value missing", {"--tools"}, false, {}},
      {"an unknown option", {"--colour", "a", "b"}, false, {"a", "b"}},
      {"options after an operand are operands", {"a", "--fast"}, true, {"a", "--fast"}},
      {"a lone dash pair ends nothing", {"--", "a"}, true, {"--", "a"}},
  };
  for (const Row& row : rows) {
    const CommandLine line = parseCommandLine(row.args);
    EXPECT_EQ(line.usable, row.usable) << row.label;
    EXPECT_EQ(line.operands, row.operands) << row.label;
  }
  // Takes the "every option" row by its index, so it must stay second in the table.
  const CommandLine all = parseCommandLine(rows[1].args);
  EXPECT_EQ(all.tools, "T");
  EXPECT_EQ(all.compute, "C");
  EXPECT_EQ(all.jobs, "3");
  EXPECT_TRUE(all.gainMap && all.p3 && all.fast && all.overwrite && !all.sdr && !all.worker);
}

// A worker must be started with what its parent was asked for the conversion itself, and
// nothing about the folder (jobs, replacing files, being a worker) that it would take again.
TEST(CommandLine, AWorkerGetsTheConversionsOptionsAndReadsThemBack) {
  CommandLine parent = parseCommandLine({"--jobs", "4", "--sdr", "--p3", "--overwrite", "--fast", "in", "out"});
  parent.tools = "/t";
  parent.compute = "/c.so";
  const Args options = workerOptions(parent);
  // The comparison is exact, so the order of the options counts as well as their presence.
  EXPECT_EQ(options, (Args{"--tools", "/t", "--compute", "/c.so", "--sdr", "--p3", "--fast"}));

  Args args = options;
  // The operands go last, because an option after the first operand would be read as an operand.
  args.insert(args.end(), {"a.heic", "a.png"});
  const CommandLine worker = parseCommandLine(args);
  EXPECT_TRUE(worker.usable);
  EXPECT_EQ(worker.tools, parent.tools);
  EXPECT_EQ(worker.compute, parent.compute);
  EXPECT_EQ(worker.sdr, parent.sdr);
  EXPECT_EQ(worker.p3, parent.p3);
  EXPECT_EQ(worker.fast, parent.fast);
  EXPECT_FALSE(worker.jobs || worker.overwrite);
}

}  // namespace
}  // namespace z8::host

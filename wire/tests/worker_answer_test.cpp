/*
 * Pins the text form of a worker's answer in both directions. Accepted rows are written, compared
 * with a literal, then read back field by field; the refused texts show how strict the reader is
 * about order, repeats and escapes.
 */
#include "z8/wire/worker_answer.h"

#include <gtest/gtest.h>

namespace z8::wire {
namespace {

TEST(WorkerAnswer, WritesTheLiteralLinesAndReadsThemBack) {
  // The initialisers run status, reasons, message, shortage, but the text puts shortage before
  // message. Empty fields write no line. Line feeds, backslashes and control bytes are escaped so
  // a message stays on one line, while UTF-8 bytes pass through as they are.
  struct Row {
    WorkerAnswer answer;
    std::string text;
  } rows[] = {
      {{0, {}, "", ""}, "Z8WORKER1 status=0\n"},
      {{4, {"PRIMARY_NOT_EXPLICIT_HDR", "SDR_COLOR_NOT_PROVEN"}, "", ""},
       "Z8WORKER1 status=4\nreason=PRIMARY_NOT_EXPLICIT_HDR\nreason=SDR_COLOR_NOT_PROVEN\n"},
      {{9, {}, "cannot write a\nb.png: C:\\x \x01\x7f.", ""},
       "Z8WORKER1 status=9\nmessage=cannot write a\\nb.png: C:\\\\x \\x01\\x7f.\n"},
      {{255, {}, "caf\xc3\xa9", ""}, "Z8WORKER1 status=255\nmessage=caf\xc3\xa9\n"},
      {{6, {}, "cannot run it.", "open-files"}, "Z8WORKER1 status=6\nshortage=open-files\nmessage=cannot run it.\n"},
      {{1, {}, "", "processes"}, "Z8WORKER1 status=1\nshortage=processes\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(workerAnswerText(row.answer), row.text);
    std::optional<WorkerAnswer> read = readWorkerAnswer(row.text);
    // Stops before the dereferences below if the text was refused.
    ASSERT_TRUE(read) << row.text;
    EXPECT_EQ(read->status, row.answer.status);
    EXPECT_EQ(read->reasons, row.answer.reasons);
    EXPECT_EQ(read->message, row.answer.message);
    EXPECT_EQ(read->shortage, row.answer.shortage);
  }
}

// Status stops at 255 and takes no padding zeros. A message comes last, appears once and may not
// be empty, matching the writer's omission of empty fields. In these literals \\q is a backslash
// and a letter, while \t is a real tab byte.
TEST(WorkerAnswer, RefusesAnythingElse) {
  const char* const cases[] = {
      "",
      "Z8WORKER1 status=0",
      "Z8WORKER1 status=\n",
      "Z8WORKER1 status=-1\n",
      "Z8WORKER1 status=256\n",
      "Z8WORKER1 status=0004\n",
      "Z8WORKER2 status=0\n",
      "z8_host: wrote x.png\n",
      "Z8WORKER1 status=4\nreason=not a token\n",
      "Z8WORKER1 status=4\nreason=\n",
      "Z8WORKER1 status=5\nmessage=a\nmessage=b\n",
      "Z8WORKER1 status=4\nmessage=a\nreason=B\n",
      "Z8WORKER1 status=5\nmessage=\n",
      "Z8WORKER1 status=5\nmessage=bad \\q escape\n",
      "Z8WORKER1 status=5\nmessage=cut \\x4\n",
      "Z8WORKER1 status=5\nmessage=raw \t tab\n",
      "Z8WORKER1 status=0\nZ8WORKER1 status=0\n",
      "Z8WORKER1 status=0\nextra\n",
      "Z8WORKER1 status=6\nshortage=disk\n",
      "Z8WORKER1 status=6\nshortage=\n",
      "Z8WORKER1 status=6\nmessage=a\nshortage=memory\n",
      "Z8WORKER1 status=6\nshortage=memory\nshortage=memory\n",
  };
  for (const char* text : cases) EXPECT_FALSE(readWorkerAnswer(text)) << text;
}

}  // namespace
}  // namespace z8::wire

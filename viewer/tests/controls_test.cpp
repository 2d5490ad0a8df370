/*
 * Checks two parts of the controls: which command a key gives with and without Ctrl, and how a
 * status line is shortened to a width. fitStatusLine() takes its measure as a function, so the
 * tests pass one that counts bytes and the expected cuts can be worked out by hand.
 */
#include "z8/view/controls.h"

#include <gtest/gtest.h>

namespace z8::view {
namespace {

// Ctrl is part of the match: O opens only with it and C copies only with it, while 1 gives the
// actual size either way.
TEST(Controls, KeysGiveTheirCommands) {
  struct Case {
    uint32_t key;
    bool control;
    Command command;
  } cases[] = {
      {'O', true, Command::open},         {'O', false, Command::none},
      {0x25, false, Command::previous},   {0x27, false, Command::next},
      {0x21, false, Command::previous},   {0x22, false, Command::next},
      {'F', false, Command::fit},         {'0', true, Command::fit},
      {'1', false, Command::actualSize},  {'1', true, Command::actualSize},
      {0xBB, false, Command::zoomIn},     {0x6B, false, Command::zoomIn},
      {0xBD, false, Command::zoomOut},    {0x6D, false, Command::zoomOut},
      {0x7A, false, Command::fullScreen}, {0x1B, false, Command::leaveFullScreen},
      {'I', false, Command::information}, {'C', true, Command::copyStatus},
      {'C', false, Command::none},        {'X', false, Command::none},
  };
  for (const Case& c : cases)
    EXPECT_EQ(commandForKey(c.key, c.control), c.command) << "key " << c.key << (c.control ? " with Ctrl" : "");
}

// One unit a byte: the ellipsis, three bytes, counts as three.
int bytes(const std::string& text) { return int(text.size()); }

TEST(Controls, AStatusLineTooLongLosesTheMiddleOfItsSubject) {
  const std::string reason = "cannot be read: No such file or directory.";
  const std::string path = "C:\\Users\\someone\\Pictures\\2026\\holiday\\day-three\\IMG_0001.heic";
  const std::string whole = path + ": " + reason;
  // A line exactly as wide as the limit is not cut.
  EXPECT_EQ(fitStatusLine(path, reason, bytes(whole), bytes), whole);
  // The reason takes 42 bytes and ": " two, which leaves 26 for the subject: 12 from its start,
  // three for the ellipsis and 11 from its end.
  const std::string fitted = fitStatusLine(path, reason, 70, bytes);
  EXPECT_EQ(fitted, "C:\\Users\\som\xE2\x80\xA6G_0001.heic: " + reason);
  EXPECT_LE(bytes(fitted), 70);
  // Far too narrow: the subject goes whole, what is said stays.
  EXPECT_EQ(fitStatusLine(path, reason, 10, bytes), "\xE2\x80\xA6: " + reason);
  // A character of several bytes is kept or dropped whole.
  const std::string name = "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC.heic";
  // Two letters of two bytes, the ellipsis, "ic" and ": x" make 4 + 3 + 2 + 3 = 12.
  const std::string cut = fitStatusLine(name, "x", 12, bytes);
  EXPECT_EQ(cut, "\xC3\xBC\xC3\xBC\xE2\x80\xA6ic: x");
  EXPECT_EQ(fitStatusLine("", reason, 5, bytes), reason);
}

}  // namespace
}  // namespace z8::view

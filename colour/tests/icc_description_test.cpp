// The name an ICC profile gives itself, read from a real profile and from damaged ones.
#include "z8/colour/icc_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "z8/bytes.h"
#include "z8/colour/display_p3_icc.h"

namespace z8::colour {
namespace {

using Bytes = std::vector<uint8_t>;

// A 128-byte header, one tag `signature` at offset 144 holding `tag`.
Bytes profileWith(uint32_t signature, const Bytes& tag, uint32_t declaredSize = 0) {
  // The header stays zero, so the rows expecting a name also require that the reader does not
  // depend on header fields. With the count and one 12-byte entry the tag starts at 128 + 4 + 12 =
  // 144.
  Bytes p(128, 0);
  appendBe32(p, 1);
  appendBe32(p, signature);
  appendBe32(p, 144);
  // A nonzero declaredSize lets the table claim a size the tag does not have.
  appendBe32(p, declaredSize ? declaredSize : uint32_t(tag.size()));
  p.insert(p.end(), tag.begin(), tag.end());
  return p;
}

Bytes version2Desc(const std::string& text) {
  Bytes t;
  appendBe32(t, fourcc("desc"));
  appendBe32(t, 0);
  // The length counts the closing NUL: "cut" is stored as 4.
  appendBe32(t, uint32_t(text.size() + 1));
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
  return t;
}

TEST(IccDescription, ReadsTheDescTagOfEitherVersion) {
  Bytes mluc;
  appendBe32(mluc, fourcc("mluc"));
  appendBe32(mluc, 0), appendBe32(mluc, 1), appendBe32(mluc, 12);
  mluc.insert(mluc.end(), {'e', 'n', 'U', 'S'});
  // Eight bytes of UTF-16BE, four characters, at offset 28 from the tag's start: 16 bytes of mluc
  // header plus the one 12-byte record.
  appendBe32(mluc, 8), appendBe32(mluc, 28);
  mluc.insert(mluc.end(), {0, 'P', 0, '3', 0x26, 0x03, 0, ' '});  // "P3", a Greek letter, a space
  struct Row {
    const char* label;
    Bytes profile;
    std::string expected;
  };
  // Neither the Greek letter nor the trailing space survives in "P3". The "cut" profile is 160
  // bytes long while its tag claims to end at 144 + 4000, and the answer must be empty, not a
  // shortened name.
  const Row rows[] = {
      {"the toolkit's Display P3 profile", displayP3IccProfile(), "Display P3"},
      {"version 2 desc", profileWith(fourcc("desc"), version2Desc("sRGB IEC61966-2.1")), "sRGB IEC61966-2.1"},
      {"mluc with a character outside ASCII", profileWith(fourcc("desc"), mluc), "P3"},
      {"longer than 64 characters", profileWith(fourcc("desc"), version2Desc(std::string(80, 'x'))),
       std::string(64, 'x')},
      {"no desc tag", profileWith(fourcc("cprt"), version2Desc("no")), ""},
      {"tag reaching past the profile", profileWith(fourcc("desc"), version2Desc("cut"), 4000), ""},
      {"header only", Bytes(128, 0), ""},
      {"shorter than a header", Bytes(20, 0), ""},
  };
  for (const auto& r : rows) EXPECT_EQ(iccDescription(r.profile), r.expected) << r.label;
}

}  // namespace
}  // namespace z8::colour

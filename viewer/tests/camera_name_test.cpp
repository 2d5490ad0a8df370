/*
 * Checks the short phrase photoName() makes from a camera's make and model. Each row of one table
 * gives both strings and the exact phrase expected, from known makers to padding, control bytes
 * and overlong words. The loop then holds every result, whatever its row, to a length limit and to
 * printable ASCII. An empty phrase is the expected answer when no usable maker is left.
 */
#include "z8/view/camera_name.h"

#include <gtest/gtest.h>

namespace z8::view {
namespace {

// The make decides first: "iPhone XR" counts because the make is Apple, while "iPhone 15" without
// a make gives nothing.
TEST(CameraName, NamesThePhotoAsPeopleDoFromTheExifMakeAndModel) {
  struct Case {
    const char* label;
    std::string make, model, said;
  } cases[] = {
      {"iPhone", "Apple", "iPhone XR", "iPhone photo"},
      {"iPad", "Apple", "iPad Pro (12.9-inch)", "iPad photo"},
      {"another Apple device", "Apple", "MacBook Pro", "Apple photo"},
      {"Apple without a model", "Apple", "", "Apple photo"},
      {"Pixel", "Google", "Pixel 7 Pro", "Pixel photo"},
      {"shouted maker", "SONY", "ILCE-7M4", "Sony photo"},
      {"maker as it is written", "Canon", "Canon EOS R5", "Canon photo"},
      {"company words", "NIKON CORPORATION", "NIKON Z 6_2", "Nikon photo"},
      {"company words joined", "CASIO COMPUTER CO.,LTD.", "EX-Z750", "Casio photo"},
      {"lowercase maker", "samsung", "SM-S918B", "Samsung photo"},
      {"acronym", "DJI", "FC3582", "DJI photo"},
      {"a brand's own spelling", "OnePlus", "CPH2449", "OnePlus photo"},
      {"a maker by another name", "LGE", "LM-G900", "LG photo"},
      {"OM System", "OM Digital Solutions", "OM-1", "OM System photo"},
      {"unknown shouted maker", "ACME OPTICAL WORKS CO., LTD.", "X1", "Acme Optical Works photo"},
      {"unknown maker in mixed case", "PhaseOne", "IQ4", "PhaseOne photo"},
      {"unknown lowercase maker", "zenfone", "", "Zenfone photo"},
      {"padding around the name", "  Canon  ", "", "Canon photo"},
      // From outside: controls, other scripts and length never reach the status line.
      {"control characters after a known maker", "SONY\r\n\x1b[2J", "", "Sony photo"},
      {"control characters in an unknown maker", "Zeta\aOptics\x1b", "", "Zeta Optics photo"},
      {"bytes of another script", "\xE4\xBD\xB3\xE8\x83\xBD Canon", "", "Canon photo"},
      {"only controls", "\x01\x02\x7F\t", "iPhone", ""},
      {"no make", "", "iPhone 15", ""},
      {"a word longer than any name", std::string(10000, 'A'), "", ""},
      {"words beyond the cap", "Alpha Beta Gamma Delta Epsilon Zeta Eta Theta", "",
       "Alpha Beta Gamma Delta Epsilon photo"},
      {"only company words", "Co., Ltd.", "", ""},
      {"a known maker's name run on", "SONYAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "", ""},
  };
  for (const Case& c : cases) {
    const std::string said = photoName({c.make, c.model});
    EXPECT_EQ(said, c.said) << c.label;
    // The cap is on the name alone, so the suffix is added to it. The eight-word row keeps five
    // words, 30 characters; a sixth, "Zeta", would make 35.
    EXPECT_LE(said.size(), kMakerNameCap + std::string(" photo").size()) << c.label;
    // Bytes from 0x80 up fail whether char is signed or not: as negative values they fall below
    // the space, as positive ones they lie above 0x7F.
    for (const char ch : said) EXPECT_TRUE(ch >= ' ' && ch < 0x7F) << c.label;
  }
}

}  // namespace
}  // namespace z8::view

// z8_heif_wrap: stores x265 pictures as a HEIF image (one picture, or a grid of them) for the
// bundled samples and the benchmark. Only the first picture of each stream is kept.
//
// usage: z8_heif_wrap OUT.heic [--nclx P,T,M,F] [--irot N] [--grid COLSxROWS --size WxH] IN.hevc...
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "z8/testing/coded_picture.h"

namespace t = z8::testing;
using z8::testing::CodedPicture;

namespace {

[[noreturn]] void usage() {
  std::fputs("usage: z8_heif_wrap OUT.heic [--nclx P,T,M,F] [--irot N] [--grid COLSxROWS --size WxH] IN.hevc...\n",
             stderr);
  std::exit(2);
}

// Splits s at sep and ends the program through usage() unless it gets exactly count decimal
// numbers: "3x2" with 'x' and 2 gives {3, 2}.
std::vector<unsigned> numbers(const std::string& s, char sep, size_t count) {
  std::vector<unsigned> out;
  size_t pos = 0;
  // The <= lets a trailing separator yield one last empty part, which is refused: in "3x", pos
  // reaches 2, the size.
  while (pos <= s.size()) {
    size_t end = s.find(sep, pos);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(pos, end - pos);
    // stoul alone would accept signs, leading spaces and trailing text. A number too large for it
    // throws instead, which main turns into status 1, not 2.
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) usage();
    out.push_back(unsigned(std::stoul(part)));
    pos = end + 1;
  }
  if (out.size() != count) usage();
  return out;
}

}  // namespace

int main(int argc, char** argv) try {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) usage();
  std::string out = args[0];
  std::vector<unsigned> nclx = {9, 16, 9, 0};
  int irot = -1;
  std::vector<unsigned> grid, size;
  std::vector<std::string> inputs;
  for (size_t i = 1; i < args.size(); ++i) {
    // Moves i onto the option's value, so the loop's own ++i then steps past it.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) usage();
      return args[++i];
    };
    if (args[i] == "--nclx")
      nclx = numbers(value(), ',', 4);
    else if (args[i] == "--irot")
      irot = int(numbers(value(), ',', 1)[0]);
    else if (args[i] == "--grid")
      grid = numbers(value(), 'x', 2);
    else if (args[i] == "--size")
      size = numbers(value(), 'x', 2);
    else
      inputs.push_back(args[i]);
  }
  // --grid and --size must come together or not at all.
  if (inputs.empty() || grid.empty() != size.empty()) usage();
  // Widened before multiplying, so the product is not cut to 32 bits. A 3x2 grid needs six inputs.
  if (!grid.empty() && inputs.size() != size_t(grid[0]) * grid[1]) usage();

  std::vector<t::PropertyRef> primaryProps = {
      {t::colrNclx(uint16_t(nclx[0]), uint16_t(nclx[1]), uint16_t(nclx[2]), nclx[3] != 0)}};
  // -1 means the option was absent, so --irot 0 still adds the property.
  if (irot >= 0) primaryProps.push_back({t::irot(uint8_t(irot)), true});

  t::HeifFile file;
  file.primary = 1;
  if (grid.empty()) {
    if (inputs.size() != 1) usage();
    CodedPicture pic = z8::testing::firstCodedPicture(t::readFile(inputs[0]));
    file.items.push_back(z8::testing::pictureItem(1, pic, primaryProps));
  } else {
    primaryProps.insert(primaryProps.begin(), {t::ispe(size[0], size[1])});
    // The option gives columns first, but rows are passed first here.
    file.items.push_back(t::gridItem(1, grid[1], grid[0], size[0], size[1], primaryProps));
    // Links item 1 to its tiles. HEIF reads this list row by row from the top left, so the inputs
    // must be given in that order.
    t::Reference dimg{"dimg", 1, {}};
    for (size_t i = 0; i < inputs.size(); ++i) {
      // Id 1 is the grid itself, so tiles start at 2.
      uint32_t id = uint32_t(i + 2);
      CodedPicture pic = z8::testing::firstCodedPicture(t::readFile(inputs[i]));
      file.items.push_back(z8::testing::pictureItem(id, pic));
      dimg.toItemIds.push_back(id);
    }
    file.references.push_back(dimg);
  }
  t::writeFile(out, file.build());
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "z8_heif_wrap: %s\n", e.what());
  return 1;
}

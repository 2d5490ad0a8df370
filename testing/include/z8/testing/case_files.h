// Request streams written to files, for another build of a program (the Windows one under Wine)
// to be run on exactly the inputs this build was tested with.
#pragma once

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

namespace z8::testing {

// FOLDER/NNN.in holds each case's standard input and FOLDER/cases.txt a "NNN label" line each.
// Cases: a range of anything with string members label and in. Returns a program status: 0, or
// 1 after a line on standard error when a file cannot be written.
template <typename Cases>
int writeCaseFiles(const std::string& folder, const Cases& cases) {
  std::ofstream list(folder + "/cases.txt");
  size_t i = 0;
  for (const auto& c : cases) {
    std::string id = std::to_string(i++);
    id.insert(0, 3 - std::min<size_t>(3, id.size()), '0');
    std::ofstream in(folder + "/" + id + ".in", std::ios::binary);
    in.write(c.in.data(), std::streamsize(c.in.size()));
    list << id << ' ' << c.label << '\n';
    if (!in || !list) {
      std::fprintf(stderr, "cannot write %s/%s.in\n", folder.c_str(), id.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace z8::testing

// Writes the process tests' request streams, and every committed fixture as a one-record stream,
// to a folder: NNN.in per stream, and cases.txt with "NNN label" lines. Another build of the
// program (the Windows one under Wine) is then run on exactly these inputs and compared with this one.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "stream_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace z8::picture_decode::test;
  std::vector<StreamCase> cases = streamCases("", "");
  const std::string end(kEnd);
  std::string all;
  for (const auto& name : z8::testing::hevcFixtureNames()) {
    cases.push_back({name + " as a one-record stream", hevcRequest(name) + end, 0, ""});
    if (z8::testing::hevcFixture(name).pictures == 1) all += hevcRequest(name);
  }
  for (const auto& name : z8::testing::av1FixtureNames()) {
    cases.push_back({name + " as a one-record stream", av1Request(name) + end, 0, ""});
    all += av1Request(name);
  }
  cases.push_back({"every one-picture fixture in one stream", all + end, 0, ""});
  const std::string folder = argv[1];
  std::ofstream list(folder + "/cases.txt");
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string id = std::to_string(i);
    id.insert(0, 3 - std::min<size_t>(3, id.size()), '0');
    std::ofstream in(folder + "/" + id + ".in", std::ios::binary);
    in.write(cases[i].in.data(), std::streamsize(cases[i].in.size()));
    list << id << ' ' << cases[i].label << '\n';
    if (!in || !list) {
      std::fprintf(stderr, "cannot write %s/%s.in\n", folder.c_str(), id.c_str());
      return 1;
    }
  }
  return 0;
}

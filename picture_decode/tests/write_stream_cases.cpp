// Writes the process tests' request streams, and every committed fixture as a one-record stream,
// to a folder: NNN.in per stream, and cases.txt with "NNN label" lines. Another build of the
// program (the Windows one under Wine) is then run on exactly these inputs and compared with this one.
#include <cstdio>
#include <string>

#include "stream_cases.h"
#include "z8/testing/case_files.h"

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
  return z8::testing::writeCaseFiles(argv[1], cases);
}

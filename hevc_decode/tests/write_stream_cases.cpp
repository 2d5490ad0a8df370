// Writes the process tests' request streams, and every committed fixture as a single request and
// as a one-record stream, to a folder: NNN.in per stream, and cases.txt with "NNN label" lines.
// Another build of the program is then run on exactly these inputs and compared with this one.
#include <cstdio>
#include <string>

#include "stream_cases.h"
#include "z8/testing/case_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace z8::hevc::test;
  std::vector<StreamCase> cases = streamCases("");
  for (const auto& name : z8::testing::hevcFixtureNames()) {
    const auto& fx = z8::testing::hevcFixture(name);
    const std::string payload = bytesOf(fx.annexB);
    cases.push_back({name + " as a single request", single(fx.width, fx.height, payload), 0, ""});
    cases.push_back(
        {name + " as a one-record stream", record(fx.width, fx.height, payload) + std::string(kEnd), 0, ""});
  }
  return z8::testing::writeCaseFiles(argv[1], cases);
}

/*
 * Turns the embedded manifest text into one key-to-value map per line. A line's "file" word then
 * selects the embedded bytes by a linear search on the file name.
 */
#include "z8/testing/fixture_manifest.h"

#include <sstream>
#include <stdexcept>

namespace z8::testing {

std::vector<ManifestFields> manifestLines(const EmbeddedFixtures& fixtures) {
  std::vector<ManifestFields> all;
  std::istringstream lines{std::string(fixtures.manifest)};
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    ManifestFields fields;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      auto eq = word.find('=');
      if (eq == std::string::npos) throw std::runtime_error("manifest word without '=': " + word);
      // Splits at the first '=', so a=b=c gives key a with value b=c. A key repeated on one line
      // keeps its last value.
      fields[word.substr(0, eq)] = word.substr(eq + 1);
    }
    all.push_back(std::move(fields));
  }
  return all;
}

const std::string& manifestField(const ManifestFields& fields, std::string_view key) {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("manifest line lacks " + std::string(key));
  return it->second;
}

// std::stoi stops at the first character that is no digit, so 12x reads as 12; text with no
// leading number throws std::invalid_argument instead.
int manifestInt(const ManifestFields& fields, std::string_view key) { return std::stoi(manifestField(fields, key)); }

std::vector<uint8_t> manifestFile(const EmbeddedFixtures& fixtures, const ManifestFields& fields) {
  const std::string& name = manifestField(fields, "file");
  for (size_t i = 0; i < fixtures.count; ++i)
    if (name == fixtures.files[i].name)
      return {fixtures.files[i].data, fixtures.files[i].data + fixtures.files[i].size};
  throw std::runtime_error("fixture file not embedded: " + name);
}

}  // namespace z8::testing

// Committed fixture files compiled into a test library by z8_embed_fixtures (testing/CMakeLists.txt),
// with the manifest that describes them: one line a fixture, as key=value words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace z8::testing {

struct EmbeddedFile {
  const char* name;
  const uint8_t* data;
  size_t size;
};

struct EmbeddedFixtures {
  const EmbeddedFile* files;
  size_t count;
  const char* manifest;
};

using ManifestFields = std::map<std::string, std::string, std::less<>>;

// Every line that is neither blank nor a comment, as its words; throws std::runtime_error for a
// word without '='.
std::vector<ManifestFields> manifestLines(const EmbeddedFixtures& fixtures);

// Throw std::runtime_error when the line lacks the key.
const std::string& manifestField(const ManifestFields& fields, std::string_view key);
int manifestInt(const ManifestFields& fields, std::string_view key);

// The bytes of the file the line's "file" word names; throws std::runtime_error when not embedded.
std::vector<uint8_t> manifestFile(const EmbeddedFixtures& fixtures, const ManifestFields& fields);

}  // namespace z8::testing

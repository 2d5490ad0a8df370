// std::filesystem paths from and to UTF-8. A path built from a plain std::string takes its bytes
// in the system's narrow encoding, which on Windows is not UTF-8; these say which one it is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace z8 {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace z8

// What people call a picture by the device that made it, from its Exif Make and Model: "iPhone
// photo", "Sony photo", "Canon photo".
#pragma once

#include <string>

#include "z8/encode/image_metadata.h"

namespace z8::view {

// The longest maker's name said; a longer one is not a name but noise, and is not shown.
inline constexpr size_t kMakerNameCap = 32;

// "<device or maker> photo" in the maker's usual spelling; empty when the Exif names no maker
// (absent, or nothing printable in it). Only printable ASCII of the Exif reaches the result.
std::string photoName(const encode::ExifCamera& camera);

}  // namespace z8::view

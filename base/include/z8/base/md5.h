// MD5 digests: the checksums the test fixtures record, and the GUID by which a JPEG's main XMP
// packet names its extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace z8 {

// Lower-case hex MD5 of a byte range.
std::string md5Hex(const uint8_t* data, size_t size);

}  // namespace z8

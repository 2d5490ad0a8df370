// What a HEIF file tells about its primary image beyond the pixels, read with the toolkit's own
// reader so that the outputs carry it: the mastering display (`mdcv`), the Exif item and the XMP
// packet (a `mime` item of type application/rdf+xml), each linked to the primary by `cdsc`.
// The file comes from outside: every size and offset is bounded, and what cannot be read is
// left out instead of failing the conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "z8/hif/properties.h"
#include "z8/wire/limits.h"

namespace z8::encode {

// The largest file read (as preflight reads), and the largest Exif and XMP kept.
inline constexpr uint64_t kMetadataFileCap = wire::kMaxInputBytes;
inline constexpr uint64_t kExifCap = 1 << 20;
inline constexpr uint64_t kXmpCap = 1 << 20;

struct ImageMetadata {
  std::optional<hif::MasteringDisplay> masteringDisplay;
  // The Exif's TIFF structure from its byte-order mark, its orientation set to 1 (normal): the
  // outputs' pixels are already turned and mirrored; after a quarter turn its ExifImageWidth and
  // ExifImageHeight are traded, as the pixels' sides are.
  std::vector<uint8_t> exif;
  // The XMP packet as the file has it, with any tiff:Orientation set to 1 for the same reason and
  // without the properties the outputs write themselves (cleanPhotoXmp); empty where the file's
  // packet is left out, and then `xmpLeftOut` says why.
  std::string xmp;
  std::string xmpLeftOut;
};

ImageMetadata readImageMetadata(std::span<const uint8_t> file);
// Reads the file (`path` in UTF-8) first; a file that cannot be read, or is larger than the cap,
// has none.
ImageMetadata readImageMetadataFile(const std::string& path);

// Sets the Orientation entry of a TIFF structure's first directory to 1 in place, where there
// is one (of any integer type), and where `quarterTurned` trades the Exif directory's ExifImageWidth and
// ExifImageHeight; false when the structure is not one (no byte-order mark, directory out of
// bounds).
bool normaliseExifOrientation(std::vector<uint8_t>& tiff, bool quarterTurned = false);

// The camera that made the picture: the Make and Model (ASCII) entries of a TIFF structure's first
// directory, each up to its first NUL and at most kExifCameraTextCap bytes, as the file holds them
// (any byte but NUL: whoever shows them cleans them); empty where absent or out of bounds.
inline constexpr size_t kExifCameraTextCap = 256;
struct ExifCamera {
  std::string make, model;
};
ExifCamera readExifCamera(std::span<const uint8_t> tiff);

}  // namespace z8::encode

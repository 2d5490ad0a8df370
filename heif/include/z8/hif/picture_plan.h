// What the general road decodes and shows of a file's primary image: the coded items and how they
// are laid out, the geometry in the file's order, the colour and the alpha image. A pure reading
// of a Document: it judges nothing beyond what the standard requires and the limits below, so that
// every picture the formats allow gets a plan, and everything else a sentence saying why not.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "z8/hif/document.h"
#include "z8/hif/properties.h"

namespace z8::hif {

// A 100 MP panorama and a 200 MP phone still (16,320 x 12,240) fit with room; above that a
// picture outgrows an ordinary desktop's memory (16-bit RGB at this cap is 1.5 GiB). A side of
// 65,535 is the most that every output format of the host (JPEG's 16-bit sizes) can hold.
inline constexpr uint32_t kMaxPictureSide = 65535;
inline constexpr uint64_t kMaxPicturePixels = 268435456;
// One coded image: the largest picture the highest levels of HEVC and AV1 define (level 6.2 and
// 6.3: 35,651,584 luma samples), each side at most 16,384.
inline constexpr uint32_t kMaxCodedSide = 16384;
inline constexpr uint64_t kMaxCodedPixels = 35651584;
// Every coded image of a plan together, alpha included: a grid may overhang its picture.
inline constexpr uint64_t kMaxDecodedPixels = 2 * kMaxPicturePixels;
// The standard's clean aperture, rotation and mirror, with room for files that repeat one.
inline constexpr size_t kMaxTransforms = 8;

enum class Codec : uint8_t { hevc, av1 };

// One coded item to decode.
struct CodedInput {
  uint32_t itemId = 0;
  Codec codec = Codec::hevc;
  ByteSpan config;                                // the hvcC or av1C content, in the parsed buffer
  uint32_t width = 0, height = 0;                 // from ispe
  uint8_t bitDepth = 8;                           // luma, from the configuration
  uint8_t chromaFormatIdc = 1;                    // 0 4:0:0, 1 4:2:0, 2 4:2:2, 3 4:4:4
  std::vector<std::span<const uint8_t>> payload;  // the item's extents in the parsed buffer, in order
};

enum class LayoutKind : uint8_t { single, grid, overlay };

// How the coded inputs make one picture of width x height.
struct ImageLayout {
  LayoutKind kind = LayoutKind::single;
  uint32_t itemId = 0;  // the coded, grid or iovl item
  uint32_t width = 0, height = 0;
  uint32_t rows = 1, columns = 1;  // grid: `inputs` row by row, each of the first input's size
  std::vector<CodedInput> inputs;
  std::vector<OverlayOffset> offsets;  // overlay: where each input's top left corner lies
  uint16_t fill[4] = {0, 0, 0, 0};     // overlay: the canvas's red, green, blue, alpha
};

struct Transform {
  enum class Kind : uint8_t { crop, rotate, mirror };
  Kind kind = Kind::crop;
  CropRect crop;             // crop: inside the picture as it is at this step
  uint8_t quarterTurns = 0;  // rotate: anticlockwise
  uint8_t axis = 0;          // mirror: 0 about the vertical axis (left and right swap), 1 the horizontal
};

struct PlanColour {
  std::optional<Nclx> nclx;
  std::optional<IccProfile> icc;  // may come with an nclx, which then gives the matrix and range
  uint32_t fromItemId = 0;        // the primary, or the first input of a derived image without any
};

struct AlphaPlan {
  ImageLayout layout;          // of the master's size; the master's transforms apply to it too
  bool premultiplied = false;  // a `prem` reference from the master to it
};

struct PicturePlan {
  ImageLayout image;
  std::vector<Transform> transforms;  // in the order the primary's associations list them
  uint32_t width = 0, height = 0;     // after the transforms
  PlanColour colour;
  std::optional<AlphaPlan> alpha;
  std::optional<PixelInformation> pixi;  // when present and well formed; informative only
};

enum class PlanProblem : uint8_t {
  none,
  primaryUndescribed,  // the primary item has no item information
  primaryType,         // the primary is neither HEVC, AV1, a grid nor an overlay
  inputType,           // an input of a grid or overlay is not a coded HEVC or AV1 item
  missingConfig,
  badConfig,
  missingExtents,
  codedTooLarge,
  unreadablePayload,
  badDescriptor,  // a grid's or overlay's payload
  badReferences,  // a derived image's inputs, or too many of them
  tileSizes,
  gridCoverage,
  pictureTooLarge,
  inputTransform,     // a tile, an overlay input or an alpha image with its own geometry
  essentialProperty,  // essential, and not known to this reader
  badTransform,
  tooManyTransforms,
  badColour,
  alphaSize,
  decodedTooLarge,
};

struct PlanResult {
  std::optional<PicturePlan> plan;
  PlanProblem problem = PlanProblem::none;
  uint32_t itemId = 0;    // the item the problem lies in
  uint32_t itemType = 0;  // primaryType, inputType: the item's type; essentialProperty: the property's
};

// Reads the plan of `doc`'s primary image; `span` is the buffer it was parsed from, which holds the
// grid and overlay payloads. Checks run in the order above within each item: the first decides.
PlanResult planPicture(const Document& doc, ByteSpan span);

// The reason as words a person can act on, without a final full stop: "its primary image is of
// type 'jpeg', neither HEVC nor AV1".
std::string describePlanProblem(const PlanResult& result);

}  // namespace z8::hif

/*
 * Turns a HEIF or AVIF file held in memory into RGB pixels, with an alpha plane where the file has
 * one. The file is parsed into a plan, the coded pictures go to a separate decoder process, and
 * its reply is checked and then converted, placed on a canvas and transformed here. Colour and
 * alpha inputs travel in one list and their records come back in that order, so position alone
 * ties a record to its input. Samples are not copied out of the replies, so the replies must stay
 * in memory until conversion is done. A step that fails ends the work with a Failure that carries
 * an exit status and a message.
 */
#include "z8/road/general_road.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

#include "z8/base/child_process.h"
#include "z8/colour/colour_conversion.h"
#include "z8/colour/matrix_coefficients.h"
#include "z8/hif/av1.h"
#include "z8/hif/hevc.h"
#include "z8/wire/picture_decode.h"
#include "z8/base/thread_share.h"
#include "z8/bytes.h"

namespace z8::road {
namespace {

// The code point that says "unspecified" for primaries, transfer and matrix alike; chooseColour
// skips it and looks further.
constexpr uint32_t kUnspecified = 2;
// Used in messages only; the program that is run is the path in the options.
constexpr char kDecoderName[] = "z8_picture_decode";

// For failures put down to the file or its coded data; trouble with the decoder program itself
// gets other statuses.
Failure refused(std::string why) { return {ExitStatus::refused, std::move(why)}; }

// The bitstream of one coded item as the decoder takes it: HEVC as Annex B behind the hvcC's
// parameter sets, AV1 as the configuration OBUs, then the item's OBUs.
bool appendBitstream(const hif::CodedInput& input, std::vector<uint8_t>& out) {
  // Bytes already appended stay in `out` when a later step fails, so the caller has to drop the
  // whole buffer on false.
  if (input.codec == hif::Codec::av1) {
    auto config = hif::parseAv1Config(input.config);
    if (!config) return false;
    out.insert(out.end(), config->configObus.data, config->configObus.data + config->configObus.length);
    for (const auto& piece : input.payload) out.insert(out.end(), piece.begin(), piece.end());
    return true;
  }
  hif::HevcConfig config;
  if (!hif::parseHevcConfig(input.config.data, input.config.length, config)) return false;
  auto size = hif::walkTileBitstream(config, input.payload, wire::kPictureMaxPayload, [&](const uint8_t* p, size_t n) {
    out.insert(out.end(), p, p + n);
    return true;
  });
  return size.has_value();
}

// One reply record read in place.
struct DecodedRecord {
  wire::PictureFrameHeader header;
  wire::PicturePlanes planes;
  // Points into a reply buffer the record does not own; GeneralRoad keeps that buffer in replies_.
  const uint8_t* samples = nullptr;
};

// Gives 0 to 3, the numbers RecordConverter branches on and chromaName uses as an index. A wire
// value not listed counts as 4:4:4.
uint32_t chromaOf(uint32_t wireChroma) {
  switch (wireChroma) {
    case wire::kPictureChroma400: return 0;
    case wire::kPictureChroma420: return 1;
    case wire::kPictureChroma422: return 2;
    default: return 3;
  }
}

// Reads one sample of plane p at (x, y).
inline uint32_t sampleAt(const DecodedRecord& r, const uint8_t* plane, uint32_t p, uint32_t x, uint32_t y) {
  // Rows are rowBytes apart, and two-byte samples have their low byte first: bytes 0x34, 0x02 read
  // as 0x0234.
  const uint8_t* row = plane + size_t(y) * r.planes.rowBytes[p];
  if (r.header.sampleSize == 1) return row[x];
  return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
}

// Converts the samples of one decoded picture into the canvas, the picture's top left corner at
// (left, top) of it, only what falls inside.
class RecordConverter {
 public:
  RecordConverter(const DecodedRecord& r, const colour::YcbcrMatrix& matrix, bool fullRange) : r_(r), matrix_(matrix) {
    const uint32_t depth = r.header.bitDepth;
    // Limited range constants are given for 8 bits and scaled up to the depth. At 10 bits the
    // scale is 4, so luma has offset 64 and range 876: code 940 becomes (940 - 64) / 876 = 1. The
    // shift needs a depth of at least 8, which readReply has checked.
    const double scale = double(1u << (depth - 8));
    const double maxCode = double((1u << depth) - 1);
    lumaOffset_ = float(fullRange ? 0 : 16 * scale);
    lumaRange_ = float(fullRange ? maxCode : 219 * scale);
    chromaOffset_ = float(fullRange ? double(1u << (depth - 1)) : 128 * scale);
    chromaRange_ = float(fullRange ? maxCode : 224 * scale);
    const double kr = matrix.kr, kb = matrix.kb, kg = 1 - kr - kb;
    // With kr = 0.299 and kb = 0.114 these become 1.402 and 1.772, and the two green factors below
    // about 0.344 and 0.714.
    crToR_ = float(2 * (1 - kr));
    cbToB_ = float(2 * (1 - kb));
    // Guards the division; without a positive green weight both green factors stay 0.
    if (kg > 0) {
      cbToG_ = float(kb * 2 * (1 - kb) / kg);
      crToG_ = float(kr * 2 * (1 - kr) / kg);
    }
    // The planes lie one after another in the record, each starting where the rows of the one
    // before end. A picture with one plane leaves the other pointers null, and the chroma_ == 0
    // paths never read them.
    plane_[0] = r.samples;
    for (uint32_t p = 1; p < r.planes.count; ++p)
      plane_[p] = plane_[p - 1] + size_t(r.planes.rowBytes[p - 1]) * r.planes.height[p - 1];
    chroma_ = chromaOf(r.header.chroma);
    // Only subsampled chroma needs taps: one per luma column, and for 4:2:0 also one per luma row.
    // They are worked out once here and then only read, so threads can share a converter.
    if (chroma_ == 1 || chroma_ == 2) {
      across_ = colour::horizontalTaps(r.header.width, r.planes.width[1], r.header.chromaLocation);
      if (chroma_ == 1) down_ = colour::verticalTaps(r.header.height, r.planes.height[1], r.header.chromaLocation);
    }
  }

  // Rows [y0, y1) of the picture into `canvas`: each row's samples read once into floats (chroma
  // upsampled as the taps say), then the matrix over the row.
  void rows(uint32_t y0, uint32_t y1, int64_t left, int64_t top, picture::RgbImage& canvas) const {
    const uint32_t w = r_.header.width;
    // Clips to the canvas in picture columns. With left = -10, a picture 200 wide and a canvas 100
    // wide, x runs from 10 to 109 and lands on canvas columns 0 to 99.
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(w, int64_t(canvas.width) - left);
    if (x0 >= x1) return;
    // Scratch rows belong to the call, so bands running at the same time on one converter do not
    // disturb each other. For 4:0:0 cb and cr stay zero and are not used.
    std::vector<float> luma(w), cb(w), cr(w), near(r_.planes.width[1] + 1), far(r_.planes.width[1] + 1);
    for (uint32_t y = y0; y < y1; ++y) {
      const int64_t cy = top + y;
      if (cy < 0 || cy >= int64_t(canvas.height)) continue;
      load(0, y, luma.data(), w);
      if (chroma_ != 0) {
        chromaRow(1, y, cb.data(), near, far);
        chromaRow(2, y, cr.data(), near, far);
      }
      uint8_t* out = canvas.row(uint32_t(cy));
      for (int64_t x = x0; x < x1; ++x) {
        float rgb[3] = {0, 0, 0};
        pixel(luma[x], cb[x], cr[x], rgb);
        store(out, size_t(left + x), rgb, canvas.bitDepth);
      }
    }
  }

 private:
  // `count` codes of plane p's row as floats.
  void load(uint32_t p, uint32_t row, float* out, uint32_t count) const {
    const uint8_t* src = plane_[p] + size_t(row) * r_.planes.rowBytes[p];
    if (r_.header.sampleSize == 1) {
      for (uint32_t i = 0; i < count; ++i) out[i] = src[i];
    } else {
      for (uint32_t i = 0; i < count; ++i) out[i] = float(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8);
    }
  }

  // Plane p's codes at every luma column of row y.
  void chromaRow(uint32_t p, uint32_t y, float* out, std::vector<float>& near, std::vector<float>& far) const {
    // At 4:4:4 the row is copied straight through. Otherwise `near` ends up holding one row of
    // chroma at its own width, and the loop at the end stretches that to the luma width.
    const uint32_t cw = r_.planes.width[p];
    if (chroma_ == 3) return load(p, y, out, cw);
    if (chroma_ == 2) {
      load(p, y, near.data(), cw);
    } else {
      // A 4:2:0 luma row lies between two chroma rows, so these are blended first. Weights count
      // in quarters: farWeight 1 gives 0.75 of the near row and 0.25 of the far one.
      const colour::ChromaTap& v = down_[y];
      load(p, v.near, near.data(), cw);
      load(p, v.far, far.data(), cw);
      const float wf = float(v.farWeight) / 4, wn = 1 - wf;
      for (uint32_t i = 0; i < cw; ++i) near[i] = wn * near[i] + wf * far[i];
    }
    for (uint32_t x = 0; x < r_.header.width; ++x) {
      const colour::ChromaTap& h = across_[x];
      // The same quarter weights across the row: near 100, far 120 and farWeight 1 give (3 * 100 +
      // 120) / 4 = 105. Both indices go into `near`, which already holds the vertical blend.
      out[x] = ((4.0f - float(h.farWeight)) * near[h.near] + float(h.farWeight) * near[h.far]) / 4;
    }
  }

  // Results may fall outside 0 to 1, for instance from limited range codes below the offset;
  // store() clamps them.
  void pixel(float lumaCode, float cbCode, float crCode, float rgb[3]) const {
    const float yv = (lumaCode - lumaOffset_) / lumaRange_;
    if (chroma_ == 0) {
      rgb[0] = rgb[1] = rgb[2] = yv;
      return;
    }
    switch (matrix_.kind) {
      case colour::YcbcrMatrix::Kind::identity:
        // G', B', R', each quantised as luma is.
        rgb[1] = yv;
        // The second and third planes hold colour here, not differences, so they take the luma
        // offset and range instead of the chroma ones.
        rgb[2] = (cbCode - lumaOffset_) / lumaRange_;
        rgb[0] = (crCode - lumaOffset_) / lumaRange_;
        return;
      case colour::YcbcrMatrix::Kind::ycgco: {
        const float cg = (cbCode - chromaOffset_) / chromaRange_, co = (crCode - chromaOffset_) / chromaRange_;
        const float t = yv - cg;
        rgb[1] = yv + cg;
        rgb[2] = t - co;
        rgb[0] = t + co;
        return;
      }
      case colour::YcbcrMatrix::Kind::weights: {
        const float cb = (cbCode - chromaOffset_) / chromaRange_, cr = (crCode - chromaOffset_) / chromaRange_;
        rgb[0] = yv + crToR_ * cr;
        rgb[2] = yv + cbToB_ * cb;
        rgb[1] = yv - cbToG_ * cb - crToG_ * cr;
        return;
      }
    }
  }

  static void store(uint8_t* row, size_t x, const float rgb[3], unsigned bits) {
    for (int c = 0; c < 3; ++c) {
      // Clamping comes before the cast, since converting a negative or too large float to an
      // unsigned integer is undefined. Adding 0.5 rounds to nearest: 0.5 at 8 bits gives 127.5 +
      // 0.5 = 128.
      const float v = std::clamp(rgb[c], 0.0f, 1.0f);
      if (bits == 8) {
        row[3 * x + c] = uint8_t(v * 255 + 0.5f);
      } else {
        const uint32_t word = uint32_t(v * 65535 + 0.5f);
        // Wide samples are stored high byte first, the reverse of the decoder's order;
        // unpremultiply reads them back the same way.
        row[6 * x + 2 * c] = uint8_t(word >> 8);
        row[6 * x + 2 * c + 1] = uint8_t(word);
      }
    }
  }

  // A reference, so records_ must not grow or be cleared while a converter is in use.
  const DecodedRecord& r_;
  colour::YcbcrMatrix matrix_;
  float lumaOffset_ = 0, lumaRange_ = 1, chromaOffset_ = 0, chromaRange_ = 1;
  // G' = Y' - Kb (2 - 2Kb) / Kg Cb - Kr (2 - 2Kr) / Kg Cr, from the luma equation.
  float crToR_ = 0, cbToB_ = 0, cbToG_ = 0, crToG_ = 0;
  const uint8_t* plane_[3] = {nullptr, nullptr, nullptr};
  uint32_t chroma_ = 0;
  std::vector<colour::ChromaTap> across_, down_;
};

// Pixel (x, y) of `from` copied to (tx, ty) of `to`; both of the same depth.
void copyPixel(const picture::RgbImage& from, uint32_t x, uint32_t y, picture::RgbImage& to, uint32_t tx, uint32_t ty) {
  // The size is taken from the source, so both images also need the same number of channels.
  const size_t bytes = from.pixelBytes();
  std::memcpy(to.row(ty) + tx * bytes, from.row(y) + x * bytes, bytes);
}

// Returns a new image and leaves the input alone. Depth and channel count carry over, so the same
// code serves the colour canvas and the one-channel alpha.
picture::RgbImage applyTransform(const picture::RgbImage& in, const hif::Transform& t) {
  picture::RgbImage out;
  const uint32_t w = in.width, h = in.height;
  switch (t.kind) {
    case hif::Transform::Kind::crop:
      // The rectangle has to lie inside the input, because whole rows are copied without clipping.
      out.allocate(t.crop.width, t.crop.height, in.bitDepth, in.channels);
      for (uint32_t y = 0; y < out.height; ++y)
        std::memcpy(out.row(y), in.row(t.crop.top + y) + size_t(t.crop.left) * in.pixelBytes(), out.rowBytes());
      return out;
    case hif::Transform::Kind::rotate: {
      // Anticlockwise: source (x, y) lands at q=1: (y, w-1-x); q=2: (w-1-x, h-1-y); q=3: (h-1-y, x).
      const uint32_t q = t.quarterTurns % 4;
      // Odd turns swap width and height. A 3 by 2 image turned once becomes 2 by 3, and its top
      // right pixel (2, 0) lands at (0, 3 - 1 - 2) = (0, 0), the top left.
      if (q % 2 == 1)
        out.allocate(h, w, in.bitDepth, in.channels);
      else
        out.allocate(w, h, in.bitDepth, in.channels);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          switch (q) {
            case 0: copyPixel(in, x, y, out, x, y); break;
            case 1: copyPixel(in, x, y, out, y, w - 1 - x); break;
            case 2: copyPixel(in, x, y, out, w - 1 - x, h - 1 - y); break;
            default: copyPixel(in, x, y, out, h - 1 - y, x); break;
          }
        }
      return out;
    }
    case hif::Transform::Kind::mirror:
      out.allocate(w, h, in.bitDepth, in.channels);
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
          if (t.axis == 0)
            copyPixel(in, x, y, out, w - 1 - x, y);  // about the vertical axis: left and right swap
          else
            copyPixel(in, x, y, out, x, h - 1 - y);
        }
      return out;
  }
  return out;
}

const char* chromaName(uint32_t idc) {
  static const char* names[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};
  // The mask keeps the index inside the four names.
  return names[idc & 3];
}

// Holds the state of one decode: decode() fills replies_ and records_, and the conversion steps
// read them. An object is meant for a single run(), since records are appended and a failed run
// leaves its own behind.
class GeneralRoad {
 public:
  GeneralRoad(std::span<const uint8_t> file, const GeneralOptions& options) : file_(file), opt_(options) {}

  Outcome<GeneralPicture> run() {
    hif::Document doc;
    if (!hif::parseDocument(file_.data(), file_.size(), hif::ParseMode::lenient, doc))
      return refused("it is not a HEIF or AVIF file this reader can read, or its index is damaged");
    hif::PlanResult planned = hif::planPicture(doc, {file_.data(), file_.size()});
    if (!planned.plan) return refused(hif::describePlanProblem(planned));
    const hif::PicturePlan& plan = *planned.plan;
    const hif::ImageLayout& image = plan.image;

    // Colour inputs first, alpha inputs after them. convertAll counts on this to find its records
    // from index 0, and the alpha records start at image.inputs.size().
    std::vector<hif::CodedInput> inputs = image.inputs;
    if (plan.alpha) inputs.insert(inputs.end(), plan.alpha->layout.inputs.begin(), plan.alpha->layout.inputs.end());
    Outcome<> decoded = decode(inputs);
    if (!decoded.ok()) return decoded.failure();

    GeneralPicture out;
    const wire::PictureFrameHeader& first = records_.front().header;
    // One colour description, taken from the plan and the first picture, applies to every colour
    // input, so tiles cannot differ in matrix or range.
    out.colour = chooseColour(plan.colour, first.colourPrimaries, first.transferCharacteristics,
                              first.matrixCoefficients, first.fullRange != 0);
    auto matrix = colour::matrixFor(out.colour.matrix, out.colour.primaries);
    if (!matrix) {
      // A matrix outside the tables (ICtCp, the constant-luminance ones): the common assumption.
      out.colour.matrix = hif::cicp::kMatrixSmpte170;
      // Only the matrix is replaced in the result; the primaries given here serve the lookup and
      // out.colour.primaries keeps its value.
      matrix = colour::matrixFor(hif::cicp::kMatrixSmpte170, hif::cicp::kPrimariesBt709);
    }
    picture::RgbImage canvas;
    canvas.allocate(image.width, image.height, out.colour.hdr() ? 16 : 8);
    fillCanvas(image, canvas);
    convertAll(image, *matrix, out.colour.fullRange, canvas);
    std::optional<picture::RgbImage> alpha;
    if (plan.alpha) {
      alpha.emplace();
      // Same size and depth as the canvas, which lets unpremultiply walk both images with one set
      // of indices and one sample width.
      alpha->allocate(image.width, image.height, canvas.bitDepth, 1);
      convertAlpha(plan.alpha->layout, {records_.data() + image.inputs.size(), plan.alpha->layout.inputs.size()},
                   *alpha);
      if (plan.alpha->premultiplied) unpremultiply(canvas, *alpha);
    }
    records_.clear();
    replies_.clear();
    // Order matters, as a crop after a rotation refers to the rotated image. Alpha goes through
    // the same steps to stay aligned with the colour.
    for (const hif::Transform& t : plan.transforms) {
      canvas = applyTransform(canvas, t);
      if (alpha) alpha = applyTransform(*alpha, t);
    }
    out.rgb = std::move(canvas);
    out.alpha = std::move(alpha);
    out.coded = describe(image, first);
    return out;
  }

 private:
  // Requests in runs under the decoder's stream bounds, one child after another; the decoder
  // spreads each run's pictures over the processors itself.
  Outcome<> decode(const std::vector<hif::CodedInput>& inputs) {
    size_t begin = 0;
    while (begin < inputs.size()) {
      size_t end = begin;
      uint64_t pixels = 0;
      // Takes inputs while both the record count and the pixel sum fit. If the pixel bound were
      // 100, inputs of 40, 40 and 40 would make one run of two and one of one. The sum is 64 bits
      // wide so that it does not wrap.
      while (end < inputs.size() && end - begin < wire::kPictureMaxRecords &&
             pixels + uint64_t(inputs[end].width) * inputs[end].height <= wire::kPictureStreamMaxPixels) {
        pixels += uint64_t(inputs[end].width) * inputs[end].height;
        ++end;
      }
      // Not even one input fitted, so going on would loop without progress.
      if (end == begin) return refused("a coded image is larger than the decoder takes");
      if (Outcome<> run = runDecoder({inputs.data() + begin, end - begin}, pixels); !run.ok()) return run;
      begin = end;
    }
    return Passed{};
  }

  Outcome<> runDecoder(std::span<const hif::CodedInput> inputs, uint64_t pixels) {
    std::vector<uint8_t> request = buildPictureRequests(inputs);
    if (request.empty()) return refused("the coded data or the decoder configuration of an image is damaged");
    // The largest reply: every picture 4:4:4 at two bytes a sample.
    uint64_t cap = wire::kMagicBytes;
    // Six bytes a pixel is three planes of two bytes: 1920 by 1080 allows 12441600 bytes of
    // samples.
    for (const auto& in : inputs) cap += wire::kPictureFrameHeaderBytes + uint64_t(in.width) * in.height * 6;
    ChildInput input;
    input.bytes = request;
    ChildOutput output;
    output.cap = size_t(cap);
    // Time grows with the work: the base, a share for each million pixels, and two seconds for
    // each 1048576 bytes of request, so a request of 3 MiB adds 6 seconds.
    output.deadlineSeconds = opt_.deadlineBaseSeconds + opt_.deadlineSecondsPerMegapixel * double(pixels) / 1e6 +
                             2 * double(request.size()) / 1048576.0;
    ChildResult r = runChild(opt_.decoder, {}, input, output);
    if (!r.started)
      return Failure{ExitStatus::programMissing,
                     "cannot run " + std::string(kDecoderName) + " (" + opt_.decoder + "): " + r.startError + "."};
    // Time and overflow are looked at before the signal and the exit status, which may be no more
    // than their consequence, so the message names the cause.
    if (r.timedOut)
      return Failure{
          ExitStatus::programTimedOut,
          std::string(kDecoderName) + " did not finish in the time z8_host allows for its input and was ended."};
    if (r.outputOverflow)
      return Failure{ExitStatus::protocolError,
                     std::string(kDecoderName) + " wrote more output than its format allows."};
    if (!r.exited)
      return Failure{ExitStatus::programFailed,
                     std::string(kDecoderName) + " was ended by signal " + std::to_string(r.signal) + "."};
    // These two statuses are put down to the pictures and refuse the file; other nonzero statuses
    // count as a failure of the program.
    if (r.exitStatus == wire::kPictureDecoderFailure || r.exitStatus == wire::kPictureDecoderTooLarge)
      return refused("its pictures cannot be decoded: " + std::string(kDecoderName) + " says " +
                     std::string(wire::pictureDecoderStatusMeaning(r.exitStatus)));
    if (r.exitStatus != wire::kPictureDecoderSuccess)
      return Failure{ExitStatus::programFailed,
                     std::string(kDecoderName) + " failed with exit status " + std::to_string(r.exitStatus) + " (" +
                         std::string(wire::pictureDecoderStatusMeaning(r.exitStatus)) + ")."};
    // Stored before it is read, because the records point into it. When replies_ grows later the
    // inner vectors are moved, which keeps their heap buffers and so those pointers valid.
    replies_.push_back(std::move(r.out));
    return readReply(replies_.back(), inputs);
  }

  // Expects exactly one record for each input, in request order, then the end marker and nothing
  // more. Each record is checked against its input before it joins records_.
  Outcome<> readReply(const std::vector<uint8_t>& reply, std::span<const hif::CodedInput> inputs) {
    const Failure malformed{ExitStatus::protocolError,
                            std::string(kDecoderName) + "'s answer does not follow its format or the request."};
    ByteCursor c(reply.data(), 0, reply.size());
    for (const auto& in : inputs) {
      const uint8_t* magic = c.take(wire::kMagicBytes);
      DecodedRecord record;
      if (!magic || std::memcmp(magic, wire::kPictureFrameMagic.data(), wire::kMagicBytes) != 0 ||
          !wire::readFields(c, wire::kPictureFrameFields, record.header))
        return malformed;
      const wire::PictureFrameHeader& h = record.header;
      const uint32_t codec = in.codec == hif::Codec::av1 ? wire::kPictureCodecAv1 : wire::kPictureCodecHevc;
      // Later code leans on these checks: the depth bounds keep its shifts in range, the size
      // match makes tile positions right, and the equal byte counts keep plane pointers inside the
      // record's samples.
      if (h.codec != codec || h.width != in.width || h.height != in.height || h.bitDepth < 8 || h.bitDepth > 12 ||
          h.sampleSize != (h.bitDepth == 8 ? 1u : 2u) ||
          !wire::picturePlanes(h.width, h.height, h.chroma, h.sampleSize, record.planes) ||
          record.planes.bytes != h.sampleBytes)
        return malformed;
      record.samples = c.take(h.sampleBytes);
      if (!record.samples) return malformed;
      records_.push_back(record);
    }
    const uint8_t* end = c.take(wire::kMagicBytes);
    if (!end || std::memcmp(end, wire::kPictureEndMarker.data(), wire::kMagicBytes) != 0 || c.remaining() != 0)
      return malformed;
    return Passed{};
  }

  // An overlay's canvas starts as its fill colour; a grid's tiles cover all of it.
  static void fillCanvas(const hif::ImageLayout& image, picture::RgbImage& canvas) {
    if (image.kind != hif::LayoutKind::overlay) return;
    for (uint32_t y = 0; y < canvas.height; ++y) {
      uint8_t* row = canvas.row(y);
      for (uint32_t x = 0; x < canvas.width; ++x)
        for (int c = 0; c < 3; ++c) {
          if (canvas.bitDepth == 8) {
            // Fill values have 16 bits; adding half the divisor rounds to nearest. 32768 gives
            // (32768 * 255 + 32767) / 65535 = 128.
            row[3 * x + c] = uint8_t((uint32_t(image.fill[c]) * 255 + 32767) / 65535);
          } else {
            row[6 * x + 2 * c] = uint8_t(image.fill[c] >> 8);
            row[6 * x + 2 * c + 1] = uint8_t(image.fill[c]);
          }
        }
    }
  }

  // Every input's rows in bands of 64, shared among the threads; bands of one input never meet,
  // and an overlay's later inputs cover earlier ones, so overlays convert in input order.
  void convertAll(const hif::ImageLayout& image, const colour::YcbcrMatrix& matrix, bool fullRange,
                  picture::RgbImage& canvas) {
    const size_t count = image.inputs.size();
    std::vector<RecordConverter> converters;
    converters.reserve(count);
    // Converter i belongs to record i and to input i. Only colour inputs are counted, so alpha
    // records further on are left out.
    for (size_t i = 0; i < count; ++i) converters.emplace_back(records_[i], matrix, fullRange);
    auto origin = [&](size_t i) -> std::pair<int64_t, int64_t> {
      if (image.kind == hif::LayoutKind::overlay) return {image.offsets[i].x, image.offsets[i].y};
      // Tiles run row by row. With 4 columns of 512 by 512 tiles, input 6 sits in column 2 of row
      // 1, at (1024, 512). Parts beyond the canvas edge are clipped in rows().
      if (image.kind == hif::LayoutKind::grid)
        return {int64_t(i % image.columns) * records_[i].header.width,
                int64_t(i / image.columns) * records_[i].header.height};
      return {0, 0};
    };
    constexpr uint32_t kBand = 64;
    auto runBands = [&](size_t firstInput, size_t endInput) {
      std::vector<std::pair<size_t, uint32_t>> bands;
      // A picture 150 rows high gives bands starting at 0, 64 and 128, the last one 22 rows long.
      for (size_t i = firstInput; i < endInput; ++i)
        for (uint32_t y = 0; y < records_[i].header.height; y += kBand) bands.push_back({i, y});
      std::atomic<size_t> next{0};
      std::exception_ptr thrown;
      auto work = [&] {
        try {
          // The atomic counter hands each band to one thread, so quick threads simply take more
          // bands.
          for (size_t k; (k = next++) < bands.size();) {
            const auto [i, y] = bands[k];
            const auto [left, top] = origin(i);
            converters[i].rows(y, std::min(y + kBand, records_[i].header.height), left, top, canvas);
          }
        } catch (...) { thrown = std::current_exception(); }
      };
      const unsigned threads = std::clamp<unsigned>(opt_.threads, 1, 64);
      // No more threads than bands, but at least one even when there are none. A thread setting of
      // 0 counts as 1.
      runOnThreads(std::max<size_t>(1, std::min<size_t>(threads, bands.size())), [&](size_t) { work(); });
      if (thrown) std::rethrow_exception(thrown);
    };
    if (image.kind == hif::LayoutKind::overlay) {
      for (size_t i = 0; i < count; ++i) runBands(i, i + 1);
    } else {
      runBands(0, count);
    }
  }

  // The alpha image's luma as coverage, its own range flag deciding how its codes map; an
  // overlay's canvas is transparent where no input lies.
  static void convertAlpha(const hif::ImageLayout& layout, std::span<const DecodedRecord> records,
                           picture::RgbImage& alpha) {
    // Zero coverage is the starting state, so pixels that no input reaches stay transparent.
    std::fill(alpha.bytes.begin(), alpha.bytes.end(), 0);
    std::fill(alpha.words.begin(), alpha.words.end(), 0);
    const double top = alpha.bitDepth == 8 ? 255 : 65535;
    for (size_t i = 0; i < records.size(); ++i) {
      const DecodedRecord& r = records[i];
      const uint32_t depth = r.header.bitDepth;
      const double scale = double(1u << (depth - 8));
      const bool full = r.header.fullRange != 0;
      // An 8-bit limited range code of 235 gives (235 - 16) / 219 = 1 and is stored as 255; in
      // full range the same code stays 235.
      const double offset = full ? 0 : 16 * scale, range = full ? double((1u << depth) - 1) : 219 * scale;
      int64_t left = 0, topRow = 0;
      if (layout.kind == hif::LayoutKind::overlay) {
        left = layout.offsets[i].x, topRow = layout.offsets[i].y;
      } else if (layout.kind == hif::LayoutKind::grid) {
        left = int64_t(i % layout.columns) * r.header.width, topRow = int64_t(i / layout.columns) * r.header.height;
      }
      for (uint32_t y = 0; y < r.header.height; ++y) {
        const int64_t ay = topRow + y;
        if (ay < 0 || ay >= int64_t(alpha.height)) continue;
        uint8_t* out = alpha.row(uint32_t(ay));
        for (uint32_t x = 0; x < r.header.width; ++x) {
          const int64_t ax = left + x;
          if (ax < 0 || ax >= int64_t(alpha.width)) continue;
          // Clamped before scaling, so codes outside the nominal range become fully clear or fully
          // opaque. Where overlay inputs overlap, the later one replaces the coverage and does not
          // blend with it.
          const double v = std::clamp((sampleAt(r, r.samples, 0, x, y) - offset) / range, 0.0, 1.0);
          const uint32_t code = uint32_t(std::lrint(v * top));
          if (alpha.bitDepth == 8)
            out[ax] = uint8_t(code);
          else
            storeBe16(out + 2 * ax, code);
        }
      }
    }
  }

  // Colour divided by coverage where the file stored it multiplied; no coverage leaves black.
  static void unpremultiply(picture::RgbImage& rgb, const picture::RgbImage& alpha) {
    const bool wide = rgb.bitDepth == 16;
    const uint32_t top = wide ? 65535 : 255;
    for (uint32_t y = 0; y < rgb.height; ++y) {
      uint8_t* colour = rgb.row(y);
      const uint8_t* cover = alpha.row(y);
      for (uint32_t x = 0; x < rgb.width; ++x) {
        const uint32_t a = wide ? loadBe16(cover + 2 * x) : cover[x];
        // Zero would divide by zero, and full coverage would give the same value back.
        if (a == 0 || a == top) continue;
        for (int c = 0; c < 3; ++c) {
          uint8_t* s = colour + (size_t(x) * 3 + c) * (wide ? 2 : 1);
          const uint32_t v = wide ? loadBe16(s) : s[0];
          // Rounds to nearest: at 8 bits, v = 64 with a = 128 gives (64 * 255 + 64) / 128 = 128.
          // The largest 16-bit sum, 65535 * 65535 + 32767, still fits in 32 bits. The minimum
          // catches colour stored larger than its coverage.
          const uint32_t u = std::min<uint32_t>(top, (v * top + a / 2) / a);
          if (wide)
            storeBe16(s, u);
          else
            s[0] = uint8_t(u);
        }
      }
    }
  }

  // Depth, chroma and codec come from one picture and stand for the whole image, as in "10-bit
  // 4:2:0 HEVC, grid of 48 tiles".
  static std::string describe(const hif::ImageLayout& image, const wire::PictureFrameHeader& first) {
    std::string coded = std::to_string(first.bitDepth) + "-bit " + chromaName(chromaOf(first.chroma)) +
                        (first.codec == wire::kPictureCodecAv1 ? " AV1" : " HEVC");
    if (image.kind == hif::LayoutKind::grid) coded += ", grid of " + std::to_string(image.inputs.size()) + " tiles";
    if (image.kind == hif::LayoutKind::overlay)
      coded += ", overlay of " + std::to_string(image.inputs.size()) + " images";
    return coded;
  }

  // Neither the file bytes nor the options are owned; both must outlive the object.
  std::span<const uint8_t> file_;
  const GeneralOptions& opt_;
  std::vector<std::vector<uint8_t>> replies_;
  // One entry per input across all decoder runs, in input order.
  std::vector<DecodedRecord> records_;
};

}  // namespace

// An empty result means failure: an item's bitstream could not be built or its length is out of
// bounds. Success always ends with the end marker, so the two cannot be confused.
std::vector<uint8_t> buildPictureRequests(std::span<const hif::CodedInput> inputs) {
  std::vector<uint8_t> out;
  for (const auto& in : inputs) {
    // Kept as an offset and not a pointer, since appending the payload may move the buffer.
    const size_t headerAt = out.size();
    wire::PictureRequestHeader header;
    header.codec = in.codec == hif::Codec::av1 ? wire::kPictureCodecAv1 : wire::kPictureCodecHevc;
    header.width = in.width;
    header.height = in.height;
    wire::appendPictureRequest(out, header);
    const size_t payloadAt = out.size();
    if (!appendBitstream(in, out)) return {};
    const uint64_t length = out.size() - payloadAt;
    if (length < wire::kPictureMinPayload || length > wire::kPictureMaxPayload) return {};
    // The payload length is known only once the payload is written, so it is filled in afterwards,
    // in the last four bytes of the header.
    storeBe32(out.data() + headerAt + wire::kPictureRequestHeaderBytes - 4, uint32_t(length));
  }
  wire::appendMagic(out, wire::kPictureEndMarker);
  return out;
}

// Primaries, transfer and matrix are settled one by one: the file's nclx value, then the
// bitstream's, then a fixed default, skipping "unspecified" each time. An nclx with primaries 9
// and transfer 2 over a stream with transfer 16 gives 9 and 16.
GeneralColour chooseColour(const hif::PlanColour& plan, uint32_t vuiPrimaries, uint32_t vuiTransfer, uint32_t vuiMatrix,
                           bool vuiFullRange) {
  GeneralColour c;
  auto pick = [](std::optional<uint32_t> fromFile, uint32_t fromVui, uint32_t otherwise) {
    if (fromFile && *fromFile != kUnspecified) return *fromFile;
    return fromVui != kUnspecified ? fromVui : otherwise;
  };
  const auto& nclx = plan.nclx;
  c.primaries = pick(nclx ? std::optional<uint32_t>(nclx->colourPrimaries) : std::nullopt, vuiPrimaries, 1);
  c.transfer = pick(nclx ? std::optional<uint32_t>(nclx->transferCharacteristics) : std::nullopt, vuiTransfer, 13);
  c.matrix = pick(nclx ? std::optional<uint32_t>(nclx->matrixCoefficients) : std::nullopt, vuiMatrix, 6);
  // The range flag has no "unspecified" value, so an nclx that is present decides it outright.
  c.fullRange = nclx ? nclx->fullRange != 0 : vuiFullRange;
  // Copied, so the result does not depend on the file's bytes staying in memory.
  if (plan.icc) c.icc.assign(plan.icc->bytes.data, plan.icc->bytes.data + plan.icc->bytes.length);
  return c;
}

// The object lives only for this call, so the file and options it refers to outlast it.
Outcome<GeneralPicture> decodeGeneral(std::span<const uint8_t> file, const GeneralOptions& options) {
  return GeneralRoad(file, options).run();
}

}  // namespace z8::road

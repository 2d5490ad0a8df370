#include "z8/encode/avif_output.h"

#include <algorithm>
#include <memory>
#include <string>

#include <avif/avif.h>

#include "avif_hdr_properties.h"

namespace z8::encode {
namespace {

// libaom: of the AV1 encoders Debian has, the one that codes 4:4:4 (SVT-AV1 codes 4:2:0 only),
// and at 4:4:4 both faster and smaller than rav1e (encode/bench/avif_bench). Speed 8 takes half
// the time of 6 for 1 % more bytes there, but loses a tenth more of the signal on the samples.
constexpr avifCodecChoice kCodec = AVIF_CODEC_CHOICE_AOM;
constexpr int kSpeed = 6;
// The quantizer (0 lossless to 63): on the samples the decoded signal is within 2.5 10-bit codes
// of the PNG on average, at a twentieth of its bytes.
constexpr int kQuantizer = 8;

Failure failed(const std::string& what, avifResult result) {
  return {ExitStatus::outputFailed, "libavif: " + what + ": " + avifResultToString(result) + "."};
}

struct ImageFree {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
struct EncoderFree {
  void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};

}  // namespace

const bool kWritesAvif = true;

Outcome<std::vector<uint8_t>> encodeAvif(const picture::RgbImage& picture, const AvifColour& colour, unsigned threads,
                                         const AvifMetadata& metadata) {
  const bool wide = picture.bitDepth == 16;
  std::unique_ptr<avifImage, ImageFree> image(
      avifImageCreate(picture.width, picture.height, wide ? 10 : 8, AVIF_PIXEL_FORMAT_YUV444));
  if (!image) return Failure{ExitStatus::outputFailed, "libavif: cannot make the image."};
  image->colorPrimaries = colour.primaries;
  image->transferCharacteristics = colour.transfer;
  image->matrixCoefficients = colour.matrix;
  image->yuvRange = AVIF_RANGE_FULL;
  if (!metadata.exif.empty()) avifImageSetMetadataExif(image.get(), metadata.exif.data(), metadata.exif.size());
  if (!metadata.xmp.empty())
    avifImageSetMetadataXMP(image.get(), reinterpret_cast<const uint8_t*>(metadata.xmp.data()), metadata.xmp.size());

  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, image.get());
  rgb.format = AVIF_RGB_FORMAT_RGB;
  rgb.depth = wide ? 16 : 8;
  // libavif takes 16-bit samples in the machine's order; the picture holds them as PNG does.
  std::vector<uint16_t> native;
  if (wide) {
    native.resize(picture.words.size());
    for (size_t i = 0; i < native.size(); ++i) {
      const auto* b = reinterpret_cast<const uint8_t*>(&picture.words[i]);
      native[i] = uint16_t(b[0] << 8 | b[1]);
    }
    rgb.pixels = reinterpret_cast<uint8_t*>(native.data());
  } else {
    rgb.pixels = const_cast<uint8_t*>(picture.bytes.data());
  }
  rgb.rowBytes = uint32_t(picture.rowBytes());
  if (avifResult r = avifImageRGBToYUV(image.get(), &rgb); r != AVIF_RESULT_OK) return failed("RGB to YUV", r);
  std::vector<uint16_t>().swap(native);

  std::unique_ptr<avifEncoder, EncoderFree> encoder(avifEncoderCreate());
  if (!encoder) return Failure{ExitStatus::outputFailed, "libavif: cannot make the encoder."};
  encoder->codecChoice = kCodec;
  encoder->speed = kSpeed;
  // libaom's bytes on one thread differ from those on several, which agree with each other.
  encoder->maxThreads = int(std::max(2u, threads));
  encoder->minQuantizer = encoder->maxQuantizer = kQuantizer;
  avifRWData output = AVIF_DATA_EMPTY;
  if (avifResult r = avifEncoderWrite(encoder.get(), image.get(), &output); r != AVIF_RESULT_OK) {
    avifRWDataFree(&output);
    return failed("encoding", r);
  }
  std::vector<uint8_t> bytes(output.data, output.data + output.size);
  avifRWDataFree(&output);
  if (!addHdrProperties(bytes, metadata.lightLevel, metadata.masteringDisplay))
    return Failure{ExitStatus::outputFailed, "libavif's file has no room found for the light levels."};
  return bytes;
}

}  // namespace z8::encode

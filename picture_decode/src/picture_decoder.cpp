/*
 * Decodes one HEVC or AV1 picture through libavcodec and turns its single frame into a record: a
 * header, then the planes row by row without stride padding. checkRequest judges the header's
 * bounds on their own, so a caller can refuse a request before it allocates a payload.
 * decodePicture then runs a Session, whose steps form one chain: create the objects, open the
 * decoder, feed it, drain it, compare the frame with the request, write the record. The first step
 * to return false ends the chain, and decodePicture answers with the failure status and an empty
 * record.
 */
#include "z8/picture_decode/picture_decoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include "z8/bytes.h"
#include "z8/ffmpeg/decoding.h"

namespace z8::picture_decode {
namespace {

using Request = wire::PictureRequestHeader;

// Codec-level errors count as failures.
constexpr int kErrRecognition = AV_EF_EXPLODE | AV_EF_CAREFUL;

// The AV1 decoders that decode in software, best first; FFmpeg's own "av1" needs a hardware device.
const AVCodec* av1Decoder() {
  // The first name this FFmpeg build knows wins, so libaom-av1 serves only where libdav1d is
  // absent.
  for (const char* name : {"libdav1d", "libaom-av1"})
    if (const AVCodec* codec = avcodec_find_decoder_by_name(name); codec && codec->id == AV_CODEC_ID_AV1) return codec;
  return nullptr;
}

const AVCodec* decoderFor(uint32_t codec) {
  if (codec == wire::kPictureCodecHevc) return avcodec_find_decoder(AV_CODEC_ID_HEVC);
  if (codec == wire::kPictureCodecAv1) return av1Decoder();
  return nullptr;
}

// The formats delivered as they are: each FFmpeg output format with its chroma layout and depth.
struct Layout {
  AVPixelFormat format;
  uint32_t chroma;
  uint32_t bitDepth;
};
constexpr Layout kLayouts[] = {
    {AV_PIX_FMT_GRAY8, wire::kPictureChroma400, 8},
    {AV_PIX_FMT_GRAY10LE, wire::kPictureChroma400, 10},
    {AV_PIX_FMT_GRAY12LE, wire::kPictureChroma400, 12},
    {AV_PIX_FMT_YUV420P, wire::kPictureChroma420, 8},
    {AV_PIX_FMT_YUVJ420P, wire::kPictureChroma420, 8},
    {AV_PIX_FMT_YUV420P10LE, wire::kPictureChroma420, 10},
    {AV_PIX_FMT_YUV420P12LE, wire::kPictureChroma420, 12},
    {AV_PIX_FMT_YUV422P, wire::kPictureChroma422, 8},
    {AV_PIX_FMT_YUVJ422P, wire::kPictureChroma422, 8},
    {AV_PIX_FMT_YUV422P10LE, wire::kPictureChroma422, 10},
    {AV_PIX_FMT_YUV422P12LE, wire::kPictureChroma422, 12},
    {AV_PIX_FMT_YUV444P, wire::kPictureChroma444, 8},
    {AV_PIX_FMT_YUVJ444P, wire::kPictureChroma444, 8},
    {AV_PIX_FMT_YUV444P10LE, wire::kPictureChroma444, 10},
    {AV_PIX_FMT_YUV444P12LE, wire::kPictureChroma444, 12},
    // The identity matrix: FFmpeg names the coded planes G, B, R and keeps them in coded order.
    {AV_PIX_FMT_GBRP, wire::kPictureChroma444, 8},
    {AV_PIX_FMT_GBRP10LE, wire::kPictureChroma444, 10},
    {AV_PIX_FMT_GBRP12LE, wire::kPictureChroma444, 12},
};

// Null for a format outside the table. frameMatchesRequest() refuses such a frame, so no record
// goes out with a chroma or depth that does not describe its planes.
const Layout* layoutOf(int format) {
  for (const auto& layout : kLayouts)
    if (layout.format == format) return &layout;
  return nullptr;
}

// One picture's FFmpeg objects, released in reverse order of creation.
class Session {
 public:
  Session(const Request& request, const Payload& payload, unsigned threads, std::vector<uint8_t>& record)
      : request_(request), payload_(payload.bytes()), threads_(threads), record_(record) {
    // A codec value that is neither HEVC nor AV1 leaves codec_ and context_ null; allCreated()
    // then ends the run before either is used.
    codec_ = decoderFor(request.codec);
    if (codec_) context_.reset(avcodec_alloc_context3(codec_));
    if (request.codec == wire::kPictureCodecHevc) parser_.reset(av_parser_init(AV_CODEC_ID_HEVC));
    packet_.reset(av_packet_alloc());
    work_.reset(av_frame_alloc());
    kept_.reset(av_frame_alloc());
  }

  bool run() { return allCreated() && openDecoder() && feed() && drain() && frameMatchesRequest() && writeRecord(); }

 private:
  // A missing parser is an error only for HEVC. Without that test, an HEVC payload whose parser
  // could not be created would take feed()'s path for AV1 and reach the decoder uncut.
  bool allCreated() const {
    return context_ && (parser_ || request_.codec != wire::kPictureCodecHevc) && packet_ && work_ && kept_;
  }

  bool openDecoder() {
    context_->err_recognition = kErrRecognition;
    // A thread_count of 0 would let libavcodec choose the number itself, so 0 becomes 1.
    context_->thread_count = int(std::max(1u, threads_));
    // One picture: threads work inside it (slices and wavefronts, dav1d's tiles and rows).
    context_->thread_type = FF_THREAD_SLICE;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Nothing larger than the request, with the coded size's alignment margins, is allocated.
    context_->max_pixels = int64_t(request_.width + 128) * int64_t(request_.height + 128);
    return avcodec_open2(context_.get(), codec_, nullptr) >= 0;
  }

  bool feed() {
    if (!parser_) return submit(payload_.data(), int(payload_.size()));
    return parse();
  }

  // HEVC: one access unit, cut out by the parser.
  bool parse() {
    return ffmpeg::parseOneAccessUnit(parser_.get(), context_.get(), payload_.data(), int(payload_.size()),
                                      [this](const uint8_t* data, int size) { return submit(data, size); });
  }

  bool submit(const uint8_t* data, int size) {
    // av_new_packet adds the zeroed padding libavcodec needs after the data, which a slice from
    // the middle of the payload would not have.
    if (av_new_packet(packet_.get(), size) < 0) return false;
    std::memcpy(packet_->data, data, size_t(size));
    int sent = avcodec_send_packet(context_.get(), packet_.get());
    av_packet_unref(packet_.get());
    if (sent < 0) return false;
    // EAGAIN is the normal end here: the decoder has given what it has and wants more input.
    // drain() expects AVERROR_EOF instead.
    return receive(AVERROR(EAGAIN));
  }

  // The null packet tells the decoder that no input follows, so a frame it held back comes out
  // now. The count then catches a payload that gave no frame at all.
  bool drain() { return avcodec_send_packet(context_.get(), nullptr) >= 0 && receive(AVERROR_EOF) && frames_ == 1; }

  bool receive(int done) {
    return ffmpeg::receiveFrames(context_.get(), work_.get(), done, [this] { return acceptFrame(); });
  }

  bool acceptFrame() {
    // Counted before the test, so a second frame fails the run instead of replacing the first.
    if (++frames_ != 1) return false;
    if (!ffmpeg::cleanIntraFrame(*work_)) return false;
    profile_ = context_->profile;
    // Moving the reference leaves work_ blank for the next receive, while kept_ holds the picture
    // until it is written.
    av_frame_move_ref(kept_.get(), work_.get());
    return true;
  }

  bool frameMatchesRequest() {
    const AVFrame& f = *kept_;
    if (!ffmpeg::frameOfSize(f, request_.width, request_.height)) return false;
    layout_ = layoutOf(f.format);
    if (!layout_) return false;
    if (!wire::picturePlanes(request_.width, request_.height, layout_->chroma, sampleSize(), planes_)) return false;
    // writeRecord() copies rowBytes from each row. A negative stride would turn into a huge offset
    // in its size_t arithmetic, and one shorter than rowBytes would run into the next row.
    for (uint32_t p = 0; p < planes_.count; ++p)
      if (!f.data[p] || f.linesize[p] < 0 || uint32_t(f.linesize[p]) < planes_.rowBytes[p]) return false;
    return true;
  }

  uint32_t sampleSize() const { return layout_->bitDepth > 8 ? 2 : 1; }

  // Negative values have no place in the record's unsigned fields, so they become the field's own
  // "unspecified" value: 2 for the three colour fields, 0 for the chroma location.
  template <typename Enumeration>
  static uint32_t codePoint(const Enumeration& field, uint32_t unspecified) {
    int value = ffmpeg::rawValue(field);
    return value < 0 ? unspecified : uint32_t(value);
  }

  bool writeRecord() {
    const AVFrame& f = *kept_;
    wire::PictureFrameHeader h;
    h.codec = request_.codec;
    h.width = request_.width;
    h.height = request_.height;
    h.profile = profile_ < 0 ? 0 : uint32_t(profile_);
    h.chroma = layout_->chroma;
    h.bitDepth = layout_->bitDepth;
    h.sampleSize = sampleSize();
    h.colourPrimaries = codePoint(f.color_primaries, 2);
    h.transferCharacteristics = codePoint(f.color_trc, 2);
    h.matrixCoefficients = codePoint(f.colorspace, 2);
    // Only an explicit full range gives 1; an unspecified range is recorded as 0, like a limited
    // one.
    h.fullRange = ffmpeg::rawValue(f.color_range) == AVCOL_RANGE_JPEG ? 1 : 0;
    h.chromaLocation = codePoint(f.chroma_location, 0);
    h.sampleBytes = static_cast<uint32_t>(planes_.bytes);
    record_.clear();
    record_.reserve(wire::kPictureFrameHeaderBytes + planes_.bytes);
    wire::appendPictureFrameHeader(record_, h);
    for (uint32_t p = 0; p < planes_.count; ++p)
      for (uint32_t row = 0; row < planes_.height[p]; ++row) {
        // The stride may be wider than the row: a 62-sample row at 12 bits gives 124 bytes and the
        // rest is skipped. Both factors are widened first, so the offset is not computed in 32
        // bits.
        const uint8_t* start = f.data[p] + size_t(row) * size_t(f.linesize[p]);
        record_.insert(record_.end(), start, start + planes_.rowBytes[p]);
      }
    return true;
  }

  const Request request_;
  // A view only: the caller's Payload must outlive the session.
  const std::span<const uint8_t> payload_;
  const unsigned threads_;
  std::vector<uint8_t>& record_;
  const AVCodec* codec_ = nullptr;
  ffmpeg::ContextPtr context_;
  ffmpeg::ParserPtr parser_;
  ffmpeg::PacketPtr packet_;
  ffmpeg::FramePtr work_;
  ffmpeg::FramePtr kept_;
  int frames_ = 0;
  int profile_ = 0;
  // Null until frameMatchesRequest() sets it; sampleSize() and writeRecord() may run only after
  // that.
  const Layout* layout_ = nullptr;
  wire::PicturePlanes planes_;
};

}  // namespace

bool decodersAvailable() {
  ffmpeg::ParserPtr parser(av_parser_init(AV_CODEC_ID_HEVC));
  return parser && avcodec_find_decoder(AV_CODEC_ID_HEVC) && av1Decoder();
}

int checkRequest(const Request& r) {
  using namespace wire;
  // These tests come first, so a header that is both malformed and too large is reported as
  // malformed.
  if ((r.codec != kPictureCodecHevc && r.codec != kPictureCodecAv1) || r.width == 0 || r.height == 0 ||
      r.payloadLength < kPictureMinPayload || r.payloadLength > kPictureMaxPayload)
    return kPictureDecoderMalformed;
  if (r.width > kPictureMaxSide || r.height > kPictureMaxSide || uint64_t(r.width) * r.height > kPictureMaxPixels)
    return kPictureDecoderTooLarge;
  return kPictureDecoderSuccess;
}

// libavcodec may read a little past the end of its input, so the buffer is longer than the payload
// by the padding it asks for.
Payload::Payload(uint32_t length) : bytes_(size_t(length) + AV_INPUT_BUFFER_PADDING_SIZE), length_(length) {}

int decodePicture(const Request& request, const Payload& payload, unsigned threads, std::vector<uint8_t>& record) {
  Session session(request, payload, threads, record);
  if (session.run()) return wire::kPictureDecoderSuccess;
  // The session touches the record only in its last step, so an earlier failure would leave the
  // caller's old bytes in it.
  record.clear();
  return wire::kPictureDecoderFailure;
}

}  // namespace z8::picture_decode

/*
 * Turns one request record into one frame record. The header is checked first, and only then does
 * a session allocate its FFmpeg objects and the payload buffer. The session runs a fixed chain of
 * steps that ends at the first failure: read, decode, compare with the request, write. Decoded
 * pictures arrive through callbacks, and the one that is kept is shared by the later steps through
 * the session's fields. Output starts only in the last step, so a failure before it writes
 * nothing.
 */
#include "z8/hevc/record_decoder.h"

#include <cstring>
#include <memory>

#include "ffmpeg_compat.h"
#include "z8/bytes.h"
#include "z8/ffmpeg/decoding.h"
#include "z8/hevc/exit_status.h"
#include "z8/wire/yuv_frame.h"

namespace z8::hevc {
namespace {

// Codec-level errors count as failures, and nothing larger than the biggest admitted picture plus
// coding margins is allocated by the decoder.
constexpr int kErrRecognition = AV_EF_EXPLODE | AV_EF_CAREFUL;
constexpr int64_t kDecoderMaxPixels = 17'052'672;

using Request = wire::DecodeRequestHeader;

// The cursor starts behind the magic, which is not checked here.
Request requestOf(const RequestRecord& record) {
  ByteCursor cursor(record.data(), wire::kMagicBytes, record.size());
  Request request;
  wire::readFields(cursor, wire::kRequestFields, request);  // the record holds every field
  return request;
}

// These limits must hold before a session exists, because its constructor allocates by
// payloadLength. The product is taken in 64 bits so that it cannot wrap.
bool headerInBounds(const Request& r) {
  using namespace wire;
  return r.width >= 1 && r.width <= kRequestMaxSide && r.height >= 1 && r.height <= kRequestMaxSide &&
         uint64_t(r.width) * r.height <= kRequestMaxPixels && r.payloadLength >= kRequestMinPayload &&
         r.payloadLength <= kRequestMaxPayload;
}

// The payload comes from av_mallocz, so it must go back through av_free and not through delete.
struct BufferFree {
  void operator()(uint8_t* b) const { av_free(b); }
};

// One record's FFmpeg objects. Members are declared in creation order, so they are released in
// reverse: payload buffer, frames, packet, parser, context.
class Session {
 public:
  // Nothing is reported from here: a failed allocation leaves a null pointer, which allCreated
  // turns into a failure before anything is used. The buffer has zeroed padding behind the payload
  // because FFmpeg's readers may look past the end of the data.
  Session(const Request& request, bool multi, ByteSource& in, ByteSink& out)
      : request_(request), multi_(multi), in_(in), out_(out) {
    codec_ = avcodec_find_decoder(AV_CODEC_ID_HEVC);
    if (codec_) context_.reset(avcodec_alloc_context3(codec_));
    parser_.reset(av_parser_init(AV_CODEC_ID_HEVC));
    packet_.reset(av_packet_alloc());
    work_.reset(av_frame_alloc());
    kept_.reset(av_frame_alloc());
    payload_.reset(static_cast<uint8_t*>(av_mallocz(size_t(request.payloadLength) + AV_INPUT_BUFFER_PADDING_SIZE)));
  }

  // The order matters, as each step uses what the earlier ones set up: frameMatchesRequest fills
  // the layout that planesPresent and writeRecord rely on, and it needs the frame kept during
  // parse or drain.
  bool run() {
    return allCreated() && readPayload() && beginsWithStartCode() && openDecoder() && parse() && drain() &&
           frameMatchesRequest() && planesPresent() && writeRecord();
  }

 private:
  bool allCreated() const { return context_ && parser_ && packet_ && work_ && kept_ && payload_; }

  bool readPayload() {
    if (in_.read(payload_.get(), request_.payloadLength) != request_.payloadLength) return false;
    // A single request must be followed by the end of input, so one more byte is a failure. With
    // several records the next bytes belong to the following record and must stay unread.
    if (!multi_) {
      uint8_t extra;
      if (in_.read(&extra, 1) != 0) return false;
    }
    // A read that returns 0 can mean an error as well as the end of input; only the error
    // indicator tells them apart.
    return !in_.failed();
  }

  bool beginsWithStartCode() const {
    static constexpr uint8_t kStartCode[] = {0, 0, 0, 1};
    return std::memcmp(payload_.get(), kStartCode, sizeof kStartCode) == 0;
  }

  bool openDecoder() {
    // The options must be set before avcodec_open2, which reads them when it sets up the decoder.
    context_->err_recognition = kErrRecognition;
    context_->thread_count = 1;
    context_->max_pixels = kDecoderMaxPixels;
    return avcodec_open2(context_.get(), codec_, nullptr) >= 0;
  }

  bool parse() {
    return ffmpeg::parseOneAccessUnit(parser_.get(), context_.get(), payload_.get(),
                                      static_cast<int>(request_.payloadLength),
                                      [this](const uint8_t* data, int size) { return submit(data, size); });
  }

  // Copies the data into a packet with its own buffer, sends it, then takes the frames that are
  // ready until the decoder asks for more input (EAGAIN).
  bool submit(const uint8_t* data, int size) {
    if (av_new_packet(packet_.get(), size) < 0) return false;
    std::memcpy(packet_->data, data, size_t(size));
    if (avcodec_send_packet(context_.get(), packet_.get()) < 0) return false;
    if (!receive(AVERROR(EAGAIN))) return false;
    av_packet_unref(packet_.get());
    return true;
  }

  // A null packet tells the decoder that no input follows, so it hands out the frames it still
  // holds and then reports the end. The count covers parse and drain together: no picture fails
  // just as two do.
  bool drain() { return avcodec_send_packet(context_.get(), nullptr) >= 0 && receive(AVERROR_EOF) && frames_ == 1; }

  bool receive(int done) {
    return ffmpeg::receiveFrames(context_.get(), work_.get(), done, [this] { return acceptFrame(); });
  }

  // Counting comes first, so a second picture is refused before it can replace the kept one. The
  // move leaves the work frame empty and ready for the next receive.
  bool acceptFrame() {
    if (++frames_ != 1) return false;
    if (!ffmpeg::cleanIntraFrame(*work_)) return false;
    profile_ = context_->profile;
    av_frame_move_ref(kept_.get(), work_.get());
    return true;
  }

  // Only the two 10-bit forms are taken, each with its own profile; nothing is converted.
  bool frameMatchesRequest() {
    const AVFrame& f = *kept_;
    if (!ffmpeg::frameOfSize(f, request_.width, request_.height)) return false;
    // Format and profile must agree: a 4:2:0 picture that reports the range extensions profile is
    // refused, even though its samples would fit.
    if (f.format == AV_PIX_FMT_YUV420P10LE && profile_ == AV_PROFILE_HEVC_MAIN_10)
      chroma_ = wire::kChroma420;
    else if (f.format == AV_PIX_FMT_YUV422P10LE && profile_ == AV_PROFILE_HEVC_REXT)
      chroma_ = wire::kChroma422;
    else
      return false;
    layout_ = wire::planeLayout(request_.width, request_.height, chroma_);
    return true;
  }

  // FFmpeg allows negative line sizes. The sign is tested before the cast, which would turn such a
  // value into a huge one that passes the width check.
  bool planesPresent() const {
    const AVFrame& f = *kept_;
    const uint32_t rowBytes[3] = {layout_.lumaRowBytes, layout_.chromaRowBytes, layout_.chromaRowBytes};
    for (int p = 0; p < 3; ++p)
      if (!f.data[p] || f.linesize[p] < 0 || uint32_t(f.linesize[p]) < rowBytes[p]) return false;
    return true;
  }

  // Once the header is out, a failure leaves a partial record behind, and only the returned status
  // tells the reader so.
  bool writeRecord() {
    const AVFrame& f = *kept_;
    wire::FrameHeader h;
    h.width = request_.width;
    h.height = request_.height;
    h.chroma = chroma_;
    h.profile = static_cast<uint32_t>(profile_);
    h.colorRange = static_cast<uint32_t>(f.color_range);
    h.colorSpace = static_cast<uint32_t>(f.colorspace);
    h.colorPrimaries = static_cast<uint32_t>(f.color_primaries);
    h.colorTrc = static_cast<uint32_t>(f.color_trc);
    h.chromaLocation = static_cast<uint32_t>(f.chroma_location);
    h.pictType = static_cast<uint32_t>(f.pict_type);
    h.sampleBytes = layout_.sampleBytes;
    auto header = wire::encodeFrameHeader(h);
    if (out_.write(header.data(), header.size()) != header.size()) return false;
    const uint32_t rows[3] = {layout_.lumaRows, layout_.chromaRows, layout_.chromaRows};
    const uint32_t rowBytes[3] = {layout_.lumaRowBytes, layout_.chromaRowBytes, layout_.chromaRowBytes};
    for (int p = 0; p < 3; ++p)
      for (uint32_t row = 0; row < rows[p]; ++row) {
        // Rows are written one at a time because a line may be longer than its samples. At width 5
        // a luma row is 10 bytes and a chroma row 6, whatever the line size, and the padding is
        // skipped.
        const uint8_t* start = f.data[p] + size_t(row) * size_t(f.linesize[p]);
        if (out_.write(start, rowBytes[p]) != rowBytes[p]) return false;
      }
    // Buffered bytes can still fail to arrive, so the record counts as written only after the
    // flush.
    return out_.flush();
  }

  const Request request_;
  const bool multi_;
  ByteSource& in_;
  ByteSink& out_;
  // Points to FFmpeg's own static codec description, so it is not released here.
  const AVCodec* codec_ = nullptr;
  ffmpeg::ContextPtr context_;
  ffmpeg::ParserPtr parser_;
  ffmpeg::PacketPtr packet_;
  ffmpeg::FramePtr work_;
  ffmpeg::FramePtr kept_;
  std::unique_ptr<uint8_t, BufferFree> payload_;
  int frames_ = 0;
  int profile_ = 0;
  uint32_t chroma_ = 0;
  wire::PlaneLayout layout_;
};

}  // namespace

int decodeRecord(const RequestRecord& record, bool multi, ByteSource& in, ByteSink& out) {
  Request request = requestOf(record);
  if (!headerInBounds(request)) return kExitMalformedRequest;
  // The session lives only for this call, so no decoder state passes from one record to the next.
  Session session(request, multi, in, out);
  return session.run() ? kExitSuccess : kExitDecodeFailure;
}

}  // namespace z8::hevc

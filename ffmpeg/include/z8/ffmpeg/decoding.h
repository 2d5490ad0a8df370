// What the two decoder programs do alike with FFmpeg: own its objects, cut a payload into its
// access unit, take the frames out and check the one kept. Header only: each program compiles it
// against the FFmpeg it links (z8_ffmpeg or z8_ffmpeg_general).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace z8::ffmpeg {

struct ContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct ParserClose {
  void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

using ContextPtr = std::unique_ptr<AVCodecContext, ContextFree>;
using ParserPtr = std::unique_ptr<AVCodecParserContext, ParserClose>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Exactly one access unit must come out of the parser, during the pass or at its flush; submit
// (const uint8_t* data, int size) takes it and says whether it was decoded.
template <typename Submit>
bool parseOneAccessUnit(AVCodecParserContext* parser, AVCodecContext* context, const uint8_t* payload, int length,
                        Submit&& submit) {
  int offset = 0;
  int packets = 0;
  while (offset < length) {
    uint8_t* data = nullptr;
    int size = 0;
    int used = av_parser_parse2(parser, context, &data, &size, payload + offset, length - offset, AV_NOPTS_VALUE,
                                AV_NOPTS_VALUE, offset);
    if (used < 0 || used > length - offset || (used == 0 && size == 0)) return false;
    offset += used;
    if (size != 0) {
      if (++packets != 1 || size < 0 || size > length || !submit(data, size)) return false;
    }
  }
  uint8_t* data = nullptr;
  int size = 0;
  if (av_parser_parse2(parser, context, &data, &size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, length) < 0)
    return false;
  if (size == 0) return packets == 1;
  if (packets != 0 || size < 0 || size > length) return false;
  return submit(data, size);
}

// Takes frames into frame until the decoder answers done (AVERROR(EAGAIN) after a packet,
// AVERROR_EOF after the flush), each handed to accept() first; false on an error or a refusal.
template <typename Accept>
bool receiveFrames(AVCodecContext* context, AVFrame* frame, int done, Accept&& accept) {
  for (;;) {
    int r = avcodec_receive_frame(context, frame);
    if (r == done) return true;
    if (r < 0 || !accept()) return false;
  }
}

// FFmpeg keeps the bitstream's code points in its enumerations, also values outside them (a
// reserved matrix, say), which C++ may not load as the enumeration: read as the int it stores.
template <typename Enumeration>
int rawValue(const Enumeration& field) {
  static_assert(sizeof(Enumeration) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

// What a still picture's one frame must be: intra-coded, no error or corruption flagged, and of
// the size asked for.
inline bool cleanIntraFrame(const AVFrame& f) {
  return rawValue(f.pict_type) == AV_PICTURE_TYPE_I && f.decode_error_flags == 0 &&
         (f.flags & AV_FRAME_FLAG_CORRUPT) == 0;
}
inline bool frameOfSize(const AVFrame& f, uint32_t width, uint32_t height) {
  return f.width >= 0 && uint32_t(f.width) == width && f.height >= 0 && uint32_t(f.height) == height;
}

}  // namespace z8::ffmpeg

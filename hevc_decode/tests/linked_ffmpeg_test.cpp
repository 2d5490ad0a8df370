// The FFmpeg this build links decodes every committed fixture, every picture of it, to exactly the
// planes recorded in the manifest, which Debian 12's FFmpeg 5.1 decoded when the fixtures were
// made. HEVC decoding is exact, so a build against another FFmpeg generation may not differ by one
// sample, also for the pictures z8_hevc_decode refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "z8/testing/hevc_fixtures.h"

namespace {

struct Decoder {
  AVCodecContext* context = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  ~Decoder() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (parser) av_parser_close(parser);
    avcodec_free_context(&context);
  }
};

// Appends every frame the decoder has ready, planes tightly packed as raw video files hold them.
bool receiveAll(Decoder& d, std::string& planes) {
  for (;;) {
    int r = avcodec_receive_frame(d.context, d.frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    auto format = AVPixelFormat(d.frame->format);
    int size = av_image_get_buffer_size(format, d.frame->width, d.frame->height, 1);
    if (size < 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (av_image_copy_to_buffer(bytes.data(), size, d.frame->data, d.frame->linesize, format, d.frame->width,
                                d.frame->height, 1) != size)
      return false;
    planes.append(bytes.begin(), bytes.end());
    av_frame_unref(d.frame);
  }
}

bool send(Decoder& d, const uint8_t* data, int size, std::string& planes) {
  if (av_new_packet(d.packet, size) < 0) return false;
  std::copy(data, data + size, d.packet->data);
  bool ok = avcodec_send_packet(d.context, d.packet) >= 0 && receiveAll(d, planes);
  av_packet_unref(d.packet);
  return ok;
}

// Parser and decoder as the command-line tool uses them with one thread; false on any error.
bool decodeEveryPicture(const std::vector<uint8_t>& annexB, std::string& planes) {
  Decoder d;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_HEVC);
  if (!codec || !(d.context = avcodec_alloc_context3(codec)) || !(d.parser = av_parser_init(AV_CODEC_ID_HEVC)) ||
      !(d.packet = av_packet_alloc()) || !(d.frame = av_frame_alloc()))
    return false;
  d.context->thread_count = 1;
  if (avcodec_open2(d.context, codec, nullptr) < 0) return false;
  std::vector<uint8_t> input(annexB);
  input.resize(annexB.size() + AV_INPUT_BUFFER_PADDING_SIZE);
  const int length = int(annexB.size());
  for (int offset = 0; offset <= length;) {
    uint8_t* out = nullptr;
    int outSize = 0;
    const bool flush = offset == length;
    int used = av_parser_parse2(d.parser, d.context, &out, &outSize, flush ? nullptr : input.data() + offset,
                                length - offset, AV_NOPTS_VALUE, AV_NOPTS_VALUE, offset);
    if (used < 0 || (!flush && used == 0 && outSize == 0)) return false;
    if (outSize > 0 && !send(d, out, outSize, planes)) return false;
    if (flush) break;
    offset += used;
  }
  return avcodec_send_packet(d.context, nullptr) >= 0 && receiveAll(d, planes);
}

TEST(LinkedFfmpeg, DecodesEveryFixtureToTheRecordedPlanes) {
  av_log_set_level(AV_LOG_QUIET);
  for (const auto& name : z8::testing::hevcFixtureNames()) {
    SCOPED_TRACE(name);
    const auto& fx = z8::testing::hevcFixture(name);
    std::string planes;
    ASSERT_TRUE(decodeEveryPicture(fx.annexB, planes));
    EXPECT_EQ(planes.size(), fx.planesBytes);
    EXPECT_EQ(z8::testing::md5Hex(reinterpret_cast<const uint8_t*>(planes.data()), planes.size()), fx.planesMd5);
  }
}

}  // namespace

#include "z8/picture_decode/request_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <future>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
}

#include "z8/base/cpu_count.h"
#include "z8/bytes.h"
#include "z8/picture_decode/picture_decoder.h"

namespace z8::picture_decode {
namespace {

using wire::kMagicBytes;

// More threads than this add memory (a picture in flight each) without adding speed.
constexpr unsigned kMaxThreads = 16;

// A source may hand its bytes over in pieces (a pipe does): short only at the end or on an error.
size_t readFully(ByteSource& in, uint8_t* data, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t got = in.read(data + done, n - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

struct Job {
  std::unique_ptr<Payload> payload;
  std::vector<uint8_t> record;
  std::future<int> status;
};

class StreamRun {
 public:
  StreamRun(ByteSource& in, ByteSink& out, unsigned threads, const StreamLimits& limits)
      : in_(in), out_(out), threads_(std::clamp(threads, 1u, kMaxThreads)), limits_(limits) {}

  int run() {
    if (!readMagic()) return wire::kPictureDecoderMalformed;
    for (;;) {
      if (magicIs(wire::kPictureEndMarker)) return records_ == 0 ? stop(wire::kPictureDecoderMalformed) : finish();
      if (!magicIs(wire::kPictureRequestMagic)) return stop(wire::kPictureDecoderMalformed);
      // Counted before the header is read, so one record too many is refused unread.
      if (++records_ > limits_.records) return stop(wire::kPictureDecoderMalformed);
      wire::PictureRequestHeader request;
      if (int status = readRequest(request); status != wire::kPictureDecoderSuccess) return stop(status);
      auto payload = std::make_unique<Payload>(request.payloadLength);
      if (readFully(in_, payload->data(), request.payloadLength) != request.payloadLength)
        return stop(wire::kPictureDecoderMalformed);
      // Looking one magic ahead tells a lone picture, which gets every thread, from a grid's tiles,
      // which get one each and are decoded side by side.
      const bool more = readMagic();
      const bool alone = pending_.empty() && !(more && magicIs(wire::kPictureRequestMagic));
      launch(request, std::move(payload), alone ? threads_ : 1);
      if (pending_.size() >= threads_)
        if (int status = writeFront(); status != wire::kPictureDecoderSuccess) return stop(status);
      if (!more) return stop(wire::kPictureDecoderMalformed);
    }
  }

 private:
  bool readMagic() { return readFully(in_, magic_.data(), kMagicBytes) == kMagicBytes; }
  bool magicIs(const wire::Magic& magic) const { return std::memcmp(magic_.data(), magic.data(), kMagicBytes) == 0; }

  int readRequest(wire::PictureRequestHeader& request) {
    uint8_t header[wire::kPictureRequestHeaderBytes - kMagicBytes];
    if (readFully(in_, header, sizeof header) != sizeof header) return wire::kPictureDecoderMalformed;
    ByteCursor cursor(header, 0, sizeof header);
    wire::readFields(cursor, wire::kPictureRequestFields, request);
    if (int status = checkRequest(request); status != wire::kPictureDecoderSuccess) return status;
    pixels_ += uint64_t(request.width) * request.height;
    return pixels_ > limits_.pixels ? wire::kPictureDecoderTooLarge : wire::kPictureDecoderSuccess;
  }

  void launch(const wire::PictureRequestHeader& request, std::unique_ptr<Payload> payload, unsigned threads) {
    auto job = std::make_unique<Job>();
    job->payload = std::move(payload);
    Job* j = job.get();
    job->status = std::async(std::launch::async,
                             [request, j, threads] { return decodePicture(request, *j->payload, threads, j->record); });
    pending_.push_back(std::move(job));
  }

  // The oldest picture, once decoded: its record goes out, or its failure ends the stream.
  int writeFront() {
    std::unique_ptr<Job> job = std::move(pending_.front());
    pending_.pop_front();
    if (int status = job->status.get(); status != wire::kPictureDecoderSuccess) return status;
    job->payload.reset();
    if (out_.write(job->record.data(), job->record.size()) != job->record.size() || !out_.flush())
      return wire::kPictureDecoderFailure;
    return wire::kPictureDecoderSuccess;
  }

  // Every picture already requested is written first, in order; the first failure among them
  // decides instead of `status`.
  int stop(int status) {
    while (!pending_.empty())
      if (int written = writeFront(); written != wire::kPictureDecoderSuccess) return written;
    return status;
  }

  int finish() {
    uint8_t extra;
    if (in_.read(&extra, 1) != 0 || in_.failed()) return stop(wire::kPictureDecoderMalformed);
    if (int status = stop(wire::kPictureDecoderSuccess); status != wire::kPictureDecoderSuccess) return status;
    const auto* marker = reinterpret_cast<const uint8_t*>(wire::kPictureEndMarker.data());
    if (out_.write(marker, kMagicBytes) != kMagicBytes || !out_.flush()) return wire::kPictureDecoderFailure;
    return wire::kPictureDecoderSuccess;
  }

  ByteSource& in_;
  ByteSink& out_;
  const unsigned threads_;
  const StreamLimits limits_;
  std::array<uint8_t, kMagicBytes> magic_{};
  unsigned records_ = 0;
  uint64_t pixels_ = 0;
  // Declared last: its destructor waits for pictures still being decoded, which use the members above.
  std::deque<std::unique_ptr<Job>> pending_;
};

}  // namespace

int decodeRequestStream(ByteSource& in, ByteSink& out, unsigned threads, const StreamLimits& limits) {
  return StreamRun(in, out, threads, limits).run();
}

int runDecoder(int argumentCount, ByteSource& in, ByteSink& out) {
  if (argumentCount != 1) return wire::kPictureDecoderEnvironment;
  // Any release of the major versions compiled against: their interface is the same.
  if (avcodec_version() >> 16 != LIBAVCODEC_VERSION_MAJOR || avutil_version() >> 16 != LIBAVUTIL_VERSION_MAJOR)
    return wire::kPictureDecoderEnvironment;
  av_log_set_level(AV_LOG_QUIET);
  if (!decodersAvailable()) return wire::kPictureDecoderEnvironment;
  return decodeRequestStream(in, out, usableCpuCount());
}

}  // namespace z8::picture_decode

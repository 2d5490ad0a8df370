#include "z8/road/decoded_file.h"

#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <algorithm>
#include <exception>
#include <fstream>
#include <optional>
#include <thread>

#include "z8/base/child_process.h"
#include "z8/base/folder_listing.h"
#include "z8/base/path_facts.h"
#include "z8/base/stage_clock.h"
#include "z8/base/utf8_path.h"
#include "z8/wire/limits.h"
#include "z8/wire/decode_request.h"
#include "z8/wire/hif_packets.h"
#include "z8/wire/plan_line.h"
#include "z8/wire/sdr_packets.h"
#include "z8/base/thread_share.h"

namespace z8::road {
namespace {

constexpr char kPreflight[] = "preflight";
constexpr char kSdrPack[] = "z8_sdr_pack";
constexpr char kDecoder[] = "z8_hevc_decode";
constexpr char kGeneralDecoder[] = "z8_picture_decode";

// Output caps: what each program can legitimately write.
constexpr size_t kPlanLineCap = 64 * 1024;
constexpr size_t kHifStreamCap = wire::kHifMaxStreamBytes;
constexpr size_t kSdrStreamCap = wire::kSdrMaxStreamBytes;

// preflight's plan-mode answer: a plan, or the reason it refused the image as HDR.
struct PreflightVerdict {
  std::optional<wire::PlanLine> plan;
  std::string reason;
};

// A tile stream and the bytes its tiles point into. Moving it keeps the bytes where they are.
struct FetchedStream {
  std::vector<uint8_t> bytes;
  TileStream stream;
};

// Decoded tiles and the replies their planes point into.
struct DecodedTiles {
  std::vector<std::vector<uint8_t>> replyBytes;
  std::vector<size_t> replyTilesEnd;
  DecodeReply reply;
};

class Road {
 public:
  Road(const RoadOptions& o, RoadLog& log) : opt_(o), report_(log.report), refusals_(log.refusals), times_(log.times) {}

  Outcome<> run(DecodedFile& file) {
    if (Outcome<> input = checkInput(); !input.ok()) return input;
    Outcome<FetchedStream> fetched = fetchStream();
    if (!fetched.ok()) {
      if (opt_.generalRoad && fetched.failure().status == ExitStatus::refused)
        return generalRoad(file, refusedWords(), fetched.failure());
      return fetched.failure();
    }
    file.streamBytes = std::move(fetched.value().bytes);
    file.stream = std::move(fetched.value().stream);
    const TileStream& stream = file.stream;
    if (Outcome<> decodable = checkDecodable(stream); !decodable.ok()) {
      if (!opt_.generalRoad || decodable.failure().status != ExitStatus::notDecodable) return decodable;
      const std::string why = "accepted for the SDR path, but " + decodeObstacle(stream);
      file.stream = {};
      file.streamBytes = {};
      return generalRoad(file, why, decodable.failure());
    }
    auto decodeStart = Clock::now();
    Outcome<DecodedTiles> decoded = decode(stream);
    if (!decoded.ok()) return decoded.failure();
    times_.decode = since(decodeStart);
    file.replyBytes = std::move(decoded.value().replyBytes);
    file.replyTilesEnd = std::move(decoded.value().replyTilesEnd);
    file.reply = std::move(decoded.value().reply);
    // The tiles' bitstreams are decoded: the packet stream is not needed any more.
    std::vector<uint8_t>().swap(file.streamBytes);
    for (TileBitstream& t : file.stream.tiles) t.bytes = {};

    const DecodedTile& first = file.reply.tiles.front();
    for (const auto& t : file.reply.tiles)
      if (t.chromaLocation != first.chromaLocation)
        return failed(ExitStatus::protocolError,
                      "z8_hevc_decode reported tiles of one image with different chroma siting.");
    colour::ConversionOptions& options = file.signal;
    options.weights = colour::lumaWeightsFor(stream.matrix);
    // The container's colour property governs the range: FFmpeg reports limited range for a
    // bitstream that does not signal one, so the decoded record cannot tell the two apart.
    options.fullRange = stream.fullRange == 1;
    options.chromaLocation = first.chromaLocation;
    options.rotation = stream.rotation;
    options.threads = opt_.threads;
    file.planes = std::make_unique<TiledPlanes>(stream, file.reply.tiles);
    return Passed{};
  }

 private:
  static Failure failed(ExitStatus status, std::string message) { return {status, std::move(message)}; }

  std::string tool(const char* name) const {
    return pathInFolder(opt_.toolsDir, std::string(name) + Z8_EXECUTABLE_SUFFIX);
  }

  // The programs' refusal in words: preflight's token first, then z8_sdr_pack's.
  std::string refusedWords() const {
    if (refusals_.size() == 2)
      return "not an HDR image for the pane (" + refusals_[0] + "), not for the SDR path (" + refusals_[1] + ")";
    return "its tiles refused by preflight (" + (refusals_.empty() ? std::string() : refusals_[0]) + ")";
  }

  // The file read whole (the programs' 64 MiB cap), planned and decoded by the host's own reader
  // and z8_picture_decode. A file it cannot decode either ends as refused, with both reasons.
  Outcome<> generalRoad(DecodedFile& file, const std::string& why, const Failure& toolkit) {
    // A tools folder without the general decoder keeps the toolkit's verdict.
    if (inspectPath(tool(kGeneralDecoder), PathAccess::lookOnly).kind == PathKind::missing) return toolkit;
    auto start = Clock::now();
    std::ifstream in(pathFromUtf8(opt_.input), std::ios::binary);
    std::vector<uint8_t> bytes;
    if (inputBytes_ > wire::kMaxInputBytes)
      return failed(ExitStatus::refused, withGeneral(toolkit, "it is larger than the 64 MiB the reader takes"));
    bytes.resize(size_t(inputBytes_));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
      return failed(ExitStatus::inputUnreadable, "cannot read " + opt_.input + ".");
    GeneralOptions options;
    options.decoder = tool(kGeneralDecoder);
    options.threads = opt_.threads;
    options.deadlineBaseSeconds = opt_.deadline.baseSeconds;
    options.deadlineSecondsPerMegapixel = opt_.deadline.secondsPerMegapixel;
    Outcome<GeneralPicture> picture = decodeGeneral(bytes, options);
    times_.decode = since(start);
    if (!picture.ok()) {
      if (picture.failure().status != ExitStatus::refused) return picture.failure();
      return failed(ExitStatus::refused, withGeneral(toolkit, picture.failure().message));
    }
    report_.push_back(std::string(kGeneralDecoder) + ": decoded " + picture.value().coded);
    file.general = std::make_unique<GeneralPicture>(std::move(picture.value()));
    file.generalWhy = why;
    return Passed{};
  }

  // "IN cannot be converted: <the toolkit's reason>; nor can it be decoded the ordinary way: <why>."
  static std::string withGeneral(const Failure& toolkit, const std::string& why) {
    std::string message = toolkit.message;
    if (!message.empty() && message.back() == '.') message.pop_back();
    return message + "; nor can it be decoded the ordinary way: " + why + ".";
  }

  // Before any work: the input must be a regular file, and the output, where it exists, a
  // regular file other than the input, since the finished file is renamed over it.
  Outcome<> checkInput() {
    const PathFacts in = inspectPath(opt_.input, PathAccess::read);
    if (!in.error.empty())
      return failed(ExitStatus::inputUnreadable, "cannot open " + opt_.input + ": " + in.error + ".");
    if (in.kind != PathKind::regular)
      return failed(ExitStatus::inputUnreadable, opt_.input + " is not a regular file.");
    if (in.size == 0) return failed(ExitStatus::inputUnreadable, opt_.input + " is empty.");
    inputBytes_ = in.size;
    // An empty output names no file, so there is nothing there to check.
    const PathFacts out = opt_.output.empty() ? PathFacts{} : inspectPath(opt_.output, PathAccess::lookOnly);
    if (out.kind != PathKind::missing) {
      if (out.kind != PathKind::regular)
        return failed(ExitStatus::outputFailed,
                      opt_.output + " exists and is not a regular file; z8_host replaces only regular files.");
      if (out.identity == in.identity)
        return failed(ExitStatus::outputFailed, opt_.output + " is the input file itself.");
    }
    return Passed{};
  }

  // The HDR stream when preflight accepts the image, else the SDR stream; each run timed.
  Outcome<FetchedStream> fetchStream() {
    auto start = Clock::now();
    Outcome<PreflightVerdict> verdict = askPreflight();
    if (!verdict.ok()) return verdict.failure();
    if (const std::optional<wire::PlanLine>& plan = verdict.value().plan) {
      Outcome<FetchedStream> fetched = fetchHifStream(*plan);
      times_.preflight = since(start);
      return fetched;
    }
    times_.preflight = since(start);
    auto sdrStart = Clock::now();
    Outcome<FetchedStream> fetched = fetchSdrStream(verdict.value().reason);
    times_.sdrPack = since(sdrStart);
    return fetched;
  }

  Outcome<> checkDecodable(const TileStream& stream) const {
    if (std::string why = decodeObstacle(stream); !why.empty())
      return failed(ExitStatus::notDecodable, opt_.input + " cannot be converted: " + why + ".");
    return Passed{};
  }

  // A program's output cap and its deadline for what it is given.
  ChildOutput limits(size_t cap, uint64_t inputBytes, uint64_t pixels = 0) const {
    ChildOutput output;
    output.cap = cap;
    output.deadlineSeconds = opt_.deadline.forInput(inputBytes, pixels);
    return output;
  }

  // Shared handling of a child that could not start or ended unexpectedly.
  static Outcome<> checkRun(const ChildResult& r, const std::string& name, const std::string& path) {
    if (!r.started)
      return failed(ExitStatus::programMissing, "cannot run " + name + " (" + path + "): " + r.startError + ".");
    if (r.timedOut)
      return failed(ExitStatus::programTimedOut,
                    name +
                        " did not finish in the time z8_host allows for its input and was ended "
                        "(z8_host --help gives the deadlines).");
    if (r.outputOverflow) return failed(ExitStatus::protocolError, name + " wrote more output than its format allows.");
    if (!r.exited)
      return failed(ExitStatus::programFailed, name + " was ended by signal " + std::to_string(r.signal) + ".");
    return Passed{};
  }

  static std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.size() > 200 ? line.substr(0, 200) : line;
  }

  Outcome<PreflightVerdict> askPreflight() {
    const std::string path = tool(kPreflight);
    ChildResult r = runChild(path, {opt_.input}, {}, limits(kPlanLineCap, inputBytes_));
    if (Outcome<> run = checkRun(r, kPreflight, path); !run.ok()) return run.failure();
    std::string text(r.out.begin(), r.out.end());
    if (r.exitStatus == wire::kPreflightInputError)
      return failed(ExitStatus::inputUnreadable,
                    "preflight could not read " + opt_.input + " (exit status 2; it reads files of up to 64 MiB).");
    if (r.exitStatus != wire::kPreflightAccepted && r.exitStatus != wire::kPreflightRefused)
      return failed(ExitStatus::programFailed,
                    "preflight failed with exit status " + std::to_string(r.exitStatus) + ".");
    wire::PlanModeAnswer answer = wire::readPlanModeAnswer(text);
    if (!answer.error.empty() || (r.exitStatus == wire::kPreflightAccepted) != answer.plan.has_value())
      return failed(ExitStatus::protocolError, "preflight gave an answer z8_host does not understand (exit status " +
                                                   std::to_string(r.exitStatus) + ", \"" + firstLine(text) + "\").");
    report_.push_back("preflight: " + text.substr(0, text.size() - 1));
    return PreflightVerdict{answer.plan, answer.rejectReason};
  }

  Outcome<FetchedStream> fetchHifStream(const wire::PlanLine& plan) {
    const std::string path = tool(kPreflight);
    ChildResult r = runChild(path, {"--packets", opt_.input}, {}, limits(kHifStreamCap, inputBytes_));
    if (Outcome<> run = checkRun(r, kPreflight, path); !run.ok()) return run.failure();
    // Packets mode alone checks the size of all tile bitstreams together, so it may refuse
    // what plan mode accepted; its reject line then comes on standard error.
    std::optional<std::string_view> rejected = wire::readPacketsRejectLine(r.err);
    if (r.exitStatus == wire::kPreflightRefused && rejected) {
      const std::string token(*rejected);
      report_.push_back("preflight --packets: " + r.err.substr(0, r.err.size() - 1));
      refusals_ = {token};
      return failed(
          ExitStatus::refused,
          opt_.input + " cannot be converted: preflight accepted its plan but refused its tiles (" + token + ").");
    }
    if (r.exitStatus == wire::kPreflightInputError)
      return failed(ExitStatus::inputUnreadable,
                    "preflight --packets could not read " + opt_.input + " (exit status 2).");
    if (r.exitStatus == wire::kPreflightRefused)
      return failed(ExitStatus::protocolError,
                    "preflight --packets refused without a reject line (\"" + firstLine(r.err) + "\").");
    if (r.exitStatus != wire::kPreflightAccepted) {
      std::string said = r.err.empty() ? "" : " (\"" + firstLine(r.err) + "\")";
      return failed(ExitStatus::programFailed,
                    "preflight --packets failed with exit status " + std::to_string(r.exitStatus) + said + ".");
    }
    FetchedStream fetched{std::move(r.out), {}};
    Outcome<TileStream> parsed = parseHifStream(fetched.bytes);
    if (!parsed.ok()) return parsed.failure();
    fetched.stream = std::move(parsed.value());
    if (fetched.stream.hdrLayout != plan)
      return failed(ExitStatus::protocolError, "preflight's packet stream disagrees with its plan line.");
    return fetched;
  }

  Outcome<FetchedStream> fetchSdrStream(const std::string& preflightReason) {
    const std::string path = tool(kSdrPack);
    std::string error;
    int fd = openForReading(opt_.input, error);
    if (fd < 0) return failed(ExitStatus::inputUnreadable, "cannot open " + opt_.input + ": " + error + ".");
    ChildInput in;
    in.fd = fd;
    ChildResult r = runChild(path, {}, in, limits(kSdrStreamCap, inputBytes_));
    ::close(fd);
    if (Outcome<> run = checkRun(r, kSdrPack, path); !run.ok()) return run.failure();
    if (r.exitStatus != wire::kSdrDone)
      return failed(ExitStatus::programFailed,
                    "z8_sdr_pack failed with exit status " + std::to_string(r.exitStatus) + ".");
    if (wire::SdrRejectRead reject = wire::readSdrReject(r.out); reject.reject) {
      if (reject.token.empty()) return failed(ExitStatus::protocolError, "z8_sdr_pack wrote a malformed reject line.");
      const std::string token(reject.token);
      report_.push_back("z8_sdr_pack: " + std::string(wire::kSdrRejectPrefix) + token);
      refusals_ = {preflightReason, token};
      return failed(ExitStatus::refused, opt_.input + " cannot be converted: preflight refused it as an HDR image (" +
                                             preflightReason + ") and z8_sdr_pack refused it as an SDR image (" +
                                             token + ").");
    }
    FetchedStream fetched{std::move(r.out), {}};
    Outcome<TileStream> parsed = parseSdrStream(fetched.bytes);
    if (!parsed.ok()) return parsed.failure();
    fetched.stream = std::move(parsed.value());
    const TileStream& s = fetched.stream;
    report_.push_back("z8_sdr_pack: accepted " + std::to_string(s.width) + "x" + std::to_string(s.height) + " " +
                      std::to_string(s.bitDepth) + "-bit " + (s.chromaFormat == 1 ? "4:2:0" : "4:2:2") +
                      " SDR image, " + std::to_string(s.tiles.size()) + " tile(s), transfer " +
                      std::to_string(s.transfer) + ", matrix " + std::to_string(s.matrix) + ", " +
                      (s.fullRange ? "full" : "limited") + " range, rotation " + std::to_string(s.rotation));
    return fetched;
  }

  // The tiles in contiguous shares, one z8_hevc_decode process each, all running at once:
  // each program decodes on one thread, so the host spreads the tiles instead.
  Outcome<DecodedTiles> decode(const TileStream& stream) {
    const std::string path = tool(kDecoder);
    const size_t tiles = stream.tiles.size();
    const size_t shares = std::clamp<size_t>(opt_.threads, 1, tiles);
    std::vector<TileStream> parts(shares, stream);
    std::vector<ChildResult> results(shares);
    std::vector<std::exception_ptr> thrown(shares);
    auto run = [&](size_t k) {
      try {
        TileStream& part = parts[k];
        part.tiles.assign(stream.tiles.begin() + std::ptrdiff_t(k * tiles / shares),
                          stream.tiles.begin() + std::ptrdiff_t((k + 1) * tiles / shares));
        std::vector<uint8_t> request = buildDecodeRequest(part);
        const uint64_t expected = expectedReplySize(part);
        ChildInput in;
        in.bytes = request;
        const uint64_t pixels = uint64_t(part.tiles.size()) * part.tileWidth * part.tileHeight;
        ChildOutput output = limits(size_t(expected), request.size(), pixels);
        output.expected = size_t(expected);
        results[k] = runChild(path, {}, in, output);
      } catch (...) { thrown[k] = std::current_exception(); }
    };
    runOnThreads(shares, run);
    for (const auto& e : thrown)
      if (e) std::rethrow_exception(e);

    DecodedTiles decoded;
    std::vector<std::vector<uint8_t>>& replyBytes = decoded.replyBytes;
    DecodeReply& reply = decoded.reply;
    replyBytes.resize(shares);
    reply.tiles.reserve(tiles);
    size_t firstRecord = 0;
    for (size_t k = 0; k < shares; ++k) {
      ChildResult& r = results[k];
      if (Outcome<> run = checkRun(r, kDecoder, path); !run.ok()) return run.failure();
      if (r.exitStatus != wire::kDecoderSuccess)
        return failed(ExitStatus::programFailed, "z8_hevc_decode failed with exit status " +
                                                     std::to_string(r.exitStatus) + " (" +
                                                     std::string(wire::decoderStatusMeaning(r.exitStatus)) + ").");
      replyBytes[k] = std::move(r.out);
      Outcome<DecodeReply> part = parseDecodeReply(replyBytes[k], parts[k], firstRecord);
      if (!part.ok()) return part.failure();
      reply.tiles.insert(reply.tiles.end(), part.value().tiles.begin(), part.value().tiles.end());
      firstRecord += parts[k].tiles.size();
      decoded.replyTilesEnd.push_back(firstRecord);
    }
    return decoded;
  }

  const RoadOptions& opt_;
  std::vector<std::string>& report_;
  std::vector<std::string>& refusals_;
  RoadTimes& times_;
  uint64_t inputBytes_ = 0;
};

// The whole pages within [from, to) back to the system: they read as zeros if touched again.
// Where the system has no such call they stay until the reply is freed.
void releasePages(const uint8_t* from, const uint8_t* to) {
#ifdef __linux__
  const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
  const uintptr_t start = (uintptr_t(from) + page - 1) / page * page, end = uintptr_t(to) / page * page;
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
  (void)from, (void)to;
#endif
}

}  // namespace

void DecodedFile::freeRepliesAsConverted() {
  planes->freeWhenPassed([this](uint32_t tileRows) {
    const size_t tilesPassed = size_t(tileRows) * stream.cols;
    size_t first = 0;
    for (size_t k = 0; k < replyBytes.size(); first = replyTilesEnd[k++]) {
      if (replyBytes[k].capacity() == 0) continue;
      if (replyTilesEnd[k] <= tilesPassed) {
        std::vector<uint8_t>().swap(replyBytes[k]);
      } else if (first < tilesPassed) {
        // A reply that spans the rows passed and those still to come (the last ones, or all
        // of them with few threads): the pages of its passed tiles go back to the system now.
        releasePages(reply.tiles[first].y, reply.tiles[tilesPassed].y);
      }
    }
  });
}

void DecodedFile::dropSamples() {
  planes.reset();
  reply = {};
  replyBytes = {};
}

Outcome<std::unique_ptr<DecodedFile>> decodeFile(const RoadOptions& options, RoadLog& log) {
  auto file = std::make_unique<DecodedFile>();
  try {
    if (Outcome<> decoded = Road(options, log).run(*file); !decoded.ok()) return decoded.failure();
  } catch (const std::exception& e) {
    return Failure{ExitStatus::internalError, std::string("internal error: ") + e.what() + "."};
  }
  return file;
}

}  // namespace z8::road

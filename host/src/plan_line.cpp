#include "plan_line.h"

#include <charconv>
#include <map>
#include <vector>

namespace z8::host {
namespace {

constexpr std::string_view kPlanWord = "HDR_HEADER_PLAN_ONLY";
constexpr std::string_view kRejectWord = "REJECT";

std::vector<std::string_view> splitSpaces(std::string_view s) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (pos <= s.size()) {
    size_t end = s.find(' ', pos);
    if (end == std::string_view::npos) end = s.size();
    words.push_back(s.substr(pos, end - pos));
    pos = end + 1;
  }
  return words;
}

std::optional<uint32_t> number(std::string_view s) {
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Fields as key=value, each key once, in the order given.
std::optional<std::map<std::string_view, std::string_view>> fields(
    const std::vector<std::string_view>& words, const std::vector<std::string_view>& keys) {
  if (words.size() != keys.size() + 1) return std::nullopt;
  std::map<std::string_view, std::string_view> out;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string_view w = words[i + 1];
    if (w.size() <= keys[i].size() || w.substr(0, keys[i].size()) != keys[i] || w[keys[i].size()] != '=')
      return std::nullopt;
    out[keys[i]] = w.substr(keys[i].size() + 1);
  }
  return out;
}

// The transfer and range of "nclx=9,T,9,F"; the primaries and matrix must be BT.2020.
bool readNclx(std::string_view nclx, PlanLine& plan) {
  std::vector<std::string_view> parts;
  size_t pos = 0;
  while (true) {
    size_t comma = nclx.find(',', pos);
    parts.push_back(nclx.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  if (parts.size() != 4 || parts[0] != "9" || parts[2] != "9") return false;
  auto t = number(parts[1]);
  auto r = number(parts[3]);
  if (!t || !r) return false;
  plan.transfer = *t, plan.fullRange = *r;
  return true;
}

std::optional<std::string> rejectReason(const std::vector<std::string_view>& words) {
  auto f = fields(words, {"reason", "native_decode"});
  if (!f || (*f)["reason"].empty()) return std::nullopt;
  return std::string((*f)["reason"]);
}

std::optional<PlanLine> planOf(const std::vector<std::string_view>& words) {
  auto f = fields(words, {"primary", "width", "height", "cols", "rows", "tiles", "nclx", "color_source",
                          "chroma_idc", "hevc_profile", "tile_width", "tile_height", "native_decode"});
  if (!f) return std::nullopt;
  PlanLine plan;
  bool ok = true;
  auto get = [&](std::string_view key, uint32_t& into) {
    auto v = number((*f)[key]);
    if (!v) ok = false;
    else into = *v;
  };
  get("primary", plan.primary);
  get("width", plan.width);
  get("height", plan.height);
  get("cols", plan.cols);
  get("rows", plan.rows);
  get("tiles", plan.tiles);
  get("chroma_idc", plan.chromaIdc);
  get("hevc_profile", plan.hevcProfile);
  get("tile_width", plan.tileWidth);
  get("tile_height", plan.tileHeight);
  plan.colorSource = std::string((*f)["color_source"]);
  if (!readNclx((*f)["nclx"], plan) || !ok) return std::nullopt;
  return plan;
}

}  // namespace

PreflightAnswer parsePreflightAnswer(std::string_view text) {
  PreflightAnswer answer;
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) {
    answer.error = "expected exactly one line";
    return answer;
  }
  auto words = splitSpaces(text.substr(0, text.size() - 1));
  if (words[0] == kRejectWord) {
    std::optional<std::string> reason = rejectReason(words);
    if (reason) answer.rejectReason = *reason;
    else answer.error = "malformed reject line";
  } else if (words[0] == kPlanWord) {
    answer.plan = planOf(words);
    if (!answer.plan) answer.error = "malformed plan line";
  } else {
    answer.error = "neither a plan line nor a reject line";
  }
  return answer;
}

}  // namespace z8::host

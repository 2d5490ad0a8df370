// Injected answers and waiting actions for every world, and the entry every simulated call
// goes through.
#include "z8/standin/steering.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "call_table.h"
#include "entry.h"
#include "steering_state.h"
#include "z8/standin/ledger.h"

namespace z8::standin {
namespace {

struct Answer {
  std::int32_t value;
  int times;
  int skip;
};

struct Steering {
  std::map<std::string, std::vector<Answer>, std::less<>> answers;
  std::vector<std::pair<std::string, std::function<void()>>> actions;
};

Steering& steering() {
  static Steering s;
  return s;
}

// Calls on different threads (two compute handles) may enter at once.
std::mutex& guard() {
  static std::mutex m;
  return m;
}

const detail::CallEntry& knownCall(const std::string& call) {
  const auto* entry = detail::findCall(call);
  if (entry == nullptr) { throw std::invalid_argument("no stand-in world simulates a call named \"" + call + "\""); }
  return *entry;
}

std::optional<std::function<void()>> takeAction(const std::string& call) {
  std::lock_guard lock(guard());
  auto& actions = steering().actions;
  const auto waiting = std::find_if(actions.begin(), actions.end(), [&](const auto& a) { return a.first == call; });
  if (waiting == actions.end()) return std::nullopt;
  auto action = std::move(waiting->second);
  actions.erase(waiting);
  return action;
}

std::optional<std::int32_t> takeAnswer(const std::string& call) {
  std::lock_guard lock(guard());
  auto& answers = steering().answers;
  const auto found = answers.find(call);
  if (found == answers.end() || found->second.empty()) return std::nullopt;
  auto& next = found->second.front();
  if (next.skip > 0) {
    --next.skip;
    return std::nullopt;
  }
  const std::int32_t value = next.value;
  if (--next.times <= 0) found->second.erase(found->second.begin());
  return value;
}

}  // namespace

void inject(const std::string& call, std::int32_t value, int times, int skip) {
  if (!knownCall(call).answers) {
    throw std::invalid_argument("\"" + call + "\" returns nothing, so it cannot answer an injected value");
  }
  detail::startRecording();
  std::lock_guard lock(guard());
  steering().answers[call].push_back({value, times < 1 ? 1 : times, skip < 0 ? 0 : skip});
}

void whenCalled(const std::string& call, std::function<void()> action) {
  knownCall(call);
  detail::startRecording();
  std::lock_guard lock(guard());
  steering().actions.emplace_back(call, std::move(action));
}

namespace detail {

void resetSteering() {
  std::lock_guard lock(guard());
  steering() = Steering{};
}

std::optional<std::int32_t> enter(const std::string& call, const std::string& details) {
  // Without a test there is nothing to log and nothing to steer.
  if (!recording()) return std::nullopt;
  if (findCall(call) == nullptr) noteMisuse("\"" + call + "\" is not in the stand-in's call table");
  noteCall(details.empty() ? call : call + " " + details);
  // The action runs outside the guard, before the answer is chosen: it may inject for this call.
  if (auto action = takeAction(call)) (*action)();
  return takeAnswer(call);
}

}  // namespace detail
}  // namespace z8::standin

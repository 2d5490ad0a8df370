// The process-wide ledger of stand-in objects and calls, shared by every world.
#include "z8/standin/ledger.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "steering_state.h"
#include "z8/standin/com_object.h"

namespace z8::standin {
namespace {

// Bounds while recording. A test makes far fewer calls and objects between two resets; a test
// that does not is told through comMisuse() instead of the process growing without end.
constexpr std::size_t kMostCalls = std::size_t{1} << 20;
constexpr std::size_t kMostMisuse = 1000;
constexpr std::size_t kMostKeptObjects = std::size_t{1} << 16;

struct Ledger {
  // Every object made since the reset, kept after its last Release so that a later call on it
  // is reported rather than undefined.
  std::vector<std::unique_ptr<TrackedObject>> objects;
  std::map<std::string, int> perKind;
  std::vector<std::string> calls;
  std::vector<std::string> releases;
  std::vector<std::string> misuse;
};

Ledger& ledger() {
  static Ledger l;
  return l;
}

// Handles on different threads share the ledger (each has its own objects), as a process's COM
// objects share the runtime.
std::mutex& guard() {
  static std::mutex m;
  return m;
}

std::atomic<bool> on{false};
// While a reset destroys the kept objects, objects holding one another let go of nothing.
std::atomic<bool> destroyingKept{false};

// Says once that a bounded part of the ledger is full.
void full(const char* what) {
  auto& misuse = ledger().misuse;
  std::string text = std::string("the ledger's ") + what + " are full; reset the world more often";
  if (!misuse.empty() && misuse.back() == text) return;
  if (misuse.size() >= kMostMisuse) misuse.pop_back();
  misuse.push_back(std::move(text));
}

void append(std::vector<std::string>& log, std::size_t most, std::string entry, const char* what) {
  if (log.size() < most) {
    log.push_back(std::move(entry));
  } else {
    full(what);
  }
}

}  // namespace

const std::vector<std::string>& comCalls() { return ledger().calls; }
const std::vector<std::string>& finalReleases() { return ledger().releases; }
const std::vector<std::string>& comMisuse() { return ledger().misuse; }

std::size_t liveComObjects() { return liveComLabels().size(); }

std::vector<std::string> liveComLabels() {
  std::lock_guard lock(guard());
  std::vector<std::string> labels;
  for (const auto& o : ledger().objects) {
    if (o->live()) labels.push_back(o->label());
  }
  return labels;
}

bool recording() { return on.load(std::memory_order_relaxed); }

void noteCall(std::string call) {
  if (!recording()) return;
  std::lock_guard lock(guard());
  append(ledger().calls, kMostCalls, std::move(call), "call log");
}

void noteMisuse(std::string what) {
  if (!recording()) return;
  std::lock_guard lock(guard());
  append(ledger().misuse, kMostMisuse, std::move(what), "misuse reports");
}

void resetComLedger() {
  // Newest first: an object may hold what an older one gave it. Their destructors log, so the
  // objects leave the ledger before they are destroyed.
  std::vector<std::unique_ptr<TrackedObject>> objects;
  {
    std::lock_guard lock(guard());
    objects.swap(ledger().objects);
  }
  destroyingKept = true;
  while (!objects.empty()) objects.pop_back();
  destroyingKept = false;
  {
    std::lock_guard lock(guard());
    ledger() = Ledger{};
  }
  detail::resetSteering();
  on = true;
}

namespace detail {
void startRecording() { on = true; }
}  // namespace detail

TrackedObject* adopt(std::unique_ptr<TrackedObject> object) {
  TrackedObject* raw = object.get();
  if (!recording()) {
    object.release();  // its own: it goes at its last Release
    return raw;
  }
  std::lock_guard lock(guard());
  auto& l = ledger();
  if (l.objects.size() >= kMostKeptObjects) {
    full("kept objects");
    object.release();
    return raw;
  }
  raw->owned_ = true;
  l.objects.push_back(std::move(object));
  return raw;
}

TrackedObject::TrackedObject(std::string kind) : kind_(std::move(kind)), name_(kind_) {
  std::lock_guard lock(guard());
  label_ = kind_ + "#" + std::to_string(++ledger().perKind[kind_]);
}

TrackedObject::TrackedObject(std::string kind, std::string name)
    : kind_(std::move(kind)), name_(std::move(name)), label_(name_) {}

ULONG TrackedObject::addReference() { return ++references_; }

ULONG TrackedObject::dropReference() {
  const ULONG left = --references_;
  if (left == 0) {
    if (recording()) {
      std::lock_guard lock(guard());
      append(ledger().releases, kMostCalls, label_, "final releases");
    }
    lastReleased();
    goIfUnused();
  }
  return left;
}

bool TrackedObject::tearingDown() { return destroyingKept; }

void TrackedObject::pin() {
  if (!tearingDown()) ++pins_;
}

void TrackedObject::unpin() {
  if (tearingDown() || pins_ == 0) return;
  --pins_;
  goIfUnused();
}

void TrackedObject::goIfUnused() {
  if (!owned_ && references_ == 0 && pins_ == 0) delete this;
}

bool TrackedObject::alive(const char* method) {
  if (references_ > 0) return true;
  noteMisuse(label_ + "::" + method + " after the last Release");
  return false;
}

HRESULT notSimulated(const char* method) {
  noteMisuse(std::string(method) + " is not simulated by this world");
  return E_NOTIMPL;
}

}  // namespace z8::standin

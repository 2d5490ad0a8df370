// The process-wide ledger of stand-in COM objects.
#include "z8/standin/com_object.h"

#include <map>
#include <mutex>

namespace z8::standin {
namespace {

struct Ledger {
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

void noteCall(std::string call) {
  std::lock_guard lock(guard());
  ledger().calls.push_back(std::move(call));
}

void noteMisuse(std::string what) {
  std::lock_guard lock(guard());
  ledger().misuse.push_back(std::move(what));
}

void resetComLedger() {
  // Newest first: an object may hold what an older one gave it. Their destructors log, so the
  // objects leave the ledger before they are destroyed.
  std::vector<std::unique_ptr<TrackedObject>> objects;
  {
    std::lock_guard lock(guard());
    objects.swap(ledger().objects);
  }
  while (!objects.empty()) objects.pop_back();
  std::lock_guard lock(guard());
  ledger() = Ledger{};
}

TrackedObject* adopt(std::unique_ptr<TrackedObject> object) {
  std::lock_guard lock(guard());
  ledger().objects.push_back(std::move(object));
  return ledger().objects.back().get();
}

TrackedObject::TrackedObject(std::string kind) : kind_(std::move(kind)) {
  std::lock_guard lock(guard());
  label_ = kind_ + "#" + std::to_string(++ledger().perKind[kind_]);
}

ULONG TrackedObject::addReference() { return ++references_; }

ULONG TrackedObject::dropReference() {
  if (--references_ == 0) {
    {
      std::lock_guard lock(guard());
      ledger().releases.push_back(label_);
    }
    lastReleased();
  }
  return references_;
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

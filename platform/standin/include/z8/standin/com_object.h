// COM objects of the stand-in worlds: real reference counts, one process-wide call log and the
// order in which objects were finally released, so tests can prove the Windows code's handling
// of COM. Shared by every world (the GPU world, the display world).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "z8/standin/com.h"

namespace z8::standin {

class TrackedObject;

// Calls in order as "Interface::Method" (worlds may add details after a space).
const std::vector<std::string>& comCalls();
// Labels ("ID3D11Buffer#2") in the order their reference count reached zero.
const std::vector<std::string>& finalReleases();
// Violations of the COM rules and calls of methods a world does not simulate.
const std::vector<std::string>& comMisuse();
// Objects whose reference count has not come back to zero.
std::size_t liveComObjects();
// Labels of those objects, in creation order.
std::vector<std::string> liveComLabels();

void noteCall(std::string call);
void noteMisuse(std::string what);
// Destroys every object (live or not) and empties the logs. Each world's reset() calls it.
void resetComLedger();

// Registers an object with the ledger, which keeps it until resetComLedger so that a call after
// the last Release is reported rather than undefined.
TrackedObject* adopt(std::unique_ptr<TrackedObject> object);

template <class T, class... Args>
T* makeObject(Args&&... args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = object.get();
  adopt(std::move(object));
  return raw;
}

class TrackedObject {
 public:
  virtual ~TrackedObject() = default;
  TrackedObject(const TrackedObject&) = delete;
  TrackedObject& operator=(const TrackedObject&) = delete;

  const std::string& label() const { return label_; }
  const std::string& kind() const { return kind_; }
  ULONG references() const { return references_; }
  bool live() const { return references_ > 0; }

 protected:
  // The label numbers objects of one kind from 1 in creation order.
  explicit TrackedObject(std::string kind);

  ULONG addReference();
  ULONG dropReference();
  // False (and reported) when the object was already released for the last time.
  bool alive(const char* method);
  void note(const char* method) { noteCall(kind_ + "::" + method); }
  // Runs once when the count reaches zero: give back what the object holds.
  virtual void lastReleased() {}

 private:
  std::string kind_;
  std::string label_;
  ULONG references_ = 1;  // the reference handed to the creator
};

// IUnknown for an interface chain ending in Stub: QueryInterface answers IUnknown and the given
// identifiers with this object; queryOther may hand out a different object for other ones.
template <class Stub>
class ComObject : public Stub, public TrackedObject {
 public:
  ComObject(std::string kind, std::initializer_list<IID> interfaces)
      : TrackedObject(std::move(kind)), interfaces_(interfaces) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    note("QueryInterface");
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!alive("QueryInterface")) return E_FAIL;
    if (riid == IID_IUnknown || offers(riid)) {
      addReference();
      *object = static_cast<Stub*>(this);
      return S_OK;
    }
    return queryOther(riid, object);
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    note("AddRef");
    if (!alive("AddRef")) return 0;
    return addReference();
  }

  ULONG STDMETHODCALLTYPE Release() override {
    note("Release");
    if (!alive("Release")) return 0;
    return dropReference();
  }

 protected:
  // Returns S_OK with a counted reference in *object, or E_NOINTERFACE.
  virtual HRESULT queryOther(REFIID, void**) { return E_NOINTERFACE; }

 private:
  bool offers(REFIID riid) const {
    for (const auto& iid : interfaces_) {
      if (iid == riid) return true;
    }
    return false;
  }

  std::vector<IID> interfaces_;
};

// What a stub method answers: E_NOTIMPL, after reporting the call as misuse, so a test that
// reaches a method its world does not simulate fails loudly.
HRESULT notSimulated(const char* method);

}  // namespace z8::standin

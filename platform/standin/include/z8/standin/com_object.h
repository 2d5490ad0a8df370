// COM objects of the stand-in worlds: real reference counts kept in the one ledger (ledger.h),
// so tests can prove the Windows code's handling of COM. Shared by every world.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "z8/standin/com.h"
#include "z8/standin/ledger.h"

namespace z8::standin {

class TrackedObject;

// Registers an object with the ledger. While the ledger records, it keeps the object until the
// next reset, so that a call after the last Release is reported rather than undefined; otherwise
// the object goes once nothing references or pins it.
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

  // Keeps the object in memory, without a COM reference, until unpin: what a Direct3D context does
  // with the objects bound to it, so that it can still tell that one was released.
  void pin();
  void unpin();
  // True while a reset destroys the objects the ledger keeps: nothing is pinned or let go then.
  static bool tearingDown();

 protected:
  // The label numbers objects of one kind from 1 in creation order; calls are logged as
  // "Kind::Method".
  explicit TrackedObject(std::string kind);
  // An object a world names itself ("IMFActivate[2]"): label and call log both use the name.
  TrackedObject(std::string kind, std::string name);

  ULONG addReference();
  ULONG dropReference();
  // False (and reported) when the object was already released for the last time.
  bool alive(const char* method);
  void note(const char* method) {
    if (recording()) noteCall(name_ + "::" + method);
  }
  // Runs once when the count reaches zero: give back what the object holds.
  virtual void lastReleased() {}

 private:
  friend TrackedObject* adopt(std::unique_ptr<TrackedObject> object);
  void goIfUnused();

  std::string kind_;
  std::string name_;
  std::string label_;
  ULONG references_ = 1;  // the reference handed to the creator
  unsigned pins_ = 0;
  bool owned_ = false;  // by the ledger, which destroys it at the next reset
};

// A pointer that pins what it points to (see TrackedObject::pin).
template <class T>
class Pinned {
 public:
  Pinned() = default;
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  ~Pinned() { reset(); }

  void reset(T* object = nullptr) {
    if (object != nullptr) object->pin();
    T* old = std::exchange(object_, object);
    if (old != nullptr && !TrackedObject::tearingDown()) old->unpin();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// IUnknown for an interface chain ending in Stub: QueryInterface answers IUnknown and the given
// identifiers with this object; queryOther may hand out a different object for other ones.
template <class Stub>
class ComObject : public Stub, public TrackedObject {
 public:
  ComObject(std::string kind, std::initializer_list<IID> interfaces)
      : TrackedObject(std::move(kind)), interfaces_(interfaces) {}
  ComObject(std::string kind, std::string name, std::initializer_list<IID> interfaces)
      : TrackedObject(std::move(kind), std::move(name)), interfaces_(interfaces) {}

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

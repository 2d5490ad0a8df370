// Releasing COM references: ComRef, one owned reference released when it goes out of scope, for
// the references a step takes and gives back before it returns; releaseField, for a reference
// kept in a record, released where the record's own order says.
#pragma once

#include <utility>

namespace z8::platform {

template <class T>
void releaseField(T*& reference) {
  if (reference != nullptr) std::exchange(reference, nullptr)->Release();
}

template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~ComRef() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // For the out parameter of a call: whatever was held is released first.
  T** put() {
    reset();
    return &object_;
  }
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  T* detach() { return std::exchange(object_, nullptr); }

  void reset() { releaseField(object_); }

 private:
  T* object_ = nullptr;
};

}  // namespace z8::platform

#pragma once

#include <cstdint>
#include <utility>

#include "pdf/objects/vn_object.h"

// Intrusive reference counting for what several holders share (byte
// streams, filter chains, stores, shared element lists). An object starts
// with a count of 1; a second holder calls IncRef; the holder whose DecRef
// answers 0 frees it. Counts are plain integers: an object belongs to one
// document, and a document to one thread.
class TvnRefCounted : public TvnObject {
 public:
  TvnRefCounted() = default;
  TvnRefCounted(const TvnRefCounted&) = delete;
  TvnRefCounted& operator=(const TvnRefCounted&) = delete;

  int32_t IncRef() { return ++FRef; }
  int32_t DecRef() { return --FRef; }
  int32_t RefCount() const { return FRef; }

 private:
  int32_t FRef = 1;
};

// The one smart pointer for reference-counted toolkit objects. Adopt() takes
// over the creator's initial count; copying takes a reference.
template <class T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(std::nullptr_t) {}
  // Takes a new reference on p (p may be null).
  explicit RefPtr(T* p) : FPtr(p) {
    if (FPtr) FPtr->IncRef();
  }
  RefPtr(const RefPtr& o) : RefPtr(o.FPtr) {}
  RefPtr(RefPtr&& o) noexcept : FPtr(std::exchange(o.FPtr, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& o) : RefPtr(static_cast<T*>(o.get())) {}
  template <class U>
  RefPtr(RefPtr<U>&& o) noexcept : FPtr(o.release()) {}
  ~RefPtr() { reset(); }

  RefPtr& operator=(RefPtr o) noexcept {
    std::swap(FPtr, o.FPtr);
    return *this;
  }

  // Wraps an object whose initial count of 1 belongs to the caller.
  static RefPtr Adopt(T* p) {
    RefPtr r;
    r.FPtr = p;
    return r;
  }

  void reset() {
    if (FPtr && FPtr->DecRef() == 0) delete FPtr;
    FPtr = nullptr;
  }
  // Gives up the reference without releasing it.
  T* release() { return std::exchange(FPtr, nullptr); }

  T* get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  T& operator*() const { return *FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  bool operator==(const RefPtr& o) const { return FPtr == o.FPtr; }

 private:
  T* FPtr = nullptr;
};

// Creates a reference-counted object and hands its initial reference over.
template <class T, class... Args>
RefPtr<T> MakeRef(Args&&... args) {
  return RefPtr<T>::Adopt(new T(std::forward<Args>(args)...));
}

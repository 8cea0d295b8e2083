#pragma once
// The owning handle of an object made by its class's static factory (Create,
// CreateHandle, ...) and released by the class's static Destroy(T*). There is
// no reference count: the handle is the one owner, so it cannot be copied
// (two copies would release the object twice). Ownership can be moved.
#include <utility>

namespace orvane {

template <class T>
class auto_shared_ptr {
 public:
  auto_shared_ptr() = default;
  explicit auto_shared_ptr(T* p) : pointee(p) {}
  ~auto_shared_ptr() { reset(); }

  auto_shared_ptr(const auto_shared_ptr&) = delete;
  auto_shared_ptr& operator=(const auto_shared_ptr&) = delete;
  auto_shared_ptr(auto_shared_ptr&& other) noexcept : pointee(other.release()) {}
  auto_shared_ptr& operator=(auto_shared_ptr&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }

  // Takes p; the object held before (if another one) is destroyed.
  auto_shared_ptr& operator=(T* p) {
    reset(p);
    return *this;
  }
  void reset(T* p = nullptr) {
    T* old = pointee;
    pointee = p;
    if (old != nullptr && old != p) {
      T::Destroy(old);
    }
  }
  // Gives the object up without destroying it.
  T* release() { return std::exchange(pointee, nullptr); }

  T* get() const { return pointee; }
  T* operator->() const { return pointee; }
  T& operator*() const { return *pointee; }
  operator T*() const { return pointee; }

 private:
  T* pointee = nullptr;
};

}  // namespace orvane

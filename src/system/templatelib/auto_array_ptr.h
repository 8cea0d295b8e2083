#pragma once
// The owning handle of an array made with array new. Its destructor is one
// array delete, which runs the elements' destructors (last to first) and
// frees the array; it cannot be copied.
#include <cstddef>
#include <utility>

namespace orvane {

template <class T>
class auto_array_ptr {
 public:
  auto_array_ptr() = default;
  explicit auto_array_ptr(T* p) : pointee(p) {}
  ~auto_array_ptr() { delete[] pointee; }

  auto_array_ptr(const auto_array_ptr&) = delete;
  auto_array_ptr& operator=(const auto_array_ptr&) = delete;
  auto_array_ptr(auto_array_ptr&& other) noexcept : pointee(other.release()) {}
  auto_array_ptr& operator=(auto_array_ptr&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }

  auto_array_ptr& operator=(T* p) {
    reset(p);
    return *this;
  }
  void reset(T* p = nullptr) {
    T* old = pointee;
    pointee = p;
    if (old != p) {
      delete[] old;
    }
  }
  T* release() { return std::exchange(pointee, nullptr); }

  T* get() const { return pointee; }
  T& operator[](std::size_t i) const { return pointee[i]; }
  operator T*() const { return pointee; }

 private:
  T* pointee = nullptr;
};

}  // namespace orvane

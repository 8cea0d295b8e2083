#pragma once
// A large zero-filled block whose pages cost nothing until they are
// written: a private anonymous mapping, so the system supplies zero pages
// on first touch. Emulated memories of a few megabytes that a run uses a
// corner of (the input/output processor's 2 MB, the sound memory) would
// otherwise be resident whole from the moment they are zero-filled.
// Clear() gives every page back and reads as zeros again; a block that
// cannot be mapped is a fatal stop, like the arena.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

#include "platform/fatal.h"

namespace platform {

class ZeroPages {
 public:
  explicit ZeroPages(std::size_t size) : size_(size) { Map(); }
  ~ZeroPages() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  // Like a pointer's owner, the block's constness is not its bytes'.
  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Every byte zero again and no page resident.
  // (A private anonymous page dropped reads as zeros when touched again.)
  void Clear() {
    if (madvise(data_, size_, MADV_DONTNEED) != 0) Fatal("cannot clear %zu bytes of emulated memory", size_);
  }

 private:
  void Map() {
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) Fatal("cannot map %zu bytes of emulated memory", size_);
    data_ = static_cast<uint8_t*>(p);
  }

  std::size_t size_;
  uint8_t* data_ = nullptr;
};

}  // namespace platform

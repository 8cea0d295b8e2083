#pragma once
// A large zero-filled block whose pages cost nothing until they are
// written: a private anonymous mapping, so the system supplies zero pages
// on first touch. Emulated memories of a few megabytes that a run uses a
// corner of (the input/output processor's 2 MB, the sound memory) would
// otherwise be resident whole from the moment they are zero-filled.
// Clear() gives every page back and reads as zeros again; a block that
// cannot be mapped is a fatal stop, like the arena.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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

  // Gives back the resident pages that hold only zeros: they read as zeros
  // again and cost nothing until written. Every byte keeps its value. For a
  // moment when a run needs memory elsewhere (a movie, which opens the codec
  // library) while the block holds cleared areas it will not touch soon. The
  // caller makes sure nothing writes the block meanwhile. Returns the pages
  // given back (none when residency cannot be asked).
  std::size_t GiveBackZeroPages() {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (size_ + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(data_, size_, resident.data()) != 0) return 0;
    std::size_t given = 0;
    std::size_t runStart = 0, runPages = 0;  // zero pages side by side, one call
    auto flush = [&] {
      if (runPages == 0) return;
      if (madvise(data_ + runStart * page, runPages * page, MADV_DONTNEED) != 0)
        Fatal("cannot give back %zu bytes of emulated memory", runPages * page);
      given += runPages;
      runPages = 0;
    };
    for (std::size_t i = 0; i < pages; ++i) {
      const std::size_t bytes = i + 1 < pages ? page : size_ - i * page;
      // Only a whole page can go: a last partial page stays.
      if ((resident[i] & 1) != 0 && bytes == page && IsZero(data_ + i * page, page)) {
        if (runPages == 0) runStart = i;
        ++runPages;
      } else {
        flush();
      }
    }
    flush();
    return given;
  }

 private:
  void Map() {
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) Fatal("cannot map %zu bytes of emulated memory", size_);
    data_ = static_cast<uint8_t*>(p);
  }

  static bool IsZero(const uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w != 0) return false;
    }
    for (std::size_t i = n & ~std::size_t{7}; i < n; ++i)
      if (p[i] != 0) return false;
    return true;
  }

  std::size_t size_;
  uint8_t* data_ = nullptr;
};

}  // namespace platform

#pragma once
// A large zero-filled block whose pages cost nothing until they are
// written: a private anonymous mapping, so the system supplies zero pages
// on first touch. Emulated memories of a few megabytes that a run uses a
// corner of (the input/output processor's 2 MB, the sound memory) would
// otherwise be resident whole from the moment they are zero-filled.
// Clear() makes every byte zero again without making a page resident; a
// block that cannot be mapped is a fatal stop, like the arena.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

  // Every byte zero again; no page becomes resident. A resident page that
  // holds data is written back to zeros and stays: the chip is reset at
  // every stage's start and the stage draws into the same memory at once,
  // so a page given back here would cost a TLB flush now (expensive under
  // a hypervisor) and a fault at its next touch, where writing it costs a
  // pass over its bytes. Pages not resident (never touched, or swapped
  // out) are given back, which drops any swapped copy. GiveBackZeroPages()
  // is what gives resident memory back, before a movie.
  void Clear() {
    const auto page = PageSize();
    std::vector<unsigned char> resident;
    if (!Residency(&resident)) {
      GiveBack(0, size_, "clear");
      return;
    }
    std::size_t runStart = 0, runBytes = 0;  // pages not resident side by side, one call
    for (std::size_t i = 0; i < resident.size(); ++i) {
      const std::size_t bytes = std::min(page, size_ - i * page);
      uint8_t* p = data_ + i * page;
      if ((resident[i] & 1) == 0) {
        if (runBytes == 0) runStart = i * page;
        runBytes += bytes;
        continue;
      }
      GiveBack(runStart, runBytes, "clear");
      runBytes = 0;
      // A page only ever read is the system's shared zero page: writing it
      // would make it the process's own.
      if (!IsZero(p, bytes)) std::memset(p, 0, bytes);
    }
    GiveBack(runStart, runBytes, "clear");
  }

  // Gives back the resident pages that hold only zeros: they read as zeros
  // again and cost nothing until written. Every byte keeps its value. For a
  // moment when a run needs memory elsewhere (a movie, which opens the codec
  // library) while the block holds cleared areas it will not touch soon. The
  // caller makes sure nothing writes the block meanwhile. Returns the pages
  // given back (none when residency cannot be asked).
  std::size_t GiveBackZeroPages() {
    const auto page = PageSize();
    std::vector<unsigned char> resident;
    if (!Residency(&resident)) return 0;
    std::size_t given = 0;
    std::size_t runStart = 0, runPages = 0;  // zero pages side by side, one call
    auto flush = [&] {
      GiveBack(runStart * page, runPages * page, "give back");
      given += runPages;
      runPages = 0;
    };
    for (std::size_t i = 0; i < resident.size(); ++i) {
      const std::size_t bytes = i + 1 < resident.size() ? page : size_ - i * page;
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
  static std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

  // One flag a page (bit 0: resident); false when the system cannot say.
  bool Residency(std::vector<unsigned char>* resident) const {
    resident->resize((size_ + PageSize() - 1) / PageSize());
    return mincore(data_, size_, resident->data()) == 0;
  }

  // Bytes [at, at + n) back to the system: they read as zeros again.
  void GiveBack(std::size_t at, std::size_t n, const char* why) {
    if (n == 0) return;
    if (madvise(data_ + at, n, MADV_DONTNEED) != 0) Fatal("cannot %s %zu bytes of emulated memory", why, n);
  }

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

// Giving back a block's zero pages must never change a byte: a page with
// one byte set anywhere (first, last) stays, a page written back to zeros
// goes, and every page can be written again afterwards. Clearing makes
// every byte zero, whatever the page held, and makes no page resident.
#include "platform/zeropages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

TEST(ZeroPages, GivingBackZeroPagesKeepsEveryByte) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Page {
    const char* what;
    std::ptrdiff_t setAt;  // the one non-zero byte, or -1
    bool touched;
  } pages[] = {
      {"written back to zeros", -1, true},
      {"first byte set", 0, true},
      {"last byte set", static_cast<std::ptrdiff_t>(page) - 1, true},
      {"middle byte set", static_cast<std::ptrdiff_t>(page) / 2 + 3, true},
      {"never touched", -1, false},
      {"zeros again", -1, true},
      {"zeros beside them", -1, true},
  };
  const std::size_t n = std::size(pages);
  platform::ZeroPages block(n * page + 100);  // a partial last page too
  uint8_t* d = block.data();
  for (std::size_t i = 0; i < n; ++i) {
    if (!pages[i].touched) continue;
    for (std::size_t k = 0; k < page; ++k) d[i * page + k] = 0x5A;
    for (std::size_t k = 0; k < page; ++k) d[i * page + k] = 0;
    if (pages[i].setAt >= 0) d[i * page + static_cast<std::size_t>(pages[i].setAt)] = 0x77;
  }
  d[n * page + 99] = 0x11;

  const std::size_t given = block.GiveBackZeroPages();
  // The three pages written back to zeros at most; never a page with a byte set.
  EXPECT_LE(given, 3u);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(pages[i].what);
    for (std::size_t k = 0; k < page; ++k) {
      const uint8_t want = static_cast<std::ptrdiff_t>(k) == pages[i].setAt ? 0x77 : 0;
      ASSERT_EQ(d[i * page + k], want) << "byte " << k;
    }
  }
  EXPECT_EQ(d[n * page + 99], 0x11);
  // Pages given back take writes again, and a second pass keeps them.
  d[0] = 9;
  d[(n - 1) * page + 5] = 8;
  block.GiveBackZeroPages();
  EXPECT_EQ(d[0], 9);
  EXPECT_EQ(d[(n - 1) * page + 5], 8);
  EXPECT_EQ(d[2 * page - 1], 0);
  EXPECT_EQ(d[3 * page - 1], 0x77);
}

TEST(ZeroPages, ClearingZeroesEveryByteAndMakesNoPageResident) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  enum Touch { kNever, kRead, kWritten, kZerosWritten };
  struct Page {
    const char* what;
    Touch touch;
    std::ptrdiff_t setAt;  // for kWritten: the one non-zero byte, or -1 for every byte
  } pages[] = {
      {"never touched", kNever, -1},
      {"every byte set", kWritten, -1},
      {"first byte set", kWritten, 0},
      {"last byte set", kWritten, static_cast<std::ptrdiff_t>(page) - 1},
      {"only read", kRead, -1},
      {"never touched between", kNever, -1},
      {"never touched beside it", kNever, -1},
      {"written back to zeros", kZerosWritten, -1},
      {"middle byte set", kWritten, static_cast<std::ptrdiff_t>(page) / 2 + 5},
  };
  const std::size_t n = std::size(pages);
  platform::ZeroPages block(n * page + 100);  // a partial last page, set
  uint8_t* d = block.data();
  volatile uint8_t sink = 0;
  for (int round = 0; round < 2; ++round) {  // a cleared block clears again
    SCOPED_TRACE(round);
    for (std::size_t i = 0; i < n; ++i) {
      uint8_t* p = d + i * page;
      switch (pages[i].touch) {
        case kNever: break;
        case kRead: sink = static_cast<uint8_t>(sink + p[page / 3]); break;
        case kZerosWritten:
          for (std::size_t k = 0; k < page; ++k) p[k] = 0x5A;
          for (std::size_t k = 0; k < page; ++k) p[k] = 0;
          break;
        case kWritten:
          if (pages[i].setAt < 0) {
            for (std::size_t k = 0; k < page; ++k) p[k] = static_cast<uint8_t>(k * 7 + 1);
          } else {
            p[pages[i].setAt] = 0x77;
          }
          break;
      }
    }
    d[n * page + 99] = 0x11;
    block.Clear();
    std::vector<unsigned char> resident(n + 1);
    ASSERT_EQ(mincore(d, n * page + 100, resident.data()), 0);
    for (std::size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(pages[i].what);
      for (std::size_t k = 0; k < page; ++k) ASSERT_EQ(d[i * page + k], 0) << "byte " << k;
      // The check above reads every page: the next round finds them read.
      if (round == 0 && pages[i].touch == kNever) {
        EXPECT_EQ(resident[i] & 1, 0);
      }
    }
    for (std::size_t k = 0; k < 100; ++k) ASSERT_EQ(d[n * page + k], 0) << "last page's byte " << k;
  }
}

}  // namespace

/*
 * Checks that arena pointers convert to 32-bit addresses and back, that fixed and reserved memory
 * stay apart, and that ranges outside the arena are refused. Reservations are never given back
 * here, so the tests compare addresses with each other or with the arena's limits and expect no
 * particular place for reserved memory.
 */
#include "platform/arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(Arena, AddressesRoundTripAndStayInside) {
  auto* a = static_cast<unsigned char*>(platform::Arena::Reserve("test-a", 100, 16));
  auto* b = static_cast<unsigned char*>(platform::Arena::Reserve("test-b", 10, 256));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 256, 0u);
  // The second block starts beyond all 100 bytes of the first.
  EXPECT_GE(b, a + 100);

  uint32_t addr = platform::Arena::Addr32(a);
  EXPECT_NE(addr, 0u);
  EXPECT_LT(addr, platform::Arena::kUncachedBit);
  EXPECT_EQ(platform::Arena::FromAddr32(addr, 100), a);
}

TEST(Arena, FixedRegionsSitAtTheirOffsetsBelowReservedMemory) {
  using platform::Arena;
  void* region = Arena::Fixed(0x1D04980, 0x62D80);
  EXPECT_EQ(Arena::Addr32(region), 0x1D04980u);
  auto* reserved = Arena::Reserve("test-c", 16, 16);
  EXPECT_GE(Arena::Addr32(reserved), Arena::kFixedRegionEnd);
  EXPECT_DEATH(Arena::Fixed(0, 16), "outside the fixed area");
  // Starts inside but ends 8 bytes past the limit, so checking the offset alone is not enough.
  EXPECT_DEATH(Arena::Fixed(Arena::kFixedRegionEnd - 8, 16), "outside the fixed area");
}

TEST(Arena, RangesLeavingTheArenaAreRefused) {
  using platform::Arena;
  EXPECT_EQ(Arena::FromAddr32(Arena::kSize, 1), nullptr);
  EXPECT_EQ(Arena::FromAddr32(Arena::kSize - 4, 8), nullptr);
  // In 32 bits this start plus 0x20 wraps round to 0x10, which a check of the sum alone would
  // accept.
  EXPECT_EQ(Arena::FromAddr32(0xFFFFFFF0u, 0x20), nullptr);
  EXPECT_NE(Arena::FromAddr32(Arena::kSize - 8, 8), nullptr);
  int local = 0;
  EXPECT_FALSE(Arena::Contains(&local));
  EXPECT_DEATH(Arena::Addr32(&local), "outside the engine arena");
}

// Zero clears exactly its range, whatever its alignment: the bytes on
// either side keep their values, the whole pages inside stop being
// resident and read as zeros.
TEST(Arena, ZeroClearsItsRangeAndGivesBackWholePages) {
  using platform::Arena;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  struct Case {
    std::size_t start, size, wholePages;
  };
  // The third number counts only pages that lie wholly in the range: 4 pages starting at byte 100
  // cover pages 1 to 3 fully and pages 0 and 4 in part.
  const Case cases[] = {
      {0, 4 * page, 4},             // whole pages only
      {100, 4 * page, 3},           // both ends partial
      {page, page + 7, 1},          // partial tail
      {page - 5, page + 5, 1},      // partial head
      {17, 40, 0},                  // inside one page
      {page - 3, 6, 0},             // across one page boundary, no whole page
      {0, 0, 0},                    // nothing
  };
  auto* region = static_cast<unsigned char*>(Arena::Reserve("test-zero", 8 * page, page));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " size " << c.size);
    std::memset(region, 0xA5, 8 * page);
    EXPECT_EQ(Arena::Zero(region + c.start, c.size), c.wholePages * page);
    for (std::size_t i = 0; i < 8 * page; ++i) {
      const bool inside = i >= c.start && i < c.start + c.size;
      ASSERT_EQ(region[i], inside ? 0 : 0xA5) << "byte " << i;
    }
    // The byte checks above read every page, which makes the released ones resident again, so the
    // range is filled and cleared afresh before asking mincore.
    std::memset(region, 0xA5, 8 * page);
    Arena::Zero(region + c.start, c.size);
    std::vector<unsigned char> resident(8);
    // One byte per page comes back, its low bit set when the page is resident.
    ASSERT_EQ(mincore(region, 8 * page, resident.data()), 0);
    std::size_t gone = 0;
    for (unsigned char r : resident) gone += (r & 1) == 0 ? 1 : 0;
    EXPECT_EQ(gone, c.wholePages);
  }
  int local = 0;
  EXPECT_DEATH(Arena::Zero(&local, sizeof local), "outside the engine arena");
  EXPECT_DEATH(Arena::Zero(Arena::Base() + Arena::kSize - 8, 16), "outside the engine arena");
}

}  // namespace

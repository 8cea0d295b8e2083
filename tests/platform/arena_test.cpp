#include "platform/arena.h"

#include <gtest/gtest.h>

namespace {

TEST(Arena, AddressesRoundTripAndStayInside) {
  auto* a = static_cast<unsigned char*>(platform::Arena::Reserve("test-a", 100, 16));
  auto* b = static_cast<unsigned char*>(platform::Arena::Reserve("test-b", 10, 256));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 256, 0u);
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
  EXPECT_DEATH(Arena::Fixed(Arena::kFixedRegionEnd - 8, 16), "outside the fixed area");
}

TEST(Arena, RangesLeavingTheArenaAreRefused) {
  using platform::Arena;
  EXPECT_EQ(Arena::FromAddr32(Arena::kSize, 1), nullptr);
  EXPECT_EQ(Arena::FromAddr32(Arena::kSize - 4, 8), nullptr);
  EXPECT_EQ(Arena::FromAddr32(0xFFFFFFF0u, 0x20), nullptr);
  EXPECT_NE(Arena::FromAddr32(Arena::kSize - 8, 8), nullptr);
  int local = 0;
  EXPECT_FALSE(Arena::Contains(&local));
  EXPECT_DEATH(Arena::Addr32(&local), "outside the engine arena");
}

}  // namespace

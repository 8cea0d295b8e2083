/*
 * Checks that the scratchpad is one fixed window inside the arena, reachable by pointer or by a
 * DMA address with the top bit set, and that FromScratchpad copies whole quadwords from it into
 * arena memory. The copy tests take their destination from gsfront_test::Mem, fill it with 0xEE
 * and then look at which bytes changed. The scratchpad and the front end's log sink outlive a
 * single test, so the test that swaps the sink puts the old one back.
 */
#include "platform/scratchpad.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/arena.h"
#include "platform/gs/gsfront_testutil.h"

namespace {

using platform::Scratchpad;
using platform::gs::DmaStatus;

void QuietLog(const char*) {}

TEST(Scratchpad, IsOneRegionOfTheArena) {
  std::byte* base = Scratchpad::Base();
  EXPECT_EQ(base, Scratchpad::Base());
  EXPECT_TRUE(platform::Arena::Contains(base, Scratchpad::kSize));
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % 64, 0u);
  EXPECT_TRUE(Scratchpad::Contains(base + Scratchpad::kSize - 16, 16));
  // The last quadword just fits; a 17th byte would lie one past the end.
  EXPECT_FALSE(Scratchpad::Contains(base + Scratchpad::kSize - 16, 17));
  EXPECT_EQ(Scratchpad::SprAddr(base + 0x2000), 0x80002000u);
  EXPECT_EQ(platform::ResolveDmaAddress(0x80002000u, 16, nullptr), base + 0x2000);
  // Bits above the scratchpad's 14 address bits are not decoded.
  EXPECT_EQ(platform::ResolveDmaAddress(0x80012000u, 16, nullptr), base + 0x2000);
  EXPECT_FALSE(Scratchpad::IsBusy());
}

// The copy moves exactly the quadwords asked for: a call tag appended
// directly after the copied packet must survive it.
TEST(Scratchpad, FromScratchpadCopiesExactlyTheQuadwordCount) {
  gsfront_test::Mem mem;
  std::byte* spr = Scratchpad::Base();
  // Byte i holds i, so a copied value tells which source offset it came from.
  for (int i = 0; i < 256; ++i) {
    spr[0x2000 + i] = static_cast<std::byte>(i);
  }
  uint32_t dst = mem.Here();
  std::memset(mem.Ptr(dst), 0xEE, 64);
  ASSERT_TRUE(Scratchpad::FromScratchpad(0x2000, dst, 1).ok());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(mem.Ptr(dst)[i], static_cast<std::byte>(i));
  }
  EXPECT_EQ(mem.Ptr(dst)[16], std::byte{0xEE});

  // The uncached mirror of the destination is the same memory; the pointer
  // form is the same copy.
  ASSERT_TRUE(Scratchpad::FromScratchpad(0x2010, (dst + 16) | 0x20000000u, 1).ok());
  EXPECT_EQ(mem.Ptr(dst)[16], std::byte{16});
  // Two quadwords are 32 bytes, filling dst + 32 to dst + 63 from 0x2020 to 0x203F; the last byte
  // is therefore 63.
  ASSERT_TRUE(Scratchpad::FromScratchpad(spr + 0x2020, mem.Ptr(dst + 32), 2).ok());
  EXPECT_EQ(mem.Ptr(dst)[63], std::byte{63});
}

TEST(Scratchpad, FromScratchpadRefusesRangesOutsideEitherMemory) {
  auto old = platform::gs::SetFrontEndLogSink(QuietLog);
  gsfront_test::Mem mem;
  uint32_t dst = mem.Here();
  std::memset(mem.Ptr(dst), 0xEE, 16);
  // Rounded down to a quadword so that only the range can be at fault; the rounding takes off at
  // most 15 bytes, which leaves it past the reserved arena.
  uint32_t beyond = static_cast<uint32_t>((platform::Arena::Reserved() + 0x1000) & ~0xFu);
  uint32_t sprAsArena = platform::Arena::Addr32(Scratchpad::Base());
  // The first case starts at 0x3FF0 and asks for 32 bytes, ending at 0x4010, beyond the 0x4000
  // bytes that 14 address bits reach.
  struct Case {
    const char* name;
    uint32_t sadr, madr, qwc;
  } cases[] = {
      {"source runs off the scratchpad", 0x3FF0, dst, 2},
      {"misaligned source", 0x2004, dst, 1},
      {"destination outside the arena", 0, beyond, 1},
      {"destination is a scratchpad address", 0, 0x80000100, 1},
      {"destination overlaps the scratchpad", 0, sprAsArena + 0x100, 1},
      {"destination 0", 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = Scratchpad::FromScratchpad(c.sadr, c.madr, c.qwc);
    EXPECT_EQ(r.status, DmaStatus::kBadAddress);
  }
  EXPECT_EQ(mem.Ptr(dst)[0], std::byte{0xEE});
  // A stack array is not arena memory, so the pointer form has to refuse it as well.
  int local[8] = {};
  EXPECT_EQ(Scratchpad::FromScratchpad(Scratchpad::Base(), local, 1).status, DmaStatus::kBadAddress);
  EXPECT_EQ(Scratchpad::FromScratchpad(Scratchpad::Base() + 0x3FF0, mem.Ptr(dst), 2).status,
            DmaStatus::kBadAddress);
  platform::gs::SetFrontEndLogSink(old);
}

}  // namespace

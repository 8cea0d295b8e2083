#include "system/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/timer.h"

namespace {

// The generator worked out independently, in 64-bit arithmetic.
class Reference {
 public:
  explicit Reference(uint64_t seed) : m_state(seed) {}
  uint32_t Next() {
    m_state = (m_state * 1566083941ull + 1ull) % 4294967296ull;
    return static_cast<uint32_t>(m_state);
  }

 private:
  uint64_t m_state;
};

void SeedWith(uint32_t timerCount) {
  platform::SetHardwareTimer(timerCount);
  InitRand();
}

TEST(HardwareTimer, ShowsTheLow16BitsOfTheVirtualCounter) {
  platform::SetHardwareTimer(0x1ABCDu);
  EXPECT_EQ(platform::ReadHardwareTimer(), 0xABCDu);
  platform::SetHardwareTimer(7);
  EXPECT_EQ(platform::ReadHardwareTimer(), 7u);
  platform::SetHardwareTimer(0);
}

TEST(Rand, FollowsTheSequenceFromTheTimerSeed) {
  SeedWith(0);
  EXPECT_EQ(Rand(32), 1u);
  EXPECT_EQ(Rand(32), 1566083942u);

  // Only the 16 bits the timer shows reach the seed.
  SeedWith(0x12345u);
  Reference ref(0x2345u);
  // n = 0 and n = 32 hand out the whole state; other n its top n bits.
  const unsigned int widths[] = {0, 32, 1, 2, 7, 8, 16, 31, 0, 24};
  for (unsigned int n : widths) {
    const uint32_t state = ref.Next();
    const uint32_t expected = (n == 0 || n == 32) ? state : state >> (32 - n);
    EXPECT_EQ(Rand(n), expected) << "n = " << n;
  }
  platform::SetHardwareTimer(0);
}

TEST(MaxRand, DrawsJustEnoughBitsAndReducesModuloN) {
  struct Case {
    unsigned int n;
    unsigned int bits;
  };
  const Case cases[] = {
      {2, 1}, {3, 2}, {4, 2}, {5, 3}, {256, 8}, {257, 9}, {1000, 10}, {0x80000000u, 31},
      // Above 2^31 the bit count must be found in 64 bits.
      {0x80000001u, 32}, {0xFFFFFFFFu, 32},
  };
  SeedWith(0xBEEF);
  Reference ref(0xBEEF);
  for (const Case& c : cases) {
    const uint32_t state = ref.Next();
    const uint32_t draw = c.bits == 32 ? state : state >> (32 - c.bits);
    EXPECT_EQ(MaxRand(c.n), draw % c.n) << "n = " << c.n;
  }

  // Below 2 the answer is 0 and the generator does not move.
  SeedWith(99);
  EXPECT_EQ(MaxRand(0), 0u);
  EXPECT_EQ(MaxRand(1), 0u);
  Reference fresh(99);
  EXPECT_EQ(Rand(32), fresh.Next());

  // MaxRand(256) is exactly Rand(8).
  SeedWith(1234);
  const unsigned int a = MaxRand(256);
  SeedWith(1234);
  EXPECT_EQ(a, Rand(8));

  SeedWith(5);
  for (int i = 0; i < 2000; ++i) {
    EXPECT_LT(MaxRand(7), 7u);
  }
  platform::SetHardwareTimer(0);
}

TEST(URand, StaysStrictlyInsideTheUnitInterval) {
  SeedWith(777);
  Reference ref(777);
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int i = 0; i < 5000; ++i) {
    const float u = URand();
    const uint32_t r = ref.Next() >> 24;
    EXPECT_NEAR(u, (r + 0.5) / 257.0, 1e-6);
    EXPECT_GT(u, 0.0f);
    EXPECT_LT(u, 1.0f);
    lowest = std::fmin(lowest, u);
    highest = std::fmax(highest, u);
  }
  // The extremes of an 8-bit draw: 0.5/257 and 255.5/257.
  EXPECT_NEAR(lowest, 0.5 / 257.0, 1e-7);
  EXPECT_NEAR(highest, 255.5 / 257.0, 1e-6);
  platform::SetHardwareTimer(0);
}

}  // namespace

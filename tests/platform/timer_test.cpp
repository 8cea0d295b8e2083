#include "platform/timer.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

using platform::Clock;

// The hardware timer runs with the virtual clock: bus clock / 256 is
// 576,000 counts per second, 576000 x 1001 / 60000 = 9609.6 per blank.
TEST(HardwareTimer, RunsWithTheVirtualClockFromTheValueLastSet) {
  Clock::Reset();
  platform::SetHardwareTimer(0);
  EXPECT_EQ(platform::ReadHardwareTimer(), 0u);
  Clock::Tick();
  EXPECT_EQ(platform::ReadHardwareTimer(), 9609u);
  Clock::Tick();
  EXPECT_EQ(platform::ReadHardwareTimer(), 19219u);  // floor(2 x 9609.6)

  // A set value shows at once and runs on from there, in 16 bits.
  platform::SetHardwareTimer(0xFFFFu);
  EXPECT_EQ(platform::ReadHardwareTimer(), 0xFFFFu);
  Clock::Tick();  // blank 3: floor(28828.8) - 19219 = 9609 counts later
  EXPECT_EQ(platform::ReadHardwareTimer(), (0xFFFFu + 9609u) & 0xFFFFu);

  Clock::Reset();
  platform::SetHardwareTimer(0);
}

}  // namespace

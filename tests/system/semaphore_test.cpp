/*
 * Drives Semaphore through polling, blocking, failed creation and destruction, with the kernel and
 * clock reset around each test so that counts and blanks start afresh.
 */
#include "system/semaphore.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/kernel.h"

namespace {

using platform::Clock;
using platform::Kernel;

class SemaphoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel::Reset();
    Clock::Reset();
  }
  void TearDown() override {
    Kernel::Reset();
    Clock::Reset();
  }
};

// The disc drive lock: maximum 1, starting free, taken by polling.
TEST_F(SemaphoreTest, PollingLockIsRefusedWhileTakenAndUnlockRespectsTheMaximum) {
  Semaphore drive(1, 1);
  EXPECT_TRUE(drive.Lock(false));
  EXPECT_FALSE(drive.Lock(false));
  EXPECT_TRUE(drive.Unlock());
  EXPECT_FALSE(drive.Unlock());  // already at its maximum: not a success
  EXPECT_TRUE(drive.Lock(true));  // available: no blank passes
  EXPECT_EQ(Clock::Blanks(), 0u);
}

TEST_F(SemaphoreTest, BlockingLockThatNothingReleasesAndFailedCreationAreFatal) {
  Semaphore taken(1, 0);
  EXPECT_FALSE(taken.Lock(false));
  // The count is 0 and no other thread exists to unlock it, so the wait ends in a fatal message.
  // The death test runs the statement in a child process, leaving this one alive.
  EXPECT_DEATH(taken.Lock(true), "deadlock: 600 blanks passed waiting for semaphore");

  EXPECT_DEATH(Semaphore(0, 0), "cannot create a semaphore of maximum 0 and initial count 0");
  EXPECT_DEATH(Semaphore(1, 2), "cannot create a semaphore of maximum 1 and initial count 2");
  // `taken` still holds the single slot allowed here, so even the valid pair (1, 1) fails.
  Kernel::SetLimits(Kernel::kDefaultThreadLimit, 1);
  EXPECT_DEATH(Semaphore(1, 1), "cannot create a semaphore");
}

TEST_F(SemaphoreTest, DestructionFreesTheKernelSemaphore) {
  Kernel::SetLimits(Kernel::kDefaultThreadLimit, 1);
  for (int i = 0; i < 3; ++i) {
    // Passes two and three can only construct s if the previous destructor gave the one slot back.
    Semaphore s(2, 1);
    EXPECT_TRUE(s.Lock(false));
  }
}

}  // namespace

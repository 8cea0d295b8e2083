// The pacing of frames by the vertical blank: the vblank job thread, woken
// by the VBLANK-start handler, flips a handed-over frame at the first blank
// two or more blanks after the previous flip, sends its list, and samples the
// pads on every blank, driving vibration only on the blank it flips.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "system/controller.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/interrupt.h"

namespace {

using platform::Clock;
using platform::Kernel;

struct Cycle {
  uint64_t blank;
  bool second;
};
std::vector<Cycle> g_cycles;
std::vector<uint64_t> g_sends;

void ResetCore() {
  Kernel::Reset();
  Clock::Reset();
  g_nMainThreadID = -255;
  nSemaID = -255;
  nControllerTh = -255;
  s_VblankCounter = 2;
  s_bFlipEnable = false;
  nFlipPage = 0;
  bFlipEnable = true;
  lpDL = nullptr;
  g_cycles.clear();
  g_sends.clear();
}

class VblankTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCore();
    InitInterrupt();
    CreateVblankJobThread();
    lpDL = &m_list;
    DisplayList::SetSendHook([](DisplayList*) { g_sends.push_back(Clock::Blanks()); });
    SetControllerCycleHook([](bool second) { g_cycles.push_back({Clock::Blanks(), second}); });
  }
  void TearDown() override {
    DisplayList::SetSendHook(nullptr);
    SetControllerCycleHook(nullptr);
    ResetCore();
  }

  // Hands a frame over; returns the blank at which it was flipped.
  static uint64_t Frame() {
    HandOverFrame();
    EXPECT_FALSE(s_bFlipEnable);
    EXPECT_FALSE(g_sends.empty());
    return g_sends.empty() ? 0 : g_sends.back();
  }

  static void Idle(int blanks) {
    for (int i = 0; i < blanks; ++i) {
      Clock::SyncV();
    }
  }

  DisplayList m_list;
};

TEST_F(VblankTest, StartsWithItsPrioritiesAndAnAvailableHandOver) {
  EXPECT_EQ(g_nMainThreadID, Kernel::kMainThreadId);
  EXPECT_EQ(Kernel::ThreadPriority(g_nMainThreadID), 20);
  EXPECT_EQ(GetVblankJobThreadID(), nControllerTh);
  EXPECT_EQ(Kernel::ThreadPriority(nControllerTh), 10);
  platform::SemaParam status;
  ASSERT_GT(Kernel::SemaphoreStatus(nSemaID, &status), 0);
  EXPECT_EQ(status.maxCount, 2);
  EXPECT_EQ(status.currentCount, 1);
  EXPECT_EQ(s_VblankCounter, 2);
}

// The counter starts at 2, so the first frame flips at the first blank; after
// that every frame costs two blanks, the page turns once per frame and the
// hand-over semaphore is left as it was found.
TEST_F(VblankTest, FirstFrameFlipsAtOnceThenEachFrameCostsTwoBlanks) {
  std::vector<uint64_t> flips;
  std::vector<int> pages;
  for (int i = 0; i < 4; ++i) {
    flips.push_back(Frame());
    pages.push_back(GetCurrentPage());
  }
  EXPECT_EQ(flips, (std::vector<uint64_t>{1, 3, 5, 7}));
  EXPECT_EQ(pages, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(Clock::Blanks(), 7u);
  platform::SemaParam status;
  Kernel::SemaphoreStatus(nSemaID, &status);
  EXPECT_EQ(status.currentCount, 1);
}

// A frame handed over k blanks after a flip: at k = 0 the job thread sees it
// one blank after the flip and lets it wait for the next blank; from k = 1
// on it flips at the first blank that sees it. The counter stops at 255
// during a long wait and still lets the next frame flip at once.
TEST_F(VblankTest, FlipWaitsUntilTwoBlanksAfterThePreviousOne) {
  struct Case {
    int idle;        // blanks without a ready frame after the flip
    uint64_t after;  // blanks from the previous flip to the next
    int counter;     // s_VblankCounter when the frame is handed over
  } cases[] = {{0, 2, 1}, {1, 2, 2}, {2, 3, 3}, {4, 5, 5}, {5, 6, 6}, {253, 254, 254}, {254, 255, 255},
               {300, 301, 255}};
  for (const Case& c : cases) {
    uint64_t flip = Frame();
    Idle(c.idle);
    EXPECT_EQ(s_VblankCounter, c.counter) << "idle " << c.idle;
    EXPECT_EQ(Frame() - flip, c.after) << "idle " << c.idle;
  }
}

TEST_F(VblankTest, PadsAreSampledEveryBlankAndVibrationDrivenOnlyOnFlips) {
  Idle(3);
  for (int i = 0; i < 5; ++i) {
    Frame();
    Idle(i % 3);
  }
  ASSERT_EQ(g_cycles.size(), Clock::Blanks());
  for (std::size_t i = 0; i < g_cycles.size(); ++i) {
    uint64_t blank = i + 1;
    EXPECT_EQ(g_cycles[i].blank, blank);
    bool flipped = std::find(g_sends.begin(), g_sends.end(), blank) != g_sends.end();
    EXPECT_EQ(g_cycles[i].second, !flipped) << "blank " << blank;
  }
  EXPECT_EQ(g_sends.size(), 5u);
}

TEST_F(VblankTest, WithNoFrameReadyNothingIsFlippedOrSent) {
  Idle(10);
  ASSERT_EQ(g_cycles.size(), 10u);
  for (const Cycle& c : g_cycles) {
    EXPECT_TRUE(c.second);
  }
  EXPECT_TRUE(g_sends.empty());
  EXPECT_EQ(GetCurrentPage(), 0);
  EXPECT_EQ(s_VblankCounter, 12);
}

// With flipping disabled, a due flip still sends the list and frees the main
// loop, but the page stays.
TEST_F(VblankTest, DisabledFlipStillSendsAndReleasesTheFrame) {
  bFlipEnable = false;
  EXPECT_EQ(Frame(), 1u);
  EXPECT_EQ(GetCurrentPage(), 0);
  ASSERT_EQ(g_cycles.size(), 1u);
  EXPECT_FALSE(g_cycles[0].second);
}

TEST(VblankFailures, MissingVblankSideIsADeadlockAndFailedCreationFailsFast) {
  ResetCore();
  // No VBLANK-start handler: nothing will ever flip the frame.
  CreateVblankJobThread();
  EXPECT_DEATH(HandOverFrame(), "deadlock: 600 blanks passed waiting for the vblank job thread to flip");

  ResetCore();
  InitInterrupt();
  Kernel::SetLimits(Kernel::kDefaultThreadLimit, 0);
  EXPECT_DEATH(CreateVblankJobThread(), "cannot create the frame hand-over semaphore");

  ResetCore();
  InitInterrupt();
  Kernel::SetLimits(1, Kernel::kDefaultSemaphoreLimit);
  EXPECT_DEATH(CreateVblankJobThread(), "cannot create the vblank job thread");
  ResetCore();
}

}  // namespace

/*
 * Steps the clock one vertical blank at a time and checks what a blank sets off and in which
 * order, how waits count blanks and when they die, and what the timer reads. Kernel and Clock hold
 * process-wide state, so the fixture resets both before and after each test. In the thread tests a
 * blank raises the interrupt, the handler wakes the thread numbered g_thread, and that thread's
 * step runs before the call that passed the blank returns.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

using platform::Clock;
using platform::Kernel;

std::vector<std::string> g_log;
unsigned char g_stack[256];
// Kept at file level because the interrupt handler is a lambda without captures and gets a null
// context, so it reads the thread number from here.
int g_thread = 0;

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel::Reset();
    Clock::Reset();
    g_log.clear();
  }
  void TearDown() override {
    Kernel::Reset();
    Clock::Reset();
  }

  // A thread woken by the VBLANK-start handler, running `step`.
  static void StartVblankThread(void (*step)()) {
    platform::ThreadDesc d;
    d.step = step;
    d.stack = g_stack;
    d.stackSize = sizeof g_stack;
    d.priority = 10;
    g_thread = Kernel::NewThread(d);
    Kernel::BeginThread(g_thread);
    Kernel::InstallInterruptHandler(
        platform::kCauseVblankStart,
        [](int, void*) {
          g_log.push_back("handler");
          return Kernel::WakeThread(g_thread);
        },
        nullptr);
    Kernel::EnableInterrupt(platform::kCauseVblankStart);
  }
};

// Each blank: devices advance first, then the interrupt, then the woken
// thread, so the thread sees this blank's input.
TEST_F(ClockTest, BlankRunsHooksThenInterruptThenWokenThread) {
  StartVblankThread([] { g_log.push_back("step " + std::to_string(Clock::Blanks())); });
  Clock::AddBlankHook([](uint64_t blank, void* ctx) {
    g_log.push_back(std::string(static_cast<const char*>(ctx)) + std::to_string(blank));
  }, const_cast<char*>("hook "));
  EXPECT_EQ(Clock::SyncV(), 1);
  EXPECT_EQ(Clock::SyncV(), 0);
  EXPECT_EQ(Clock::Blanks(), 2u);
  EXPECT_EQ(g_log, (std::vector<std::string>{"hook 1", "handler", "step 1", "hook 2", "handler", "step 2"}));
}

TEST_F(ClockTest, WaitWhileCountsTheBlanksItLetsPass) {
  EXPECT_EQ(Clock::WaitWhile([] { return false; }, "nothing"), 0u);
  EXPECT_EQ(Clock::Blanks(), 0u);
  EXPECT_EQ(Clock::WaitWhile([] { return Clock::Blanks() < 7; }, "blank 7"), 7u);
  EXPECT_EQ(Clock::Blanks(), 7u);
}

TEST_F(ClockTest, DeadlocksAndBlanksInsideABlankAreFatal) {
  EXPECT_DEATH(Clock::WaitWhile([] { return true; }, "a condition nobody changes"),
               "deadlock: 600 blanks passed waiting for a condition nobody changes");
  Clock::SetWaitBound(3);
  EXPECT_DEATH(Clock::WaitWhile([] { return true; }, "the flag"), "deadlock: 3 blanks passed waiting for the flag");

  // EXPECT_DEATH runs its statement in a child process, so the blanks passed above never reached
  // this one; the fatal message below therefore still names blank 1.
  StartVblankThread([] { Clock::SyncV(); });
  EXPECT_DEATH(Clock::Tick(), "a blank cannot pass inside blank 1");
}

TEST_F(ClockTest, Timer0CountsBusClockOver256AtEachBlank) {
  // 576,000 counts per second; a blank lasts 1001/60000 s. Values worked by
  // hand: n blanks = n * 9609.6 counts, kept to 16 bits.
  struct Case {
    uint64_t blanks;
    // The fraction is dropped from the total, not at each blank: 5 * 9609.6 = 48048, where 5 *
    // 9609 would give 48045. Seven blanks make 67267, which wraps at 65536 to 1731.
    uint16_t count;
  } cases[] = {{0, 0}, {1, 9609}, {5, 48048}, {7, 1731}, {60, 52288}};
  // Runs on from row to row, so the rows must stay in rising order of blanks.
  uint64_t at = 0;
  for (const Case& c : cases) {
    while (at < c.blanks) {
      Clock::Tick();
      ++at;
    }
    EXPECT_EQ(Clock::Timer0(), c.count) << c.blanks;
  }
}

TEST_F(ClockTest, RealTimeModeCountsTheSameBlanks) {
  Clock::SetMode(platform::ClockMode::kRealTime);
  EXPECT_EQ(Clock::Mode(), platform::ClockMode::kRealTime);
  EXPECT_EQ(Clock::WaitWhile([] { return Clock::Blanks() < 2; }, "two blanks"), 2u);
  Clock::Reset();
  EXPECT_EQ(Clock::Mode(), platform::ClockMode::kHeadless);
}

}  // namespace

/*
 * Checks a cooperative kernel driven by the clock: a tick calls the handlers of enabled causes,
 * handlers wake threads, and a woken thread then runs one step per wake-up. Steps and handlers are
 * plain function pointers, so they report through a global log and find ids in globals or static
 * locals. Bad arguments come back as codes, while a wait that cannot end kills the process. The
 * expected ids, such as thread 2 and semaphore 1, depend on the fixture resetting the kernel
 * first.
 */
#include "platform/kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"

namespace {

using platform::Clock;
using platform::Kernel;
using platform::SemaParam;
using platform::ThreadDesc;

// What the steps and handlers of a case did, in order.
std::vector<std::string> g_kernelLog;
int g_sema = 0;
// Descriptors made by Desc share this buffer; NewThread refuses one whose stack is null or whose
// size is zero.
unsigned char g_stack[256];

SemaParam Param(int max, int init) {
  SemaParam p;
  p.maxCount = max;
  p.initCount = init;
  return p;
}

// start is optional and runs once after BeginThread; step runs once for a counted wake-up. A lower
// priority number is more urgent: 10 runs before 30.
ThreadDesc Desc(void (*step)(), int priority, void (*start)() = nullptr) {
  ThreadDesc d;
  d.start = start;
  d.step = step;
  d.stack = g_stack;
  d.stackSize = sizeof g_stack;
  d.priority = priority;
  return d;
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Kernel::Reset();
    Clock::Reset();
    g_kernelLog.clear();
    g_sema = 0;
  }
  void TearDown() override {
    Kernel::Reset();
    Clock::Reset();
  }
};

TEST_F(KernelTest, SemaphoreCountStaysWithinZeroAndItsMaximum) {
  int id = Kernel::NewSemaphore(Param(2, 0));
  ASSERT_GT(id, 0);
  EXPECT_EQ(Kernel::TryAcquire(id), -1);  // exactly -1 when unavailable
  EXPECT_EQ(Kernel::Release(id), id);
  EXPECT_EQ(Kernel::Release(id), id);
  // The two releases took the count from 0 to 2; a third is refused and changes nothing, as the
  // status below shows.
  EXPECT_EQ(Kernel::Release(id), Kernel::kCountFull);

  SemaParam status;
  ASSERT_EQ(Kernel::SemaphoreStatus(id, &status), id);
  EXPECT_EQ(status.currentCount, 2);
  EXPECT_EQ(status.maxCount, 2);

  EXPECT_EQ(Kernel::TryAcquire(id), id);
  EXPECT_EQ(Kernel::Acquire(id), id);  // available: no blank passes
  EXPECT_EQ(Kernel::TryAcquire(id), -1);
  EXPECT_EQ(Clock::Blanks(), 0u);
}

TEST_F(KernelTest, BadSemaphoresFailCleanlyAndAreNotMistakenForUnavailable) {
  struct Case {
    int max, init;
  } bad[] = {{0, 0}, {1, 2}, {1, -1}, {-3, 0}};
  for (const Case& c : bad) {
    EXPECT_EQ(Kernel::NewSemaphore(Param(c.max, c.init)), Kernel::kBadArgument) << c.max << "," << c.init;
  }

  int id = Kernel::NewSemaphore(Param(1, 1));
  ASSERT_GT(id, 0);
  EXPECT_EQ(Kernel::RemoveSemaphore(id), id);
  // id has just been removed and id + 1 was not handed out, so both must be unknown.
  for (int unknown : {0, -255, id, id + 1}) {
    EXPECT_EQ(Kernel::TryAcquire(unknown), Kernel::kUnknownId);
    EXPECT_EQ(Kernel::Acquire(unknown), Kernel::kUnknownId);
    EXPECT_EQ(Kernel::Release(unknown), Kernel::kUnknownId);
    EXPECT_EQ(Kernel::RemoveSemaphore(unknown), Kernel::kUnknownId);
  }

  // A limit of 1 still leaves room for one semaphore because the earlier one was removed; the next
  // meets the limit.
  Kernel::SetLimits(Kernel::kDefaultThreadLimit, 1);
  EXPECT_GT(Kernel::NewSemaphore(Param(1, 0)), 0);
  EXPECT_EQ(Kernel::NewSemaphore(Param(1, 0)), Kernel::kNoResources);
}

TEST_F(KernelTest, ThreadCreationFailsCleanly) {
  auto step = [] { g_kernelLog.push_back("step"); };
  ThreadDesc noStep = Desc(nullptr, 10);
  ThreadDesc noStack = Desc(step, 10);
  noStack.stack = nullptr;
  ThreadDesc zeroStack = Desc(step, 10);
  zeroStack.stackSize = 0;
  for (const ThreadDesc& d : {noStep, noStack, zeroStack, Desc(step, 0), Desc(step, 128)}) {
    EXPECT_EQ(Kernel::NewThread(d), Kernel::kBadArgument);
  }
  Kernel::SetLimits(2, Kernel::kDefaultSemaphoreLimit);  // the main thread and one more
  int id = Kernel::NewThread(Desc(step, 10));
  // The five refusals used up neither an id nor a place under the limit: the first good thread is
  // still 2.
  EXPECT_EQ(id, 2);
  EXPECT_EQ(Kernel::NewThread(Desc(step, 10)), Kernel::kNoResources);

  // Not started: a wake-up is refused and no blank runs it.
  EXPECT_EQ(Kernel::WakeThread(id), Kernel::kBadArgument);
  EXPECT_EQ(Kernel::WakeThread(99), Kernel::kUnknownId);
  EXPECT_EQ(Kernel::SetThreadPriority(id, 0), Kernel::kBadArgument);
  EXPECT_EQ(Kernel::SetThreadPriority(99, 10), Kernel::kUnknownId);
  Clock::Tick();
  EXPECT_TRUE(g_kernelLog.empty());
}

// Two threads woken by the VBLANK-start handler: the most urgent runs first,
// each once per wake-up, and each sees itself as the current thread.
TEST_F(KernelTest, WokenThreadsRunOncePerWakeUpMostUrgentFirst) {
  // Static, because the handler below is passed as a function pointer and so cannot capture
  // locals.
  static int slow = 0, fast = 0;
  slow = Kernel::NewThread(Desc([] { g_kernelLog.push_back("slow " + std::to_string(Kernel::CurrentThread())); }, 30,
                                [] { g_kernelLog.push_back("slow starts"); }));
  fast = Kernel::NewThread(Desc([] { g_kernelLog.push_back("fast " + std::to_string(Kernel::CurrentThread())); }, 10));
  ASSERT_EQ(slow, 2);
  ASSERT_EQ(fast, 3);
  EXPECT_EQ(Kernel::BeginThread(slow), slow);
  EXPECT_EQ(Kernel::BeginThread(fast), fast);
  EXPECT_EQ(Kernel::BeginThread(fast), Kernel::kBadArgument);  // already started
  EXPECT_EQ(Kernel::CurrentThread(), Kernel::kMainThreadId);

  ASSERT_GT(Kernel::InstallInterruptHandler(
                platform::kCauseVblankStart,
                [](int cause, void*) {
                  g_kernelLog.push_back("handler " + std::to_string(cause));
                  // slow is woken before fast, yet fast must run first: priority decides, not the
                  // order of waking.
                  Kernel::WakeThread(slow);
                  Kernel::WakeThread(fast);
                  return 0;
                },
                nullptr),
            0);
  Clock::Tick();  // the cause is not enabled yet: nobody runs
  EXPECT_EQ(g_kernelLog, (std::vector<std::string>{"slow starts"}));

  Kernel::EnableInterrupt(platform::kCauseVblankStart);
  Clock::Tick();
  EXPECT_EQ(g_kernelLog, (std::vector<std::string>{"slow starts", "handler 2", "fast 3", "slow 2"}));

  // A wake-up from the game thread runs at the next blank's dispatch, after
  // that blank's own wake-up has been counted: twice.
  g_kernelLog.clear();
  Kernel::WakeThread(fast);
  // The wake-up is only counted here. At the tick the handler adds its own, making 2 for fast and
  // 1 for slow, and fast uses up both before slow runs.
  EXPECT_EQ(Kernel::PendingWakeups(fast), 1);
  EXPECT_TRUE(g_kernelLog.empty());
  Clock::Tick();
  EXPECT_EQ(g_kernelLog, (std::vector<std::string>{"handler 2", "fast 3", "fast 3", "slow 2"}));
  EXPECT_EQ(Kernel::CurrentThread(), Kernel::kMainThreadId);
}

TEST_F(KernelTest, DmaHandlersRunOnlyForTheirEnabledChannel) {
  ASSERT_GT(Kernel::InstallDmaHandler(platform::kDmaGif,
                                      [](int channel, void* arg) {
                                        g_kernelLog.push_back(std::to_string(channel) + static_cast<const char*>(arg));
                                        return 1;
                                      },
                                      const_cast<char*>(" gif")),
            0);
  EXPECT_EQ(Kernel::InstallDmaHandler(platform::kDmaChannels, [](int, void*) { return 1; }, nullptr),
            Kernel::kBadArgument);
  EXPECT_EQ(Kernel::RaiseDmaInterrupt(platform::kDmaGif), 0);
  Kernel::EnableDmaInterrupt(platform::kDmaGif);
  EXPECT_EQ(Kernel::RaiseDmaInterrupt(platform::kDmaVif1), 0);
  EXPECT_EQ(Kernel::RaiseDmaInterrupt(platform::kDmaGif), 1);
  EXPECT_EQ(g_kernelLog, (std::vector<std::string>{"2 gif"}));
}

// A wait on the game thread lets blanks pass until a thread step signals.
TEST_F(KernelTest, GameThreadWaitLetsBlanksPassUntilAStepSignals) {
  g_sema = Kernel::NewSemaphore(Param(1, 0), "the test lock");
  static int job = 0;
  job = Kernel::NewThread(Desc(
      [] {
        if (Clock::Blanks() == 3) {
          Kernel::Release(g_sema);
        }
      },
      10));
  Kernel::BeginThread(job);
  Kernel::InstallInterruptHandler(platform::kCauseVblankStart, [](int, void*) { return Kernel::WakeThread(job); },
                                  nullptr);
  Kernel::EnableInterrupt(platform::kCauseVblankStart);

  // Acquire finds the count at 0 and lets blanks pass. The steps at blanks 1 and 2 do nothing; at
  // blank 3 the step raises the count to 1 and Acquire takes it back to 0, so the TryAcquire below
  // gets -1.
  EXPECT_EQ(Kernel::Acquire(g_sema), g_sema);
  EXPECT_EQ(Clock::Blanks(), 3u);
  EXPECT_EQ(Kernel::TryAcquire(g_sema), -1);
}

TEST_F(KernelTest, WaitsThatNothingCanSatisfyAreFatal) {
  g_sema = Kernel::NewSemaphore(Param(1, 0), "the test lock");
  Clock::SetWaitBound(20);
  // EXPECT_DEATH runs its statement in a child process, so the semaphore and clock here are
  // untouched by the 20 blanks and the test can go on. The bound is what ends a wait that nothing
  // will signal.
  EXPECT_DEATH(Kernel::Acquire(g_sema), "deadlock: 20 blanks passed waiting for semaphore 1 \\(the test lock\\)");

  // A thread step cannot wait: the game thread is suspended in the blank.
  int job = Kernel::NewThread(Desc([] { Kernel::Acquire(g_sema); }, 10));
  Kernel::BeginThread(job);
  Kernel::WakeThread(job);
  // The wake-up above is pending, so this tick runs the step while the count is still 0; the wait
  // must end at once, not after 20 blanks.
  EXPECT_DEATH(Clock::Tick(), "thread 2 would block on semaphore 1 \\(the test lock\\)");
}

}  // namespace

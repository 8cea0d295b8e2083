#pragma once
// The console kernel as the engine sees it: thread ids and priorities, one
// kind of thread, counting semaphores, interrupt and DMA handlers, and the
// cache operations.
//
// There are no OS threads behind any of it. The program runs on one game
// thread; a kernel "thread" other than the main one is a step function that
// runs to completion once per wake-up. A thread is woken by an interrupt
// handler (the VBLANK-start handler wakes the vblank job thread), and the
// Clock runs every woken thread's step right after the blank's interrupt, in
// priority order. Returning from a step is the thread going back to sleep.
// See docs/time.md.
//
// Every call reports failure with a negative result and never blocks for
// ever: a wait on the game thread that nothing can satisfy is a deadlock and
// stops the program with a message naming the semaphore (platform::Fatal).
#include <cstddef>
#include <cstdint>

namespace platform {

// Interrupt-controller causes.
enum InterruptCause : int {
  kCauseGs = 0,
  kCauseSbus = 1,
  kCauseVblankStart = 2,
  kCauseVblankEnd = 3,
  kCauseVif0 = 4,
  kCauseVif1 = 5,
  kCauseVu0 = 6,
  kCauseVu1 = 7,
  kCauseIpu = 8,
  kCauseTimer0 = 9,
  kCauseTimer1 = 10,
  kCauseTimer2 = 11,
  kCauseTimer3 = 12,
  kInterruptCauses = 16,
};

// DMA-controller channels.
enum DmaChannel : int {
  kDmaVif0 = 0,
  kDmaVif1 = 1,
  kDmaGif = 2,
  kDmaFromIpu = 3,
  kDmaToIpu = 4,
  kDmaSif0 = 5,
  kDmaSif1 = 6,
  kDmaSif2 = 7,
  kDmaFromSpr = 8,
  kDmaToSpr = 9,
  kDmaChannels = 10,
};

// A semaphore's parameters and, when read back with SemaphoreStatus, its
// state. Only maxCount and initCount are read at creation.
struct SemaParam {
  int currentCount = 0;
  int maxCount = 0;
  int initCount = 0;
  int numWaitThreads = 0;
  uint32_t attr = 0;
  uint32_t option = 0;
};

// What a thread runs. `start` (may be null) runs once when the thread is
// started: the code before the thread's first sleep. `step` runs once per
// wake-up: one pass of the thread's loop, ending where it would sleep.
struct ThreadDesc {
  void (*start)() = nullptr;
  void (*step)() = nullptr;
  void* stack = nullptr;       // kept for the record; steps run on the game thread's stack
  std::size_t stackSize = 0;
  int priority = 0;            // 1 (most urgent) .. 127
};

using InterruptHandler = int (*)(int cause, void* arg);

class Kernel {
 public:
  // Results. Success is a non-negative value (an id, a count, or 0).
  static constexpr int kNotAvailable = -1;  // TryAcquire: the count is 0
  static constexpr int kUnknownId = -2;     // no such thread, semaphore or handler
  static constexpr int kCountFull = -3;     // Release at the maximum count
  static constexpr int kBadArgument = -4;   // invalid parameters
  static constexpr int kNoResources = -5;   // the thread or semaphore table is full

  static constexpr int kMainThreadId = 1;
  static constexpr int kDefaultMainPriority = 1;
  static constexpr int kLowestPriority = 127;
  static constexpr int kDefaultThreadLimit = 256;
  static constexpr int kDefaultSemaphoreLimit = 256;

  // Back to power-on: only the main thread, no semaphores, no handlers,
  // default limits. Tests call it between cases.
  static void Reset();

  // Creation limits, for tests of failed creation. Counts include existing
  // objects (the main thread counts as a thread).
  static void SetLimits(int maxThreads, int maxSemaphores);

  // ---- threads
  // The thread whose code is running: the main thread, or the thread whose
  // step the clock is running.
  static int CurrentThread();
  // True while a thread step (not the game thread's own code) runs.
  static bool InThreadStep();
  // Sets a thread's priority; returns the previous one, or a negative result.
  static int SetThreadPriority(int thread, int priority);
  static int ThreadPriority(int thread);
  // A new thread, not started; returns its id (2 and up) or a negative result.
  static int NewThread(const ThreadDesc& desc);
  // Runs the thread's start code; from then on wake-ups run its step.
  static int BeginThread(int thread);
  // Queues one wake-up; the step runs at the next dispatch (after the
  // current or next blank's interrupt). Callable from handlers and code.
  static int WakeThread(int thread);
  // Pending wake-ups of a thread, or a negative result.
  static int PendingWakeups(int thread);
  // Runs one step per pending wake-up of every started thread, most urgent
  // priority first, ties in creation order. The clock calls it after each
  // blank's interrupt.
  static void DispatchWokenThreads();

  // ---- semaphores
  // A new semaphore; returns its id (1 and up) or a negative result. `name`
  // (kept, not copied) appears in deadlock messages.
  static int NewSemaphore(const SemaParam& param, const char* name = nullptr);
  static int RemoveSemaphore(int sema);
  // Takes one count, waiting when there is none. On the game thread the wait
  // lets blanks pass (only a thread step can signal); after the clock's wait
  // bound it is a deadlock and fatal. In a thread step it is fatal at once:
  // the game thread, the only other party, is suspended. Returns the id.
  static int Acquire(int sema);
  // Takes one count if there is one: the id, or exactly kNotAvailable.
  static int TryAcquire(int sema);
  // Gives one count back; refused with kCountFull at the maximum.
  static int Release(int sema);
  // Fills `out` with the semaphore's parameters and current count.
  static int SemaphoreStatus(int sema, SemaParam* out);

  // ---- interrupts and DMA completion
  // Installs a handler for a cause or channel; returns its id (1 and up) or
  // a negative result. Handlers run only once their cause or channel is
  // enabled, every installed handler in installation order; their return
  // values are ignored by the stand-in.
  static int InstallInterruptHandler(int cause, InterruptHandler handler, void* arg);
  static int EnableInterrupt(int cause);
  static int InstallDmaHandler(int channel, InterruptHandler handler, void* arg);
  static int EnableDmaInterrupt(int channel);
  // Raises a cause or a channel's completion; returns how many handlers ran.
  static int RaiseInterrupt(int cause);
  static int RaiseDmaInterrupt(int channel);
  // True while an interrupt or DMA handler runs.
  static bool InHandler();

  // ---- memory
  // Write back the data cache / invalidate the instruction cache: nothing to
  // do on the host, but they order memory as the console's calls would.
  static void WriteBackDataCache();
  static void InvalidateInstructionCache();
  // The memory synchronisation a handler ends with.
  static void SyncMemory();
};

}  // namespace platform

/*
 * Keeps the threads, semaphores and handlers of a simulated console kernel in one shared state and
 * runs them on the caller's own thread. Raising an enabled interrupt calls its handlers at once,
 * whereas waking a thread only counts a wake-up, which a later dispatch spends by calling the
 * thread's step function. Two depth counters and the current thread id record what kind of code is
 * running, so they are raised and restored around calls to start, step and handler functions.
 * Acquire depends on them: it lets blanks pass in the game thread's own code, but stops the
 * program inside a step or handler.
 */
#include "platform/kernel.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/fatal.h"

namespace platform {
namespace {

// The priority in desc is only the starting value; the priority field beside it is the live one
// that dispatch compares.
struct Thread {
  int id = 0;
  ThreadDesc desc;
  int priority = 0;
  bool started = false;
  int wakeups = 0;
};

// A removed semaphore keeps its slot with live cleared, so later ids still match their positions
// in the table.
struct Sema {
  int id = 0;
  bool live = false;
  SemaParam param;
  int count = 0;
  int waiting = 0;
  const char* name = nullptr;
};

struct Handler {
  int id = 0;
  int source = 0;  // cause or channel
  InterruptHandler fn = nullptr;
  void* arg = nullptr;
};

// Wake-ups queued for one thread before it runs are capped, as a kernel's
// wake-up counter is; more are dropped (the thread runs once per wake-up it
// could count).
constexpr int kMaxWakeups = 127;
// Dispatch rounds before threads waking each other are taken for a livelock.
constexpr int kMaxDispatchRounds = 1024;

struct KernelState {
  std::vector<Thread> threads;  // threads[0] is the main thread
  std::vector<Sema> semas;      // semas[id - 1]; ids are never reused
  std::vector<Handler> intc;
  std::vector<Handler> dmac;
  bool intcEnabled[kInterruptCauses] = {};
  bool dmacEnabled[kDmaChannels] = {};
  int current = Kernel::kMainThreadId;
  int stepDepth = 0;
  int handlerDepth = 0;
  int nextHandlerId = 1;
  int maxThreads = Kernel::kDefaultThreadLimit;
  int maxSemas = Kernel::kDefaultSemaphoreLimit;

  KernelState() {
    Thread main;
    main.id = Kernel::kMainThreadId;
    main.priority = Kernel::kDefaultMainPriority;
    main.started = true;
    threads.push_back(main);
  }
};

KernelState& Kern() {
  static KernelState s;
  return s;
}

// Ids are positions plus one, as threads are only appended until a Reset: id 3 is threads[2]. The
// pointer holds only until the table next grows, because NewThread may move the vector's storage.
Thread* FindThread(int id) {
  KernelState& s = Kern();
  if (id < Kernel::kMainThreadId || id > static_cast<int>(s.threads.size())) {
    return nullptr;
  }
  return &s.threads[static_cast<std::size_t>(id - 1)];
}

Sema* FindSema(int id) {
  KernelState& s = Kern();
  if (id < 1 || id > static_cast<int>(s.semas.size())) {
    return nullptr;
  }
  Sema* sema = &s.semas[static_cast<std::size_t>(id - 1)];
  return sema->live ? sema : nullptr;
}

// Counts live entries rather than the table's size, so removing a semaphore makes room under the
// limit although its slot stays.
int LiveSemas() {
  int n = 0;
  for (const Sema& sema : Kern().semas) {
    n += sema.live ? 1 : 0;
  }
  return n;
}

bool ValidPriority(int priority) { return priority >= 1 && priority <= Kernel::kLowestPriority; }

// Both handler tables draw ids from one counter, so an interrupt handler and a DMA handler never
// share an id between resets. A refused call uses up no id.
int Install(std::vector<Handler>& table, int source, int limit, InterruptHandler fn, void* arg) {
  if (source < 0 || source >= limit || fn == nullptr) {
    return Kernel::kBadArgument;
  }
  Handler h;
  h.id = Kern().nextHandlerId++;
  h.source = source;
  h.fn = fn;
  h.arg = arg;
  table.push_back(h);
  return h.id;
}

// A source that is out of range or not enabled returns 0 and leaves no trace: enabling it later
// does not replay the missed event.
int Raise(const std::vector<Handler>& table, const bool* enabled, int source, int limit) {
  if (source < 0 || source >= limit || !enabled[source]) {
    return 0;
  }
  KernelState& s = Kern();
  int ran = 0;
  ++s.handlerDepth;
  // Handlers may install others; index rather than iterate.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].source == source) {
      // Works on a copy because the handler may install another and move the vector's storage. A
      // handler added for the same source during this loop also runs in this raise, as the size is
      // read again on each pass.
      Handler h = table[i];
      h.fn(source, h.arg);
      ++ran;
    }
  }
  --s.handlerDepth;
  return ran;
}

}  // namespace

// Replaces the whole state, so ids start again and any pointer from FindThread or FindSema is dead
// afterwards.
void Kernel::Reset() {
  Kern() = KernelState();
}

// Limits are checked only at creation: lowering one below the present count removes nothing and
// just makes further creation fail.
void Kernel::SetLimits(int maxThreads, int maxSemaphores) {
  Kern().maxThreads = maxThreads;
  Kern().maxSemas = maxSemaphores;
}

// ---- threads

int Kernel::CurrentThread() { return Kern().current; }

bool Kernel::InThreadStep() { return Kern().stepDepth > 0; }

int Kernel::SetThreadPriority(int thread, int priority) {
  Thread* t = FindThread(thread);
  if (t == nullptr) {
    return kUnknownId;
  }
  if (!ValidPriority(priority)) {
    return kBadArgument;
  }
  int old = t->priority;
  // Dispatch reads this value afresh for each pick, so a step that changes a priority affects the
  // very next choice.
  t->priority = priority;
  return old;
}

int Kernel::ThreadPriority(int thread) {
  Thread* t = FindThread(thread);
  return t == nullptr ? kUnknownId : t->priority;
}

int Kernel::NewThread(const ThreadDesc& desc) {
  KernelState& s = Kern();
  if (desc.step == nullptr || desc.stack == nullptr || desc.stackSize == 0 ||
      !ValidPriority(desc.priority)) {
    return kBadArgument;
  }
  // The main thread is in the table, so the default limit of 256 leaves room for 255 others.
  if (static_cast<int>(s.threads.size()) >= s.maxThreads) {
    return kNoResources;
  }
  Thread t;
  t.id = static_cast<int>(s.threads.size()) + 1;
  t.desc = desc;
  t.priority = desc.priority;
  s.threads.push_back(t);
  return t.id;
}

int Kernel::BeginThread(int thread) {
  Thread* t = FindThread(thread);
  if (t == nullptr || thread == kMainThreadId) {
    return kUnknownId;
  }
  if (t->started) {
    return kBadArgument;
  }
  // Set before the start code runs, so that code can already wake its own thread; WakeThread
  // refuses a thread that has not started.
  t->started = true;
  if (t->desc.start != nullptr) {
    KernelState& s = Kern();
    int previous = s.current;
    s.current = thread;
    // Start code counts as a step, so an Acquire in it that would have to wait is fatal at once.
    ++s.stepDepth;
    void (*start)() = t->desc.start;
    start();
    --s.stepDepth;
    s.current = previous;
  }
  return thread;
}

int Kernel::WakeThread(int thread) {
  Thread* t = FindThread(thread);
  if (t == nullptr || thread == kMainThreadId) {
    return kUnknownId;
  }
  if (!t->started) {
    return kBadArgument;
  }
  // At the cap the wake-up is dropped, yet the call still returns the thread id as for success.
  if (t->wakeups < kMaxWakeups) {
    ++t->wakeups;
  }
  return thread;
}

int Kernel::PendingWakeups(int thread) {
  Thread* t = FindThread(thread);
  return t == nullptr ? kUnknownId : t->wakeups;
}

// Picks again after every step instead of working through a fixed list. With thread 2 at priority
// 40 and thread 3 at 20, both woken, 3 runs first; if its step wakes thread 4 at priority 10, then
// 4 runs before 2. The strict comparison leaves ties with the lower id.
void Kernel::DispatchWokenThreads() {
  KernelState& s = Kern();
  for (int round = 0;; ++round) {
    // The most urgent woken thread; ties go to the older thread.
    int pick = 0;
    for (const Thread& t : s.threads) {
      if (t.id != kMainThreadId && t.started && t.wakeups > 0 &&
          (pick == 0 || t.priority < FindThread(pick)->priority)) {
        pick = t.id;
      }
    }
    if (pick == 0) {
      return;
    }
    // Rounds 0 to 1023 run one step each, so a call that still finds a woken thread after 1024
    // steps is fatal.
    if (round >= kMaxDispatchRounds) {
      Fatal("threads keep waking each other within one blank (thread %d)", pick);
    }
    Thread* t = FindThread(pick);
    // Spent before the step runs, so a step that wakes its own thread queues a fresh run.
    --t->wakeups;
    void (*step)() = t->desc.step;
    int previous = s.current;
    s.current = pick;
    ++s.stepDepth;
    step();  // may create or wake threads: t is not used after this
    --s.stepDepth;
    s.current = previous;
  }
}

// ---- semaphores

int Kernel::NewSemaphore(const SemaParam& param, const char* name) {
  KernelState& s = Kern();
  if (param.maxCount < 1 || param.initCount < 0 || param.initCount > param.maxCount) {
    return kBadArgument;
  }
  if (LiveSemas() >= s.maxSemas) {
    return kNoResources;
  }
  Sema sema;
  sema.id = static_cast<int>(s.semas.size()) + 1;
  sema.live = true;
  sema.param = param;
  sema.count = param.initCount;
  sema.name = name;
  s.semas.push_back(sema);
  return sema.id;
}

int Kernel::RemoveSemaphore(int sema) {
  Sema* p = FindSema(sema);
  if (p == nullptr) {
    return kUnknownId;
  }
  // A waiter in Acquire notices this through its next lookup, stops waiting and returns
  // kUnknownId.
  p->live = false;
  return sema;
}

int Kernel::Acquire(int sema) {
  Sema* p = FindSema(sema);
  if (p == nullptr) {
    return kUnknownId;
  }
  if (p->count > 0) {
    --p->count;
    return sema;
  }
  const char* name = p->name != nullptr ? p->name : "unnamed";
  KernelState& s = Kern();
  // Waiting here would let time pass from inside a step or handler while the game thread's code
  // stays suspended beneath it, so nothing could release the count.
  if (s.stepDepth > 0 || s.handlerDepth > 0) {
    Fatal("deadlock: thread %d would block on semaphore %d (%s), which only the game thread "
          "could release while it waits for this blank to end",
          s.current, sema, name);
  }
  char what[160];
  std::snprintf(what, sizeof what, "semaphore %d (%s)", sema, name);
  ++p->waiting;
  // Blanks pass until a thread step signals. The semaphore table may grow
  // meanwhile, so look the semaphore up again each time.
  Clock::WaitWhile(
      [sema] {
        Sema* q = FindSema(sema);
        return q != nullptr && q->count == 0;
      },
      what);
  // The earlier pointer may be stale, since steps run during the wait can create semaphores and
  // move the table.
  p = FindSema(sema);
  if (p == nullptr) {
    return kUnknownId;  // removed while waited for
  }
  --p->waiting;
  // The wait ends for a live semaphore only once its count is above zero, so this cannot take it
  // negative.
  --p->count;
  return sema;
}

int Kernel::TryAcquire(int sema) {
  Sema* p = FindSema(sema);
  if (p == nullptr) {
    return kUnknownId;
  }
  if (p->count == 0) {
    return kNotAvailable;
  }
  --p->count;
  return sema;
}

int Kernel::Release(int sema) {
  Sema* p = FindSema(sema);
  if (p == nullptr) {
    return kUnknownId;
  }
  // With maxCount 1, a second Release without an Acquire between is refused and the count stays 1.
  if (p->count >= p->param.maxCount) {
    return kCountFull;
  }
  ++p->count;
  return sema;
}

int Kernel::SemaphoreStatus(int sema, SemaParam* out) {
  Sema* p = FindSema(sema);
  if (p == nullptr || out == nullptr) {
    return p == nullptr ? kUnknownId : kBadArgument;
  }
  *out = p->param;
  out->currentCount = p->count;
  out->numWaitThreads = p->waiting;
  return sema;
}

// ---- interrupts

int Kernel::InstallInterruptHandler(int cause, InterruptHandler handler, void* arg) {
  return Install(Kern().intc, cause, kInterruptCauses, handler, arg);
}

// Enabling is independent of installing and may come first; only a Reset turns a cause off again.
int Kernel::EnableInterrupt(int cause) {
  if (cause < 0 || cause >= kInterruptCauses) {
    return kBadArgument;
  }
  Kern().intcEnabled[cause] = true;
  return 0;
}

int Kernel::InstallDmaHandler(int channel, InterruptHandler handler, void* arg) {
  return Install(Kern().dmac, channel, kDmaChannels, handler, arg);
}

int Kernel::EnableDmaInterrupt(int channel) {
  if (channel < 0 || channel >= kDmaChannels) {
    return kBadArgument;
  }
  Kern().dmacEnabled[channel] = true;
  return 0;
}

int Kernel::RaiseInterrupt(int cause) {
  return Raise(Kern().intc, Kern().intcEnabled, cause, kInterruptCauses);
}

int Kernel::RaiseDmaInterrupt(int channel) {
  return Raise(Kern().dmac, Kern().dmacEnabled, channel, kDmaChannels);
}

bool Kernel::InHandler() { return Kern().handlerDepth > 0; }

// ---- memory

void Kernel::WriteBackDataCache() { std::atomic_thread_fence(std::memory_order_seq_cst); }

void Kernel::InvalidateInstructionCache() { std::atomic_thread_fence(std::memory_order_seq_cst); }

void Kernel::SyncMemory() { std::atomic_thread_fence(std::memory_order_seq_cst); }

}  // namespace platform

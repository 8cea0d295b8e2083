#pragma once
// The drawing threads (raster_batch.cpp): a fixed set of threads that run
// the game's thread's jobs, and the waits for how far each has come. Not
// for users; in a header of its own so that its tests can drive it.
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace platform::gs::raster {

// A fixed set of threads that run the caller's jobs: job(i) for each
// thread i given work, each on its own thread. Start hands a job over and
// returns at once, so the game's thread goes on (filling the next queue)
// while it runs, and may hand over the next job while one still runs: each
// thread runs its parts of the jobs in the order they were started, so a
// thread that ends its part of one job goes straight on to its part of the
// next without waiting for the slowest thread or the caller. At most
// kRounds jobs run at once (Start waits for the one kRounds before). A job
// may say how far it has come (Reached: a point, here a band drawn), and
// WaitFor returns once each thread it names has reached the point it names in the
// job it names: a transfer or a decode that needs a few bands waits for
// those alone. With fewer than two threads started a job runs on the
// caller, inside Start.
//
// A thread's progress is one rising number, the job's generation above the
// point: a point of a later job is past every point of the jobs before, so
// one comparison says whether a thread has reached a point, whichever job
// it is in now. A thread given no part of a job still has to end the job
// before: the caller counts it done with the new job at once only when it
// has ended the one before (a swap that fails when the thread still runs),
// else tells it as it tells the busy ones, and the thread counts it done
// itself once it gets there.
//
// The threads sleep on one word, each under a bit of its own (a futex bit
// set), so that one system call wakes any set of them. The caller wakes
// one of the threads it tells that are asleep, and the first thread to
// start the job wakes the rest in one call (or the caller does, when a
// thread has started it before the caller named the rest): a hand-over
// costs the game's thread one call waking one thread, and the drawing
// threads one more. On a paravirtualised machine a futex call costs some
// 5 us and each thread it wakes a little more: eight woken in one call
// cost about what two calls waking one each do. Before, the caller woke
// two threads and each woken thread two more (a tree): two calls a
// hand-over on the game's thread and some six on the drawing threads, each
// woken thread starting a call later than the one that woke it. A wait's
// end wakes the caller once, by the last of the threads it waits for, only
// when the caller has gone to sleep. No thread wakes another just to take
// a lock.
//
// Nobody spins before sleeping, though a wake costs the waker some 10 us on
// a paravirtualised machine: the sleeps are long. In the fishing scene and
// the main job a thread sleeps 0.1 to 4 ms between jobs (under 64 us in at
// most 4 % of its sleeps), and the caller waits for whole queues (half or
// more of its waits over 0.5 ms). A thread's spin of 55 us or 220 us saved
// 2 % or 4 % of the threads' sleeps, the caller's of 55 us or 110 us 10 %
// or 17 % of its own, and every spin that fails is the game's thread's CPU
// (which rose) and a core taken from the threads it waits for. Nor did the
// caller waking one thread and that one the rest pay: the wake saved came
// back as later starts and more of the caller's sleeps.
//
// Generations are 32 bits: four thousand million jobs, some months of
// pictures at a few hand-overs each.
class BandWorkers {
 public:
  // The point a whole job reaches.
  static constexpr uint32_t kDone = UINT32_MAX;
  // Jobs that may run at once: Start waits for the job this many before
  // (the drawing threads' queues, raster_batch.cpp).
  static constexpr uint32_t kRounds = 4;

  // Thread progress as compared: a job's generation and a point in it.
  static uint64_t Progress(uint32_t generation, uint32_t point) { return uint64_t{generation} << 32 | point; }

  // A thread the system refuses to start (its limits reached) is not an
  // error: the bands go round the threads that did start, which draws the
  // same pictures, and a warning says so.
  explicit BandWorkers(int count) : m_slots(std::make_unique<Slot[]>(static_cast<std::size_t>(count))) {
    for (Round& r : m_rounds) {
      r.busy = std::make_unique<bool[]>(static_cast<std::size_t>(count));
    }
    for (int i = 0; i < count; ++i) {
      try {
        m_threads.emplace_back([this, i] { Loop(i); });
      } catch (const std::system_error& e) {
        std::fprintf(stderr, "gs: warning: %d of %d drawing threads started (%s)\n", i, count, e.what());
        break;
      }
      // Named, so that profiles tell the drawing threads from the game's.
      pthread_setname_np(m_threads.back().native_handle(), ("gs-bands-" + std::to_string(i)).c_str());
    }
  }
  ~BandWorkers() {
    Wait();
    m_stop.store(true);
    ++m_generation;
    for (std::size_t i = 0; i < m_threads.size(); ++i) m_slots[i].go.store(m_generation);
    m_bell.fetch_add(1);
    if (!m_threads.empty()) WakeBits(~0u);
    for (std::thread& t : m_threads) t.join();
  }
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int Count() const { return m_threads.size() < 2 ? 1 : static_cast<int>(m_threads.size()); }

  // Runs job(i) on each thread i for which busy(i), after that thread's
  // part of the job before (if it still runs); the others count as done
  // once they have ended the job before. `job` must live until the job is
  // done (WaitFor its generation's kDone, or Wait). Waits first for the job
  // kRounds before, if it still runs. Returns the job's generation.
  //
  // `everyThread`: every thread is given a part, whatever busy says, so
  // that the job may meet (Meet) on every thread.
  template <typename Busy>
  uint32_t Start(const std::function<void(int)>& job, Busy&& busy, bool everyThread = false) {
    const uint32_t generation = m_generation + 1;
    if (m_threads.size() < 2) {
      m_generation = generation;
      job(0);
      return generation;
    }
    // Its round's words were the job kRounds before's.
    if (generation > kRounds) WaitFor([generation](int) { return Progress(generation - kRounds, kDone); });
    m_generation = generation;
    Round& r = m_rounds[generation % kRounds];
    r.job = &job;
    for (std::atomic<uint32_t>& met : r.met) met.store(0);
    r.rest.store(kRestOpen);
    const uint64_t endedBefore = Progress(generation - 1, kDone);
    for (std::size_t i = 0; i < m_threads.size(); ++i) r.busy[i] = everyThread || busy(static_cast<int>(i));
    // Published by the slots' words: a thread reads the job only after it
    // has seen its word change. A thread given no part is done with this
    // job at once when it has ended the one before (and is not told);
    // else it is told as the busy ones are and counts it done itself.
    uint32_t told = 0;
    for (std::size_t i = 0; i < m_threads.size(); ++i) {
      Slot& slot = m_slots[i];
      if (!r.busy[i]) {
        uint64_t ended = endedBefore;
        if (slot.progress.compare_exchange_strong(ended, Progress(generation, kDone))) continue;
      }
      slot.go.store(generation);
      told |= BitOf(i);
    }
    // Then the bell rings, and those told that are asleep are woken in one
    // call. A thread reads the bell before it looks at its word a last
    // time, marks itself asleep between the two, and sleeps only while the
    // bell holds what it read (the futex refuses a changed word): either it
    // sees its word changed, or it is marked asleep before the bell rings
    // and is woken, or the bell has rung and it does not sleep (all
    // sequentially consistent).
    m_bell.fetch_add(1);
    uint32_t asleep = 0;
    for (std::size_t i = 0; i < m_threads.size(); ++i)
      if ((told & BitOf(i)) != 0 && m_slots[i].asleep.load()) asleep |= BitOf(i);
    if (const StartHook hook = s_startHook.load(std::memory_order_acquire); hook != nullptr) hook();
    // One woken here, the lowest; the rest left to the first thread to
    // start the job (TakeRest), unless one has started it already: each
    // side swaps the round's word, so exactly one of them wakes the rest.
    const uint32_t first = asleep & (0u - asleep), rest = asleep & ~first;
    uint32_t now = first;
    if (rest != 0 && r.rest.exchange(rest) == kRestTaken) now = asleep;
    if (now != 0) WakeBits(now);
    return generation;
  }
  // Whether every thread has ended the latest job (and so every one).
  bool Done() const { return DoneWith(m_generation); }
  bool DoneWith(uint32_t generation) const {
    for (std::size_t i = 0; i < m_threads.size(); ++i)
      if (!Has(i, Progress(generation, kDone))) return false;
    return true;
  }
  void Wait() {
    const uint32_t generation = m_generation;
    WaitFor([generation](int) { return Progress(generation, kDone); });
  }
  // Returns once every thread i has reached the progress need(i) (0: none;
  // a point alone, below 2^32: that point in the latest job); false when
  // all had already.
  template <typename Need>
  bool WaitFor(Need&& need) {
    const std::size_t n = m_threads.size() < 2 ? 0 : m_threads.size();
    // Each awaited thread is marked with the progress awaited; whoever
    // takes the mark back (the thread as it reaches it, or this one seeing
    // it reached) counts it off, once. The count starts high enough that no
    // thread can take it to zero before the marks are counted.
    const auto bias = static_cast<uint32_t>(n + 1);
    m_left.store(bias);
    uint32_t marked = 0;
    for (std::size_t i = 0; i < n; ++i) {
      uint64_t wanted = need(static_cast<int>(i));
      if (wanted != 0 && wanted <= kDone) wanted = Progress(m_generation, static_cast<uint32_t>(wanted));
      if (wanted != 0 && !Has(i, wanted)) {
        m_slots[i].wanted.store(wanted);
        ++marked;
      }
    }
    if (m_left.fetch_sub(bias - marked) == bias - marked) return marked != 0;
    for (std::size_t i = 0; i < n; ++i) {
      uint64_t mark = m_slots[i].wanted.load();
      if (mark != 0 && Has(i, mark) && m_slots[i].wanted.compare_exchange_strong(mark, 0)) m_left.fetch_sub(1);
    }
    m_callerAsleep.store(true);
    for (uint32_t l = m_left.load(); l != 0; l = m_left.load()) Sleep(m_left, l);
    m_callerAsleep.store(false);
    return true;
  }
  // Called by job(i) on its thread: it has come as far as `point` in the
  // job it runs (points rise through a job; its end is kDone).
  void Reached(int index, uint32_t point) {
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    const uint64_t now = Progress(slot.current, point);
    slot.progress.store(now);
    if (const ReachedHook hook = s_reachedHook.load(std::memory_order_acquire); hook != nullptr) hook(index, point);
    // Counted off when awaited; the last awaited wakes the caller if it
    // went to sleep (the same pairing as above, on m_callerAsleep). Once
    // the progress is stored the caller may see the job done, start the
    // next and wait on this thread for it, all before the lines below run:
    // a mark past this point is left to this thread's next pass (or the
    // caller), else the caller would go on before the thread reached it.
    uint64_t mark = slot.wanted.load();
    if (mark != 0 && mark <= now && slot.wanted.compare_exchange_strong(mark, 0) && m_left.fetch_sub(1) == 1 &&
        m_callerAsleep.load())
      Wake(m_left, 1);
  }

  // Meeting points of a job started on every thread: called by job(i) on
  // its thread, returns once every thread has come to meeting point `k`
  // (below kMeetings, each met once, in rising order) of the job it runs.
  // Each thread has then ended its part of the jobs before and what its
  // part did before the point: a texture decoded behind a queue starts
  // once every band of it is drawn, and the next queue once the decode is
  // done. The last to come wakes the others: a sleep each, two system
  // calls a thread, for work of a picture or so.
  static constexpr int kMeetings = 2;
  void Meet(int index, int k) {
    std::atomic<uint32_t>& word = m_rounds[m_slots[static_cast<std::size_t>(index)].current % kRounds].met[k];
    const auto n = static_cast<uint32_t>(m_threads.size());
    uint32_t now = word.fetch_add(1) + 1;
    if (now == n) {
      Wake(word, INT_MAX);
      return;
    }
    for (; now < n; now = word.load()) Sleep(word, now);
  }

  // Tests only: called on a thread in Reached, between storing its
  // progress and looking at the caller's mark (where a thread held up by
  // the system lets the caller run ahead), so a test can hold it there.
  // Set between jobs. Atomic: after a Wait a thread may still be in the
  // Reached that ended the job before, about to load it.
  using ReachedHook = void (*)(int index, uint32_t point);
  static void SetReachedHook(ReachedHook hook) { s_reachedHook.store(hook, std::memory_order_release); }
  // Tests only: called on a thread about to sleep, after it marked itself
  // asleep and found its word unchanged, before the futex call (where a
  // thread held up by the system lets the caller store its word, ring the
  // bell and wake it first), so a test can hold it there.
  using SleepHook = void (*)(int index);
  static void SetSleepHook(SleepHook hook) { s_sleepHook.store(hook, std::memory_order_release); }
  // Tests only: called on the caller in Start once the threads are told and
  // the bell rung, before it names the threads left asleep (where a thread
  // awake may start the job first), so a test can hold it there.
  using StartHook = void (*)();
  static void SetStartHook(StartHook hook) { s_startHook.store(hook, std::memory_order_release); }
  // Tests only: whether thread i has marked itself asleep (it may still be
  // on its way into the futex).
  bool Asleep(int i) const { return m_slots[static_cast<std::size_t>(i)].asleep.load(); }

 private:
  // A job's words: kept for kRounds jobs, those running and the next.
  struct Round {
    const std::function<void(int)>* job = nullptr;
    std::unique_ptr<bool[]> busy;  // per thread: given a part
    // The threads arrived at each of the job's meeting points (Meet).
    std::atomic<uint32_t> met[kMeetings] = {};
    // The threads told that the caller left asleep for the first thread to
    // start the job to wake (bits, below 2^32), kRestOpen until the caller
    // says, kRestTaken once a thread has come. A thread reaches the round
    // only before it ends the job, and Start reuses it only once every
    // thread has ended it.
    mutable std::atomic<uint64_t> rest{0};
  };

  // Whether thread i has come as far as `progress`.
  bool Has(std::size_t i, uint64_t progress) const { return m_slots[i].progress.load() >= progress; }

  // Sleeps while the word holds `seen` (returns at once when it does not,
  // and may return early: callers look again).
  static void Sleep(std::atomic<uint32_t>& word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
  }
  static void Wake(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
  }
  // A thread's bit on the bell: threads 32 apart share one (a wake for one
  // wakes both, and the other, its word unchanged, sleeps again).
  static uint32_t BitOf(std::size_t i) { return 1u << (i % 32); }
  // Sleeps on the bell while it holds `seen`, until a wake names `bit`.
  void SleepOnBell(uint32_t seen, uint32_t bit) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_bell), FUTEX_WAIT_BITSET_PRIVATE, seen, nullptr, nullptr, bit);
  }
  // Wakes every thread asleep on the bell under one of `bits` (not 0).
  void WakeBits(uint32_t bits) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&m_bell), FUTEX_WAKE_BITSET_PRIVATE, INT_MAX, nullptr, nullptr,
            bits);
  }
  // On a thread starting its part of a job: the first to come wakes the
  // threads the caller left asleep for it, if the caller has named them.
  static constexpr uint64_t kRestOpen = uint64_t{1} << 32, kRestTaken = uint64_t{1} << 33;
  void TakeRest(const Round& r) {
    if (r.rest.load() == kRestTaken) return;
    const uint64_t rest = r.rest.exchange(kRestTaken);
    if (rest != kRestOpen && rest != kRestTaken) WakeBits(static_cast<uint32_t>(rest));
  }

  void Loop(int index) {
    Slot& slot = m_slots[static_cast<std::size_t>(index)];
    uint32_t seen = 0;
    for (;;) {
      uint32_t now = slot.go.load();
      while (now == seen) {
        // The bell first, then the word (Start's order reversed).
        const uint32_t bell = m_bell.load();
        slot.asleep.store(true);
        now = slot.go.load();
        if (now == seen) {
          if (const SleepHook hook = s_sleepHook.load(std::memory_order_acquire); hook != nullptr) hook(index);
          SleepOnBell(bell, BitOf(static_cast<std::size_t>(index)));
          now = slot.go.load();
        }
        slot.asleep.store(false);
      }
      if (m_stop.load()) return;
      // Every job since the last one seen, in order. One the caller
      // counted done (given no part, the job before ended) is passed over
      // unread: its round may already be a later job's.
      for (uint32_t generation = seen + 1; generation - 1 != now; ++generation) {
        if (slot.progress.load() >= Progress(generation, kDone)) continue;
        const Round& r = m_rounds[generation % kRounds];
        slot.current = generation;
        TakeRest(r);
        if (r.busy[static_cast<std::size_t>(index)]) (*r.job)(index);
        Reached(index, kDone);
      }
      seen = now;
    }
  }

  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                "a futex waits on the atomic's own word");
  // A thread's words, a cache line of their own.
  struct alignas(64) Slot {
    std::atomic<uint32_t> go{0};  // the latest job it was told of (not slept on: the bell is)
    // The job it has reached and the point in it (Progress). Starts as the
    // end of job 0, which is none.
    std::atomic<uint64_t> progress{kDone};
    // The progress the caller waits for, or 0: a thread still ending the
    // job before sees the mark is past it.
    std::atomic<uint64_t> wanted{0};
    std::atomic<bool> asleep{false};
    uint32_t current = 0;  // the job it runs (its own thread's alone)
  };
  std::unique_ptr<Slot[]> m_slots;
  Round m_rounds[kRounds];
  uint32_t m_generation = 0;        // the latest job (the caller's alone)
  std::atomic<uint32_t> m_left{0};  // awaited threads not yet at their point
  std::atomic<bool> m_callerAsleep{false};
  // Rung (changed) by every Start after the threads' words are stored: what
  // the threads sleep on. A cache line of its own, away from the caller's
  // words the threads store into.
  alignas(64) std::atomic<uint32_t> m_bell{0};
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
  static inline std::atomic<ReachedHook> s_reachedHook{nullptr};
  static inline std::atomic<SleepHook> s_sleepHook{nullptr};
  static inline std::atomic<StartHook> s_startHook{nullptr};
};

}  // namespace platform::gs::raster

// The drawing threads' hand-overs and waits, driven directly: a wait
// returns only once each thread it names has reached its point in the job
// being waited on, however the system schedules the threads.
#include "platform/gs/bandworkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::gs::raster::BandWorkers;

// Holds thread 0 once, inside the Reached that ends a job, just after its
// progress is stored: where a thread the system preempts leaves the caller
// free to see the job done and start the next.
std::atomic<int> g_hold{0};  // 1 armed, 2 holding, 3 released

void HoldThreadZero(int index, uint32_t point) {
  if (index != 0 || point != BandWorkers::kDone) return;
  int armed = 1;
  if (!g_hold.compare_exchange_strong(armed, 2)) return;
  while (g_hold.load() != 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Whether every thread has ended the latest job within ten seconds: a
// thread never woken would hang a Wait (and the destructor's), so a test
// gives up on it and leaves the workers, threads asleep, unfreed.
bool DoneWithinAWhile(std::unique_ptr<BandWorkers>& workers) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!workers->Done() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  if (workers->Done()) return true;
  static_cast<void>(workers.release());
  return false;
}

TEST(BandWorkers, AWaitIsNotEndedByAThreadStillFinishingTheJobBefore) {
  BandWorkers workers(2);
  ASSERT_EQ(workers.Count(), 2);
  BandWorkers::SetReachedHook(HoldThreadZero);
  g_hold.store(1);

  const std::function<void(int)> first = [](int) {};
  workers.Start(first, [](int) { return true; });
  // Once thread 0 has stored its progress and is held before it looks for
  // a mark, the job counts as done.
  while (g_hold.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  workers.Wait();

  // The next job: thread 0 takes its time, records that it ran, then
  // reports point 1.
  std::atomic<bool> ran{false};
  const std::function<void(int)> second = [&](int index) {
    if (index != 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ran.store(true);
    workers.Reached(index, 1);
  };
  workers.Start(second, [](int thread) { return thread == 0; });
  // Let thread 0 go once the wait below has marked it.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_hold.store(3);
  });
  workers.WaitFor([](int thread) { return thread == 0 ? 1u : 0u; });
  // The held thread's Reached of the first job must not count for the
  // second: the wait returns only after thread 0 ran the second job.
  EXPECT_TRUE(ran.load());
  release.join();
  workers.Wait();
  BandWorkers::SetReachedHook(nullptr);
}

// Many short jobs, each waited on part way and to its end, on more threads
// than cores: every wait sees its points reached.
TEST(BandWorkers, EveryWaitSeesItsPointsOnMoreThreadsThanCores) {
  constexpr int kThreads = 8;
  BandWorkers workers(kThreads);
  std::atomic<uint32_t> reached[kThreads] = {};
  uint32_t job = 0;
  const std::function<void(int)> work = [&](int index) {
    reached[index].store(job * 2 + 1);
    workers.Reached(index, 1);
    reached[index].store(job * 2 + 2);
    workers.Reached(index, 2);
  };
  for (job = 1; job <= 2000; ++job) {
    workers.Start(work, [](int) { return true; });
    const int awaited = static_cast<int>(job % kThreads);
    workers.WaitFor([&](int thread) { return thread == awaited ? 1u : 0u; });
    ASSERT_GE(reached[awaited].load(), job * 2 + 1) << "job " << job;
    workers.Wait();
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(reached[t].load(), job * 2 + 2) << "job " << job;
  }
}

// Every set of threads given work, each asleep when the job starts: the
// caller wakes the lowest of the set and the first thread to start the job
// wakes the rest by their bits, so a bit missed (or another thread's woken
// instead) leaves a thread asleep with its part undone.
TEST(BandWorkers, EachThreadGivenWorkIsWokenFromSleepWhicheverSetIsGiven) {
  constexpr int kThreads = 8;
  auto workers = std::make_unique<BandWorkers>(kThreads);
  ASSERT_EQ(workers->Count(), kThreads);
  std::atomic<uint32_t> ran{0};
  const std::function<void(int)> work = [&ran](int index) { ran.fetch_or(1u << index); };
  for (uint32_t given = 1; given < (1u << kThreads); ++given) {
    // Asleep is marked just before the futex: give them time to be in it,
    // so that the job's word is seen only through a wake.
    for (int t = 0; t < kThreads; ++t)
      while (!workers->Asleep(t)) std::this_thread::sleep_for(std::chrono::microseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ran.store(0);
    workers->Start(work, [given](int thread) { return (given >> thread & 1) != 0; });
    if (!DoneWithinAWhile(workers)) {
      ADD_FAILURE() << "threads given " << given << ": only " << ran.load() << " ran";
      return;
    }
    workers->Wait();
    EXPECT_EQ(ran.load(), given);
  }
}

}  // namespace

namespace {

// Holds thread 0 in the job it runs until released (at every point it
// reports, and at its end).
std::atomic<bool> g_release{false};

void HoldThreadZeroUntilReleased(int index, uint32_t) {
  if (index != 0) return;
  while (!g_release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// A job handed over while one runs: thread 0 is held in the first; the
// second is given to threads 0 and 1, and thread 2 is given none. Thread 1
// draws its part of the second at once; thread 0 only after its part of the
// first; thread 2 counts as busy until it ends the first; and waits on
// either job's points hold until those points are reached, whichever job
// the thread is in.
TEST(BandWorkers, AJobHandedOverWhileOneRunsFollowsEachThreadsPartOfIt) {
  BandWorkers workers(3);
  ASSERT_EQ(workers.Count(), 3);
  std::atomic<int> order{0};
  std::atomic<int> firstEnd[3] = {}, secondStart[3] = {};
  const std::function<void(int)> first = [&](int index) {
    workers.Reached(index, 1);
    firstEnd[index].store(++order);
  };
  const std::function<void(int)> second = [&](int index) {
    secondStart[index].store(++order);
    workers.Reached(index, 1);
  };
  g_release.store(false);
  BandWorkers::SetReachedHook(HoldThreadZeroUntilReleased);
  const uint32_t one = workers.Start(first, [](int) { return true; });
  const uint32_t two = workers.Start(second, [](int thread) { return thread != 2; });
  EXPECT_EQ(two, one + 1);
  // Thread 1 goes on to the second job without waiting for thread 0.
  workers.WaitFor([&](int thread) { return thread == 1 ? BandWorkers::Progress(two, 1) : 0; });
  EXPECT_NE(secondStart[1].load(), 0);
  EXPECT_EQ(secondStart[0].load(), 0);
  EXPECT_FALSE(workers.DoneWith(one));
  EXPECT_FALSE(workers.Done());
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    g_release.store(true);
  });
  // Thread 0's point in the second job: reached only after its first.
  workers.WaitFor([&](int thread) { return thread == 0 ? BandWorkers::Progress(two, 1) : 0; });
  EXPECT_NE(firstEnd[0].load(), 0);
  EXPECT_GT(secondStart[0].load(), firstEnd[0].load());
  release.join();
  workers.Wait();
  EXPECT_TRUE(workers.DoneWith(one));
  EXPECT_EQ(secondStart[2].load(), 0);
  BandWorkers::SetReachedHook(nullptr);
}

// Jobs handed over back to back without waits, each given to a changing
// set of threads, each thread logging the jobs it ran: every thread runs
// its jobs in order, each once, and a wait on any thread's point in the
// latest job sees every earlier job of that thread done.
TEST(BandWorkers, JobsHandedOverBackToBackRunInOrderOnEachThread) {
  constexpr int kThreads = 8;
  constexpr uint32_t kJobs = 3000;
  BandWorkers workers(kThreads);
  std::vector<uint32_t> ran[kThreads];
  std::atomic<uint32_t> last[kThreads] = {};
  std::function<void(int)> jobs[2];
  uint32_t jobIndex[2] = {};
  for (int j = 0; j < 2; ++j)
    jobs[j] = [&, j](int index) {
      ran[index].push_back(jobIndex[j]);
      last[index].store(jobIndex[j]);
      workers.Reached(index, 1);
    };
  const auto given = [](uint32_t job, int thread) { return (job * 2654435761u >> (thread * 3)) % 3 != 0; };
  std::vector<uint32_t> expected[kThreads];
  for (uint32_t job = 1; job <= kJobs; ++job) {
    // Its job function's words belonged to the job two before: done by now
    // (Start waits for it).
    if (job > 2) workers.WaitFor([&](int) { return BandWorkers::Progress(job - 2, BandWorkers::kDone); });
    jobIndex[job & 1] = job;
    const uint32_t generation = workers.Start(jobs[job & 1], [&](int thread) { return given(job, thread); });
    ASSERT_EQ(generation, job);
    for (int t = 0; t < kThreads; ++t)
      if (given(job, t)) expected[t].push_back(job);
    if (job % 7 == 0) {
      const int awaited = static_cast<int>(job % kThreads);
      workers.WaitFor([&](int thread) { return thread == awaited ? BandWorkers::Progress(job, 1) : 0; });
      if (given(job, awaited)) {
        ASSERT_EQ(last[awaited].load(), job);
      }
    }
  }
  workers.Wait();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(ran[t], expected[t]) << "thread " << t;
}

// A job with meeting points among jobs handed over back to back, each
// thread's parts slowed by a changing amount: past the first meeting, a
// thread sees every thread's part of the job before (given a part of it or
// not) and of this job before the point ended; past the second, every
// thread's work between the points; and no thread starts the job after
// before every thread has passed the second. Each thread counts what it
// has ended; each part compares the others' counts with what they must
// have ended by then.
TEST(BandWorkers, AJobsMeetingPointsHoldEveryThreadUntilAllHaveComeThere) {
  constexpr int kThreads = 6;
  constexpr uint32_t kRounds = 300;
  BandWorkers workers(kThreads);
  ASSERT_EQ(workers.Count(), kThreads);
  std::atomic<uint32_t> ended[kThreads] = {};  // parts (or halves) ended by each thread
  std::atomic<uint32_t> early{0};
  // Per check and thread: what that thread must have ended by the check.
  std::atomic<uint32_t> must[4][kThreads] = {};
  const auto check = [&](int k) {
    for (int t = 0; t < kThreads; ++t)
      if (ended[t].load() < must[k][t].load()) ++early;
  };
  const auto work = [&](int index) {
    const uint32_t wait = (ended[index].load() * 7 + static_cast<uint32_t>(index) * 13) % 5;
    if (wait != 0) std::this_thread::sleep_for(std::chrono::microseconds(40 * wait));
    ended[index].fetch_add(1);
  };
  const std::function<void(int)> plain = [&](int index) { work(index); };
  const std::function<void(int)> meeting = [&](int index) {
    work(index);  // its own part before the first point (a queue's bands)
    workers.Meet(index, 0);
    check(1);
    work(index);  // between the points (a decode)
    workers.Meet(index, 1);
    check(2);
  };
  const std::function<void(int)> after = [&](int index) {
    check(3);
    work(index);
  };
  const auto given = [](uint32_t r, int thread) { return (r * 2654435761u >> (thread * 4)) % 3 != 0; };
  for (uint32_t round = 0; round < kRounds; ++round) {
    workers.Wait();  // the checks' words below are this round's
    for (int t = 0; t < kThreads; ++t) {
      const uint32_t afterPlain = ended[t].load() + (given(round, t) ? 1 : 0);
      must[1][t].store(afterPlain + 1);
      must[2][t].store(afterPlain + 2);
      must[3][t].store(afterPlain + 2);
    }
    workers.Start(plain, [&](int thread) { return given(round, thread); });
    workers.Start(meeting, [](int) { return false; }, true);
    workers.Start(after, [&](int thread) { return given(round + 1, thread); });
  }
  workers.Wait();
  EXPECT_EQ(early.load(), 0u);
}

namespace {

// Holds one thread once on its way to sleep: marked asleep, its word seen
// unchanged, not yet in the futex call. 1 armed, 2 holding, 3 released.
std::atomic<int> g_sleepTarget{-1};
std::atomic<int> g_sleepHold{0};

void HoldOnTheWayToSleep(int index) {
  if (index != g_sleepTarget.load()) return;
  int armed = 1;
  if (!g_sleepHold.compare_exchange_strong(armed, 2)) return;
  while (g_sleepHold.load() != 3) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

// A thread going to sleep just as a job is handed over: held after it has
// marked itself asleep and seen its word unchanged, before its futex call,
// while the caller stores its word and wakes it (a wake that finds nobody
// in the futex yet). The job is given to that thread alone, to it and the
// others, or to the others only and to it in the next job (its sleep then
// ended by a job not its own, and begun again). Whichever, every thread
// given a part runs it; one left asleep is a hang, given up on after a
// while.
TEST(BandWorkers, AThreadGoingToSleepAsAJobIsHandedOverStillRunsIt) {
  for (const int threads : {2, 8}) {
    auto workers = std::make_unique<BandWorkers>(threads);
    ASSERT_EQ(workers->Count(), threads);
    std::atomic<uint32_t> ran{0};
    const std::function<void(int)> work = [&ran](int index) { ran.fetch_or(1u << index); };
    BandWorkers::SetSleepHook(HoldOnTheWayToSleep);
    for (int target = 0; target < threads; ++target) {
      const uint32_t all = (1u << threads) - 1, alone = 1u << target;
      const uint32_t cases[][2] = {{alone, 0}, {all, 0}, {all & ~alone, alone}};
      for (const auto& given : cases) {
        // The target runs a job, then is held on its way back to sleep.
        g_sleepTarget.store(target);
        g_sleepHold.store(1);
        workers->Start(work, [target](int thread) { return thread == target; });
        while (g_sleepHold.load() != 2) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ran.store(0);
        for (const uint32_t set : given)
          if (set != 0) workers->Start(work, [set](int thread) { return (set >> thread & 1) != 0; });
        g_sleepHold.store(3);
        if (!DoneWithinAWhile(workers)) {
          ADD_FAILURE() << threads << " threads, thread " << target << " held, given " << given[0] << " then "
                        << given[1] << ": only " << ran.load() << " ran";
          BandWorkers::SetSleepHook(nullptr);
          return;
        }
        workers->Wait();
        EXPECT_EQ(ran.load(), given[0] | given[1]) << threads << " threads, thread " << target << " held";
      }
    }
    BandWorkers::SetSleepHook(nullptr);
    g_sleepTarget.store(-1);
  }
}

namespace {

// Thread 0 spins in its part of a job until let go; the caller, held in
// the next Start before it names the threads left asleep, lets it go and
// waits until it has started its part of the next job.
std::atomic<bool> g_letGo{false};
std::atomic<bool> g_startedNext{false};
std::atomic<bool> g_holdStart{false};

void LetThreadZeroStartFirst() {
  if (!g_holdStart.load()) return;
  g_letGo.store(true);
  while (!g_startedNext.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace

// A thread awake starts a job before the caller has named the threads it
// left asleep: the caller must then wake them all itself. Thread 0 is busy
// in a job of its own while the others fall asleep; the next job is given
// to every thread, and thread 0 starts it while the caller is held after
// telling the threads. Every thread runs its part, on 3 and 8 threads; one
// left asleep is a hang, given up on after a while.
TEST(BandWorkers, ThreadsLeftAsleepAreWokenWhenAnAwakeOneStartsTheJobFirst) {
  for (const int threads : {3, 8}) {
    auto workers = std::make_unique<BandWorkers>(threads);
    ASSERT_EQ(workers->Count(), threads);
    std::atomic<uint32_t> ran{0};
    const std::function<void(int)> busy = [](int) {
      while (!g_letGo.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    };
    const std::function<void(int)> work = [&ran](int index) {
      ran.fetch_or(1u << index);
      if (index == 0) g_startedNext.store(true);
    };
    BandWorkers::SetStartHook(LetThreadZeroStartFirst);
    for (int round = 0; round < 20; ++round) {
      g_letGo.store(false);
      g_startedNext.store(false);
      g_holdStart.store(false);
      ran.store(0);
      workers->Start(busy, [](int thread) { return thread == 0; });
      for (int t = 1; t < threads; ++t)
        while (!workers->Asleep(t)) std::this_thread::sleep_for(std::chrono::microseconds(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      g_holdStart.store(true);
      workers->Start(work, [](int) { return true; });
      g_holdStart.store(false);
      if (!DoneWithinAWhile(workers)) {
        ADD_FAILURE() << threads << " threads, round " << round << ": only " << ran.load() << " ran";
        BandWorkers::SetStartHook(nullptr);
        return;
      }
      workers->Wait();
      EXPECT_EQ(ran.load(), (1u << threads) - 1) << threads << " threads, round " << round;
    }
    BandWorkers::SetStartHook(nullptr);
  }
}

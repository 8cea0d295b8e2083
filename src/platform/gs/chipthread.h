#pragma once
// The chip's thread (gs.cpp): with more than one drawing thread, the calls
// of Gs that only write (register writes, image data, privileged writes, a
// vertical blank) are queued here in order, and one thread of their own
// runs them in that order on the chip's state, while the game's thread
// goes on walking DMA chains and running the VIF, VU1 and GIF, as the
// console's processors run beside its graphics chip. Every call that reads
// or returns something first drains the queue (Drain: everything pushed
// has run) and then runs on its caller as before. The same calls in the
// same order on the same state give the same memory and pictures, bit for
// bit; only when they run moves.
//
// Not for users; in a header of its own so that its tests can drive it.
//
// The queue is one ring of 64-bit words, one producer (the game's thread)
// and one consumer (the chip's thread):
//   - a command is a header word (kind, word count, argument) and its
//     words, copied into the ring: the caller's buffer is not kept. It
//     never wraps: one that would is put at the ring's start behind a
//     skip marker. Image data longer than a part is pushed in parts, and
//     the chip's thread joins them before it runs the whole, so the chip
//     sees each call as it was made;
//   - the producer publishes its end (`m_published`, release) after each
//     command and the consumer its start (`m_done`, release) after running
//     each: what a side wrote before its store is seen by the other after
//     its acquire load. While the ring holds commands the chip's state is
//     the chip's thread's alone; once a drain has seen `m_done` reach the
//     end, it is the caller's until the next push;
//   - each side sleeps on the other's word with a futex, after marking
//     itself asleep; the waker stores its word, then (sequentially
//     consistent) takes the mark and wakes. Either the sleeper sees the
//     new word before sleeping, or the waker sees the mark, and the futex
//     refuses to sleep on a word already changed. The producer looks at
//     the mark cheaply after every push and with the full fence every
//     kFencedEvery pushes and before it waits: a wake missed by the cheap
//     look is only late, never lost. The producer says how far it waits
//     for (all, for a drain; room, in a full ring); the consumer looks
//     cheaply after each command and wakes it once that is reached, and
//     with the full fence whenever it has run everything. Only the
//     producer takes its own mark back: a wake that cleared it could come
//     between the producer's look at `m_done` and its sleep, on a point
//     still short of its goal, and leave it asleep unmarked for good.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace platform::gs {

class ChipThread {
 public:
  enum Kind : uint8_t {
    kRegister = 1,   // WriteRegister(arg, word)
    kPrivileged,     // WritePrivileged(arg, word)
    kImage,          // WriteImageData(words, count): the call's last part
    kImagePart,      // a part of a longer call's words, more to come
    kVerticalBlank,  // VerticalBlank()
    kStop,           // internal: the thread ends
    kSkip,           // internal: the rest of the ring is unused
  };
  // Runs one command on the chip's thread: an image call's words whole
  // (its parts joined), a register's value in words[0].
  using Execute = void (*)(void* context, Kind kind, uint32_t arg, const uint64_t* words, std::size_t count);

  // The ring's size in words, and the longest part of image data in one
  // command: a quarter, so a long upload streams through while the chip's
  // thread runs the parts before.
  static constexpr uint32_t kRingWords = 1u << 16;
  static constexpr uint32_t kPartWords = kRingWords / 4;
  // The producer's full look at whether the consumer sleeps, every this
  // many pushes (a fence each; the cheap look between may miss a consumer
  // just gone to sleep).
  static constexpr uint32_t kFencedEvery = 64;
  // A sleeping consumer is woken by a push only once this many words wait
  // (else by a drain or a full ring): woken for each push, it ran one
  // command and slept again, a wake (a system call, dear on this kind of
  // machine) for every register written. A full ring waits until half of
  // it is free, for the same reason.
  static constexpr uint32_t kWakeWords = 2048;
  static_assert(kWakeWords <= kRingWords / 2 && kPartWords + 1 <= kRingWords / 2);

  // Starts the thread; `execute(context, ...)` runs each command on it.
  ChipThread(Execute execute, void* context);
  // Runs everything pushed, then ends the thread.
  ~ChipThread();
  ChipThread(const ChipThread&) = delete;
  ChipThread& operator=(const ChipThread&) = delete;

  // A command of one word (a register's value).
  void Push(Kind kind, uint32_t arg, uint64_t word) {
    uint64_t* p = Reserve(2);
    p[0] = Header(kind, 1, arg);
    p[1] = word;
    Publish(2);
  }
  // A command without words.
  void Push(Kind kind) {
    *Reserve(1) = Header(kind, 0, 0);
    Publish(1);
  }
  // Image data: copied, in parts of at most kPartWords.
  void PushImage(const uint64_t* data, std::size_t count);

  // Returns once every command pushed has run (the chip's state is then
  // the caller's until the next push); true when it had to wait for any.
  bool Drain();

 private:
  static uint64_t Header(Kind kind, uint32_t count, uint32_t arg) {
    return uint64_t{kind} | uint64_t{count} << 8 | uint64_t{arg} << 32;
  }
  // Room for a command of n words (n <= kPartWords + 1) at the ring's end,
  // behind a skip marker where it would wrap; waits while the ring is full.
  uint64_t* Reserve(uint32_t n) {
    uint32_t at = m_tail & (kRingWords - 1);
    const uint32_t skip = at + n > kRingWords ? kRingWords - at : 0;
    if (m_tail + skip + n - m_headSeen > kRingWords) WaitForRoom(skip + n);
    if (skip != 0) {
      m_ring[at] = Header(kSkip, 0, 0);
      m_tail += skip;
      at = 0;
    }
    return &m_ring[at];
  }
  void Publish(uint32_t n) {
    m_tail += n;
    m_published.store(m_tail, std::memory_order_release);
    if (m_consumerAsleep.load(std::memory_order_relaxed)) {
      // While it sleeps its start stands still: a cheap look.
      if (m_tail - m_done.load(std::memory_order_relaxed) >= kWakeWords) WakeConsumer(kWakeWords);
    } else if (++m_pushes % kFencedEvery == 0) {
      WakeConsumer(kWakeWords);
    }
  }
  // The full look: wakes the consumer if it marked itself asleep and at
  // least `queued` words wait for it.
  void WakeConsumer(uint32_t queued);
  void WaitForRoom(uint32_t n);
  // Waits until at most `left` words pushed have not run yet; true when
  // it had to.
  bool WaitUntilQueuedAtMost(uint32_t left);
  void Loop();

  static void Sleep(std::atomic<uint32_t>& word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
  }
  static void Wake(std::atomic<uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                "a futex waits on the atomic's own word");

  Execute m_execute;
  void* m_context;
  std::unique_ptr<uint64_t[]> m_ring;

  // The producer's own: the end of what it wrote, the last start it saw.
  alignas(64) uint32_t m_tail = 0;
  uint32_t m_headSeen = 0;
  uint32_t m_pushes = 0;
  // Each shared word on a cache line of its own: the producer's end (the
  // consumer sleeps on it), the consumer's start (the producer sleeps on
  // it), and each side's mark that it sleeps.
  alignas(64) std::atomic<uint32_t> m_published{0};
  alignas(64) std::atomic<uint32_t> m_done{0};
  alignas(64) std::atomic<bool> m_consumerAsleep{false};
  alignas(64) std::atomic<bool> m_producerAsleep{false};
  std::atomic<uint32_t> m_producerWants{0};  // the start it waits for
  // The consumer's own: parts of image data not yet run.
  alignas(64) std::vector<uint64_t> m_parts;
  std::thread m_thread;
};

}  // namespace platform::gs

#pragma once
// A GsPort that hands its calls to another thread: the GIF's register
// writes, vertices and image data are recorded into a ring, and a thread of
// the pipe's own replays them, in the order they came, on the port behind
// (the chip). The front end (the DMA walk, VIF1, the mesh programs, the
// GIF's parsing) then runs on the caller's thread beside the chip's side of
// the same chain (its register writes, kicks, queue fills and hand-overs to
// the drawing threads), and a chain takes about the longer of the two, not
// their sum.
//
// The port behind sees exactly the calls it would have seen directly, in the
// same order, with the same values, so its memory and pictures are the same
// bit for bit; image data longer than a piece of the ring comes in more than
// one call, which a transfer takes as it takes the GIF's own pieces. Image
// data is copied into the ring: its source (VU1 memory, the GIF's own
// buffer) may change as soon as the call returns.
//
// Drain returns once every call recorded so far has been replayed; until
// then the caller must not touch the port behind (nor anything it shares
// with it), and after it the caller may, until it records again: the drain
// is the hand-back. Flush only shows the pipe's thread everything recorded
// (a caller that leaves the pipe to run on without it, and drains later).
// ReadImageData drains first, then reads on the caller's thread.
//
// One producer (the caller) and one consumer (the pipe's thread). Records
// are published a batch at a time, not one by one; the consumer sleeps on a
// futex word only when the ring is empty, and the producer only when it is
// full or it drains. A sleeping consumer is woken once a good part of the
// ring is waiting (or at a drain, or when the ring is full), so that it
// wakes for a run of work rather than for each batch.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/gs/gs.h"

namespace platform::gs {

class PortPipe final : public GsPort {
 public:
  // Ring sizes in 64-bit words: a power of two, at least kMinRingWords.
  // 256 KiB: the fishing scene's picture (some 660 KiB of records) goes
  // round it between two and three times. A longer ring only lets the
  // caller run further ahead of a chip's side that is behind anyway (it
  // then waits for room instead of at the drain), and is resident memory
  // for the rest of the run once a large chain has gone round it.
  static constexpr uint32_t kDefaultRingWords = uint32_t{1} << 15;
  static constexpr uint32_t kMinRingWords = 64;

  // What the pipe has done since it started: what a benchmark divides by
  // its pictures.
  struct Counts {
    uint64_t records = 0;        // calls recorded (an image in pieces counts each piece)
    uint64_t words = 0;          // 64-bit words recorded, headers included
    uint64_t batches = 0;        // times records were published
    uint64_t producerWaits = 0;  // times the producer slept for room
    uint64_t drains = 0;         // drains with something recorded since the last
    uint64_t drainWaits = 0;     // of those, the ones that slept for the consumer
    uint64_t wakes = 0;          // times the producer woke the consumer
    uint64_t consumerSleeps = 0;  // times the consumer went to sleep
  };

  // Null (after a warning) when the system refuses the thread: the caller
  // then writes to the port directly.
  static std::unique_ptr<PortPipe> Start(GsPort& target, uint32_t ringWords = kDefaultRingWords);
  ~PortPipe() override;
  PortPipe(const PortPipe&) = delete;
  PortPipe& operator=(const PortPipe&) = delete;

  // The port the calls go to. Changed only while drained.
  void SetTarget(GsPort& target) {
    m_target = &target;
    m_chip = dynamic_cast<Gs*>(&target);
  }
  GsPort& target() const { return *m_target; }

  void WriteRegister(uint8_t reg, uint64_t value) override {
    uint64_t* p = Reserve(2);
    p[0] = Header(kRegister, reg, 0);
    p[1] = value;
    Commit(2);
  }
  void WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) override {
    // Four words reserved, three used without ST: no branch on the way in.
    uint64_t* p = Reserve(4);
    p[0] = Header(hasSt ? kVertexSt : kVertex, xyzReg, 0);
    p[1] = rgbaq;
    p[2] = xyz;
    p[3] = st;
    Commit(hasSt ? 4 : 3);
  }
  void WriteImageData(const uint64_t* data, std::size_t count64) override;
  std::size_t ReadImageData(uint64_t* out, std::size_t count64) override;
  // A privileged register write, replayed only when the port behind is the
  // chip (no other port has them).
  void WritePrivileged(uint32_t reg, uint64_t value) {
    uint64_t* p = Reserve(2);
    p[0] = Header(kPrivileged, 0, reg);
    p[1] = value;
    Commit(2);
  }

  // Returns once the port behind has taken every call recorded.
  void Drain();
  // Shows the pipe's thread every call recorded (waking it when it sleeps),
  // without waiting for it.
  void Flush() {
    if (m_tail != m_shown) Publish(true);
  }

  // Read while drained.
  Counts counts() const {
    Counts c = m_counts;
    c.consumerSleeps = m_consumerSleeps.load(std::memory_order_relaxed);
    return c;
  }

 private:
  enum Kind : uint8_t { kPad, kRegister, kVertex, kVertexSt, kImage, kPrivileged };
  static uint64_t Header(Kind kind, uint8_t reg, uint32_t count) {
    return uint64_t{kind} | uint64_t{reg} << 8 | uint64_t{count} << 32;
  }

  explicit PortPipe(GsPort& target, uint32_t ringWords);

  // Room for n contiguous words at the tail, waiting for it if need be.
  uint64_t* Reserve(uint32_t n) {
    if (m_limit - m_tail >= n) return m_ring.get() + (m_tail & m_mask);
    return ReserveSlow(n);
  }
  void Commit(uint32_t n) {
    m_tail += n;
    ++m_counts.records;
    m_counts.words += n;
    if (m_tail - m_shown >= m_batchWords) Publish(false);
  }
  uint64_t* ReserveSlow(uint32_t n);
  // Shows the consumer everything recorded; wakes it when it sleeps and a
  // good part of the ring waits, or always when `wake`.
  void Publish(bool wake);
  // Sleeps until the consumer has replayed up to `want`.
  void WaitForHead(uint32_t want);
  void Loop();
  // Replays [*head, tail) on the port behind, showing the producer its
  // progress a batch at a time: on the chip itself when it is the port
  // (its calls then direct, not through the port's table), else on any.
  template <class Port>
  void Replay(Port& port, uint32_t* head, uint32_t tail);
  void Release(uint32_t head);

  // Words published at once (and replayed before the consumer shows its
  // progress): 256, or an eighth of a smaller ring.
  static constexpr uint32_t kBatchWords = 256;
  // Words waiting that wake a sleeping consumer: 8 KiB, a fiftieth of the
  // fishing scene's picture, so that the chip's side starts early; or an
  // eighth of a smaller ring.
  static constexpr uint32_t kWakeWords = 1024;
  // Looks at the published word before the consumer sleeps (a pause each).
  static constexpr int kSpins = 4096;

  // The producer's own (the caller's thread).
  std::unique_ptr<uint64_t[]> m_ring;
  uint32_t m_mask;
  uint32_t m_batchWords;
  uint32_t m_wakeWords;  // waiting words that wake a sleeping consumer
  uint32_t m_tail = 0;   // the next word to write (positions run modulo 2^32)
  uint32_t m_limit = 0;  // writes below this need no look at the consumer
  uint32_t m_shown = 0;  // what the consumer was last shown
  uint32_t m_drained = 0;  // the tail at the last drain
  Counts m_counts;
  GsPort* m_target;
  Gs* m_chip;  // the target when it is the chip (Gs is final), else null

  // The producer's words the consumer reads: what is published, the bell
  // the consumer sleeps on, and whether the producer sleeps.
  alignas(64) std::atomic<uint32_t> m_published{0};
  std::atomic<uint32_t> m_bell{0};
  std::atomic<bool> m_producerAsleep{false};
  std::atomic<uint32_t> m_wanted{0};  // the head a sleeping producer waits for
  std::atomic<bool> m_stop{false};
  // The consumer's: how far it has replayed (the futex word a producer
  // sleeps on), whether it sleeps, and its own count.
  alignas(64) std::atomic<uint32_t> m_head{0};
  std::atomic<bool> m_consumerAsleep{false};
  std::atomic<uint64_t> m_consumerSleeps{0};
  alignas(64) std::thread m_thread;

  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                "a futex waits on the atomic's own word");
};

}  // namespace platform::gs

#include "platform/gs/portpipe.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace platform::gs {
namespace {

// Sleeps while the word holds `seen` (returns at once when it does not, and
// may return early: callers look again).
void FutexWait(std::atomic<uint32_t>& word, uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}
void FutexWake(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Whether position a is at or past b (positions run modulo 2^32, never more
// than a ring apart).
bool AtOrPast(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) >= 0; }

}  // namespace

PortPipe::PortPipe(GsPort& target, uint32_t ringWords)
    // Not cleared: a page of the ring costs memory only once a record
    // reaches it.
    : m_ring(std::make_unique_for_overwrite<uint64_t[]>(std::bit_ceil(std::max(ringWords, kMinRingWords)))),
      m_mask(std::bit_ceil(std::max(ringWords, kMinRingWords)) - 1),
      m_batchWords(std::min(kBatchWords, (m_mask + 1) / 8)),
      m_wakeWords(std::min(kWakeWords, (m_mask + 1) / 8)),
      m_target(&target),
      m_chip(dynamic_cast<Gs*>(&target)) {}

std::unique_ptr<PortPipe> PortPipe::Start(GsPort& target, uint32_t ringWords) {
  std::unique_ptr<PortPipe> pipe(new PortPipe(target, std::min(ringWords, uint32_t{1} << 30)));
  try {
    pipe->m_thread = std::thread([p = pipe.get()] { p->Loop(); });
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "gs: warning: no thread for the chip's port (%s): the chain's calls go to it directly\n",
                 e.what());
    return nullptr;
  }
  // Named, so that profiles tell it from the game's thread and the drawing threads.
  pthread_setname_np(pipe->m_thread.native_handle(), "gs-port");
  return pipe;
}

PortPipe::~PortPipe() {
  if (!m_thread.joinable()) return;
  Drain();
  // The consumer looks at the stop word after it has read the bell, and
  // sleeps only while the bell holds what it read.
  m_stop.store(true);
  m_bell.fetch_add(1);
  FutexWake(m_bell);
  m_thread.join();
}

uint64_t* PortPipe::ReserveSlow(uint32_t n) {
  const uint32_t size = m_mask + 1;
  for (;;) {
    // A record never wraps: one that does not fit before the ring's end
    // goes at its start, after a pad to the end.
    const uint32_t toEnd = size - (m_tail & m_mask);
    const uint32_t need = toEnd < n ? toEnd + n : n;
    const uint32_t head = m_head.load(std::memory_order_acquire);
    if (size - (m_tail - head) >= need) {
      if (toEnd < n) {
        m_ring[m_tail & m_mask] = Header(kPad, 0, 0);
        m_tail += toEnd;
      }
      const uint32_t end = m_tail + (size - (m_tail & m_mask));
      const uint32_t room = head + size;
      m_limit = room - m_tail < end - m_tail ? room : end;
      return m_ring.get() + (m_tail & m_mask);
    }
    // Full: everything recorded goes to the consumer, and the producer
    // sleeps until a quarter of the ring more than it needs is free, so
    // that a consumer slower than it does not wake it for every batch.
    ++m_counts.producerWaits;
    Publish(true);
    WaitForHead(m_tail + need + size / 4 - size);
  }
}

void PortPipe::Publish(bool wake) {
  m_shown = m_tail;
  ++m_counts.batches;
  // Sequentially consistent, as the consumer's look at it and its mark:
  // either the consumer sees what is published, or it has marked itself
  // asleep before and the look below sees the mark (the futex refuses a
  // bell changed since the consumer read it).
  m_published.store(m_tail);
  if (!m_consumerAsleep.load()) return;
  if (!wake && m_tail - m_head.load(std::memory_order_relaxed) < m_wakeWords) return;
  // Once a sleep: the mark is taken back here, so that a consumer woken
  // but not yet running (its core busy) is not woken again at every batch.
  if (!m_consumerAsleep.exchange(false)) return;
  ++m_counts.wakes;
  m_bell.fetch_add(1);
  FutexWake(m_bell);
}

void PortPipe::WaitForHead(uint32_t want) {
  // The mark, then the head (the consumer's order reversed): either the
  // consumer's head store is seen here, or the consumer sees the mark
  // after it and wakes this thread.
  m_wanted.store(want, std::memory_order_relaxed);
  m_producerAsleep.store(true);
  for (uint32_t h = m_head.load(); !AtOrPast(h, want); h = m_head.load()) FutexWait(m_head, h);
  m_producerAsleep.store(false);
}

void PortPipe::WriteImageData(const uint64_t* data, std::size_t count64) {
  // Pieces of at most a quarter of the ring, so that a long transfer flows
  // through it instead of waiting for it to empty; whole quadwords, as the
  // GIF's own pieces are, so that the chip's transfer is cut only where
  // it is cut without the pipe.
  const std::size_t piece = (m_mask + 1) / 4 - 2;
  do {
    const auto n = static_cast<uint32_t>(std::min(count64, piece));
    uint64_t* p = Reserve(n + 1);
    p[0] = Header(kImage, 0, n);
    if (n != 0) std::memcpy(p + 1, data, std::size_t{n} * 8);
    Commit(n + 1);
    data += n;
    count64 -= n;
  } while (count64 != 0);
}

std::size_t PortPipe::ReadImageData(uint64_t* out, std::size_t count64) {
  Drain();
  return m_target->ReadImageData(out, count64);
}

void PortPipe::Drain() {
  if (m_tail == m_drained) return;
  ++m_counts.drains;
  Publish(true);
  if (m_head.load() != m_tail) {
    ++m_counts.drainWaits;
    WaitForHead(m_tail);
  }
  m_drained = m_tail;
}

void PortPipe::Release(uint32_t head) {
  // Sequentially consistent, as the producer's mark (WaitForHead).
  m_head.store(head);
  if (m_producerAsleep.load() && AtOrPast(head, m_wanted.load(std::memory_order_relaxed))) FutexWake(m_head);
}

template <class Port>
void PortPipe::Replay(Port& port, uint32_t* headp, uint32_t tail) {
  const uint32_t size = m_mask + 1;
  uint32_t head = *headp;
  uint32_t shown = head;
  while (head != tail) {
    const uint64_t* p = m_ring.get() + (head & m_mask);
    const uint64_t h = p[0];
    const auto reg = static_cast<uint8_t>(h >> 8);
    switch (static_cast<Kind>(h & 0xFF)) {
      case kPad:
        head += size - (head & m_mask);
        break;
      case kRegister:
        port.WriteRegister(reg, p[1]);
        head += 2;
        break;
      case kVertex:
        port.WriteVertex(false, 0, p[1], reg, p[2]);
        head += 3;
        break;
      case kVertexSt:
        port.WriteVertex(true, p[3], p[1], reg, p[2]);
        head += 4;
        break;
      case kImage: {
        const auto n = static_cast<uint32_t>(h >> 32);
        port.WriteImageData(p + 1, n);
        head += n + 1;
        break;
      }
      case kPrivileged:
        if (m_chip != nullptr) m_chip->WritePrivileged(static_cast<uint32_t>(h >> 32), p[1]);
        head += 2;
        break;
    }
    if (head - shown >= m_batchWords) {
      Release(head);
      shown = head;
    }
  }
  Release(head);
  *headp = head;
}

void PortPipe::Loop() {
  uint32_t head = 0;
  for (;;) {
    uint32_t tail = m_published.load(std::memory_order_acquire);
    // A producer slower than the chip publishes its next batch within some
    // microseconds: looked for a while before sleeping, so that a picture
    // costs a few sleeps and wakes rather than one a batch.
    for (int spin = 0; tail == head && spin < kSpins; ++spin) {
      __builtin_ia32_pause();
      tail = m_published.load(std::memory_order_acquire);
    }
    if (tail == head) {
      // The bell first, then the mark, then the published word (the
      // producer's order reversed): see Publish.
      const uint32_t bell = m_bell.load();
      m_consumerAsleep.store(true);
      tail = m_published.load();
      if (tail == head) {
        if (m_stop.load()) return;
        m_consumerSleeps.store(m_consumerSleeps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        FutexWait(m_bell, bell);
      }
      m_consumerAsleep.store(false);
      continue;
    }
    if (m_chip != nullptr) {
      Replay(*m_chip, &head, tail);
    } else {
      Replay(*m_target, &head, tail);
    }
  }
}

}  // namespace platform::gs

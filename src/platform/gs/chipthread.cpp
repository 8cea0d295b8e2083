// The chip's thread: the ring's waits and the consumer's loop (see
// chipthread.h for the pairings each relies on).
#include "platform/gs/chipthread.h"

#include <pthread.h>

#include <algorithm>

namespace platform::gs {

ChipThread::ChipThread(Execute execute, void* context)
    : m_execute(execute), m_context(context), m_ring(std::make_unique<uint64_t[]>(kRingWords)) {
  m_thread = std::thread([this] { Loop(); });
  // Named, so that profiles tell it from the game's and the drawing threads.
  pthread_setname_np(m_thread.native_handle(), "gs-chip");
}

ChipThread::~ChipThread() {
  Push(kStop);
  Drain();
  m_thread.join();
}

void ChipThread::PushImage(const uint64_t* data, std::size_t count) {
  while (count > kPartWords) {
    uint64_t* p = Reserve(kPartWords + 1);
    p[0] = Header(kImagePart, kPartWords, 0);
    std::copy(data, data + kPartWords, p + 1);
    Publish(kPartWords + 1);
    data += kPartWords;
    count -= kPartWords;
  }
  const auto n = static_cast<uint32_t>(count);
  uint64_t* p = Reserve(n + 1);
  p[0] = Header(kImage, n, 0);
  std::copy(data, data + n, p + 1);
  Publish(n + 1);
}

bool ChipThread::Drain() { return WaitUntilQueuedAtMost(0); }

void ChipThread::WakeConsumer(uint32_t queued) {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (m_consumerAsleep.load(std::memory_order_relaxed) &&
      m_tail - m_done.load(std::memory_order_relaxed) >= queued && m_consumerAsleep.exchange(false))
    Wake(m_published);
}

void ChipThread::WaitForRoom(uint32_t n) {
  WaitUntilQueuedAtMost(std::min(kRingWords / 2, kRingWords - n));
}

bool ChipThread::WaitUntilQueuedAtMost(uint32_t left) {
  const uint32_t want = m_tail - left;
  const auto reached = [want](uint32_t done) { return static_cast<int32_t>(done - want) >= 0; };
  uint32_t done = m_done.load(std::memory_order_acquire);
  if (reached(done)) {
    m_headSeen = done;
    return false;
  }
  // The consumer may have gone to sleep just before the last pushes; it
  // must be running for anything to be reached.
  WakeConsumer(0);
  m_producerWants.store(want, std::memory_order_relaxed);
  while (!reached(done)) {
    m_producerAsleep.store(true);
    done = m_done.load();
    if (!reached(done)) {
      Sleep(m_done, done);
      done = m_done.load(std::memory_order_acquire);
    }
  }
  m_producerAsleep.store(false);
  m_headSeen = done;
  return true;
}

void ChipThread::Loop() {
  uint32_t head = 0, end = 0;
  for (;;) {
    if (head == end) {
      end = m_published.load(std::memory_order_acquire);
      while (head == end) {
        // Everything run: a producer waiting for any point is woken.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_producerAsleep.load(std::memory_order_relaxed)) Wake(m_done);
        m_consumerAsleep.store(true);
        end = m_published.load();
        if (end == head) Sleep(m_published, head);
        m_consumerAsleep.store(false, std::memory_order_relaxed);
        end = m_published.load(std::memory_order_acquire);
      }
    }
    const uint64_t* p = &m_ring[head & (kRingWords - 1)];
    const auto kind = static_cast<Kind>(p[0] & 0xFF);
    const auto count = static_cast<uint32_t>(p[0] >> 8 & 0xFFFFFF);
    const auto arg = static_cast<uint32_t>(p[0] >> 32);
    if (kind == kSkip) {
      head = (head | (kRingWords - 1)) + 1;
    } else {
      if (kind == kImagePart) {
        m_parts.insert(m_parts.end(), p + 1, p + 1 + count);
      } else if (kind == kImage && !m_parts.empty()) {
        m_parts.insert(m_parts.end(), p + 1, p + 1 + count);
        m_execute(m_context, kind, arg, m_parts.data(), m_parts.size());
        m_parts.clear();
      } else if (kind != kStop) {
        m_execute(m_context, kind, arg, p + 1, count);
      }
      head += 1 + count;
    }
    m_done.store(head, std::memory_order_release);
    if (kind == kStop) {
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (m_producerAsleep.load(std::memory_order_relaxed)) Wake(m_done);
      return;
    }
    // The producer's mark is left for it to take back: taken here, a
    // producer that looked at m_done just before this store (a point short
    // of what it waits for) would sleep unmarked, and the look above, when
    // everything has run, would not wake it.
    if (m_producerAsleep.load(std::memory_order_acquire) &&
        static_cast<int32_t>(head - m_producerWants.load(std::memory_order_relaxed)) >= 0)
      Wake(m_done);
  }
}

}  // namespace platform::gs

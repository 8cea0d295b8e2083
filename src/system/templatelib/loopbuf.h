#pragma once
// A ring of N entries (64 in every use) that remembers the newest: storing
// advances the top by one, wrapping, and overwrites the entry there; the
// first store after construction goes to slot 0. find looks from the newest
// entry back to the oldest, among the entries actually stored: a slot never
// written since construction is never a match, whatever the key.
#include <cstdint>
#include <functional>

namespace orvane {

template <class T, unsigned int N = 64>
class loopbuf {
  static_assert(N > 0 && (N & (N - 1)) == 0, "the ring size is a power of two");

 public:
  loopbuf() = default;
  virtual ~loopbuf() = default;

  // Makes the next slot the newest and returns it for the owner to fill.
  T* next() {
    m_top = (m_top + 1) & static_cast<int>(N - 1);
    if (m_nWritten < N) {
      ++m_nWritten;
    }
    return &m_contain[m_top];
  }
  void push(const T& entry) { *next() = entry; }

  // Forgets every entry: the ring is as after construction (the slots keep
  // their bytes but are never matched again until stored anew).
  void clear() {
    m_top = -1;
    m_nWritten = 0;
  }

  // The newest entry's index; -1 while nothing has been stored.
  int top() const { return m_top; }
  T& operator[](unsigned int i) { return m_contain[i & (N - 1)]; }
  // Slots stored at least once since construction or the last clear.
  unsigned int written() const { return m_nWritten; }

  // The newest stored entry that matches key (T's ==), or null.
  T* find(const T& key) { return find(key, std::equal_to<>()); }
  template <class Match>
  T* find(const T& key, Match match) {
    int index = m_top;
    for (unsigned int probed = 0; probed < m_nWritten; ++probed) {
      if (match(m_contain[index], key)) {
        return &m_contain[index];
      }
      index = (index - 1) & static_cast<int>(N - 1);
    }
    return nullptr;
  }

 private:
  T m_contain[N]{};
  int m_top = -1;
  unsigned int m_nWritten = 0;  // slots stored at least once, up to N
};

}  // namespace orvane

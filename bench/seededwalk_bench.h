#pragma once
// The seeded sequence the benchmarks steer their walks by (lure pulls,
// positions, probe points): a fixed linear congruential generator, so that
// every run of a benchmark takes the same path and runs compare.
#include <cstdint>

namespace benchsupport {

class SeededWalk {
 public:
  explicit SeededWalk(uint32_t seed) : m_seed(seed) {}
  // The next 24 bits of the sequence.
  uint32_t NextBits() {
    m_seed = m_seed * 1664525u + 1013904223u;
    return m_seed >> 8;
  }
  // The next value in [-0.5, 0.5).
  float Next() { return static_cast<float>(NextBits()) / 16777216.0f - 0.5f; }

 private:
  uint32_t m_seed;
};

}  // namespace benchsupport

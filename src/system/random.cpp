#include "system/random.h"

#include <cstdint>

#include "platform/timer.h"

namespace {
uint32_t s_nSeed = 0;
constexpr uint32_t kMultiplier = 1566083941u;
constexpr float kOneOver257 = 0.0038910506f;
}  // namespace

void InitRand() { s_nSeed = platform::ReadHardwareTimer(); }

unsigned int GetRandState() { return s_nSeed; }

void SetRandState(unsigned int state) { s_nSeed = state; }

unsigned int Rand(unsigned int n) {
  s_nSeed = s_nSeed * kMultiplier + 1u;
  // (32 − n) & 31 keeps the shift below the width: n = 0 and n = 32 both
  // shift by 0 and hand out the whole state.
  return s_nSeed >> ((32u - n) & 31u);
}

float URand() { return (static_cast<float>(Rand(8)) + 0.5f) * kOneOver257; }

unsigned int MaxRand(unsigned int n) {
  if (n < 2) {
    return 0;
  }
  // The power of two is formed in 64 bits: n above 2^31 needs 2^32.
  unsigned int bits = 1;
  while (bits < 32 && (uint64_t{1} << bits) < n) {
    ++bits;
  }
  return Rand(bits) % n;
}

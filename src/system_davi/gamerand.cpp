/*
 * Steps one shared 32-bit state on each draw and returns its high bits, so equal seeds replay
 * equal draws.
 */
#include "gamerand.h"

namespace gamerand {
namespace {
std::uint32_t s_nSeed = 0;
SeedSource s_source = nullptr;
}  // namespace

void SetSeedSource(SeedSource source) { s_source = source; }

void InitRand() { s_nSeed = s_source != nullptr ? s_source() : 0u; }

void SetSeed(std::uint32_t seed) { s_nSeed = seed; }

std::uint32_t GetSeed() { return s_nSeed; }

std::uint32_t Rand(unsigned int n) {
  s_nSeed = s_nSeed * 1566083941u + 1u;
  // The mask keeps the shift below 32: n = 8 shifts by 24, n = 0 by 0.
  return s_nSeed >> ((32u - n) & 31u);
}

float URand() { return (static_cast<float>(Rand(8)) + 0.5f) * 0.0038910506f; }

}  // namespace gamerand

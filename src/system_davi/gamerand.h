#pragma once
// The random draws of the game state (the catch demonstration fill and the
// ranking simulation). It is the game's one linear congruential sequence,
// seed x 1566083941 + 1; until the engine's generator is linked in, the
// sequence lives here and reseeding reads a settable source that stands in
// for the hardware timer. The engine's --seed reaches it through
// SetSeedSource, so a run is reproducible.

#include <cstdint>

namespace gamerand {

using SeedSource = std::uint32_t (*)();

// Where InitRand takes its seed from; null restores the default (0).
void SetSeedSource(SeedSource source);
void InitRand();
void SetSeed(std::uint32_t seed);
std::uint32_t GetSeed();
// Advances the sequence; the top n bits (n = 1..31), the whole state for 0 or 32.
std::uint32_t Rand(unsigned int n);
// (Rand(8) + 0.5) / 257: strictly inside (0, 1).
float URand();

}  // namespace gamerand

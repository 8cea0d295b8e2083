#pragma once
// The game's one random generator: a 32-bit linear congruential sequence
// (seed × 1566083941 + 1) shared by all game logic, seeded from the hardware
// timer. Main thread only.

// Reseeds from the hardware timer's current 16-bit count.
void InitRand();
// The generator's state, for a caller whose own draws must leave the
// game's sequence where it stood (the attract title's demonstration fill).
unsigned int GetRandState();
void SetRandState(unsigned int state);
// Advances the generator and returns its top n bits (n = 1..31); n = 0 or 32
// returns the whole 32-bit state.
unsigned int Rand(unsigned int n);
// A float strictly inside (0, 1): (Rand(8) + 0.5) / 257.
float URand();
// An integer in [0, n): a draw of as many bits as n needs, taken modulo n.
// 0 without advancing the generator when n < 2.
unsigned int MaxRand(unsigned int n);

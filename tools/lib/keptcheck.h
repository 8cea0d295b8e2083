#pragma once
// The proof a fuzz target gives that what it keeps from one input to the
// next (a scene, a pond, their loaded rows) leaves nothing behind that the
// next input meets: every input must play as it would on a fresh set-up.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"

namespace tools {

// Folds n bytes into a digest (FNV-1a, 64 bits); start from kDigestStart.
inline constexpr uint64_t kDigestStart = 0xCBF29CE484222325ull;
uint64_t FoldDigest(uint64_t h, const void* p, std::size_t n);

// The start-up check: each seed played on a fresh set-up (keep false), then
// all of them on one kept set-up, forwards and then backwards (each seed
// after every other), must give the same digest; on a difference it names
// the target and the seed on stderr and traps. `play` runs one input and
// returns the digest of what it saw.
void CheckKeptAcrossInputs(const char* target, const std::vector<std::pair<std::string, Bytes>>& seeds,
                           uint64_t (*play)(const uint8_t* data, std::size_t size, bool keep));

}  // namespace tools

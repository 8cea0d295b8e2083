/*
 * Compares each seed's digest from a fresh run with those from a kept set-up and traps at the
 * first difference.
 */
#include "lib/keptcheck.h"

#include <cstdio>

namespace tools {

uint64_t FoldDigest(uint64_t h, const void* p, std::size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  // Long data may be folded in pieces with the same result; zero bytes return h unchanged.
  for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001B3ull;
  return h;
}

void CheckKeptAcrossInputs(const char* target, const std::vector<std::pair<std::string, Bytes>>& seeds,
                           uint64_t (*play)(const uint8_t* data, std::size_t size, bool keep)) {
  std::vector<uint64_t> fresh;
  for (const auto& [name, bytes] : seeds) fresh.push_back(play(bytes.data(), bytes.size(), false));
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      // Three seeds run 0, 1, 2, then 2, 1, 0.
      const std::size_t k = round == 0 ? i : seeds.size() - 1 - i;
      if (play(seeds[k].second.data(), seeds[k].second.size(), true) != fresh[k]) {
        std::fprintf(stderr, "%s: seed %s plays differently on a kept set-up\n", target, seeds[k].first.c_str());
        __builtin_trap();
      }
    }
  }
}

}  // namespace tools

#pragma once
// The multiply-xor chain the run's hash is made of (src/app/outputhash.h):
// every 8-byte little-endian word w steps the value h to f(h ^ w), with
// f(x) = t ^ (t >> 32) and t = x * K. It lives here, below the sinks, so
// that the picture readout can step it in the same loop that makes the
// words (Gs::DisplayRows): the chain is one multiply, a shift and two xors
// a word, bound by their latency (five cycles a word), and the readout's
// own work then runs in its shadow instead of after it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::gs {

namespace wordchain {

inline constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

// The chain is carried as t, the product of the last step, rather than as
// h = t ^ (t >> 32): the next word then joins t while the shift is made,
// h ^ w = (t ^ w) ^ (t >> 32), and the multiply follows one xor later. The
// map between the two forms is its own inverse (the shift leaves the high
// half alone), so t = h ^ (h >> 32) as well.
inline uint64_t Carried(uint64_t h) { return h ^ (h >> 32); }
inline uint64_t Value(uint64_t t) { return t ^ (t >> 32); }

inline uint64_t Step(uint64_t t, uint64_t w) {
  uint64_t tw = t ^ w;
  // Kept as written: the compiler would otherwise join the shift first and
  // the word last, a longer chain by a cycle.
  asm("" : "+r"(tw));
  return (tw ^ (t >> 32)) * kMultiplier;
}

inline uint64_t Word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

}  // namespace wordchain

// Up to two chains stepped over the same words (the run's hash and, with a
// trail, the picture's own), given to the readout by their owners. Each
// points at its owner's value h; the readout steps the carried form in
// registers and writes h back when a picture is done. Two chains are
// independent, so one loop steps both at the cost of one.
struct WordChains {
  std::array<uint64_t*, 2> h{};
  int count = 0;
  // Set by the readout when it has stepped the chains over every row's
  // bytes itself (rows of whole words: an even width). Otherwise it leaves
  // it false and the owners take the bytes as pieces.
  bool stepped = false;
};

// The carried forms of a WordChains' values while a picture is read out.
struct CarriedChains {
  uint64_t t[2] = {0, 0};
  int count = 0;

  static CarriedChains From(const WordChains& c) {
    CarriedChains r;
    r.count = c.count < 2 ? c.count : 2;
    for (int i = 0; i < r.count; ++i) r.t[i] = wordchain::Carried(*c.h[static_cast<std::size_t>(i)]);
    return r;
  }
  void To(const WordChains& c) const {
    for (int i = 0; i < count; ++i) *c.h[static_cast<std::size_t>(i)] = wordchain::Value(t[i]);
  }
  // Words [0, words) of p into the first kCount chains, in order: locals,
  // so that the stores beside them (bytes, which may alias anything) do
  // not send them through memory a word.
  template <int kCount>
  static void Words(uint64_t* t, const uint8_t* p, std::size_t words) {
    uint64_t t0 = kCount > 0 ? t[0] : 0, t1 = kCount > 1 ? t[1] : 0;
    for (std::size_t i = 0; i < words && kCount > 0; ++i) {
      const uint64_t w = wordchain::Word(p + 8 * i);
      t0 = wordchain::Step(t0, w);
      if constexpr (kCount > 1) t1 = wordchain::Step(t1, w);
    }
    if constexpr (kCount > 0) t[0] = t0;
    if constexpr (kCount > 1) t[1] = t1;
  }
  void Words(const uint8_t* p, std::size_t words) {
    if (count == 2) {
      Words<2>(t, p, words);
    } else if (count == 1) {
      Words<1>(t, p, words);
    }
  }
};

}  // namespace platform::gs

#pragma once
// What reached the GS as vertices: each XYZF2/XYZF3 write with the PRIM,
// RGBAQ and ST in force at it, for the micro-program tests.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gsfront_testutil.h"

namespace vuprogram_test {

struct Out {
  uint32_t prim;
  uint32_t r, g, b, a;
  float s, t, q;
  uint32_t x, y, z, f;
  bool adc;
};

// The vertices the GS received, with the PRIM and colour in force at each.
inline std::vector<Out> Vertices(const std::vector<gsfront_test::RegWrite>& regs) {
  std::vector<Out> out;
  uint32_t prim = 0;
  uint64_t rgbaq = 0, st = 0;
  for (const gsfront_test::RegWrite& w : regs) {
    if (w.reg == platform::gs::PRIM) prim = static_cast<uint32_t>(w.value);
    if (w.reg == platform::gs::RGBAQ) rgbaq = w.value;
    if (w.reg == platform::gs::ST) st = w.value;
    if (w.reg == platform::gs::XYZF2 || w.reg == platform::gs::XYZF3) {
      Out o;
      o.prim = prim;
      o.r = rgbaq & 0xFF;
      o.g = (rgbaq >> 8) & 0xFF;
      o.b = (rgbaq >> 16) & 0xFF;
      o.a = (rgbaq >> 24) & 0xFF;
      const uint32_t s = static_cast<uint32_t>(st), t = static_cast<uint32_t>(st >> 32),
                     q = static_cast<uint32_t>(rgbaq >> 32);
      std::memcpy(&o.s, &s, 4);
      std::memcpy(&o.t, &t, 4);
      std::memcpy(&o.q, &q, 4);
      o.x = w.value & 0xFFFF;
      o.y = (w.value >> 16) & 0xFFFF;
      o.z = (w.value >> 32) & 0xFFFFFF;
      o.f = static_cast<uint32_t>(w.value >> 56);
      o.adc = w.reg == platform::gs::XYZF3;
      out.push_back(o);
    }
  }
  return out;
}

}  // namespace vuprogram_test

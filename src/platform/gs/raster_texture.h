#pragma once
// Texture sampling, inline into the pixel loops: one level nearest or
// bilinear, the level of detail, and the filter between levels.
#include <algorithm>
#include <cstring>

#include "platform/gs/raster.h"

namespace platform::gs::raster {

// A strip's next triangle (or any primitive of the set-up of the one
// before) samples the texture the one before sampled. Its level-0 picture,
// found last by DecodeLevel for this set-up, is returned as DecodeLevel
// would return it, without the key, the freshness of its pages or the
// slots looked at, when it holds rows [rowFrom, rowTo] in colGroups and
// no write at all was made since (the caller's to know: the write clock
// where it left it, see Gs::Impl::keptTexClock) other than the stamps of
// that primitive's own buffers, which LastLevelApartFrom found outside
// the picture's pages. Null otherwise: then DecodeLevel is asked.
const uint32_t* KeptLevel0(Gs::Impl& s, RasterCache& rc, const TexState& t, int32_t rowFrom, int32_t rowTo,
                           uint32_t colGroups);
// Whether no page that the set-up's frame buffer, or its depth buffer when
// written, may reach inside the scissor (the pages any of its primitives
// stamps) holds a block of the picture DecodeLevel found last.
bool LastLevelApartFrom(const RasterCache& rc, const Setup& st);

inline uint32_t Lerp4(uint32_t c0, uint32_t c1, uint32_t w1) {  // w1 in 0..16
  uint32_t out = 0;
  for (unsigned sh = 0; sh < 32; sh += 8) {
    uint32_t a = (c0 >> sh) & 0xFF, b = (c1 >> sh) & 0xFF;
    out |= ((a * (16 - w1) + b * w1) >> 4) << sh;
  }
  return out;
}

// One level's texel at u, v (12.4 texel coordinates of that level), the
// level's picture d (w x h) and whether its wrap modes leave coordinates
// inside it alone (REPEAT, CLAMP) given by the caller, which may work them
// out once a span.
[[gnu::always_inline]] inline uint32_t SampleDecoded(const uint32_t* mem, const TexState& t, int level,
                                                     const uint32_t* d, int32_t w, int32_t h, bool wrapFree,
                                                     int32_t u, int32_t v, bool linear) {
  const TexLevel& lv = t.lv[level];
  // REPEAT and CLAMP bring every coordinate inside the level (as Texel's
  // wrap would), so its texel is always in the decoded picture.
  auto wrapU = [&](int32_t c) { return t.wms == 0 ? (c & (w - 1)) : std::clamp(c, 0, w - 1); };
  auto wrapV = [&](int32_t c) { return t.wmt == 0 ? (c & (h - 1)) : std::clamp(c, 0, h - 1); };
  if (!linear) {
    int32_t tu = u >> 4, tv = v >> 4;
    if (tu >= 0 && tv >= 0 && tu < w && tv < h && wrapFree) return d[tv * w + tu];
    if (wrapFree) return d[wrapV(tv) * w + wrapU(tu)];
    return Texel(mem, t, lv, level, tu, tv);
  }
  u -= 8;
  v -= 8;
  int32_t u0 = u >> 4, v0 = v >> 4;
  uint32_t fu = static_cast<uint32_t>(u & 15), fv = static_cast<uint32_t>(v & 15);
  uint32_t c00, c10, c01, c11;
  if (u0 >= 0 && v0 >= 0 && u0 + 1 < w && v0 + 1 < h && wrapFree) {
    // Inside the texture, REPEAT and CLAMP leave coordinates alone.
    const uint32_t* p = d + v0 * w + u0;
    c00 = p[0];
    c10 = p[1];
    c01 = p[w];
    c11 = p[w + 1];
  } else if (wrapFree) {
    const int32_t ua = wrapU(u0), ub = wrapU(u0 + 1);
    const uint32_t* rowA = d + wrapV(v0) * w;
    const uint32_t* rowB = d + wrapV(v0 + 1) * w;
    c00 = rowA[ua];
    c10 = rowA[ub];
    c01 = rowB[ua];
    c11 = rowB[ub];
  } else {
    c00 = Texel(mem, t, lv, level, u0, v0);
    c10 = Texel(mem, t, lv, level, u0 + 1, v0);
    c01 = Texel(mem, t, lv, level, u0, v0 + 1);
    c11 = Texel(mem, t, lv, level, u0 + 1, v0 + 1);
  }
  // ((t00 (16 - fu) + t10 fu) (16 - fv) + (t01 (16 - fu) + t11 fu) fv) >> 8
  // per channel, two channels at a time in 16-bit lanes (at most
  // 255 x 16 x 16 = 65280 each, so no carry crosses a lane).
  constexpr uint32_t kLanes = 0x00FF00FF;
  const uint32_t gu = 16 - fu, gv = 16 - fv;
  uint32_t rbTop = (c00 & kLanes) * gu + (c10 & kLanes) * fu;
  uint32_t rbBottom = (c01 & kLanes) * gu + (c11 & kLanes) * fu;
  uint32_t gaTop = ((c00 >> 8) & kLanes) * gu + ((c10 >> 8) & kLanes) * fu;
  uint32_t gaBottom = ((c01 >> 8) & kLanes) * gu + ((c11 >> 8) & kLanes) * fu;
  uint32_t rb = ((rbTop * gv + rbBottom * fv) >> 8) & kLanes;
  uint32_t ga = ((gaTop * gv + gaBottom * fv) >> 8) & kLanes;
  return rb | (ga << 8);
}

// u, v: 12.4 texel coordinates of level 0.
[[gnu::always_inline]] inline uint32_t SampleLevel(const uint32_t* mem, const TexState& t, int level, int32_t u, int32_t v,
                            bool linear) {
  const TexLevel& lv = t.lv[level];
  return SampleDecoded(mem, t, level, t.data[level], lv.w, lv.h, t.wms < 2 && t.wmt < 2, u >> level, v >> level,
                       linear);
}

// Level of detail in 1/16 units: K, or (log2(1/Q) << L) + K. log2 is taken
// piecewise linear over the float's exponent and top four mantissa bits.
inline int32_t Lod(const TexState& t, double q) {
  if (t.lcm) return t.k;
  float qf = static_cast<float>(std::fabs(q));
  if (!(qf > 0.0f) || std::isinf(qf)) return qf > 0.0f ? -(1 << 12) : (1 << 12);
  uint32_t bits;
  std::memcpy(&bits, &qf, sizeof bits);
  int32_t e = static_cast<int32_t>((bits >> 23) & 0xFF) - 127;
  int32_t log16 = e * 16 + static_cast<int32_t>((bits >> 19) & 15);
  return -log16 * (1 << t.l) + t.k;
}

[[gnu::always_inline]] inline uint32_t Sample(const uint32_t* mem, const TexState& t, int32_t u, int32_t v, double q) {
  if (t.lcm && t.k <= 0) return SampleLevel(mem, t, 0, u, v, t.mmag);  // magnified throughout
  int32_t lod = Lod(t, q);
  if (lod <= 0) return SampleLevel(mem, t, 0, u, v, t.mmag);
  switch (t.mmin) {
    case 0: return SampleLevel(mem, t, 0, u, v, false);
    case 1: return SampleLevel(mem, t, 0, u, v, true);
    case 2:
    case 4: {
      int level = std::min((lod + 8) >> 4, t.mxl);
      return SampleLevel(mem, t, level, u, v, t.mmin == 4);
    }
    default: {
      bool lin = t.mmin == 5;
      int level = std::min(lod >> 4, t.mxl);
      uint32_t c0 = SampleLevel(mem, t, level, u, v, lin);
      if (level >= t.mxl) return c0;
      uint32_t c1 = SampleLevel(mem, t, level + 1, u, v, lin);
      return Lerp4(c0, c1, static_cast<uint32_t>(lod & 15));
    }
  }
}

}  // namespace platform::gs::raster

// The pixel pipeline in the chip's order: texture and texture function,
// fog, alpha test, destination alpha test, depth test, alpha blending,
// colour clamp, frame-buffer alpha, frame mask, write. The general scalar
// span is the reference; the vector span and the fills are faster ways to
// the same memory, each taken only where its conditions hold, and compared
// with the reference bit for bit by the tests (Gs::SetReferencePath).
//
// The spans are compiled three times: here for the x86-64 baseline (SSE2),
// by raster_pixels_avx2.cpp, which includes this file with
// ENGINE_SPANS_AVX2, for AVX2, and by raster_pixels_avx512.cpp, with
// ENGINE_SPANS_AVX512, for AVX-512 (F, VL, BW, DQ, with FMA). Everything
// below the includes is then built for that instruction set (the headers'
// inline functions are not, so the copies the linker may merge are the
// same baseline code) and lives in namespace avx2 or avx512; the fills,
// whose time is memory's, are built once (their whole-page runs twice, the
// AVX2 ones by a target attribute). The AVX-512 build keeps the project's
// -ffp-contract=off (a target attribute does not change it): FMA
// instructions appear only where an intrinsic asks for one, since every
// bit of every float operation reaches the pictures.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "platform/gs/raster_texture.h"

#if defined(ENGINE_SPANS_AVX512)
#define ENGINE_SPAN_NS avx512
#define ENGINE_SPANS_AGAIN 1
#if defined(__x86_64__)
#define ENGINE_SPANS_WIDE 1
#define ENGINE_SPANS_ZMM 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma,bmi,bmi2"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma,bmi,bmi2")
#endif
#endif
#elif defined(ENGINE_SPANS_AVX2)
#define ENGINE_SPAN_NS avx2
#define ENGINE_SPANS_AGAIN 1
#if defined(__x86_64__)
#define ENGINE_SPANS_WIDE 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#endif
#else
#define ENGINE_SPAN_NS sse2
#endif

namespace platform::gs::raster {

#if !defined(ENGINE_SPANS_AGAIN)
bool CpuHasAvx2() {
#if defined(__x86_64__)
  static const bool kHas = __builtin_cpu_supports("avx2");
  return kHas;
#else
  return false;
#endif
}

bool Avx512Usable(uint32_t leaf1Ecx, uint32_t leaf7Ebx, uint64_t xcr0) {
  constexpr uint32_t kFma = 1u << 12, kOsXsave = 1u << 27, kAvx = 1u << 28;
  constexpr uint32_t kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8, kF = 1u << 16, kDq = 1u << 17,
                     kBw = 1u << 30, kVl = 1u << 31;
  // XCR0: SSE, AVX's upper halves, the mask registers, the zmm upper
  // halves and zmm16 to zmm31.
  constexpr uint64_t kZmmState = 0x2 | 0x4 | 0x20 | 0x40 | 0x80;
  constexpr uint32_t kLeaf1 = kFma | kOsXsave | kAvx, kLeaf7 = kBmi1 | kAvx2 | kBmi2 | kF | kDq | kBw | kVl;
  return (leaf1Ecx & kLeaf1) == kLeaf1 && (leaf7Ebx & kLeaf7) == kLeaf7 && (xcr0 & kZmmState) == kZmmState;
}

bool CpuHasAvx512() {
#if defined(__x86_64__)
  static const bool kHas = [] {
    // The compiler's cpuid.h checks the highest leaf before reading one.
    unsigned int eax, ebx, ecx1, edx, ebx7, ecx7;
    if (__get_cpuid(1, &eax, &ebx, &ecx1, &edx) == 0 || __get_cpuid_count(7, 0, &eax, &ebx7, &ecx7, &edx) == 0)
      return false;
    // XGETBV is only there when the system set OSXSAVE.
    uint64_t xcr0 = 0;
    if ((ecx1 & (1u << 27)) != 0) {
      uint32_t lo, hi;
      __asm__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
      xcr0 = lo | uint64_t{hi} << 32;
    }
    return Avx512Usable(ecx1, ebx7, xcr0);
  }();
  return kHas;
#else
  return false;
#endif
}

SpanVectorChoice ChooseSpanVectors(Gs::SpanVectors v, bool hasAvx2, bool hasAvx512) {
  using V = Gs::SpanVectors;
  hasAvx512 = hasAvx512 && hasAvx2;
  if ((v == V::kAvx2 && !hasAvx2) || (v == V::kAvx512 && !hasAvx512)) return {};
  SpanVectorChoice c;
  c.ok = true;
  c.avx512 = v == V::kAvx512 || (v == V::kBest && hasAvx512);
  c.avx2 = c.avx512 || v == V::kAvx2 || (v == V::kBest && hasAvx2);
  return c;
}
#endif

namespace ENGINE_SPAN_NS {
namespace {

bool AlphaPass(int atst, uint32_t a, uint32_t ref) {
  switch (atst) {
    case 0: return false;
    case 1: return true;
    case 2: return a < ref;
    case 3: return a <= ref;
    case 4: return a == ref;
    case 5: return a >= ref;
    case 6: return a > ref;
    default: return a != ref;
  }
}


// The depth at a unit address of a buffer of 32- or 16-bit units (wrapping
// at the end of memory, as every read does).
[[gnu::always_inline]] inline uint32_t LoadDepth(const uint32_t* mem, uint32_t zUnit, uint32_t za, uint32_t zmax) {
  return (zUnit == 32 ? mem[za & (kMemoryWords - 1)] : ReadUnit(mem, zUnit, za)) & zmax;
}

// Stores a depth under its mask; false (nothing written) past the end of
// memory, where writes are cut rather than wrapped.
[[gnu::always_inline]] inline bool StoreDepth(uint32_t* mem, uint32_t zUnit, uint32_t za, uint32_t zLimit, uint32_t z,
                                              uint32_t zmax) {
  if (za >= zLimit) return false;
  if (zUnit == 32)
    mem[za] = (mem[za] & ~zmax) | z;
  else
    WriteUnit(mem, zUnit, za, z, zmax);
  return true;
}

[[gnu::always_inline]] inline void TextureFunction(const TexState& t, uint32_t tc, Frag& p) {
  int32_t tr = static_cast<int32_t>(tc & 0xFF), tg = static_cast<int32_t>((tc >> 8) & 0xFF);
  int32_t tb = static_cast<int32_t>((tc >> 16) & 0xFF), ta = static_cast<int32_t>(tc >> 24);
  switch (t.tfx) {
    case 0:  // MODULATE
      p.r = std::min((tr * p.r) >> 7, 255);
      p.g = std::min((tg * p.g) >> 7, 255);
      p.b = std::min((tb * p.b) >> 7, 255);
      if (t.tcc) p.a = std::min((ta * p.a) >> 7, 255);
      break;
    case 1:  // DECAL
      p.r = tr;
      p.g = tg;
      p.b = tb;
      if (t.tcc) p.a = ta;
      break;
    case 2:  // HIGHLIGHT
    case 3:  // HIGHLIGHT2
      p.r = std::min(((tr * p.r) >> 7) + p.a, 255);
      p.g = std::min(((tg * p.g) >> 7) + p.a, 255);
      p.b = std::min(((tb * p.b) >> 7) + p.a, 255);
      if (t.tcc) p.a = t.tfx == 2 ? std::min(ta + p.a, 255) : ta;
      break;
  }
}

inline int32_t BlendSel(int sel, int32_t cs, int32_t cd) {
  return sel == 0 ? cs : (sel == 1 ? cd : 0);
}

// The pixel loop. Everything it reads of the set-up is copied into locals
// first: stores into local memory may alias anything (the build does not
// assume strict aliasing), and locals keep the loop in registers.
template <bool kTex, bool kGouraud, bool kZ, bool kBlend>
void DrawSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  const Row frow = MakeRow(fp, st.fbp, st.fbw, static_cast<uint32_t>(y));
  Row zrow;
  if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(fp);
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const uint32_t fUnit = fp.unitBits, zUnit = st.zpsm != nullptr ? st.zpsm->unitBits : 32;
  const int fbits = st.fbits;
  const uint32_t fbmsk = st.fbmsk, fmask = fp.mask;
  const bool ate = st.ate, date = st.date, datm = st.datm, ztest = st.ztest, zwrite = st.zwrite;
  const int atst = st.atst, afail = st.afail, ztst = st.ztst;
  const uint32_t aref = st.aref, zmax = st.zmax;
  const bool abe = st.abe, pabe = st.pabe, colclamp = st.colclamp, fge = st.fge, fst = st.fst;
  const int selA = st.selA, selB = st.selB, selC = st.selC, selD = st.selD;
  const int32_t fix = static_cast<int32_t>(st.fix);
  const uint32_t fbaBit = st.fba ? 0x80u : 0u;
  const uint32_t fog0 = st.fogcol[0], fog1 = st.fogcol[1], fog2 = st.fogcol[2];
  const bool needDest = (kBlend && abe) || date;
  const bool flatZ = sp.flatZ, flatF = sp.flatF;
  const Frag flat = sp.flat;
  const double texW = kTex ? st.tex.lv[0].w * 16.0 : 0.0, texH = kTex ? st.tex.lv[0].h * 16.0 : 0.0;
  bool cut = false;

  for (int32_t x = x0; x <= x1; ++x) {
    int32_t r, g, b, a;
    if constexpr (kGouraud) {
      r = Chan(at.r);
      g = Chan(at.g);
      b = Chan(at.b);
      a = Chan(at.a);
    } else {
      r = flat.r;
      g = flat.g;
      b = flat.b;
      a = flat.a;
    }
    const uint32_t zIn = flatZ ? flat.z : ZOf(at.z);
    const uint32_t f = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));

    if constexpr (kTex) {
      int32_t u, v;
      double q = 1.0;
      if (fst) {
        u = static_cast<int32_t>(at.u >> 16);
        v = static_cast<int32_t>(at.v >> 16);
      } else {
        q = at.q;
        u = SafeInt(at.s / q * texW, -(1 << 24), 1 << 24);
        v = SafeInt(at.t / q * texH, -(1 << 24), 1 << 24);
      }
      Frag p{r, g, b, a, 0, 0};
      TextureFunction(st.tex, Sample(mem, st.tex, u, v, q), p);
      r = p.r;
      g = p.g;
      b = p.b;
      a = p.a;
    }
    if (fge) {
      r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * fog0) >> 8);
      g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * fog1) >> 8);
      b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * fog2) >> 8);
    }

    // Step now so that every `continue` below leaves the attributes right.
    if constexpr (kGouraud) {
      at.r += dx.r;
      at.g += dx.g;
      at.b += dx.b;
      at.a += dx.a;
    }
    at.z += dx.z;
    at.f += dx.f;
    if constexpr (kTex) {
      if (fst) {
        at.u += dx.u;
        at.v += dx.v;
      } else {
        at.s += dx.s;
        at.t += dx.t;
        at.q += dx.q;
      }
    }

    bool writeFrame = true, writeZ = zwrite;
    uint32_t mask = fbmsk;
    if (ate && !AlphaPass(atst, static_cast<uint32_t>(a), aref)) {
      switch (afail) {
        case 0: continue;  // KEEP
        case 1: writeZ = false; break;  // FB_ONLY
        case 2: writeFrame = false; break;  // ZB_ONLY
        default:  // RGB_ONLY
          writeZ = false;
          mask |= fbits == 16 ? 0x8000u : 0xFF000000u;
          break;
      }
    }

    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    uint32_t dest = 0;
    if (needDest) dest = fUnit == 32 ? mem[fa & (kMemoryWords - 1)] : ReadUnit(mem, fUnit, fa);
    if (date) {
      bool bit = fbits == 16 ? (dest & 0x8000) != 0 : (fbits == 32 ? (dest >> 31) != 0 : datm);
      if (bit != datm) continue;
    }

    uint32_t za = 0;
    const uint32_t z = std::min(zIn, zmax);
    if (kZ && ztest) {
      za = zrow.At(static_cast<uint32_t>(x));
      uint32_t zd = LoadDepth(mem, zUnit, za, zmax);
      if (ztst == 2 ? z < zd : z <= zd) continue;
    }
    if (kZ && writeZ) {
      if (!ztest) za = zrow.At(static_cast<uint32_t>(x));
      if (!StoreDepth(mem, zUnit, za, zLimit, z, zmax)) cut = true;
    }
    if (!writeFrame) continue;

    if (kBlend && abe && (!pabe || (a & 0x80))) {
      int32_t dr, dg, db, da;
      if (fbits == 16) {
        dr = static_cast<int32_t>((dest & 0x1F) << 3);
        dg = static_cast<int32_t>(((dest >> 5) & 0x1F) << 3);
        db = static_cast<int32_t>(((dest >> 10) & 0x1F) << 3);
        da = (dest & 0x8000) ? 0x80 : 0;
      } else {
        dr = static_cast<int32_t>(dest & 0xFF);
        dg = static_cast<int32_t>((dest >> 8) & 0xFF);
        db = static_cast<int32_t>((dest >> 16) & 0xFF);
        da = fbits == 24 ? 0x80 : static_cast<int32_t>(dest >> 24);
      }
      const int32_t c = selC == 0 ? a : (selC == 1 ? da : fix);
      r = (((BlendSel(selA, r, dr) - BlendSel(selB, r, dr)) * c) >> 7) + BlendSel(selD, r, dr);
      g = (((BlendSel(selA, g, dg) - BlendSel(selB, g, dg)) * c) >> 7) + BlendSel(selD, g, dg);
      b = (((BlendSel(selA, b, db) - BlendSel(selB, b, db)) * c) >> 7) + BlendSel(selD, b, db);
      if (colclamp) {
        r = std::clamp(r, 0, 255);
        g = std::clamp(g, 0, 255);
        b = std::clamp(b, 0, 255);
      } else {
        r &= 0xFF;
        g &= 0xFF;
        b &= 0xFF;
      }
    }
    const uint32_t ao = static_cast<uint32_t>(a) | fbaBit;
    uint32_t out;
    if (fbits == 16) {
      out = (static_cast<uint32_t>(r) >> 3) | ((static_cast<uint32_t>(g) >> 3) << 5) |
            ((static_cast<uint32_t>(b) >> 3) << 10) | ((ao & 0x80) << 8);
    } else {
      out = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
            (static_cast<uint32_t>(b) << 16) | (ao << 24);
      if (fbits == 24) mask |= 0xFF000000u;
    }
    if (fa >= fLimit) {
      cut = true;
      continue;
    }
    if (fUnit == 32)
      mem[fa] = (mem[fa] & mask) | (out & ~mask);
    else
      WriteUnit(mem, fUnit, fa, out, ~mask & fmask);
  }
  if (cut) *sp.cut = true;
}

// ---------------------------------------------------------------------------
// The specialised span: the general pipeline with what the scenes' spans
// never need taken out at compile time or once a span: a 32-bit frame, no
// destination-alpha test, depth in 32- or 16-bit units, the texture read
// from level 0 with one filter (no level of detail per pixel). Texture,
// Gouraud shading, depth and blending are template arguments; the blend's
// selectors become weights ((A - B) C >> 7) + D with A, B, D and C each one
// of their choices times 1, the rest times 0, the same integers as the
// general span's. A perspective span divides S and T by Q together in one
// two-lane division, each lane the same IEEE quotient as a scalar divide,
// then scales by the texture size as the general span does; nothing is
// reassociated. The order of reads and writes is the general span's.

// ---------------------------------------------------------------------------
// The flat span: one colour (no texture, no Gouraud shading, fog constant
// or off), a 32-bit frame, no destination-alpha test: the untextured
// geometry of a scene, and the depth-only passes that lay down depth. The source
// colour and alpha are the same for every pixel, so the alpha test, the
// fog, PABE and the frame's alpha are settled once for the span; what is
// left per pixel is the depth and the blend with the frame. The order of
// reads and writes is the general span's (the frame is read before the
// depth is written), so buffers that share memory give the same result.

struct FlatSpanPlan {
  bool draw = true;        // false: the alpha test keeps every pixel away
  bool writeZ = false;     // the depth is written
  bool writeFrame = true;  // the frame is written
  bool blend = false;      // the frame is read and blended
  uint32_t mask = 0;       // frame bits kept
  uint32_t out = 0;        // the word written when there is no blend
  int32_t r = 0, g = 0, b = 0, a = 0;
};

bool FlatSpanFits(const Span& sp) {
  const Setup& st = *sp.st;
  return !st.tme && !sp.gouraud && (!st.fge || sp.flatF) && !st.date && st.fbits == 32 &&
         st.fpsm->unitBits == 32;
}

FlatSpanPlan PlanFlatSpan(const Span& sp) {
  const Setup& st = *sp.st;
  FlatSpanPlan p;
  int32_t r = sp.flat.r, g = sp.flat.g, b = sp.flat.b;
  const int32_t a = sp.flat.a;
  if (st.fge) {
    const uint32_t f = sp.flat.f;
    r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * st.fogcol[0]) >> 8);
    g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * st.fogcol[1]) >> 8);
    b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * st.fogcol[2]) >> 8);
  }
  p.writeZ = st.zwrite;
  p.mask = st.fbmsk;
  if (st.ate && !AlphaPass(st.atst, static_cast<uint32_t>(a), st.aref)) {
    switch (st.afail) {
      case 0: p.draw = false; break;  // KEEP
      case 1: p.writeZ = false; break;  // FB_ONLY
      case 2: p.writeFrame = false; break;  // ZB_ONLY
      default:  // RGB_ONLY
        p.writeZ = false;
        p.mask |= 0xFF000000u;
        break;
    }
  }
  p.blend = st.abe && (!st.pabe || (a & 0x80));
  p.r = r;
  p.g = g;
  p.b = b;
  p.a = a;
  const uint32_t ao = static_cast<uint32_t>(a) | (st.fba ? 0x80u : 0u);
  p.out = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | ao << 24;
  return p;
}

template <bool kZTest, bool kZWrite, bool kBlend>
void DrawFlatSpan(const Span& sp, const FlatSpanPlan& p, int32_t y, int32_t x0, int32_t x1, Attr at,
                  const Attr& dx) {
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  Row zrow;
  if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t zmax = st.zmax;
  const uint32_t zUnit = st.zpsm != nullptr ? st.zpsm->unitBits : 32;
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const bool writeFrame = p.writeFrame;
  // Fails when z + pass <= the stored depth: z < zd for GEQUAL, z <= zd for GREATER.
  const uint64_t zPass = st.ztst == 2 ? 1 : 0;
  const bool flatZ = sp.flatZ;
  const uint32_t flatz = std::min(sp.flat.z, zmax);
  const uint32_t mask = p.mask, out = p.out;
  // The blend ((A - B) C >> 7) + D with A, B and D each the source, the
  // frame or 0, written as weights of the (constant) source and the frame.
  const int32_t cs[3] = {p.r, p.g, p.b};
  const int32_t aS = st.selA == 0, aD = st.selA == 1, bS = st.selB == 0, bD = st.selB == 1;
  const int32_t dS = st.selD == 0, dD = st.selD == 1;
  const int32_t cD = st.selC == 1;
  const int32_t cConst = st.selC == 0 ? p.a : (st.selC == 1 ? 0 : static_cast<int32_t>(st.fix));
  const int32_t diffS[3] = {(aS - bS) * cs[0], (aS - bS) * cs[1], (aS - bS) * cs[2]};
  const int32_t diffD = aD - bD;
  const int32_t plusS[3] = {dS * cs[0], dS * cs[1], dS * cs[2]};
  const bool colclamp = st.colclamp;
  const uint32_t top = out & 0xFF000000u;
  bool cut = false;

  for (int32_t x = x0; x <= x1; ++x) {
    const uint32_t z = flatZ ? flatz : std::min(ZOf(at.z), zmax);
    at.z += dx.z;
    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    uint32_t dest = 0;
    if constexpr (kBlend) {
      // The frame's pixels of a row lie in a different cache line every
      // eight pixels, in an order the hardware does not foresee: ask for
      // the line sixteen pixels on while this one is worked.
      __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
      dest = mem[fa & (kMemoryWords - 1)];
    }
    uint32_t za = 0;
    if constexpr (kZTest) {
      za = zrow.At(static_cast<uint32_t>(x));
      const uint32_t zd = LoadDepth(mem, zUnit, za, zmax);
      if (uint64_t{z} + zPass <= zd) continue;
    }
    if constexpr (kZWrite) {
      if constexpr (!kZTest) za = zrow.At(static_cast<uint32_t>(x));
      if (!StoreDepth(mem, zUnit, za, zLimit, z, zmax)) cut = true;
    }
    if (!writeFrame) continue;
    uint32_t word = out;
    if constexpr (kBlend) {
      const int32_t d[3] = {static_cast<int32_t>(dest & 0xFF), static_cast<int32_t>((dest >> 8) & 0xFF),
                            static_cast<int32_t>((dest >> 16) & 0xFF)};
      const int32_t c = cConst + cD * static_cast<int32_t>(dest >> 24);
      word = top;
      for (int i = 0; i < 3; ++i) {
        int32_t v = (((diffS[i] + diffD * d[i]) * c) >> 7) + plusS[i] + dD * d[i];
        v = colclamp ? std::clamp(v, 0, 255) : (v & 0xFF);
        word |= static_cast<uint32_t>(v) << (8 * i);
      }
    }
    if (fa >= kMemoryWords) {
      cut = true;
      continue;
    }
    mem[fa] = (mem[fa] & mask) | (word & ~mask);
  }
  if (cut) *sp.cut = true;
}

// ---------------------------------------------------------------------------
// The vector span: four pixels at a time (SSE2; the AVX2 build takes eight
// a step where it can, DrawSpanVector below), for the spans most of a
// frame is made of: flat-coloured, UV-textured (sprites, 2D, text) with the
// texture magnified throughout (one level), no alpha, destination-alpha or
// depth test, a 32-bit frame; any texture function, flat fog, any blend.
// The arithmetic is the scalar pipeline's, lane by lane in 16-bit lanes
// (the largest intermediate is 255 x 255, the blend's signed product taken
// as the high half of a scaled one). A group whose texture taps leave the
// decoded texture, or whose frame addresses leave memory, goes through the
// scalar pipeline instead, so edge cases stay in one place.

bool VectorSpanFits(const Span& sp) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  return st.tme && st.fst && !sp.gouraud && (!st.fge || sp.flatF) && !st.ate && !st.date && !st.ztest &&
         !st.zwrite && st.fbits == 32 && st.fpsm->unitBits == 32 && t.lcm && t.k <= 0 && t.wms < 2 &&
         t.wmt < 2;
#else
  (void)sp;
  return false;
#endif
}

#if defined(__SSE2__)
// Per-pixel values spread over the pixel's four lanes: pixels 0 and 1 (lo)
// or 2 and 3 (hi).
inline __m128i Spread2(uint32_t p0, uint32_t p1) {
  return _mm_set_epi16(static_cast<short>(p1), static_cast<short>(p1), static_cast<short>(p1),
                       static_cast<short>(p1), static_cast<short>(p0), static_cast<short>(p0),
                       static_cast<short>(p0), static_cast<short>(p0));
}

// Four words gathered one by one into a vector. Built from the values, not
// loaded from the array they were stored to: a wide load of four narrow
// stores cannot be forwarded and waits for them to reach the cache.
inline __m128i Words(const uint32_t (&w)[4]) {
  return _mm_set_epi32(static_cast<int>(w[3]), static_cast<int>(w[2]), static_cast<int>(w[1]),
                       static_cast<int>(w[0]));
}

// The pixel arithmetic below works on 16-bit lanes, four to a pixel. The
// same operations serve one 128-bit register of two pixels (Lanes128) and,
// in the AVX2 build, one 256-bit register of four (Lanes256: every
// operation used acts on each 128-bit half alone, so a half is exactly the
// 128-bit register it stands for).
struct Lanes128 {
  using T = __m128i;
  static T Zero() { return _mm_setzero_si128(); }
  static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm_max_epi16(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
  static T CmpEq(T a, T b) { return _mm_cmpeq_epi16(a, b); }
  template <int N>
  static T Srl(T a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm_slli_epi16(a, N); }
  // The alpha lane of each pixel copied to its other three lanes.
  static T AlphaOf(T v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  // Each pixel's alpha lane set (the top 16 bits of its 64).
  static T AlphaLanes() { return _mm_set1_epi64x(static_cast<long long>(~uint64_t{0} << 48)); }
  // The low or high eight bytes widened to 16-bit lanes.
  static T Lo8(T a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static T Hi8(T a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
};

#if defined(ENGINE_SPANS_WIDE)
struct Lanes256 {
  using T = __m256i;
  static T Zero() { return _mm256_setzero_si256(); }
  static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm256_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  static T CmpEq(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
  template <int N>
  static T Srl(T a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm256_slli_epi16(a, N); }
  static T AlphaOf(T v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T AlphaLanes() { return _mm256_set1_epi64x(static_cast<long long>(~uint64_t{0} << 48)); }
  static T Lo8(T a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  static T Hi8(T a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
};

// Four pixels in 16-bit lanes: 0 and 1 in the low half, 2 and 3 in the high.
using Quad = __m256i;
using QuadLanes = Lanes256;
inline Quad Join(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }
inline __m128i LoHalf(Quad q) { return _mm256_castsi256_si128(q); }
inline __m128i HiHalf(Quad q) { return _mm256_extracti128_si256(q, 1); }
// Four pixels' words widened to 16-bit lanes.
inline Quad Widen(__m128i words) { return _mm256_cvtepu8_epi16(words); }
#else
// Four pixels as two registers of two, each operation done on both.
struct LanesPair {
  struct T {
    __m128i lo, hi;
  };
  using L = Lanes128;
#define ENGINE_PAIR0(op) \
  static T op() { return {L::op(), L::op()}; }
#define ENGINE_PAIR1(op) \
  static T op(T a) { return {L::op(a.lo), L::op(a.hi)}; }
#define ENGINE_PAIR2(op) \
  static T op(T a, T b) { return {L::op(a.lo, b.lo), L::op(a.hi, b.hi)}; }
  ENGINE_PAIR0(Zero)
  ENGINE_PAIR0(AlphaLanes)
  ENGINE_PAIR1(AlphaOf)
  ENGINE_PAIR1(Lo8)
  ENGINE_PAIR1(Hi8)
  ENGINE_PAIR2(Add)
  ENGINE_PAIR2(Sub)
  ENGINE_PAIR2(MulLo)
  ENGINE_PAIR2(MulHi)
  ENGINE_PAIR2(Min)
  ENGINE_PAIR2(Max)
  ENGINE_PAIR2(And)
  ENGINE_PAIR2(Or)
  ENGINE_PAIR2(AndNot)
  ENGINE_PAIR2(CmpEq)
#undef ENGINE_PAIR0
#undef ENGINE_PAIR1
#undef ENGINE_PAIR2
  static T Set16(int v) { return {L::Set16(v), L::Set16(v)}; }
  template <int N>
  static T Srl(T a) { return {L::Srl<N>(a.lo), L::Srl<N>(a.hi)}; }
  template <int N>
  static T Sll(T a) { return {L::Sll<N>(a.lo), L::Sll<N>(a.hi)}; }
};
using Quad = LanesPair::T;
using QuadLanes = LanesPair;
inline Quad Join(__m128i lo, __m128i hi) { return {lo, hi}; }
inline __m128i LoHalf(Quad q) { return q.lo; }
inline __m128i HiHalf(Quad q) { return q.hi; }
inline Quad Widen(__m128i words) { return {Lanes128::Lo8(words), Lanes128::Hi8(words)}; }
#endif

// Four pixels' 16-bit lanes saturated to bytes: their four words.
inline __m128i PackQuad(Quad q) { return _mm_packus_epi16(LoHalf(q), HiHalf(q)); }

// What the texture function, fog and blend read of the set-up, copied out
// once a span: a local whose address is never taken cannot be changed by
// the span's stores to local memory (the build does not assume strict
// aliasing), so it stays in registers through the loop.
struct PixelOps {
  int tfx;
  bool tcc, fge, colclamp, pabe;
  int selA, selB, selC, selD;
  int fix;
};

inline PixelOps OpsOf(const Setup& st) {
  return {st.tex.tfx, st.tex.tcc, st.fge, st.colclamp, st.pabe,
          st.selA, st.selB, st.selC, st.selD, static_cast<int>(st.fix)};
}

template <class L>
[[gnu::always_inline]] inline typename L::T Select16(int sel, typename L::T s, typename L::T d) {
  return sel == 0 ? s : (sel == 1 ? d : L::Zero());
}

// Pixels (16-bit lanes) through the texture function and fog: `tex` is
// the texel colour, `vtx` the vertex colour.
template <class L>
[[gnu::always_inline]] inline typename L::T Shade(const PixelOps& ops, typename L::T tex, typename L::T vtx, typename L::T fogF, typename L::T fogG,
                    typename L::T fogCol) {
  using T = typename L::T;
  const T alphaLanes = L::AlphaLanes();
  const T k255 = L::Set16(255);
  T c, a;
  switch (ops.tfx) {
    case 0:  // MODULATE
      c = L::Min(L::template Srl<7>(L::MulLo(tex, vtx)), k255);
      a = ops.tcc ? c : vtx;
      break;
    case 1:  // DECAL
      c = tex;
      a = ops.tcc ? tex : vtx;
      break;
    default:  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha is added before alpha changes
      c = L::Min(L::Add(L::template Srl<7>(L::MulLo(tex, vtx)), L::AlphaOf(vtx)), k255);
      a = !ops.tcc ? vtx : (ops.tfx == 2 ? L::Min(L::Add(tex, vtx), k255) : tex);
      break;
  }
  T s = L::Or(L::AndNot(alphaLanes, c), L::And(alphaLanes, a));
  if (ops.fge) {
    const T fogged = L::template Srl<8>(L::Add(L::MulLo(fogF, s), L::MulLo(fogG, fogCol)));
    s = L::Or(L::AndNot(alphaLanes, fogged), L::And(alphaLanes, s));
  }
  return s;
}

// Pixels' colour lanes fogged by per-pixel factors (fogF = F, fogG = 255 -
// F in each pixel's lanes): (F C + (255 - F) FOGCOL) >> 8, the sum at most
// 255 x 255, so it stays inside an unsigned 16-bit lane.
template <class L>
[[gnu::always_inline]] inline typename L::T Fog(typename L::T s, typename L::T fogF, typename L::T fogG, typename L::T fogCol) {
  const typename L::T alphaLanes = L::AlphaLanes();
  const typename L::T fogged = L::template Srl<8>(L::Add(L::MulLo(fogF, s), L::MulLo(fogG, fogCol)));
  return L::Or(L::AndNot(alphaLanes, fogged), L::And(alphaLanes, s));
}

// Pixels blended with the frame's colour `dest`: ((A - B) C >> 7) + D on
// colour only; under PABE only the
// pixels whose source alpha has its top bit.
template <class L>
[[gnu::always_inline]] inline typename L::T Blend(const PixelOps& ops, typename L::T s, typename L::T dest) {
  using T = typename L::T;
  const T alphaLanes = L::AlphaLanes();
  const T k255 = L::Set16(255);
  const T srcA = L::AlphaOf(s);
  const T cv = ops.selC == 0 ? srcA : (ops.selC == 1 ? L::AlphaOf(dest) : L::Set16(ops.fix));
  const T diff = L::Sub(Select16<L>(ops.selA, s, dest), Select16<L>(ops.selB, s, dest));
  // (A - B) C >> 7 as the high half of a 16-bit product: A - B lies in
  // [-255, 255] and C in [0, 255], so (A - B) x 128 and C x 4 fit in a
  // signed lane, and the high half of their product is (A - B) C x 512 /
  // 65536 floored, the scalar shift's integer.
  T b = L::Add(L::MulHi(L::template Sll<7>(diff), L::template Sll<2>(cv)), Select16<L>(ops.selD, s, dest));
  if (ops.colclamp)
    b = L::Min(L::Max(b, L::Zero()), k255);
  else
    b = L::And(b, k255);
  T take = L::AndNot(alphaLanes, L::CmpEq(k255, k255));
  if (ops.pabe) {
    const T top = L::Set16(0x80);
    take = L::And(take, L::CmpEq(L::And(srcA, top), top));
  }
  return L::Or(L::And(take, b), L::AndNot(take, s));
}

// The bilinear filter on pixels' taps (16-bit lanes, weights spread over
// each pixel's lanes): ((t00 (16 - wu) + t10 wu) (16 - wv) + (t01 (16 -
// wu) + t11 wu) wv) >> 8, at most 255 x 16 x 16 = 65280, so the unsigned
// 16-bit lanes hold every step: the same integers as the scalar filter.
template <class L>
[[gnu::always_inline]] inline typename L::T Filter(typename L::T a00, typename L::T a10, typename L::T a01, typename L::T a11, typename L::T wu,
                     typename L::T wv) {
  using T = typename L::T;
  const T k16 = L::Set16(16);
  const T gu = L::Sub(k16, wu), gv = L::Sub(k16, wv);
  const T top = L::Add(L::MulLo(a00, gu), L::MulLo(a10, wu));
  const T bottom = L::Add(L::MulLo(a01, gu), L::MulLo(a11, wu));
  return L::template Srl<8>(L::Add(L::MulLo(top, gv), L::MulLo(bottom, wv)));
}

// One pixel's bilinear taps from a decoded level under REPEAT or CLAMP, as
// SampleDecoded takes them: `top` holds t00 and t10 in its low two words,
// `bottom` t01 and t11; wu and wv are the weights. Inside the level a row's
// two taps are neighbours and come in one load.
[[gnu::always_inline]] inline void BilinearTaps(const TexState& t, const uint32_t* d, int32_t w, int32_t h,
                                                int32_t u, int32_t v, __m128i& top, __m128i& bottom,
                                                uint32_t& wu, uint32_t& wv) {
  u -= 8;
  v -= 8;
  const int32_t u0 = u >> 4, v0 = v >> 4;
  wu = static_cast<uint32_t>(u & 15);
  wv = static_cast<uint32_t>(v & 15);
  if (u0 >= 0 && v0 >= 0 && u0 + 1 < w && v0 + 1 < h) {
    const uint32_t* p = d + v0 * w + u0;
    top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + w));
    return;
  }
  auto wrapU = [&](int32_t c) { return t.wms == 0 ? (c & (w - 1)) : std::clamp(c, 0, w - 1); };
  auto wrapV = [&](int32_t c) { return t.wmt == 0 ? (c & (h - 1)) : std::clamp(c, 0, h - 1); };
  const int32_t ua = wrapU(u0), ub = wrapU(u0 + 1);
  const uint32_t* rowA = d + wrapV(v0) * w;
  const uint32_t* rowB = d + wrapV(v0 + 1) * w;
  top = _mm_set_epi32(0, 0, static_cast<int>(rowA[ub]), static_cast<int>(rowA[ua]));
  bottom = _mm_set_epi32(0, 0, static_cast<int>(rowB[ub]), static_cast<int>(rowB[ua]));
}

// Four pixels' taps (BilinearTaps) filtered: their colours in 16-bit lanes.
[[gnu::always_inline]] inline Quad FilterTaps(__m128i top0, __m128i top1, __m128i top2, __m128i top3, __m128i bottom0, __m128i bottom1,
                       __m128i bottom2, __m128i bottom3, uint32_t wu0, uint32_t wu1, uint32_t wu2, uint32_t wu3,
                       uint32_t wv0, uint32_t wv1, uint32_t wv2, uint32_t wv3) {
  // Two pixels' [t00 t10 t00' t10'] -> [t00 t00' t10 t10'].
  auto pair = [](__m128i a, __m128i b) {
    return _mm_shuffle_epi32(_mm_unpacklo_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0));
  };
  const Quad t = Join(pair(top0, top1), pair(top2, top3));
  const Quad b = Join(pair(bottom0, bottom1), pair(bottom2, bottom3));
  using L = QuadLanes;
  return Filter<L>(L::Lo8(t), L::Hi8(t), L::Lo8(b), L::Hi8(b), Join(Spread2(wu0, wu1), Spread2(wu2, wu3)),
                   Join(Spread2(wv0, wv1), Spread2(wv2, wv3)));
}
#endif

// floor(v) as an int for v already known to lie in [lo, hi): the
// truncation, one less when it rounded up.
[[gnu::always_inline]] inline int32_t SafeIntFast(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return v > 0 ? hi : lo;
  if (v >= hi) return hi;
  const auto i = static_cast<int32_t>(v);
  return i - (static_cast<double>(i) > v ? 1 : 0);
}

#if defined(ENGINE_SPANS_WIDE)
// Four pixels' texel coordinates floor(n / q * size), clamped to
// [-2^24, 2^24] with NaN on the low end: each lane the integer SafeIntFast
// takes from the scalar divide's IEEE quotient and product. (A reciprocal
// estimate refined by Newton's steps, the divide kept for lanes near an
// integer, was measured slower in the scenes than these two divides.)
[[gnu::always_inline]] inline void PerspectiveFloor(__m256d s, __m256d t, __m256d q, double width, double height,
                                                    __m128i& u, __m128i& v) {
  // MAXPD gives its second operand for NaN, which lands on the low end.
  auto coord = [&](__m256d n, double size) {
    __m256d c = _mm256_mul_pd(_mm256_div_pd(n, q), _mm256_set1_pd(size));
    c = _mm256_min_pd(_mm256_max_pd(c, _mm256_set1_pd(-(1 << 24))), _mm256_set1_pd(1 << 24));
    return _mm256_cvttpd_epi32(_mm256_floor_pd(c));
  };
  u = coord(s, width);
  v = coord(t, height);
}

// Four pixels' bilinear taps at 12.4 texel coordinates u and v (32-bit
// lanes) from a decoded level, their addresses and checks worked out in
// lanes: false (nothing read) when a tap leaves the level, where the wrap
// modes decide. `top` and `bottom` hold the taps as FilterTaps arranges
// them (t00 t00' t10 t10' for each pair of pixels), `wu` and `wv` the
// weights over each pixel's lanes. Where the four pixels' taps lie within
// eight texels of a row (a magnified texture) they come from one window
// of the level permuted in lanes, otherwise they are gathered a pair of
// neighbours a pixel.
[[gnu::always_inline]] inline bool BilinearTapsFour(const uint32_t* d, int32_t w, int32_t h, int wShift, __m128i u,
                                                    __m128i v, Quad& top, Quad& bottom, Quad& wu, Quad& wv) {
  const __m128i k8 = _mm_set1_epi32(8), k15 = _mm_set1_epi32(15), zero = _mm_setzero_si128();
  const __m128i uu = _mm_sub_epi32(u, k8), vv = _mm_sub_epi32(v, k8);
  const __m128i u0 = _mm_srai_epi32(uu, 4), v0 = _mm_srai_epi32(vv, 4);
  // 0 <= u0, u0 + 1 < w, 0 <= v0 and v0 + 1 < h in every lane.
  const __m128i out = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi32(zero, u0), _mm_cmpgt_epi32(u0, _mm_set1_epi32(w - 2))),
      _mm_or_si128(_mm_cmpgt_epi32(zero, v0), _mm_cmpgt_epi32(v0, _mm_set1_epi32(h - 2))));
  if (!_mm_testz_si128(out, out)) return false;
  const __m128i idx = _mm_add_epi32(_mm_sll_epi32(v0, _mm_cvtsi32_si128(wShift)), u0);
  __m128i low = _mm_min_epi32(idx, _mm_shuffle_epi32(idx, _MM_SHUFFLE(1, 0, 3, 2)));
  low = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i rel = _mm_sub_epi32(idx, low);
  const int32_t lo = _mm_cvtsi128_si32(low);
  const __m128i far = _mm_cmpgt_epi32(rel, _mm_set1_epi32(6));
  __m256i t, b;
  if (_mm_testz_si128(far, far) && lo + int64_t{w} + 8 <= int64_t{w} * h) {
    // Each pixel's pair of places in the window: rel and rel + 1.
    const __m256i pairs = _mm256_or_si256(_mm256_cvtepu32_epi64(rel),
                                          _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm_sub_epi32(rel, _mm_set1_epi32(-1))), 32));
    t = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo)), pairs);
    b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo + w)), pairs);
  } else {
    t = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(d), idx, 4);
    b = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(d + w), idx, 4);
  }
  top = _mm256_shuffle_epi32(t, _MM_SHUFFLE(3, 1, 2, 0));
  bottom = _mm256_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i fu = _mm_and_si128(uu, k15), fv = _mm_and_si128(vv, k15);
  const __m128i fu2 = _mm_or_si128(fu, _mm_slli_epi32(fu, 16)), fv2 = _mm_or_si128(fv, _mm_slli_epi32(fv, 16));
  wu = Join(_mm_unpacklo_epi32(fu2, fu2), _mm_unpackhi_epi32(fu2, fu2));
  wv = Join(_mm_unpacklo_epi32(fv2, fv2), _mm_unpackhi_epi32(fv2, fv2));
  return true;
}
#endif

#if defined(ENGINE_SPANS_WIDE)
// Whether a 16.16 value stepped by d stays inside 32 bits over pixels
// [0, last]: then 32-bit lanes hold it exactly (their wrapping steps are
// exact modulo 2^32, and every value the span reaches fits).
inline bool SpanFits32(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kLo = INT32_MIN, kHi = INT32_MAX, kStep = int64_t{1} << 32;
  if (d <= -kStep || d >= kStep) return false;
  const int64_t end = v + d * last;
  return v >= kLo && v <= kHi && end >= kLo && end <= kHi;
}

// Eight 32-bit lanes' lowest value, in every lane.
[[gnu::always_inline]] inline __m256i LowestOfEight(__m256i v) {
  v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
  v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Eight texel indices into a decoded level of `texels` texels as one
// window of eight texels from the lowest, `lo`: true when every index lies
// within `reach` of it (`rel` then holds each one's place in the window)
// and the window, and the one `below` texels on, stay inside the level. A
// magnified texture's eight neighbouring pixels take their taps from a few
// neighbouring texels, so two loads and lane permutes replace a gather.
[[gnu::always_inline]] inline bool TexelWindow(__m256i idx, int reach, int64_t below, int64_t texels, __m256i& rel,
                                               int32_t& lo) {
  const __m256i low = LowestOfEight(idx);
  rel = _mm256_sub_epi32(idx, low);
  lo = _mm256_cvtsi256_si32(low);
  const __m256i far = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(reach));
  return _mm256_testz_si256(far, far) != 0 && lo + below + 8 <= texels;
}

// A row's two taps of eight pixels (texel indices a and b into a decoded
// level of `texels` texels, wrapped) as lanes of one window of eight
// texels: false (nothing read) when some tap lies eight or more past the
// lowest, or the level has fewer than eight. The window starts at the
// lowest tap, or eight before the level's end if that is sooner. A small
// texture repeated over a surface wraps its taps at every few pixels, and
// its taps still lie close together.
[[gnu::always_inline]] inline bool TapsInWindow(const uint32_t* d, __m256i a, __m256i b, int64_t texels, __m256i& ta,
                                                __m256i& tb) {
  if (texels < 8) return false;
  const __m256i low = _mm256_min_epi32(LowestOfEight(_mm256_min_epi32(a, b)),
                                       _mm256_set1_epi32(static_cast<int32_t>(texels - 8)));
  const __m256i ra = _mm256_sub_epi32(a, low), rb = _mm256_sub_epi32(b, low);
  const __m256i far = _mm256_cmpgt_epi32(_mm256_max_epi32(ra, rb), _mm256_set1_epi32(7));
  if (!_mm256_testz_si256(far, far)) return false;
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + _mm256_cvtsi256_si32(low)));
  ta = _mm256_permutevar8x32_epi32(window, ra);
  tb = _mm256_permutevar8x32_epi32(window, rb);
  return true;
}

// Four pixels' pairs of neighbouring texels (64-bit lanes: the first in
// the low half) from two registers of them (pixels 0 to 3, 4 to 7) into
// eight pixels' first texels and second ones, in pixel order.
[[gnu::always_inline]] inline void SplitPairs(__m256i p0, __m256i p1, __m256i& first, __m256i& second) {
  const __m256 a = _mm256_castsi256_ps(p0), b = _mm256_castsi256_ps(p1);
  // Each half gives pixels 0, 1, 4, 5 then 2, 3, 6, 7: the middle 64 bits swapped back.
  first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                   _MM_SHUFFLE(3, 1, 2, 0));
  second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight pixels in 16-bit lanes are two registers of four: pixels 0, 1, 4
// and 5 (`a`), and 2, 3, 6 and 7 (`b`), the order unpacking a register of
// eight words gives and packing the two back undoes.
struct Eight {
  __m256i a, b;
};

inline Eight WidenEight(__m256i words) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(words, zero), _mm256_unpackhi_epi8(words, zero)};
}

// Four pixels' filter: a row's taps interleaved byte by byte (t00 t10 of
// each channel) and their weights (16 - fu, fu), then the rows' weights.
[[gnu::always_inline]] inline __m256i FilterHalf(__m256i top, __m256i bottom, __m256i wu, __m256i gv, __m256i wv) {
  const __m256i t = _mm256_maddubs_epi16(top, wu), b = _mm256_maddubs_epi16(bottom, wu);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, gv), _mm256_mullo_epi16(b, wv)), 8);
}

// Eight pixels' bilinear filter from their four taps (a word a pixel) and
// weights (0..15, a 32-bit lane a pixel): ((t00 (16 - fu) + t10 fu) (16 -
// fv) + (t01 (16 - fu) + t11 fu) fv) >> 8. A row's two taps are weighed in
// one multiply-add of bytes (at most 255 x 16 a lane) and the rows in
// 16-bit products (at most 65280, unsigned): the scalar filter's integers.
[[gnu::always_inline]] inline Eight FilterEight(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i fu,
                                                __m256i fv) {
  const __m256i k16 = _mm256_set1_epi32(16);
  // Bytes (16 - fu, fu) twice in each pixel's 32-bit lane; 16-bit lanes
  // (16 - fv) and fv twice.
  __m256i wu = _mm256_or_si256(_mm256_sub_epi32(k16, fu), _mm256_slli_epi32(fu, 8));
  wu = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16));
  const __m256i gv0 = _mm256_sub_epi32(k16, fv);
  const __m256i gv = _mm256_or_si256(gv0, _mm256_slli_epi32(gv0, 16));
  const __m256i wv = _mm256_or_si256(fv, _mm256_slli_epi32(fv, 16));
  // Each pixel's weights over its four colour lanes, in the halves' order.
  return {FilterHalf(_mm256_unpacklo_epi8(t00, t10), _mm256_unpacklo_epi8(t01, t11), _mm256_unpacklo_epi32(wu, wu),
               _mm256_unpacklo_epi32(gv, gv), _mm256_unpacklo_epi32(wv, wv)),
          FilterHalf(_mm256_unpackhi_epi8(t00, t10), _mm256_unpackhi_epi8(t01, t11), _mm256_unpackhi_epi32(wu, wu),
               _mm256_unpackhi_epi32(gv, gv), _mm256_unpackhi_epi32(wv, wv))};
}

// Texel columns or rows brought inside a level of `size` texels by REPEAT
// (the low bits) or CLAMP, in lanes: SampleDecoded's wrap.
// `top` is the level's size less one in every lane.
[[gnu::always_inline]] inline __m256i WrapLanes(__m256i c, __m256i top, bool repeat) {
  if (repeat) return _mm256_and_si256(c, top);
  return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), top);
}

// Whether any lane lies outside [0, top] (`top` in every lane).
[[gnu::always_inline]] inline bool AnyOutside(__m256i c, __m256i top) {
  const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), c), _mm256_cmpgt_epi32(c, top));
  return !_mm256_testz_si256(out, out);
}

// A level's width and height less one and less two in every lane, as
// SampleEight compares and wraps the taps with them. Built once a span by
// a loop of groups: rebuilt inside the taps, each group reloaded the sizes
// from its stack and broadcast them again.
struct LevelLanes {
  __m256i wTop, hTop, wIn, hIn;  // w - 1, h - 1, w - 2, h - 2
  [[gnu::always_inline]] static LevelLanes Of(int32_t w, int32_t h) {
    return {_mm256_set1_epi32(w - 1), _mm256_set1_epi32(h - 1), _mm256_set1_epi32(w - 2), _mm256_set1_epi32(h - 2)};
  }
};

// The texels of eight pixels at 12.4 coordinates u and v (32-bit lanes)
// from a decoded level under REPEAT or CLAMP (repeatU, repeatV: REPEAT),
// nearest or bilinear, as SampleDecoded takes them. The taps' addresses
// and their checks are worked out in lanes; inside the level the taps come
// from a window of it (TexelWindow) or are gathered, and where a tap leaves
// it every tap's column and row are wrapped in lanes and gathered.
[[gnu::always_inline]] inline Eight SampleEight(const uint32_t* d, int32_t w, int32_t h, const LevelLanes& lv,
                                                int wShift, bool linear, bool repeatU, bool repeatV, __m256i u,
                                                __m256i v) {
  const int64_t texels = int64_t{w} * h;
  const auto* base = reinterpret_cast<const int*>(d);
  const __m128i shift = _mm_cvtsi32_si128(wShift);
  __m256i rel;
  int32_t lo;
  if (!linear) {
    const __m256i tu = _mm256_srai_epi32(u, 4), tv = _mm256_srai_epi32(v, 4);
    if (AnyOutside(tu, lv.wTop) || AnyOutside(tv, lv.hTop)) {
      const __m256i idx =
          _mm256_add_epi32(_mm256_sll_epi32(WrapLanes(tv, lv.hTop, repeatV), shift), WrapLanes(tu, lv.wTop, repeatU));
      return WidenEight(_mm256_i32gather_epi32(base, idx, 4));
    }
    const __m256i idx = _mm256_add_epi32(_mm256_sll_epi32(tv, shift), tu);
    if (TexelWindow(idx, 7, 0, texels, rel, lo))
      return WidenEight(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo)), rel));
    return WidenEight(_mm256_i32gather_epi32(base, idx, 4));
  }
  const __m256i k8 = _mm256_set1_epi32(8), k15 = _mm256_set1_epi32(15), one = _mm256_set1_epi32(1);
  const __m256i uu = _mm256_sub_epi32(u, k8), vv = _mm256_sub_epi32(v, k8);
  const __m256i u0 = _mm256_srai_epi32(uu, 4), v0 = _mm256_srai_epi32(vv, 4);
  // Under REPEAT a tap's column is the low bits of its own: where every
  // pixel's first column so brought inside the level has its neighbour
  // inside too, the taps are those of the level's inside at that column (a
  // texture repeated over a surface is sampled far outside its level).
  const __m256i uIn = repeatU ? _mm256_and_si256(u0, lv.wTop) : u0;
  const __m256i vIn = repeatV ? _mm256_and_si256(v0, lv.hTop) : v0;
  __m256i t00, t10, t01, t11;
  if (AnyOutside(uIn, lv.wIn) || AnyOutside(vIn, lv.hIn)) {
    const __m256i ua = WrapLanes(u0, lv.wTop, repeatU);
    const __m256i ub = WrapLanes(_mm256_add_epi32(u0, one), lv.wTop, repeatU);
    const __m256i ra = _mm256_sll_epi32(WrapLanes(v0, lv.hTop, repeatV), shift);
    const __m256i rb = _mm256_sll_epi32(WrapLanes(_mm256_add_epi32(v0, one), lv.hTop, repeatV), shift);
    const __m256i i00 = _mm256_add_epi32(ra, ua), i10 = _mm256_add_epi32(ra, ub);
    const __m256i i01 = _mm256_add_epi32(rb, ua), i11 = _mm256_add_epi32(rb, ub);
    if (texels <= 8) {
      // The whole level in one register: every tap is a lane of it.
      const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(texels)),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      const __m256i level = _mm256_maskload_epi32(base, inside);
      t00 = _mm256_permutevar8x32_epi32(level, i00);
      t10 = _mm256_permutevar8x32_epi32(level, i10);
      t01 = _mm256_permutevar8x32_epi32(level, i01);
      t11 = _mm256_permutevar8x32_epi32(level, i11);
    } else if (!TapsInWindow(d, i00, i10, texels, t00, t10) || !TapsInWindow(d, i01, i11, texels, t01, t11)) {
      t00 = _mm256_i32gather_epi32(base, i00, 4);
      t10 = _mm256_i32gather_epi32(base, i10, 4);
      t01 = _mm256_i32gather_epi32(base, i01, 4);
      t11 = _mm256_i32gather_epi32(base, i11, 4);
    }
  } else {
    const __m256i idx = _mm256_add_epi32(_mm256_sll_epi32(vIn, shift), uIn);
    if (TexelWindow(idx, 6, w, texels, rel, lo)) {
      const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo));
      const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo + w));
      const __m256i next = _mm256_add_epi32(rel, one);
      t00 = _mm256_permutevar8x32_epi32(top, rel);
      t10 = _mm256_permutevar8x32_epi32(top, next);
      t01 = _mm256_permutevar8x32_epi32(bottom, rel);
      t11 = _mm256_permutevar8x32_epi32(bottom, next);
    } else {
      // Each pixel's two taps of a row are neighbours: one 64-bit lane.
      const auto* pairs = reinterpret_cast<const long long*>(d);
      const auto* below = reinterpret_cast<const long long*>(d + w);
      const __m128i lo4 = _mm256_castsi256_si128(idx), hi4 = _mm256_extracti128_si256(idx, 1);
      SplitPairs(_mm256_i32gather_epi64(pairs, lo4, 4), _mm256_i32gather_epi64(pairs, hi4, 4), t00, t10);
      SplitPairs(_mm256_i32gather_epi64(below, lo4, 4), _mm256_i32gather_epi64(below, hi4, 4), t01, t11);
    }
  }
  return FilterEight(t00, t10, t01, t11, _mm256_and_si256(uu, k15), _mm256_and_si256(vv, k15));
}

// v, v + d, ... v + 7 d in 32-bit lanes (modulo 2^32). Worked out in the
// lanes from v's and d's low 32 bits (the same values modulo 2^32): eight
// scalar sums inserted lane by lane were a serial chain of some twenty
// instructions, and a span's groups set up seven such registers.
[[gnu::always_inline]] inline __m256i StepLanes(int64_t v, int64_t d) {
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                          _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(d)),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}
#endif

// The 16.16 attributes stepped over n pixels at once (exact: integer sums).
inline void StepFixed(Attr& at, const Attr& dx, int64_t n) {
  at.r += dx.r * n;
  at.g += dx.g * n;
  at.b += dx.b * n;
  at.a += dx.a * n;
  at.z += dx.z * n;
  at.f += dx.f * n;
  at.u += dx.u * n;
  at.v += dx.v * n;
}

// Whether a 16.16 value stepped by d stays inside 32 bits over pixels
// [0, last] of a span, and four steps fit too: then 32-bit lanes step it
// exactly.
inline bool LanesFit(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kLo = INT32_MIN, kHi = INT32_MAX;
  if (d < -(int64_t{1} << 28) || d > (int64_t{1} << 28)) return false;
  const int64_t end = v + d * last;
  return v >= kLo && v <= kHi && end >= kLo && end <= kHi;
}

// Whether a depth stepped by d stays inside [0, 2^48) over pixels [0, last]:
// then ZOf needs no clamp.
inline bool ZPlain(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kTop = int64_t{1} << 48;
  if (d < -kTop || d > kTop) return false;
  const int64_t end = v + d * last;
  return v >= 0 && v < kTop && end >= 0 && end < kTop;
}

#if defined(ENGINE_SPANS_WIDE)
#if defined(ENGINE_SPANS_ZMM)
// The zero-masked forms with every lane kept, here and below: g++ 12's
// unmasked ones start from an "undefined" register its own warning takes
// for an uninitialised read.
constexpr __mmask8 kAllLanes = 0xFF;
#endif

// Eight steps of a 16.16 value in every 32-bit lane (modulo 2^32).
[[gnu::always_inline]] inline __m256i EightSteps(int64_t d) { return _mm256_set1_epi32(static_cast<int32_t>(8 * d)); }

// A group's eight pixels as its shading, fog and blend work on them
// (16-bit lanes, the texture function's, fog's and blend's arithmetic
// lane by lane, as Shade, Fog and Blend do it).
#if defined(ENGINE_SPANS_ZMM)
// Here all eight in one register: an Eight's halves joined, a (pixels 0,
// 1, 4 and 5) in the low 256 bits and b (2, 3, 6 and 7) in the high, so
// each operation is one instruction for the group instead of one a half.
// Every operation used acts on each 64-bit pixel alone, so a half is
// exactly the register it stands for.
struct Lanes512 {
  using T = __m512i;
  static T Zero() { return _mm512_setzero_si512(); }
  static T Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm512_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm512_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm512_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm512_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm512_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm512_max_epi16(a, b); }
  static T And(T a, T b) { return _mm512_and_si512(a, b); }
  static T Or(T a, T b) { return _mm512_or_si512(a, b); }
  static T AndNot(T a, T b) { return _mm512_maskz_andnot_epi64(kAllLanes, a, b); }  // see kAllLanes
  static T CmpEq(T a, T b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
  template <int N>
  static T Srl(T a) { return _mm512_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm512_slli_epi16(a, N); }
  static T AlphaOf(T v) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T AlphaLanes() { return _mm512_set1_epi64(static_cast<long long>(~uint64_t{0} << 48)); }
};
using GroupShades = __m512i;
[[gnu::always_inline]] inline GroupShades ShadesOf(const Eight& e) {
  return _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(e.a), e.b, 1);
}
// Four pixels' lanes (a Quad: the fog colour) in both halves.
[[gnu::always_inline]] inline GroupShades ShadesOf(Quad q) { return _mm512_maskz_broadcast_i64x4(kAllLanes, q); }
// Eight pixels' words (pixels 0 to 7) widened in the joined order: their
// pairs (64 bits) put in the order 0, 2, 1, 3, then widened at once.
[[gnu::always_inline]] inline GroupShades WidenShades(__m256i words) {
  return _mm512_cvtepu8_epi16(_mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)));
}
// 255 less each lane: a fog factor's complement.
[[gnu::always_inline]] inline GroupShades FogComplement(GroupShades f) {
  return Lanes512::Sub(Lanes512::Set16(255), f);
}
// Each pixel's colour lanes (R, G, B: its three low 16-bit lanes) as a
// lane mask: the alpha lane is taken or kept by a mask register, where a
// vector of the alpha lanes (a register the group loop lacks) and an
// and, an andnot and an or took three instructions a merge.
constexpr __mmask32 kColourLanes = 0x77777777;
// Fog's arithmetic, bit for bit. F C + (255 - F) FOGCOL is worked as F (C
// - FOGCOL) + 255 FOGCOL in 16-bit lanes: equal modulo 2^16, and the true
// sum lies in [0, 65025], so the lanes hold it exactly; the complement
// 255 - F (FogOfLanes' fogG, then unused and dropped) and one multiply go.
// The shift that ends it writes only the colour lanes, the alpha's kept.
[[gnu::always_inline]] inline GroupShades FogGroup(GroupShades vtx, GroupShades fogF, GroupShades /*fogG*/,
                                                   Quad fogCol) {
  using L = Lanes512;
  const GroupShades col = ShadesOf(fogCol);
  const GroupShades col255 = L::Sub(L::Sll<8>(col), col);
  return _mm512_mask_srli_epi16(vtx, kColourLanes, L::Add(L::MulLo(fogF, L::Sub(vtx, col)), col255), 8);
}
// Shade's arithmetic, bit for bit: each merge of colour and alpha is the
// masked form of the instruction that ends the colour, and MODULATE with
// the texture's alpha (TCC) takes the product's every lane, no merge.
[[gnu::always_inline]] inline GroupShades ShadeGroup(const PixelOps& ops, const Eight& tex, GroupShades vtx,
                                                     GroupShades fogF, GroupShades fogG, Quad fogCol) {
  using L = Lanes512;
  const GroupShades t = ShadesOf(tex), k255 = L::Set16(255);
  GroupShades s;
  switch (ops.tfx) {
    case 0:  // MODULATE
      s = ops.tcc ? L::Min(L::Srl<7>(L::MulLo(t, vtx)), k255)
                  : _mm512_mask_min_epi16(vtx, kColourLanes, L::Srl<7>(L::MulLo(t, vtx)), k255);
      break;
    case 1:  // DECAL
      s = ops.tcc ? t : _mm512_mask_blend_epi16(kColourLanes, vtx, t);
      break;
    default: {  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha is added before alpha changes
      const GroupShades a = !ops.tcc ? vtx : (ops.tfx == 2 ? L::Min(L::Add(t, vtx), k255) : t);
      s = _mm512_mask_min_epi16(a, kColourLanes, L::Add(L::Srl<7>(L::MulLo(t, vtx)), L::AlphaOf(vtx)), k255);
      break;
    }
  }
  return ops.fge ? FogGroup(s, fogF, fogG, fogCol) : s;
}
// The group blended with the frame's words `dest` (pixels 0 to 7): Blend's
// arithmetic, bit for bit once packed. Its result goes only to PackShades,
// whose saturation to a byte is the colour clamp (the sum lies in [-509,
// 763], inside a signed lane), so under COLCLAMP the sum is the last step,
// its add masked to the lanes it writes (the colour's; under PABE only
// the pixels whose source alpha has its top bit).
[[gnu::always_inline]] inline GroupShades BlendGroup(const PixelOps& ops, GroupShades s, __m256i dest) {
  using L = Lanes512;
  const GroupShades d = WidenShades(dest);
  const GroupShades srcA = L::AlphaOf(s);
  const GroupShades cv = ops.selC == 0 ? srcA : (ops.selC == 1 ? L::AlphaOf(d) : L::Set16(ops.fix));
  const GroupShades diff = L::Sub(Select16<L>(ops.selA, s, d), Select16<L>(ops.selB, s, d));
  // (A - B) C >> 7 as the high half of a 16-bit product (see Blend).
  const GroupShades prod = L::MulHi(L::Sll<7>(diff), L::Sll<2>(cv));
  const GroupShades add = Select16<L>(ops.selD, s, d);
  __mmask32 take = kColourLanes;
  if (ops.pabe) take &= _mm512_test_epi16_mask(srcA, L::Set16(0x80));
  if (ops.colclamp) return _mm512_mask_add_epi16(s, take, prod, add);
  return _mm512_mask_blend_epi16(take, s, L::And(L::Add(prod, add), L::Set16(255)));
}
// The group's words (pixels 0 to 7), each lane saturated to a byte.
[[gnu::always_inline]] inline __m256i PackShades(GroupShades s) {
  return _mm256_packus_epi16(_mm512_maskz_extracti64x4_epi64(kAllLanes, s, 0), _mm512_maskz_extracti64x4_epi64(kAllLanes, s, 1));
}
#else
// Here the Eight's two halves, each worked alone.
using GroupShades = Eight;
[[gnu::always_inline]] inline GroupShades ShadesOf(const Eight& e) { return e; }
[[gnu::always_inline]] inline GroupShades WidenShades(__m256i words) { return WidenEight(words); }
[[gnu::always_inline]] inline GroupShades FogComplement(const GroupShades& f) {
  return {QuadLanes::Sub(QuadLanes::Set16(255), f.a), QuadLanes::Sub(QuadLanes::Set16(255), f.b)};
}
[[gnu::always_inline]] inline GroupShades ShadeGroup(const PixelOps& ops, const Eight& tex, const Eight& vtx,
                                                     const Eight& fogF, const Eight& fogG, Quad fogCol) {
  return {Shade<QuadLanes>(ops, tex.a, vtx.a, fogF.a, fogG.a, fogCol),
          Shade<QuadLanes>(ops, tex.b, vtx.b, fogF.b, fogG.b, fogCol)};
}
[[gnu::always_inline]] inline GroupShades FogGroup(const Eight& vtx, const Eight& fogF, const Eight& fogG,
                                                   Quad fogCol) {
  return {Fog<QuadLanes>(vtx.a, fogF.a, fogG.a, fogCol), Fog<QuadLanes>(vtx.b, fogF.b, fogG.b, fogCol)};
}
[[gnu::always_inline]] inline GroupShades BlendGroup(const PixelOps& ops, GroupShades s, __m256i dest) {
  const Eight d = WidenEight(dest);
  return {Blend<QuadLanes>(ops, s.a, d.a), Blend<QuadLanes>(ops, s.b, d.b)};
}
[[gnu::always_inline]] inline __m256i PackShades(GroupShades s) { return _mm256_packus_epi16(s.a, s.b); }
#endif

// Four pixels' channel bytes in each 128-bit half, four of a channel
// together (R at byte 0, G at `g`, B at `b`, A at 12), as the pixels'
// RGBA words.
[[gnu::always_inline]] inline __m256i WordsOfPlanes(__m256i planes, char g, char b) {
  const __m128i order = _mm_setr_epi8(0, g, b, 12, 1, static_cast<char>(g + 1), static_cast<char>(b + 1), 13, 2,
                                      static_cast<char>(g + 2), static_cast<char>(b + 2), 14, 3,
                                      static_cast<char>(g + 3), static_cast<char>(b + 3), 15);
  return _mm256_shuffle_epi8(planes, _mm256_broadcastsi128_si256(order));
}

// The Gouraud colour of a group's eight pixels: each channel's 16.16
// values in 32-bit lanes (each channel's values known to fit), stepped
// eight pixels at a time, and taken as Chan takes them, packed into their
// RGBA words: the signed and unsigned saturating packs are the clamp to
// [0, 255].
#if defined(ENGINE_SPANS_ZMM)
// Here two channels a register (R and G, B and A): half the registers the
// group loop keeps across its groups, and half the shifts, packs and steps.
// The lanes' set-up is forced inline (here and in DepthLanes): left to the
// compiler, this build called it once a span, and that call and its spills
// were about 2.5 % of the main job's samples.
class ColourLanes {
 public:
  [[gnu::always_inline]] ColourLanes(const Attr& at, const Attr& dx, int lead)
      : rg_(Two(at.r - lead * dx.r, dx.r, at.g - lead * dx.g, dx.g)),
        ba_(Two(at.b - lead * dx.b, dx.b, at.a - lead * dx.a, dx.a)),
        rgS_(Two(8 * dx.r, 0, 8 * dx.g, 0)),
        baS_(Two(8 * dx.b, 0, 8 * dx.a, 0)) {}
  [[gnu::always_inline]] __m256i Words() const {
    constexpr __mmask16 kAll16 = 0xFFFF;  // see kAllLanes
    // 128-bit lanes r0-3 b0-3, r4-7 b4-7, g0-3 a0-3, g4-7 a4-7 (16 bits);
    // then each half r0-3 b0-3 g0-3 a0-3 (bytes).
    const __m512i rbga = _mm512_maskz_packs_epi32(~__mmask32{0}, _mm512_maskz_srai_epi32(kAll16, rg_, 16),
                                                  _mm512_maskz_srai_epi32(kAll16, ba_, 16));
    return WordsOfPlanes(_mm256_packus_epi16(_mm512_maskz_extracti64x4_epi64(kAllLanes, rbga, 0),
                                             _mm512_maskz_extracti64x4_epi64(kAllLanes, rbga, 1)),
                         8, 4);
  }
  [[gnu::always_inline]] void Step() {
    rg_ = _mm512_add_epi32(rg_, rgS_);
    ba_ = _mm512_add_epi32(ba_, baS_);
  }

 private:
  // v, v + d, ... v + 7 d, then w, w + e, ... w + 7 e.
  [[gnu::always_inline]] static __m512i Two(int64_t v, int64_t d, int64_t w, int64_t e) {
    return _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(StepLanes(v, d)), StepLanes(w, e), 1);
  }
  __m512i rg_, ba_, rgS_, baS_;
};
#else
class ColourLanes {
 public:
  [[gnu::always_inline]] ColourLanes(const Attr& at, const Attr& dx, int lead)
      : r_(StepLanes(at.r - lead * dx.r, dx.r)),
        g_(StepLanes(at.g - lead * dx.g, dx.g)),
        b_(StepLanes(at.b - lead * dx.b, dx.b)),
        a_(StepLanes(at.a - lead * dx.a, dx.a)),
        rS_(EightSteps(dx.r)),
        gS_(EightSteps(dx.g)),
        bS_(EightSteps(dx.b)),
        aS_(EightSteps(dx.a)) {}
  [[gnu::always_inline]] __m256i Words() const {
    const __m256i rg = _mm256_packs_epi32(_mm256_srai_epi32(r_, 16), _mm256_srai_epi32(g_, 16));
    const __m256i ba = _mm256_packs_epi32(_mm256_srai_epi32(b_, 16), _mm256_srai_epi32(a_, 16));
    // Each half: r0..r3 g0..g3 b0..b3 a0..a3.
    return WordsOfPlanes(_mm256_packus_epi16(rg, ba), 4, 8);
  }
  [[gnu::always_inline]] void Step() {
    r_ = _mm256_add_epi32(r_, rS_);
    g_ = _mm256_add_epi32(g_, gS_);
    b_ = _mm256_add_epi32(b_, bS_);
    a_ = _mm256_add_epi32(a_, aS_);
  }

 private:
  __m256i r_, g_, b_, a_, rS_, gS_, bS_, aS_;
};
#endif

// A group's eight depths (16.16, inside [0, 2^48): 64-bit lanes) stepped
// eight pixels at a time, and taken as ZOf takes them: their integer
// parts, eight 32-bit lanes.
#if defined(ENGINE_SPANS_ZMM)
// Here the eight in one register: one shift and one narrowing move.
class DepthLanes {
 public:
  [[gnu::always_inline]] DepthLanes(int64_t z, int64_t d)
      : z_(_mm512_add_epi64(_mm512_set1_epi64(z), _mm512_mullo_epi64(_mm512_set1_epi64(d),
                                                                      _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)))),
        step_(_mm512_set1_epi64(8 * d)) {}
  [[gnu::always_inline]] __m256i Words() const {
    return _mm512_maskz_cvtepi64_epi32(kAllLanes, _mm512_maskz_srli_epi64(kAllLanes, z_, 16));
  }
  [[gnu::always_inline]] void Step() { z_ = _mm512_add_epi64(z_, step_); }

 private:
  __m512i z_, step_;
};
#else
class DepthLanes {
 public:
  [[gnu::always_inline]] DepthLanes(int64_t z, int64_t d)
      : lo_(_mm256_setr_epi64x(z, z + d, z + 2 * d, z + 3 * d)),
        hi_(_mm256_add_epi64(lo_, _mm256_set1_epi64x(4 * d))),
        step_(_mm256_set1_epi64x(8 * d)) {}
  [[gnu::always_inline]] __m256i Words() const {
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(lo_, 16), evens);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(hi_, 16), evens);
    return _mm256_permute2x128_si256(a, b, 0x20);
  }
  [[gnu::always_inline]] void Step() {
    lo_ = _mm256_add_epi64(lo_, step_);
    hi_ = _mm256_add_epi64(hi_, step_);
  }

 private:
  __m256i lo_, hi_, step_;
};
#endif

// The words of lanes [skip, n) of a group stored as StorePairs would
// store them, the others left alone.
#if defined(ENGINE_SPANS_ZMM)
// Here each pair one store under a mask of its two lanes (the masked-off
// lanes touch no memory): no array of lanes, nor the pairs' addresses read
// back from one by a lane's index, so they stay in registers.
[[gnu::always_inline]] inline void StoreLanes(uint32_t* mem, const uint32_t (&w)[4], __m256i v, int skip, int n) {
  const unsigned lanes = (0xFFu >> (8 - n)) & (0xFFu << skip);
  const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  _mm_mask_storeu_epi32(mem + w[0], static_cast<__mmask8>(lanes & 3), lo);
  _mm_mask_storeu_epi32(mem + w[1], static_cast<__mmask8>(lanes >> 2 & 3), _mm_unpackhi_epi64(lo, lo));
  _mm_mask_storeu_epi32(mem + w[2], static_cast<__mmask8>(lanes >> 4 & 3), hi);
  _mm_mask_storeu_epi32(mem + w[3], static_cast<__mmask8>(lanes >> 6 & 3), _mm_unpackhi_epi64(hi, hi));
}
#else
inline void StoreLanes(uint32_t* mem, const uint32_t (&w)[4], __m256i v, int skip, int n) {
  alignas(32) uint32_t lane[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), v);
  for (int i = skip; i < n; ++i) mem[w[i >> 1] + (i & 1)] = lane[i];
}
#endif

// Four pairs of 32-bit words at w[0..3] as one register (pixels 0 to 7),
// and back.
[[gnu::always_inline]] inline __m256i LoadPairs(const uint32_t* mem, const uint32_t (&w)[4]) {
  auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + w[i])); };
  return Join(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(2), pair(3)));
}
[[gnu::always_inline]] inline void StorePairs(uint32_t* mem, const uint32_t (&w)[4], __m256i v) {
  const __m128i lo = LoHalf(v), hi = HiHalf(v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + w[0]), lo);
  _mm_storeh_pd(reinterpret_cast<double*>(mem + w[1]), _mm_castsi128_pd(lo));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + w[2]), hi);
  _mm_storeh_pd(reinterpret_cast<double*>(mem + w[3]), _mm_castsi128_pd(hi));
}

// A group's 16-bit depth units (four pairs, each pair in the same half of
// two neighbouring words) made the pairs' word addresses; returns each
// lane's shift to its half (0 or 16).
[[gnu::always_inline]] inline __m256i DepthHalvesOfPairs(uint32_t (&za)[4]) {
  const __m256i units = _mm256_setr_epi32(static_cast<int>(za[0]), static_cast<int>(za[0]), static_cast<int>(za[1]),
                                          static_cast<int>(za[1]), static_cast<int>(za[2]), static_cast<int>(za[2]),
                                          static_cast<int>(za[3]), static_cast<int>(za[3]));
  for (uint32_t& a : za) a >>= 1;
  return _mm256_slli_epi32(_mm256_and_si256(units, _mm256_set1_epi32(1)), 4);
}

// The alpha test (ATST) on eight pixels' alpha (0 to 255, a 32-bit lane
// each) against `ref`: all bits set in the lanes that pass, as AlphaPass.
[[gnu::always_inline]] inline __m256i AlphaPassEight(int atst, __m256i a, __m256i ref) {
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (atst) {
    case 0: return _mm256_setzero_si256();  // NEVER
    case 1: return ones;  // ALWAYS
    case 2: return _mm256_cmpgt_epi32(ref, a);  // LESS
    case 3: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);  // LEQUAL
    case 4: return _mm256_cmpeq_epi32(a, ref);  // EQUAL
    case 5: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);  // GEQUAL
    case 6: return _mm256_cmpgt_epi32(a, ref);  // GREATER
    default: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);  // NOTEQUAL
  }
}

// A group's eight doubles (S, T or Q of pixels 0 to 7): in the AVX-512
// build one register, else two of four (pixels 0 to 3, then 4 to 7).
#if defined(ENGINE_SPANS_ZMM)
using GroupDoubles = __m512d;
[[gnu::always_inline]] inline GroupDoubles LoadGroupDoubles(const double* p) { return _mm512_loadu_pd(p); }
// Eight values held in registers joined into a group's lanes by shuffles.
[[gnu::always_inline]] inline GroupDoubles JoinGroupDoubles(double v0, double v1, double v2, double v3, double v4,
                                                            double v5, double v6, double v7) {
  return _mm512_setr_pd(v0, v1, v2, v3, v4, v5, v6, v7);
}
#else
struct GroupDoubles {
  __m256d h[2];
};
[[gnu::always_inline]] inline GroupDoubles LoadGroupDoubles(const double* p) {
  return {{_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}};
}
[[gnu::always_inline]] inline GroupDoubles JoinGroupDoubles(double v0, double v1, double v2, double v3, double v4,
                                                            double v5, double v6, double v7) {
  return {{_mm256_setr_pd(v0, v1, v2, v3), _mm256_setr_pd(v4, v5, v6, v7)}};
}
#endif

// S, T or Q over a group of eight pixels in lanes: v, v + d, (v + d) + d,
// ... as the scalar steps sum them, one rounding a pixel, but without their
// chain of eight dependent adds. Each lane is guessed as v + k r, r the
// step the rounded sums take in v's binade, (v + d) - v; the guess is then
// proven: every pixel's value plus d, rounded, must be the next pixel's,
// bit for bit (the first lane is v itself), so by induction every lane is
// the scalar sum. Inside one binade the rounded sums do step by r exactly
// (unless d lies halfway between two of the binade's values), so the proof
// holds for most groups; where it does not (a group crossing a power of
// two, or such a tie) the group is summed one pixel after another.
class StepsInLanes {
 public:
  StepsInLanes(double v, double d) { Aim(v, d); }
#if defined(ENGINE_SPANS_ZMM)
  // Three registers a coordinate, not five: the eight guesses and the
  // eight a pixel on each in one, so the group's S, T and Q state stays in
  // registers across the loop.
  void Aim(double v, double d) {
    d_ = _mm512_set1_pd(d);
    const __m512d r = _mm512_set1_pd((v + d) - v);
    k0_ = _mm512_mul_pd(r, _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    k1_ = _mm512_mul_pd(r, _mm512_setr_pd(1, 2, 3, 4, 5, 6, 7, 8));
  }
  // The eight values from v and the next group's first, `after`; false
  // when the guess is not the sums'.
  [[gnu::always_inline]] bool Take(double v, GroupDoubles& lanes, double& after) const {
    const __m512d base = _mm512_set1_pd(v);
    lanes = _mm512_mask_blend_pd(1, _mm512_add_pd(base, k0_), base);
    // The same guesses a pixel on, computed the same way (so the same bits).
    const __m512d next = _mm512_add_pd(base, k1_);
    const __mmask8 same =
        _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(_mm512_add_pd(lanes, d_)), _mm512_castpd_si512(next));
    after = _mm512_cvtsd_f64(_mm512_maskz_permutexvar_pd(kAllLanes, _mm512_set1_epi64(7), next));
    return same == 0xFF;
  }

 private:
  __m512d d_, k0_, k1_;  // d, and r times 0 to 7 and 1 to 8
#else
  // Guesses from v (the step the sums take around it).
  void Aim(double v, double d) {
    d_ = _mm256_set1_pd(d);
    const __m256d r = _mm256_set1_pd((v + d) - v);
    k0_ = _mm256_mul_pd(r, _mm256_setr_pd(0, 1, 2, 3));
    k4_ = _mm256_mul_pd(r, _mm256_setr_pd(4, 5, 6, 7));
    k1_ = _mm256_mul_pd(r, _mm256_setr_pd(1, 2, 3, 4));
    k5_ = _mm256_mul_pd(r, _mm256_setr_pd(5, 6, 7, 8));
  }
  // The eight values from v and the next group's first, `after`; false
  // when the guess is not the sums'.
  [[gnu::always_inline]] bool Take(double v, GroupDoubles& lanes, double& after) const {
    const __m256d base = _mm256_set1_pd(v);
    __m256d& lo = lanes.h[0];
    __m256d& hi = lanes.h[1];
    lo = _mm256_blend_pd(_mm256_add_pd(base, k0_), base, 1);
    hi = _mm256_add_pd(base, k4_);
    // The same guesses a pixel on, computed the same way (so the same bits).
    const __m256d lo1 = _mm256_add_pd(base, k1_), hi1 = _mm256_add_pd(base, k5_);
    const __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_add_pd(lo, d_)), _mm256_castpd_si256(lo1)),
                         _mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_add_pd(hi, d_)), _mm256_castpd_si256(hi1)));
    after = _mm256_cvtsd_f64(_mm256_permute4x64_pd(hi1, 3));
    return _mm256_movemask_pd(_mm256_castsi256_pd(same)) == 15;
  }

 private:
  __m256d d_, k0_, k4_, k1_, k5_;  // d, and r times 0 to 3, 4 to 7, 1 to 4, 5 to 8
#endif
};

// Eight pixels' texel coordinates (PerspectiveFloor on each half: pixels
// 0 to 3, then 4 to 7) in one register of eight lanes each.
#if defined(ENGINE_SPANS_ZMM)
// Here the eight pixels' S, T and Q in one register each: one divide for
// S's eight lanes and one for T's instead of four of four lanes, the same
// IEEE operations lane by lane (MAXPD's NaN rule too), and the floor and
// the conversion one conversion rounding down, which gives the same
// integer for every value the clamp leaves.
[[gnu::always_inline]] inline void PerspectiveFloorEight(GroupDoubles s, GroupDoubles t, GroupDoubles q,
                                                         double width, double height, __m256i& u, __m256i& v) {
  auto coord = [&](__m512d n, double size) {
    __m512d c = _mm512_mul_pd(_mm512_div_pd(n, q), _mm512_set1_pd(size));
    c = _mm512_maskz_min_pd(kAllLanes, _mm512_maskz_max_pd(kAllLanes, c, _mm512_set1_pd(-(1 << 24))),
                            _mm512_set1_pd(1 << 24));
    return _mm512_maskz_cvt_roundpd_epi32(kAllLanes, c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  };
  u = coord(s, width);
  v = coord(t, height);
}
#else
[[gnu::always_inline]] inline void PerspectiveFloorEight(const GroupDoubles& s, const GroupDoubles& t,
                                                         const GroupDoubles& q, double width, double height,
                                                         __m256i& u, __m256i& v) {
  __m128i u0, v0, u1, v1;
  PerspectiveFloor(s.h[0], t.h[0], q.h[0], width, height, u0, v0);
  PerspectiveFloor(s.h[1], t.h[1], q.h[1], width, height, u1, v1);
  u = _mm256_set_m128i(u1, u0);
  v = _mm256_set_m128i(v1, v0);
}
#endif

// A group's S, T and Q summed one pixel after another as the scalar steps
// sum them, over its lanes [from, to) (`at` stepped past them); the lanes
// outside repeat a value of the span, unstepped: the groups StepsInLanes
// cannot prove and a span's first and last. Each pixel's three values stay
// in registers and are joined into lanes by shuffles: stored to arrays and
// read back as wide loads, the eight narrow stores behind each load could
// not be forwarded to it, and the load waited for them to reach the cache.
struct SumsOfPixel {
  double s, t, q;
};
[[gnu::always_inline]] inline SumsOfPixel StepSums(Attr& at, const Attr& dx, int i, int from, int to) {
  const SumsOfPixel v{at.s, at.t, at.q};
  if (i >= from && i < to) {
    at.s += dx.s;
    at.t += dx.t;
    at.q += dx.q;
  }
  return v;
}
[[gnu::always_inline]] inline void SumsOfGroup(Attr& at, const Attr& dx, int from, int to, GroupDoubles& s,
                                               GroupDoubles& t, GroupDoubles& q) {
  const SumsOfPixel p0 = StepSums(at, dx, 0, from, to), p1 = StepSums(at, dx, 1, from, to);
  const SumsOfPixel p2 = StepSums(at, dx, 2, from, to), p3 = StepSums(at, dx, 3, from, to);
  const SumsOfPixel p4 = StepSums(at, dx, 4, from, to), p5 = StepSums(at, dx, 5, from, to);
  const SumsOfPixel p6 = StepSums(at, dx, 6, from, to), p7 = StepSums(at, dx, 7, from, to);
  s = JoinGroupDoubles(p0.s, p1.s, p2.s, p3.s, p4.s, p5.s, p6.s, p7.s);
  t = JoinGroupDoubles(p0.t, p1.t, p2.t, p3.t, p4.t, p5.t, p6.t, p7.t);
  q = JoinGroupDoubles(p0.q, p1.q, p2.q, p3.q, p4.q, p5.q, p6.q, p7.q);
}

// Whether every run of eight pixels from a multiple of eight along a row
// of pages in format f lies in one block row with its pixel c at the run's
// first unit plus 2c for even c (each pair of pixels four units on from the
// last): the paired 32-bit formats' column layout. Worked out once a format.
// Forced inline: asked once or twice a span, the call was some 0.5 % of
// the main job; inline it is the table's guard and one load. (A table
// built before main would run this file's AVX-512 code on any processor.)
[[gnu::always_inline]] inline bool RunsOfEightInBlocks(const PsmInfo& f) {
  static const auto kRuns = [] {
    std::array<bool, 64> runs{};
    for (uint32_t psm = 0; psm < runs.size(); ++psm) {
      const PsmInfo* p = FindPsm(psm);
      if (p == nullptr || p->pageWidth != 64) continue;  // GroupRunWords takes pages 64 pixels wide
      bool ok = true;
      for (uint32_t y = 0; y < p->pageHeight; ++y)
        for (uint32_t m = 0; m < p->pageWidth; m += 8)
          for (uint32_t c = 2; c < 8; c += 2) {
            const uint16_t* row = p->pageOffset + y * p->pageWidth;
            ok = ok && row[m + c] == row[m] + 2 * c;
          }
      runs[psm] = ok;
    }
    return runs;
  }();
  return f.psm < kRuns.size() && kRuns[f.psm];
}

// The first words of the four pairs of pixels of each group of eight along
// a row of the frame and, where its runs are laid out so too, of the depth
// buffer (RunsOfEightInBlocks holds for their formats), the groups starting
// on even pixels x, x + 8, ...: a group lies in at most two runs of eight,
// so its words are two runs' first words plus span constants. One walker
// for both buffers: every storage mode's page is 64 pixels wide, so a run's
// page and its column in the page's table come from the pixel alone, the
// same for both rows, and the group's pixel x gives its phase in the run
// and the run ahead; only each row's base, table and runs are its own
// (the depth's pages are 2048 words or 4096 16-bit units). One table
// lookup a group a buffer, of the run sixteen pixels on, which is also
// where the lines are asked for ahead of the group that draws them.
// Forced inline, and held by value: called, or holding the rows by
// reference, the walker's members are read from and written to the stack
// at each group.
class GroupRunWords {
 public:
  // `depth` false: the depth has no such runs (or no depth): its members
  // stay unread. x: the first group's pixel.
  [[gnu::always_inline]] GroupRunWords(const Row& frame, const Row& z, uint32_t x, bool depth, bool z16)
      : fTab_(frame.tab),
        zTab_(z.tab),
        zPageShift_(z16 ? 12 : 11),
        late1_((x & 7) == 6),
        late2_((x & 7) >= 4),
        late3_((x & 7) >= 2) {
    // Each run is kept as its words less 16 plus the phase's two words a
    // pixel: a pair past the group's first run is then the next run plus
    // four words a pair, as a pair inside it is the first run (plus 16).
    const uint32_t m = x & ~7u, offset = 2 * (x & 7) - 16;
    fBase_ = frame.base + offset;
    fA_ = Run(fBase_, fTab_, 11, m) + 16;
    fB_ = Run(fBase_, fTab_, 11, m + 8);
    fC_ = Run(fBase_, fTab_, 11, m + 16);
    if (!depth) return;
    zBase_ = z.base + offset;
    zA_ = Run(zBase_, zTab_, zPageShift_, m) + 16;
    zB_ = Run(zBase_, zTab_, zPageShift_, m + 8);
    zC_ = Run(zBase_, zTab_, zPageShift_, m + 16);
  }
  // This group's pairs' first words in the frame (`z` false) or the
  // depth; the pairs from `used` on stand in with the first pair's word
  // (they are neither read nor written). Which pairs lie in the second run
  // is the span's (its phase); the words are each run's plus constants.
  [[gnu::always_inline]] void Pairs(int used, bool z, uint32_t (&w)[4]) const {
    const uint32_t a = z ? zA_ : fA_, b = z ? zB_ : fB_;
    w[0] = a;
    w[1] = (late1_ ? b : a) + 4;
    w[2] = (late2_ ? b : a) + 8;
    w[3] = (late3_ ? b : a) + 12;
    if (used < 4) {
      w[3] = w[0];
      if (used < 3) w[2] = w[0];
      if (used < 2) w[1] = w[0];
    }
  }
  // The word of the pixel sixteen on, in its run (where its line is asked
  // for ahead of its group).
  [[gnu::always_inline]] uint32_t FrameAhead() const { return fC_ + 16; }
  [[gnu::always_inline]] uint32_t DepthAhead() const { return zC_ + 16; }
  // From the group at pixel x to the next.
  [[gnu::always_inline]] void Next(uint32_t x, bool depth) {
    const uint32_t ahead = (x & ~7u) + 24;
    fA_ = fB_ + 16;
    fB_ = fC_;
    fC_ = Run(fBase_, fTab_, 11, ahead);
    if (!depth) return;
    zA_ = zB_ + 16;
    zB_ = zC_;
    zC_ = Run(zBase_, zTab_, zPageShift_, ahead);
  }

 private:
  // Row::At for a page 64 pixels wide of 2^pageShift units.
  [[gnu::always_inline]] static uint32_t Run(uint32_t base, const uint16_t* tab, uint32_t pageShift, uint32_t x) {
    return base + ((x >> 6) << pageShift) + tab[x & 63];
  }
  const uint16_t* fTab_;
  const uint16_t* zTab_;
  uint32_t zPageShift_;
  bool late1_, late2_, late3_;  // whether pairs 1, 2 and 3 lie in the second run
  uint32_t fBase_ = 0, zBase_ = 0;
  // Each buffer's group's first pair word (A), the next run and the run
  // after it (B, C), each less 16 plus the phase's words.
  uint32_t fA_ = 0, fB_ = 0, fC_ = 0, zA_ = 0, zB_ = 0, zC_ = 0;
};

// The specialised span eight pixels a step (the frame and the depth buffer
// apart, REPEAT or CLAMP), from an even pixel x of a frame kept in pairs of
// words and, with depth, a depth buffer of paired 32-bit units or of 16-bit
// units paired in the same halves of neighbouring words. Every
// interpolant is stepped in lanes: colours, fog, U and V in 32-bit lanes
// (when every value the groups reach fits, so the lanes' modular steps are
// exact), depth in 64-bit ones (inside [0, 2^48), where ZOf needs no
// clamp); S, T and Q keep the scalar steps one pixel after another (the
// sums' rounding is the reference's only in that order) and are divided in
// lanes (PerspectiveFloor). The taps come from SampleEight, the depth test
// and write, the blend and the frame write are done in lanes, the failing
// pixels' words written back as they were. An alpha test is a lane mask
// over both writes, as AFAIL says; with one the depth is written after
// the pixels are shaded (the buffers being apart, the order of a pixel's
// two writes cannot be seen). Returns the first pixel left
// (at its first group whose words would leave memory, or its tail of
// seven or fewer), `at` stepped to it; x itself when a value would leave
// its lanes; x1 + 1, `at` as it was, when it drew the whole span.
//
// The settings most of the scenes' perspective bilinear Gouraud spans
// share, which the groups of such a span may take as constants (kUsual):
// no alpha test; any depth in paired 32-bit units whose runs of eight lie
// in blocks (RunsOfEightInBlocks), tested GEQUAL and written; the texture
// MODULATE with its own alpha (TCC) under REPEAT both ways; any blend
// (Cs - Cd) As + Cd, clamped, without PABE. Fog stays the span's own.
// The depth-tested blended kind has a second twin (kUsual 2) for the same
// settings with the vertex's alpha (TCC off): nearly all of the fishing
// scene's blended spans over depth, some 15 % of its samples in the general
// instance before.
// Untextured Gouraud spans blended without depth (the screen's shading
// overlays, a third of the groups' pixels) take the same alpha test and
// blend as constants.
// Taken as template constants, the loop loses a flag's load from its stack
// frame and a branch on it each group for each of them, and the registers
// they held; only the hottest instances have such a twin (kUsualEights),
// each span whose settings differ takes the general one. Only in the
// AVX-512 build, the processors the goals are measured on: each twin adds
// to its file's compile time, already the longest of the sanitized build.
#if defined(ENGINE_SPANS_ZMM)
constexpr bool kUsualTwins = true;
#else
constexpr bool kUsualTwins = false;
#endif
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
constexpr bool kUsualEights =
    kUsualTwins && kGouraud && ((kTex == 2 && (kZ || kBlend)) || (kTex == 0 && !kZ && kBlend));
// The kinds with the second twin, the vertex's alpha (kUsual 2).
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
constexpr bool kVertexAlphaEights = kUsualEights<kTex, kGouraud, kZ, kBlend> && kTex == 2 && kZ && kBlend;

// Which twin a span of a kind with one (kUsualEights) may take: 1 for the
// usual settings, 2 for the same with the vertex's alpha (TCC off; textured
// kinds), 0 for neither.
template <int kTex, bool kZ, bool kBlend>
int UsualEights(const Setup& st, const PixelOps& ops) {
  if (st.ate) return 0;
  if (kTex != 0 && (ops.tfx != 0 || st.tex.wms != 0 || st.tex.wmt != 0)) return 0;
  if (kZ && (st.zpsm->unitBits == 16 || !RunsOfEightInBlocks(*st.zpsm) || !st.ztest || !st.zwrite || st.ztst != 2))
    return 0;
  if (kBlend && !(ops.colclamp && !ops.pabe && ops.selA == 0 && ops.selB == 1 && ops.selC == 0 && ops.selD == 1))
    return 0;
  return kTex == 0 || ops.tcc ? 1 : 2;
}

// Whether the blend gives back the source colour itself: A = Cs, C = FIX
// at 128 (a factor of exactly one) and B the same as D, so that ((Cs - B)
// 128 >> 7) + B is Cs, inside 0 to 255 whatever the clamp or PABE (the
// alpha is never blended). The depth-tested bilinear Gouraud kind's spans
// with such a blend (nine in ten of its pixels that missed its twin, in
// the main job) draw as the unblended kind's, most of them through its
// twin, and none works the frame's colour in.
inline bool BlendLeavesSource(const PixelOps& ops) {
  return ops.selA == 0 && ops.selC == 2 && ops.fix == 128 && ops.selB == ops.selD;
}

// A group's fog factors from its lanes' 16.16 fog values, clamped to 0 to
// 255 as the scalar pixel clamps them, and their complements.
[[gnu::always_inline]] inline void FogOfLanes(__m256i fL, GroupShades& fogF, GroupShades& fogG) {
  const __m256i byte0 = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                         8, 8, 8, 8, 12, 12, 12, 12);
  const __m256i f =
      _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fL, 16), _mm256_setzero_si256()), _mm256_set1_epi32(255));
  fogF = WidenShades(_mm256_shuffle_epi8(f, byte0));
  fogG = FogComplement(fogF);
}

// The level-0 texture a group samples, as SampleEight takes it.
struct GroupTexture {
  const uint32_t* data;
  int32_t w, h;
  int wShift;
  bool repeatU, repeatV;
  LevelLanes lanes = LevelLanes::Of(w, h);
};

// A group's words as the frame takes them before its mask: the taps at
// (u, v) shaded with the vertex colour and fog (textured kinds), or the
// vertex colour fogged or as it is, blended with the frame's words `dest`
// (pixels 0 to 7, read from the pairs at `fa` once the group is shaded, and
// handed back; blended kinds), saturated to a byte a channel. The one
// body of a group of the eights and of a one-group row, forced inline so
// that each keeps its registers and constants (the eights' usual twins'
// settings fold into it as before): the two paths cannot drift apart.
template <int kTex, bool kBlend>
[[gnu::always_inline]] inline __m256i ShadedGroup(const PixelOps& ops, const GroupTexture& tex, __m256i u, __m256i v,
                                                  GroupShades vtx, GroupShades fogF, GroupShades fogG, Quad fogCol,
                                                  const uint32_t* mem, const uint32_t (&fa)[4], __m256i& dest) {
  GroupShades shades;
  if constexpr (kTex != 0) {
    const Eight taps =
        SampleEight(tex.data, tex.w, tex.h, tex.lanes, tex.wShift, kTex == 2, tex.repeatU, tex.repeatV, u, v);
    shades = ShadeGroup(ops, taps, vtx, fogF, fogG, fogCol);
  } else if (ops.fge) {
    shades = FogGroup(vtx, fogF, fogG, fogCol);
  } else {
    shades = vtx;
  }
  dest = LoadPairs(mem, fa);
  if constexpr (kBlend) shades = BlendGroup(ops, shades, dest);
  return PackShades(shades);
}

// The frame's words after a group: each lane of `framed` takes its shaded
// word with FBA's bit `fba` outside the kept bits `kept`; every other bit
// stays the frame's word `dest`.
[[gnu::always_inline]] inline __m256i FrameWords(__m256i shaded, __m256i fba, __m256i kept, __m256i framed,
                                                 __m256i dest) {
  const __m256i o = _mm256_or_si256(shaded, fba);
  const __m256i keep = _mm256_or_si256(kept, _mm256_xor_si256(framed, _mm256_set1_epi32(-1)));
  return _mm256_or_si256(_mm256_and_si256(dest, keep), _mm256_andnot_si256(keep, o));
}

// Which of a group's eight pixels are drawn and pass the tests, as the
// eights' loop carries them.
#if defined(ENGINE_SPANS_ZMM)
// Here a mask register: the depth test's unsigned compare gives it at
// once (no sign bias on both sides, no all-ones vector to complement it),
// and the depth's merge and the frame's write take it as their mask, so
// the loop keeps two vector registers fewer across its groups.
using GroupLanes = __mmask8;
[[gnu::always_inline]] inline GroupLanes LanesOfGroup(int skip, int n) {
  return static_cast<GroupLanes>((0xFFu >> (8 - n)) & (0xFFu << skip));
}
[[gnu::always_inline]] inline GroupLanes LanesOfVector(__m256i v) { return _mm256_movepi32_mask(v); }
[[gnu::always_inline]] inline GroupLanes BothLanes(GroupLanes a, GroupLanes b) { return a & b; }
[[gnu::always_inline]] inline bool NoLanes(GroupLanes m) { return m == 0; }
// The lanes of `lanes` where z passes against the stored depth: GEQUAL
// unless the stored depth is greater, GREATER when z is (unsigned).
[[gnu::always_inline]] inline GroupLanes DepthPasses(GroupLanes lanes, __m256i z, __m256i stored, bool gequal) {
  return gequal ? _mm256_mask_cmp_epu32_mask(lanes, z, stored, _MM_CMPINT_NLT)
                : _mm256_mask_cmp_epu32_mask(lanes, z, stored, _MM_CMPINT_NLE);
}
// b in the lanes of m, a elsewhere.
[[gnu::always_inline]] inline __m256i MergeLanes(GroupLanes m, __m256i a, __m256i b) {
  return _mm256_mask_blend_epi32(m, a, b);
}
// FrameWords with `framed` a mask: in its lanes, each bit the kept one's
// of `dest` where `kept` has it, else the shaded word's (with FBA's bit);
// the other lanes `dest` itself (one masked three-way select).
[[gnu::always_inline]] inline __m256i FrameWords(__m256i shaded, __m256i fba, __m256i kept, GroupLanes framed,
                                                 __m256i dest) {
  return _mm256_mask_ternarylogic_epi32(dest, framed, kept, _mm256_or_si256(shaded, fba), 0xE2);
}
#else
using GroupLanes = __m256i;
[[gnu::always_inline]] inline GroupLanes LanesOfGroup(int skip, int n) {
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex),
                          _mm256_cmpgt_epi32(laneIndex, _mm256_set1_epi32(skip - 1)));
}
[[gnu::always_inline]] inline GroupLanes LanesOfVector(__m256i v) { return v; }
[[gnu::always_inline]] inline GroupLanes BothLanes(GroupLanes a, GroupLanes b) { return _mm256_and_si256(a, b); }
[[gnu::always_inline]] inline bool NoLanes(GroupLanes m) { return _mm256_testz_si256(m, m) != 0; }
// Unsigned order through the sign bit.
[[gnu::always_inline]] inline GroupLanes DepthPasses(GroupLanes lanes, __m256i z, __m256i stored, bool gequal) {
  const __m256i bias = _mm256_set1_epi32(INT32_MIN);
  const __m256i zb = _mm256_xor_si256(z, bias), db = _mm256_xor_si256(stored, bias);
  return _mm256_and_si256(lanes, gequal ? _mm256_xor_si256(_mm256_cmpgt_epi32(db, zb), _mm256_set1_epi32(-1))
                                        : _mm256_cmpgt_epi32(zb, db));
}
[[gnu::always_inline]] inline __m256i MergeLanes(GroupLanes m, __m256i a, __m256i b) {
  return _mm256_blendv_epi8(a, b, m);
}
#endif

// kUv: 1 for texture coordinates U and V, 0 for S, T and Q, -1 to choose
// from the primitive (each instantiation then carries only the lanes and
// the sums its coordinates use) and, for S, T and Q, which of the usual
// settings' twins the span takes (kUsual, above; 0 none). Never inlined: the
// choosing instance stays a few instructions before a jump, and each
// instance that draws keeps a frame and a profile entry of its own.
//
// `run` (when not null): the rows after this one, which the same call
// draws while this row and each of them is drawn whole, from `next` up to
// `end`, each of eight pixels or more (shorter rows have paths of their
// own: the one-group rows, the single pixel). Made once a call instead of
// once a row: the call, its frame and the settings' set-up, and the
// caller's row head. The run ends at the first row it does not draw whole
// (`next`): untouched (`x` its first pixel), or drawn in part, up to `x`
// (`at` its values there), for the caller to go on with as it would have.
struct EightsRun {
  const SpanRow* next;
  const SpanRow* end;
  int32_t x;
  Attr at;
};
template <int kTex, bool kGouraud, bool kZ, bool kBlend, int kUv = -1, int kUsual = 0>
[[gnu::noinline]] int32_t DrawFastEights(const Span& sp, const Row& frowIn, const Row& zrowIn, uint32_t zLimit,
                                         const PixelOps& opsIn, int32_t x, int32_t x1, Attr& atOut, const Attr& dx,
                                         EightsRun* run);

using EightsFn = int32_t (*)(const Span&, const Row&, const Row&, uint32_t, const PixelOps&, int32_t, int32_t, Attr&,
                             const Attr&, EightsRun*);

// The instance the choosing one (kUv -1) hands a span to: it depends on
// the primitive's settings alone, so DrawSpanFast takes it once a call for
// all its rows (a choice a row was some ten loads and branches and a
// second call before a short row's first pixel).
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
EightsFn EightsOf(const Setup& st, const PixelOps& ops) {
  if constexpr (kBlend && kTex == 2 && kGouraud && kZ) {
    if (BlendLeavesSource(ops)) return EightsOf<kTex, kGouraud, kZ, false>(st, ops);
  }
  if (kTex != 0 && !st.fst) {
    if constexpr (kUsualEights<kTex, kGouraud, kZ, kBlend>) {
      const int usual = UsualEights<kTex, kZ, kBlend>(st, ops);
      if (usual == 1) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0, 1>;
      if constexpr (kVertexAlphaEights<kTex, kGouraud, kZ, kBlend>) {
        if (usual == 2) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0, 2>;
      }
    }
    return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0>;
  }
  if constexpr (kTex == 0 && kUsualEights<kTex, kGouraud, kZ, kBlend>) {
    if (UsualEights<kTex, kZ, kBlend>(st, ops) == 1) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 1, 1>;
  }
  return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 1>;
}

template <int kTex, bool kGouraud, bool kZ, bool kBlend, int kUv, int kUsual>
[[gnu::noinline]] int32_t DrawFastEights(const Span& sp, const Row& frowIn, const Row& zrowIn, uint32_t zLimit,
                                         const PixelOps& opsIn, int32_t xIn, int32_t x1In, Attr& atIn, const Attr& dx,
                                         EightsRun* run) {
  if constexpr (kUv < 0) {
    return EightsOf<kTex, kGouraud, kZ, kBlend>(*sp.st, opsIn)(sp, frowIn, zrowIn, zLimit, opsIn, xIn, x1In, atIn, dx,
                                                               run);
  }
  const Setup& st = *sp.st;
  const bool flatZ = sp.flatZ, fogLanes = st.fge && !sp.flatF, fst = kUv == 1;
  if (st.fpsm->unitBits != 32 || !RunsOfEightInBlocks(*st.fpsm)) return xIn;
  uint32_t* const mem = sp.gs->mem.get();
  PixelOps ops = opsIn;
  constexpr bool usual = kUsual != 0;
  if constexpr (usual) {
    ops.tfx = 0;
    ops.tcc = kUsual != 2;
    ops.colclamp = true;
    ops.pabe = false;
    ops.selA = 0;
    ops.selB = 1;
    ops.selC = 0;
    ops.selD = 1;
  }
  const TexState& t = st.tex;
  const uint32_t* const tdata = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
  const double texW = tw * 16.0, texH = th * 16.0;
  const bool repeatU = usual || t.wms == 0, repeatV = usual || t.wmt == 0;  // else CLAMP
  // The taps' level, its sizes' lanes with it, set up once for every group.
  const GroupTexture groupTex{tdata, tw, th, wShift, repeatU, repeatV};
  const bool ztest = usual || st.ztest, zwrite = usual || st.zwrite, gequal = usual || st.ztst == 2;
  // 16-bit depths: each pair of pixels in one half of a pair of words.
  const bool z16 = !usual && kZ && st.zpsm->unitBits == 16;
  const bool ate = !usual && st.ate;
  const int atst = st.atst, afail = st.afail;
  const __m256i arefV = _mm256_set1_epi32(static_cast<int>(st.aref));
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const Frag flat = sp.flat;
  using QL = QuadLanes;
  const uint32_t flatWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                            static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
  const Quad flatVtx = Widen(_mm_set1_epi32(static_cast<int>(flatWord)));
  const Quad fogCol = Widen(_mm_set1_epi32(static_cast<int>(st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16)));
  const Quad flatFogF = QL::Set16(static_cast<int>(flat.f)), flatFogG = QL::Set16(static_cast<int>(255 - flat.f));
  // The flat colour and fog as a group takes them, joined once a span (in
  // the loop, each group joined them again from their halves' stack slots).
  const GroupShades flatVtxShades = ShadesOf(Eight{flatVtx, flatVtx});
  const GroupShades flatFogFShades = ShadesOf(Eight{flatFogF, flatFogF});
  const GroupShades flatFogGShades = ShadesOf(Eight{flatFogG, flatFogG});
  const __m256i keepV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m256i zmaxV = _mm256_set1_epi32(static_cast<int>(st.zmax));
  const __m256i flatZV = _mm256_set1_epi32(static_cast<int>(flat.z));
  // A depth format whose runs of eight are not laid out so keeps a lookup a pair.
  const bool zRuns = kZ && (usual || RunsOfEightInBlocks(*st.zpsm));

  // One row [x, x1] from `atOut`'s values (see above: the first pixel
  // left is returned, `atOut` stepped to it).
  auto drawRow = [&](const Row& frow, const Row& zrow, int32_t x, const int32_t x1, Attr& atOut)
                     __attribute__((always_inline)) -> int32_t {
    // A copy the groups step (S, T and Q kept out of memory, which the
    // frame's and depth's stores might otherwise be taken to alias), given
    // back at the end.
    Attr at = atOut;
    const int64_t last = x1 - x;  // the span's last pixel, from x
    // The triangle's colours and fog may be known to fit every span's lanes
    // already (Span::colourFit, fogFit), as for the one-group rows.
    if constexpr (kGouraud) {
      if (!sp.colourFit && (!SpanFits32(at.r, dx.r, last) || !SpanFits32(at.g, dx.g, last) ||
                            !SpanFits32(at.b, dx.b, last) || !SpanFits32(at.a, dx.a, last)))
        return x;
    }
    if (!flatZ && !ZPlain(at.z, dx.z, last)) return x;
    if (fogLanes && !sp.fogFit && !SpanFits32(at.f, dx.f, last)) return x;
    if constexpr (kTex != 0) {
      if (fst && (!SpanFits32(at.u, dx.u, last) || !SpanFits32(at.v, dx.v, last))) return x;
    }
    // The groups start on the even pixel at or before x: an odd first pixel
    // is the second lane of a group whose first is neither read, sampled nor
    // written (its lanes' values, a step before the span, may wrap).
    const int lead = x & 1;
    auto from = [&](int64_t v, int64_t d) { return v - lead * d; };
    ColourLanes colour(at, dx, lead);
    __m256i fL = StepLanes(from(at.f, dx.f), dx.f), uL = StepLanes(from(at.u, dx.u), dx.u);
    __m256i vL = StepLanes(from(at.v, dx.v), dx.v);
    const __m256i fS = EightSteps(dx.f), uS = EightSteps(dx.u), vS = EightSteps(dx.v);
    DepthLanes depth(from(at.z, dx.z), dx.z);

    StepsInLanes sLanes(at.s, dx.s), tLanes(at.t, dx.t), qLanes(at.q, dx.q);
    // The next group's texel coordinates and its S, T and Q after it, worked
    // out a group ahead (`haveNext`) where that group is whole and its proofs
    // hold: its divide then runs beside this group's taps, shading and
    // writes instead of opening the next group's chain. Else (a span's first
    // group, its last part group, a group crossing a binade) the group takes
    // its own in place, as before.
    [[maybe_unused]] __m256i nextU = _mm256_setzero_si256(), nextV = nextU;
    [[maybe_unused]] double nextS = 0, nextT = 0, nextQ = 0;
    [[maybe_unused]] bool haveNext = false;
    const int32_t xFrom = x;
    int32_t next = x;  // the first pixel not drawn yet
    GroupRunWords runs(frow, zrow, static_cast<uint32_t>(x - lead), zRuns, z16);
    // The group at x; false where its words would leave memory (nothing of
    // it drawn, S, T and Q as they were). Built twice: for the whole groups
    // (kWhole: every lane drawn, all four pairs used), the span's middle,
    // without the part groups' lane counts, masks and stand-in pairs, and
    // for the part groups, a span's first (from an odd pixel) and its last.
    auto group = [&]<bool kWhole>(std::bool_constant<kWhole>) __attribute__((always_inline)) -> bool {
      // The group's pixels are lanes [skip, n): only the first group skips,
      // only the last may end early; the pairs of words past n are not
      // touched (their addresses stand in for the first pair's).
      const int skip = kWhole ? 0 : x < next ? 1 : 0, n = kWhole ? 8 : std::min(8, x1 - x + 1);
      const bool whole = kWhole || (skip == 0 && n == 8);
      const int usedPairs = (n + 1) >> 1;
      // The texel coordinates first, whether the group is drawn or not: the
      // divide's wait (S, T and Q's sums, two divides, the floor) then runs
      // beside the words' lookups and the depth test instead of holding up the
      // taps behind them. A group refused below gives S, T and Q back.
      // Untextured kinds pass them to ShadedGroup unused.
      __m256i u = _mm256_setzero_si256(), v = u;
      [[maybe_unused]] const double sBefore = at.s, tBefore = at.t, qBefore = at.q;
      if constexpr (kTex != 0) {
        if (fst) {
          u = _mm256_srai_epi32(uL, 16);
          v = _mm256_srai_epi32(vL, 16);
          uL = _mm256_add_epi32(uL, uS);
          vL = _mm256_add_epi32(vL, vS);
        } else {
          if (haveNext) {
            u = nextU;
            v = nextV;
            at.s = nextS;
            at.t = nextT;
            at.q = nextQ;
          } else {
            // S, T and Q as the scalar steps sum them, one pixel after another:
            // a whole group in lanes where StepsInLanes proves them the same.
            GroupDoubles sL, tL, qL;
            double sAfter, tAfter, qAfter;
            // All three proofs taken before one branch on them.
            const bool sOk = sLanes.Take(at.s, sL, sAfter), tOk = tLanes.Take(at.t, tL, tAfter),
                       qOk = qLanes.Take(at.q, qL, qAfter);
            if (whole && sOk && tOk && qOk) {
              at.s = sAfter;
              at.t = tAfter;
              at.q = qAfter;
            } else {
              SumsOfGroup(at, dx, whole ? 0 : skip, whole ? 8 : n, sL, tL, qL);
              // Guessed again from here: the group crossed into another binade.
              if (whole) {
                sLanes.Aim(at.s, dx.s);
                tLanes.Aim(at.t, dx.t);
                qLanes.Aim(at.q, dx.q);
              }
            }
            PerspectiveFloorEight(sL, tL, qL, texW, texH, u, v);
          }
          // The next group (never its span's first, so it skips no lane) from
          // the S, T and Q this one leaves: the same proofs on the same values,
          // so the same lanes and sums as it would take in place. A failed
          // proof leaves it to take them in place (and aim again there).
          haveNext = false;
          if (x1 - x >= 15) {
            GroupDoubles sL, tL, qL;
            const bool sOk = sLanes.Take(at.s, sL, nextS), tOk = tLanes.Take(at.t, tL, nextT),
                       qOk = qLanes.Take(at.q, qL, nextQ);
            if (sOk && tOk && qOk) {
              PerspectiveFloorEight(sL, tL, qL, texW, texH, nextU, nextV);
              haveNext = true;
            }
          }
        }
      }
      // Worked out value by value (an array filled in a loop and read back
      // whole waits for its stores). The bound is checked on the words'
      // union: at worst a group inside memory is taken for one that is not.
      uint32_t fa[4];
      runs.Pairs(usedPairs, false, fa);
      bool outside = (fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords;
      uint32_t za[4] = {};
      [[maybe_unused]] __m256i zShift = _mm256_setzero_si256();  // each lane's depth from its word's bit 0 or 16
      if constexpr (kZ) {
        if (zRuns) {
          runs.Pairs(usedPairs, true, za);
        } else {
          const auto px = static_cast<uint32_t>(x);
          za[0] = zrow.At(px);
          za[1] = zrow.At(px + (usedPairs > 1 ? 2 : 0));
          za[2] = zrow.At(px + (usedPairs > 2 ? 4 : 0));
          za[3] = zrow.At(px + (usedPairs > 3 ? 6 : 0));
        }
        outside = outside || (za[0] | za[1] | za[2] | za[3]) + (z16 ? 2 : 1) >= zLimit;
        if (z16) zShift = DepthHalvesOfPairs(za);
      }
      if (outside) {
        if (kTex != 0 && !fst) {
          at.s = sBefore;
          at.t = tBefore;
          at.q = qBefore;
        }
        return false;
      }
      const GroupLanes valid = LanesOfGroup(whole ? 0 : skip, whole ? 8 : n);
      // The lines sixteen pixels on, asked for while this group is worked.
      __builtin_prefetch(mem + (runs.FrameAhead() & (kMemoryWords - 1)));
      if constexpr (kZ) {
        const uint32_t ahead = zRuns ? runs.DepthAhead() : zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0);
        __builtin_prefetch(mem + (ahead & (kMemoryWords - 1)));
      }
      runs.Next(static_cast<uint32_t>(x), zRuns);

      // Which pixels pass (all lanes set: every one).
      GroupLanes pass = valid;
      // The depth words read, and as the group's depths would leave them.
      [[maybe_unused]] __m256i zOld = _mm256_setzero_si256(), zNew = zOld;
      if constexpr (kZ) {
        __m256i z = flatZ ? flatZV : depth.Words();
        depth.Step();
        z = _mm256_min_epu32(z, zmaxV);
        const __m256i old = LoadPairs(mem, za);
        // The depth's bits in each word (a 16-bit depth's in its half).
        const __m256i zBits = z16 ? _mm256_sllv_epi32(zmaxV, zShift) : zmaxV;
        if (ztest) {
          const __m256i stored =
              z16 ? _mm256_srlv_epi32(_mm256_and_si256(old, zBits), zShift) : _mm256_and_si256(old, zmaxV);
          pass = DepthPasses(valid, z, stored, gequal);
        }
        // A group failing in every lane leaves both buffers as they were:
        // nothing of it is sampled, shaded or read, its values only stepped
        // past it (S, T and Q already, above).
        if (ztest && NoLanes(pass)) {
          colour.Step();
          fL = _mm256_add_epi32(fL, fS);
          next = x + n;
          return true;
        }
        zOld = old;
        zNew = _mm256_or_si256(_mm256_andnot_si256(zBits, old), z16 ? _mm256_sllv_epi32(z, zShift) : z);
        if (zwrite && !ate) {
          const __m256i w = MergeLanes(pass, old, zNew);
          if (whole)
            StorePairs(mem, za, w);
          else
            StoreLanes(mem, za, w, skip, n);
        }
      }

      GroupShades vtx = flatVtxShades;
      if constexpr (kGouraud) {
        vtx = WidenShades(colour.Words());
        colour.Step();
      }
      GroupShades fogF = flatFogFShades, fogG = flatFogGShades;
      if (fogLanes) {
        FogOfLanes(fL, fogF, fogG);
        fL = _mm256_add_epi32(fL, fS);
      }
      __m256i dest;
      const __m256i shaded = ShadedGroup<kTex, kBlend>(ops, groupTex, u, v, vtx, fogF, fogG, fogCol, mem, fa, dest);
      // The lanes whose frame word is written, and the bits a written lane
      // keeps beyond the mask.
      GroupLanes framed = pass;
      __m256i kept = keepV;
      if (ate) {
        // The alpha (the blend leaves it as shaded) against AREF; AFAIL:
        // KEEP writes neither buffer, FB_ONLY the frame, ZB_ONLY the depth,
        // RGB_ONLY the frame's colour bytes.
        const __m256i alphaPass = AlphaPassEight(atst, _mm256_srli_epi32(shaded, 24), arefV);
        const GroupLanes both = BothLanes(pass, LanesOfVector(alphaPass));
        if (afail == 0 || afail == 2) framed = both;
        if (afail == 3) kept = _mm256_or_si256(kept, _mm256_andnot_si256(alphaPass, alphaBytes));
        if constexpr (kZ) {
          if (zwrite) {
            const __m256i w = MergeLanes(afail == 2 ? pass : both, zOld, zNew);
            if (whole)
              StorePairs(mem, za, w);
            else
              StoreLanes(mem, za, w, skip, n);
          }
        }
      }
      // The frame keeps its masked bits, and failing pixels their word.
      const __m256i words = FrameWords(shaded, fbaV, kept, framed, dest);
      if (whole)
        StorePairs(mem, fa, words);
      else
        StoreLanes(mem, fa, words, skip, n);
      next = x + n;
      return true;
    };
    for (x -= lead; x <= x1; x += 8) {
      const bool drawn = x >= next && x1 - x >= 7 ? group(std::true_type{}) : group(std::false_type{});
      if (!drawn) break;
    }
    x = next;
    // A span drawn whole leaves its caller nothing to step to.
    if (x > x1) return x;
    // The laned values brought to x in the caller's copy (the groups step
    // only S, T and Q in `at`; the values the span does not use may move
    // too), field by field: a copy of the whole would read the fields just
    // written as one wide load, which waits for them.
    StepFixed(atOut, dx, x - xFrom);
    atOut.s = at.s;
    atOut.t = at.t;
    atOut.q = at.q;
    return x;
  };

  // This row, then the run's (one call site, so one copy of the loop).
  Row frow = frowIn, zrow = zrowIn;
  int32_t x = xIn, x1 = x1In, first = 0;
  Attr* at = &atIn;
  Attr atRow;
  const SpanRow* row = run != nullptr ? run->next - 1 : nullptr;
  for (;;) {
    const int32_t left = drawRow(frow, zrow, x, x1, *at);
    if (row == nullptr || run == nullptr) return left;  // no run
    if (at == &atIn) {
      first = left;
      if (left <= x1) return left;  // this row not whole: no run
      at = &atRow;
    } else if (left <= x1) {
      run->next = row;
      run->x = left;
      run->at = atRow;
      return first;
    }
    ++row;
    if (row == run->end || row->x1 - row->x0 < 7) {
      run->next = row;
      if (row != run->end) {
        run->x = row->x0;
        run->at = row->at;
      }
      return first;
    }
    const auto y = static_cast<uint32_t>(row->y);
    frow = MakeRow(*st.fpsm, st.fbp, st.fbw, y);
    if constexpr (kZ) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, y);
    x = row->x0;
    x1 = row->x1;
    atRow = row->at;
  }
}
#endif

#if defined(ENGINE_SPANS_WIDE)
// The shortest row the eight-pixel groups take. In the AVX-512 build a row
// of five to seven pixels is one masked group of eight there, where the
// four-pixel groups drew a group and a masked group or a single pixel
// (the main job's CPU about 1 % less, same binary, four pairs at once on
// one core); shorter rows measured no better there, the eights' set-up
// then costing what it saves. The AVX2 build keeps eight, unmeasured.
#if defined(ENGINE_SPANS_ZMM)
constexpr int32_t kEightsFrom = 5;
#else
constexpr int32_t kEightsFrom = 8;
#endif
#endif

#if defined(ENGINE_SPANS_ZMM)
// The longest row drawn as one group of eight lanes without the eights'
// walkers (DrawRowsAsOneGroup).
constexpr int32_t kOneGroupTo = 7;

// Rows of two to seven pixels [x, x1], each as one masked group of eight
// lanes from the even pixel at or before x, under the settings the eights
// take without an alpha test (the caller checks the frame's and depth's
// pairs and the primitive's lanesMay): the same arithmetic as one group
// of DrawFastEights, lane by lane, with only what a single group needs:
// the lanes' start values, each pair's words looked up once (no run
// walkers, no lines asked for ahead), S, T and Q summed pixel by pixel (no
// lane proofs). A short row's cost is its set-up, which here is a fraction
// of the eights' and of the four-pixel groups' (their lane choices, the
// odd first pixel, the tail's group and the single last pixel).
//
// A quarter of the rows are such rows, and they come in runs (a small
// triangle's rows one after the other): so one call draws the run of them
// from `row` on, and what depends on the primitive alone (the settings,
// the flat shades, the constants' lanes, the steps) is set up once a run,
// into locals the rows' stores cannot reach (the build does not assume
// strict aliasing), not once a row. The run ends before `end`, before a
// row of another length, or before a row whose value does not fit its
// lanes or whose word lies past the end of memory (nothing of it drawn);
// the row it ends at is returned, for the caller to draw as before.
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
[[gnu::noinline]] const SpanRow* DrawRowsAsOneGroup(const Span& sp, const PixelOps& opsIn, uint32_t zLimit,
                                                    const SpanRow* row, const SpanRow* end, const Attr& dxIn) {
  const Setup& st = *sp.st;
  const PixelOps ops = opsIn;
  const Attr dx = dxIn;
  const bool colourFit = sp.colourFit, fogFit = sp.fogFit;
  const bool flatZ = sp.flatZ, fogLanes = st.fge && !sp.flatF;
  [[maybe_unused]] const bool fst = st.fst;
  [[maybe_unused]] const bool z16 = kZ && st.zpsm->unitBits == 16;
  uint32_t* const mem = sp.gs->mem.get();
  const PsmInfo& fpsm = *st.fpsm;
  [[maybe_unused]] const PsmInfo* const zpsm = st.zpsm;
  const uint32_t fbp = st.fbp, zbp = st.zbp, fbw = st.fbw;
  const TexState& t = st.tex;
  const int32_t tw = t.lv[0].w;
  [[maybe_unused]] const double texW = tw * 16.0, texH = t.lv[0].h * 16.0;
  const GroupTexture tex{t.data[0], tw, t.lv[0].h, kTex != 0 ? __builtin_ctz(static_cast<uint32_t>(tw)) : 0,
                         t.wms == 0, t.wmt == 0};
  [[maybe_unused]] const bool ztest = st.ztest, zwrite = st.zwrite, gequal = st.ztst == 2;
  [[maybe_unused]] const __m256i zmaxV = _mm256_set1_epi32(static_cast<int>(st.zmax));
  const Frag flat = sp.flat;
  [[maybe_unused]] const __m256i flatZV = _mm256_set1_epi32(static_cast<int>(flat.z));
  using QL = QuadLanes;
  GroupShades flatVtx{}, flatFogF{}, flatFogG{};
  if constexpr (!kGouraud) {
    const uint32_t flatWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                              static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
    const Quad q = Widen(_mm_set1_epi32(static_cast<int>(flatWord)));
    flatVtx = ShadesOf(Eight{q, q});
  }
  if (!fogLanes) {
    const Quad f = QL::Set16(static_cast<int>(flat.f)), g = QL::Set16(static_cast<int>(255 - flat.f));
    flatFogF = ShadesOf(Eight{f, f});
    flatFogG = ShadesOf(Eight{g, g});
  }
  const Quad fogCol = Widen(_mm_set1_epi32(static_cast<int>(st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16)));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m256i fbmskV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i ones = _mm256_set1_epi32(-1);
  for (; row != end; ++row) {
    const int32_t x = row->x0, x1 = row->x1;
    if (x == x1 || x1 - x >= kOneGroupTo) break;
    const int64_t last = x1 - x;
    const Attr& atIn = row->at;
    if constexpr (kGouraud) {
      if (!colourFit && (!SpanFits32(atIn.r, dx.r, last) || !SpanFits32(atIn.g, dx.g, last) ||
                         !SpanFits32(atIn.b, dx.b, last) || !SpanFits32(atIn.a, dx.a, last)))
        break;
    }
    if (!flatZ && !ZPlain(atIn.z, dx.z, last)) break;
    if (fogLanes && !fogFit && !SpanFits32(atIn.f, dx.f, last)) break;
    if constexpr (kTex != 0) {
      if (fst && (!SpanFits32(atIn.u, dx.u, last) || !SpanFits32(atIn.v, dx.v, last))) break;
    }
    const auto y = static_cast<uint32_t>(row->y);
    const Row frow = MakeRow(fpsm, fbp, fbw, y);
    // Lanes [skip, n) of the group from xs; the pairs from usedPairs on
    // stand in with the first pair's words (neither read nor written).
    const int skip = x & 1, n = skip + static_cast<int>(last) + 1;
    const auto xs = static_cast<uint32_t>(x - skip);
    const int usedPairs = (n + 1) >> 1;
    uint32_t fa[4];
    for (uint32_t j = 0; j < 4; ++j) fa[j] = frow.At(xs + (static_cast<int>(j) < usedPairs ? 2 * j : 0));
    bool outside = (fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords;
    uint32_t za[4] = {};
    [[maybe_unused]] __m256i zShift = _mm256_setzero_si256();  // each lane's depth from its word's bit 0 or 16
    if constexpr (kZ) {
      const Row zrow = MakeRow(*zpsm, zbp, fbw, y);
      for (uint32_t j = 0; j < 4; ++j) za[j] = zrow.At(xs + (static_cast<int>(j) < usedPairs ? 2 * j : 0));
      outside = outside || (za[0] | za[1] | za[2] | za[3]) + (z16 ? 2 : 1) >= zLimit;
      if (z16) zShift = DepthHalvesOfPairs(za);
    }
    if (outside) break;

    Attr at = atIn;
    __m256i u = _mm256_setzero_si256(), v = u;  // untextured kinds pass them unused
    if constexpr (kTex != 0) {
      if (fst) {
        u = _mm256_srai_epi32(StepLanes(at.u - skip * dx.u, dx.u), 16);
        v = _mm256_srai_epi32(StepLanes(at.v - skip * dx.v, dx.v), 16);
      } else {
        GroupDoubles sL, tL, qL;
        SumsOfGroup(at, dx, skip, n, sL, tL, qL);
        PerspectiveFloorEight(sL, tL, qL, texW, texH, u, v);
      }
    }
    const __m256i valid = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex),
                                           _mm256_cmpgt_epi32(laneIndex, _mm256_set1_epi32(skip - 1)));
    __m256i pass = valid;
    if constexpr (kZ) {
      __m256i z = flatZ ? flatZV : DepthLanes(at.z - skip * dx.z, dx.z).Words();
      z = _mm256_min_epu32(z, zmaxV);
      const __m256i old = LoadPairs(mem, za);
      const __m256i zBits = z16 ? _mm256_sllv_epi32(zmaxV, zShift) : zmaxV;
      if (ztest) {
        // Unsigned order through the sign bit: GEQUAL passes unless the
        // stored depth is greater, GREATER when z is.
        const __m256i bias = _mm256_set1_epi32(INT32_MIN);
        const __m256i stored =
            z16 ? _mm256_srlv_epi32(_mm256_and_si256(old, zBits), zShift) : _mm256_and_si256(old, zmaxV);
        const __m256i zb = _mm256_xor_si256(z, bias), db = _mm256_xor_si256(stored, bias);
        pass = _mm256_and_si256(valid, gequal ? _mm256_xor_si256(_mm256_cmpgt_epi32(db, zb), ones)
                                              : _mm256_cmpgt_epi32(zb, db));
        // Every pixel behind: nothing sampled, shaded, read or written.
        if (_mm256_testz_si256(pass, pass)) continue;
      }
      if (zwrite) {
        const __m256i zNew =
            _mm256_or_si256(_mm256_andnot_si256(zBits, old), z16 ? _mm256_sllv_epi32(z, zShift) : z);
        StoreLanes(mem, za, _mm256_blendv_epi8(old, zNew, pass), skip, n);
      }
    }

    GroupShades vtx = flatVtx, fogF = flatFogF, fogG = flatFogG;
    if constexpr (kGouraud) vtx = WidenShades(ColourLanes(at, dx, skip).Words());
    if (fogLanes) FogOfLanes(StepLanes(at.f - skip * dx.f, dx.f), fogF, fogG);
    __m256i dest;
    const __m256i shaded = ShadedGroup<kTex, kBlend>(ops, tex, u, v, vtx, fogF, fogG, fogCol, mem, fa, dest);
    // The frame keeps its masked bits, and failing pixels their word.
    StoreLanes(mem, fa, FrameWords(shaded, fbaV, fbmskV, pass, dest), skip, n);
  }
  return row;
}
#endif

// kOne: a span of one pixel, through the same scalar pixel as a longer
// span's last ones, without the groups' set-up and its stack frame (one in
// ten of the game's textured depth-tested spans is one pixel wide, one in
// five of the unblended ones: slivers and the tips of small triangles).
//
// A call draws a run of rows of one primitive: the settings below are
// loaded once for all of them, each row then sets up its own addresses and
// start values.
template <int kTex, bool kGouraud, bool kZ, bool kBlend, bool kOne = false>
[[gnu::noinline]] void DrawSpanFast(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  if constexpr (!kOne) {
    if (count == 1 && rows[0].x0 == rows[0].x1) return DrawSpanFast<kTex, kGouraud, kZ, kBlend, true>(sp, rows, 1, dx);
  }
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  Row frow, zrow;  // the current row's addresses
  Attr at;         // the current pixel's values
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const bool z16 = st.zpsm != nullptr && st.zpsm->unitBits == 16;
  const uint32_t fbmsk = st.fbmsk;
  const bool ate = st.ate, ztest = st.ztest, zwrite = st.zwrite;
  const int atst = st.atst, afail = st.afail;
  const uint32_t aref = st.aref, zmax = st.zmax;
  const uint64_t zPass = st.ztst == 2 ? 1 : 0;  // fails when z + zPass <= the stored depth
  const bool abe = kBlend && st.abe, pabe = st.pabe, colclamp = st.colclamp, fge = st.fge, fst = st.fst;
  const int32_t aS = st.selA == 0, aD = st.selA == 1, bS = st.selB == 0, bD = st.selB == 1;
  const int32_t dS = st.selD == 0, dD = st.selD == 1;
  const int32_t cA = st.selC == 0, cD = st.selC == 1;
  const int32_t cF = st.selC >= 2 ? static_cast<int32_t>(st.fix) : 0;
  const uint32_t fbaBit = st.fba ? 0x80u : 0u;
  const uint32_t fog0 = st.fogcol[0], fog1 = st.fogcol[1], fog2 = st.fogcol[2];
  const bool flatZ = sp.flatZ, flatF = sp.flatF;
  const Frag flat = sp.flat;
  const TexState& t = st.tex;
  const int tfx = t.tfx;
  const bool tcc = t.tcc;
  const uint32_t* const tdata = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const bool wrapFree = t.wms < 2 && t.wmt < 2;
  [[maybe_unused]] const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
#if defined(__SSE2__)
  const __m128d texWH = kTex ? _mm_set_pd(t.lv[0].h * 16.0, t.lv[0].w * 16.0) : _mm_setzero_pd();
#else
  const double texW = kTex ? t.lv[0].w * 16.0 : 0.0, texH = kTex ? t.lv[0].h * 16.0 : 0.0;
#endif
  bool cut = false;

  // The vertex colour at the current pixel.
  auto colour = [&](int32_t& r, int32_t& g, int32_t& b, int32_t& a) {
    if constexpr (kGouraud) {
      r = Chan(at.r);
      g = Chan(at.g);
      b = Chan(at.b);
      a = Chan(at.a);
    } else {
      r = flat.r;
      g = flat.g;
      b = flat.b;
      a = flat.a;
    }
  };
  // The texel coordinates (12.4) at the current pixel.
  auto texel = [&](int32_t& u, int32_t& v) {
    if (fst) {
      u = static_cast<int32_t>(at.u >> 16);
      v = static_cast<int32_t>(at.v >> 16);
    } else {
#if defined(__SSE2__)
      const __m128d uv = _mm_mul_pd(_mm_div_pd(_mm_set_pd(at.t, at.s), _mm_set1_pd(at.q)), texWH);
      u = SafeIntFast(_mm_cvtsd_f64(uv), -(1 << 24), 1 << 24);
      v = SafeIntFast(_mm_cvtsd_f64(_mm_unpackhi_pd(uv, uv)), -(1 << 24), 1 << 24);
#else
      u = SafeIntFast(at.s / at.q * texW, -(1 << 24), 1 << 24);
      v = SafeIntFast(at.t / at.q * texH, -(1 << 24), 1 << 24);
#endif
    }
  };
  // One pixel's step; the group loop leaves out the values it carries in
  // lanes.
  auto stepGroup = [&](bool colourLanes, bool fogLanes) __attribute__((always_inline)) {
    if constexpr (kGouraud) {
      if (!colourLanes) {
        at.r += dx.r;
        at.g += dx.g;
        at.b += dx.b;
        at.a += dx.a;
      }
    }
    at.z += dx.z;
    if (!fogLanes) at.f += dx.f;
    if constexpr (kTex != 0) {
      if (fst) {
        at.u += dx.u;
        at.v += dx.v;
      } else {
        at.s += dx.s;
        at.t += dx.t;
        at.q += dx.q;
      }
    }
  };
  auto step = [&]() __attribute__((always_inline)) { stepGroup(false, false); };
  // The depth stored at unit za under the mask, and z written there (a unit
  // past the buffer's end in memory cuts the primitive there).
  [[maybe_unused]] auto storedDepth = [&](uint32_t za) __attribute__((always_inline)) {
    return (z16 ? ReadUnit(mem, 16, za) : mem[za & (kMemoryWords - 1)]) & zmax;
  };
  [[maybe_unused]] auto writeDepth = [&](uint32_t za, uint32_t z) __attribute__((always_inline)) {
    if (za >= zLimit)
      cut = true;
    else if (z16)
      WriteUnit(mem, 16, za, z, zmax);
    else
      mem[za] = (mem[za] & ~zmax) | z;
  };

  auto pixel = [&](int32_t x) __attribute__((always_inline)) {
    int32_t r, g, b, a;
    colour(r, g, b, a);
    const uint32_t zIn = flatZ ? flat.z : ZOf(at.z);
    const uint32_t f = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));
    // The depth test first: a pixel behind the buffer's is neither
    // sampled nor shaded. Only reads come before it, so the order of the
    // memory's reads and writes is the chip's.
    [[maybe_unused]] uint32_t z = 0, za = 0;
    if constexpr (kZ) {
      z = std::min(zIn, zmax);
      za = zrow.At(static_cast<uint32_t>(x));
      if (ztest) {
        if (uint64_t{z} + zPass <= storedDepth(za)) {
          step();
          return;
        }
      }
    }

    if constexpr (kTex != 0) {
      int32_t u, v;
      texel(u, v);
      const uint32_t tc = SampleDecoded(mem, t, 0, tdata, tw, th, wrapFree, u, v, kTex == 2);
      const int32_t tr = static_cast<int32_t>(tc & 0xFF), tg = static_cast<int32_t>((tc >> 8) & 0xFF);
      const int32_t tb = static_cast<int32_t>((tc >> 16) & 0xFF), ta = static_cast<int32_t>(tc >> 24);
      if (tfx == 0) {  // MODULATE
        r = std::min((tr * r) >> 7, 255);
        g = std::min((tg * g) >> 7, 255);
        b = std::min((tb * b) >> 7, 255);
        if (tcc) a = std::min((ta * a) >> 7, 255);
      } else if (tfx == 1) {  // DECAL
        r = tr;
        g = tg;
        b = tb;
        if (tcc) a = ta;
      } else {  // HIGHLIGHT, HIGHLIGHT2
        r = std::min(((tr * r) >> 7) + a, 255);
        g = std::min(((tg * g) >> 7) + a, 255);
        b = std::min(((tb * b) >> 7) + a, 255);
        if (tcc) a = tfx == 2 ? std::min(ta + a, 255) : ta;
      }
    }
    if (fge) {
      r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * fog0) >> 8);
      g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * fog1) >> 8);
      b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * fog2) >> 8);
    }

    step();

    bool writeFrame = true, writeZ = zwrite;
    uint32_t mask = fbmsk;
    if (ate && !AlphaPass(atst, static_cast<uint32_t>(a), aref)) {
      switch (afail) {
        case 0: return;  // KEEP
        case 1: writeZ = false; break;  // FB_ONLY
        case 2: writeFrame = false; break;  // ZB_ONLY
        default:  // RGB_ONLY
          writeZ = false;
          mask |= 0xFF000000u;
          break;
      }
    }

    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    // A row's pixels change cache line every eight, in an order the
    // hardware prefetcher does not follow: the lines sixteen pixels on
    // are asked for while this pixel is worked.
    // Eight pixels of a row share a line (sixteen of a 16-bit depth row).
    if ((x & 7) == 0) {
      __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
      if constexpr (kZ)
        __builtin_prefetch(mem + ((zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0)) & (kMemoryWords - 1)));
    }
    uint32_t dest = 0;
    if constexpr (kBlend) {
      if (abe) dest = mem[fa & (kMemoryWords - 1)];
    }

    if constexpr (kZ) {
      if (writeZ) writeDepth(za, z);
    }
    if (!writeFrame) return;

    if constexpr (kBlend) {
      if (abe && (!pabe || (a & 0x80))) {
        const int32_t dr = static_cast<int32_t>(dest & 0xFF), dg = static_cast<int32_t>((dest >> 8) & 0xFF);
        const int32_t db = static_cast<int32_t>((dest >> 16) & 0xFF), da = static_cast<int32_t>(dest >> 24);
        const int32_t c = cA * a + cD * da + cF;
        r = ((((aS - bS) * r + (aD - bD) * dr) * c) >> 7) + dS * r + dD * dr;
        g = ((((aS - bS) * g + (aD - bD) * dg) * c) >> 7) + dS * g + dD * dg;
        b = ((((aS - bS) * b + (aD - bD) * db) * c) >> 7) + dS * b + dD * db;
        if (colclamp) {
          r = std::clamp(r, 0, 255);
          g = std::clamp(g, 0, 255);
          b = std::clamp(b, 0, 255);
        } else {
          r &= 0xFF;
          g &= 0xFF;
          b &= 0xFF;
        }
      }
    }
    const uint32_t out = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                         (static_cast<uint32_t>(b) << 16) | ((static_cast<uint32_t>(a) | fbaBit) << 24);
    if (fa >= kMemoryWords) {
      cut = true;
      return;
    }
    mem[fa] = (mem[fa] & mask) | (out & ~mask);
  };

#if defined(__SSE2__)
  // What the groups below take from the primitive alone.
  [[maybe_unused]] const bool lanesMay =
      st.depthApart && (kTex == 0 || wrapFree) && (kBlend || kTex != 0 || fge || kGouraud);
  [[maybe_unused]] const __m128i zero = _mm_setzero_si128();
  [[maybe_unused]] const Quad fogColQ = Widen(_mm_set1_epi32(static_cast<int>(fog0 | fog1 << 8 | fog2 << 16)));
  [[maybe_unused]] const PixelOps ops = OpsOf(st);
  [[maybe_unused]] const uint32_t fbaBits = fbaBit << 24;
  // Depth in 32-bit units whose even pixels have their right neighbour
  // in the next word (see Setup::depthPaired).
  [[maybe_unused]] const bool zPaired = kZ && st.depthPaired;
  // Groups start on an even pixel where the frame keeps pairs of
  // pixels in neighbouring words (see Setup::framePaired), unless that would
  // cost a group: an odd first pixel is then the second of a group
  // whose first is neither read, sampled nor written (in a span of one
  // or two pixels it is drawn alone).
  [[maybe_unused]] const bool paired = st.framePaired;
#if defined(ENGINE_SPANS_WIDE)
  // The eights' instance for this call's rows, chosen at the first row that
  // takes them (the choice reads settings only such rows are sure to have).
  EightsFn eights = nullptr;
  auto eightsOf = [&]() __attribute__((always_inline)) {
    if (eights == nullptr) eights = EightsOf<kTex, kGouraud, kZ, kBlend>(st, ops);
    return eights;
  };
#endif
#if defined(ENGINE_SPANS_ZMM)
  // Whether rows of two to seven pixels are drawn as one group each, a run
  // of them a call (DrawRowsAsOneGroup).
  const bool oneGroups = !kOne && !ate && lanesMay && paired && (!kZ || zPaired || st.depthHalvesPaired);
#endif
#endif
  for (const SpanRow* row = rows; row != rows + count; ++row) {
#if defined(ENGINE_SPANS_ZMM)
    // The run of one-group rows from here; the row it stops at (of another
    // length, or one the group does not take) is drawn below as before.
    if (oneGroups && row->x0 != row->x1 && row->x1 - row->x0 < kOneGroupTo) {
      row = DrawRowsAsOneGroup<kTex, kGouraud, kZ, kBlend>(sp, ops, zLimit, row, rows + count, dx);
      if (row == rows + count) break;
    }
#endif
    const int32_t y = row->y, x0 = row->x0, x1 = row->x1;
    at = row->at;
    frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
    if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
    int32_t x = x0;
#if defined(__SSE2__)
    // A row of one pixel takes the pixel alone, as a call of one such row does.
    if (!kOne && x0 != x1) {
      // Spans four pixels at a time: the colours, texels, depths and
      // fog factors one by one, the texture function, fog and any blend on four
      // pixels at once (Shade, Blend: the scalar arithmetic lane by
      // lane), the depth test and the writes in pixel order (in the AVX2
      // build a group on paired 32-bit depth units tests and writes at once,
      // which the buffers being apart makes the same). Only
      // without an alpha test and while the frame and the depth buffer share
      // no memory (a later pixel's frame read cannot meet an earlier pixel's
      // depth write, nor a later pixel's depth read an earlier frame write),
      // and under REPEAT or CLAMP only, whose texels all come from the
      // decoded level (the region modes may read memory the group writes).
      // An untextured, unfogged, unblended span has nothing for the vectors.
      // Under an alpha test only the AVX2 build's eight-pixel groups run
      // (the test a lane mask there), the rest of the span pixel by pixel.
#if defined(ENGINE_SPANS_WIDE)
      if (ate && lanesMay && st.framePaired && (!kZ || st.depthPaired || st.depthHalvesPaired) &&
          x1 - x + 1 >= kEightsFrom)
        x = eightsOf()(sp, frow, zrow, zLimit, ops, x, x1, at, dx, nullptr);
#endif
      if (!ate && lanesMay) {
#if defined(ENGINE_SPANS_WIDE)
        // Eight pixels a step from an even pixel (see DrawFastEights): while
        // the frame, and any depth, keep pixels in pairs of words (16-bit
        // depths in the same halves of them) and every interpolant the
        // groups reach fits their lanes. What is left (the rest after a
        // group near the end of memory, or a span the lanes do not fit)
        // takes the four-pixel groups below.
        if (paired && (!kZ || zPaired || st.depthHalvesPaired) && x1 - x + 1 >= kEightsFrom) {
          // With the rows after it the groups draw whole in the same call.
          EightsRun run{row + 1, rows + count, 0, {}};
          x = eightsOf()(sp, frow, zrow, zLimit, ops, x, x1, at, dx, &run);
          // A row the groups drew whole skips the four-pixel groups' set-up;
          // the loop goes on at the row the run ended at, and the rest of
          // one it drew in part is drawn as a row of its own.
          if (x > x1) {
            if (run.next == rows + count) break;
            if (run.x != run.next->x0) {
              SpanRow rest = *run.next;
              rest.x0 = run.x;
              rest.at = run.at;
              DrawSpanFast<kTex, kGouraud, kZ, kBlend>(sp, &rest, 1, dx);
              row = run.next;
            } else {
              row = run.next - 1;
            }
            continue;
          }
        }
#endif
        int lead = 0;
        if (paired && (x & 1) != 0 && ((x1 - x + 1) & 3) != 0) {
          if (x1 - x + 1 >= 3)
            lead = 1;
          else
            pixel(x++);
        }
        const int32_t xFirst = x;      // the first pixel the groups draw
        const int32_t xStart = x - lead;  // where the first group starts
        // The interpolants in 32-bit lanes, stepped four pixels at a time:
        // exact whenever every value the groups reach (and four steps) fits
        // in 32 bits, which a span's end points settle, the values being
        // linear. Then (v >> 16) clamped to 0..255 is a shift and two
        // saturating packs, the same integers as Chan. Otherwise the values
        // are worked out pixel by pixel.
        // A span of one group gains nothing from the lanes' set-up.
        // A tail of two or three pixels is a group of its own whose other
        // pixels are neither read, sampled nor written; one pixel is drawn
        // alone.
        const bool maskedTail = ((x1 - xStart + 1) & 3) >= 2;
        // The groups' last pixel, counted from xFirst.
        const int64_t last = maskedTail ? x1 - xFirst : xStart + ((x1 - xStart + 1) & ~3) - 1 - xFirst;
        // A triangle's spans know their fit from its planes' bounds (see
        // Span::colourFit): then even a span of one group takes the lanes,
        // their set-up being a few instructions against four pixels' clamps.
        const bool colourLanes =
            kGouraud && (sp.colourFit ? last >= 0
                                      : last >= 7 && LanesFit(at.r, dx.r, last) && LanesFit(at.g, dx.g, last) &&
                                            LanesFit(at.b, dx.b, last) && LanesFit(at.a, dx.a, last));
        const bool fogLanes =
            fge && !flatF && (sp.fogFit ? last >= 0 : last >= 7 && LanesFit(at.f, dx.f, last));
        // Depth needs no clamp while the span stays inside [0, 2^48).
        const bool zPlain = !flatZ && last >= 7 && ZPlain(at.z, dx.z, last);
        __m128i col[4] = {zero, zero, zero, zero}, colStep = zero, fogv = zero, fogStep = zero;
        if (colourLanes) {
          const __m128i d = _mm_set_epi32(static_cast<int>(dx.a), static_cast<int>(dx.b), static_cast<int>(dx.g),
                                          static_cast<int>(dx.r));
          // From xStart: a lane before the span may wrap, the others are
          // exact (the arithmetic is modulo 2^32).
          col[0] = _mm_set_epi32(static_cast<int>(at.a - lead * dx.a), static_cast<int>(at.b - lead * dx.b),
                                 static_cast<int>(at.g - lead * dx.g), static_cast<int>(at.r - lead * dx.r));
          for (int i = 1; i < 4; ++i) col[i] = _mm_add_epi32(col[i - 1], d);
          colStep = _mm_slli_epi32(d, 2);
        }
        if (fogLanes) {
          const auto f0 = static_cast<int32_t>(at.f - lead * dx.f), df = static_cast<int32_t>(dx.f);
          fogv = _mm_add_epi32(_mm_set1_epi32(f0), _mm_set_epi32(3 * df, 2 * df, df, 0));
          fogStep = _mm_set1_epi32(4 * df);
        }
        const __m128i k255 = _mm_set1_epi16(255);
        // The colour and fog lanes stepped past a group.
        auto passLanes = [&]() __attribute__((always_inline)) {
          if (colourLanes)
            for (auto& c : col) c = _mm_add_epi32(c, colStep);
          if (fogLanes) fogv = _mm_add_epi32(fogv, fogStep);
        };
        for (x = xStart; x + 3 <= x1 || (maskedTail && x <= x1); x += 4) {
          const int n = x + 3 <= x1 ? 4 : x1 - x + 1;  // the group's pixels are [skip, n)
          const int skip = x == xStart ? lead : 0;
          uint32_t vtx[4] = {}, tex[4] = {}, zs[4], fs[4] = {};
          [[maybe_unused]] __m128i tapTop[4], tapBottom[4];
          [[maybe_unused]] uint32_t wu[4], wv[4];
#if defined(ENGINE_SPANS_WIDE)
          [[maybe_unused]] double sq[4] = {}, tq[4] = {}, qq[4] = {};
          [[maybe_unused]] int32_t uf[4] = {}, vf[4] = {};
          // The taps of a whole group inside the level, sampled in lanes.
          [[maybe_unused]] bool tapsLaned = false;
          [[maybe_unused]] Quad lanedTop, lanedBottom, lanedWu, lanedWv;
#endif
          // Pixel i's texel or bilinear taps at texel coordinates (u, v).
          [[maybe_unused]] auto sample = [&](int i, int32_t u, int32_t v) __attribute__((always_inline)) {
            if (i >= n || i < skip) {  // outside the span: nothing read
              if constexpr (kTex == 2) {
                tapTop[i] = tapBottom[i] = _mm_setzero_si128();
                wu[i] = wv[i] = 0;
              }
              return;
            }
            if constexpr (kTex == 2)
              BilinearTaps(t, tdata, tw, th, u, v, tapTop[i], tapBottom[i], wu[i], wv[i]);
            else if constexpr (kTex != 0)
              tex[i] = SampleDecoded(mem, t, 0, tdata, tw, th, true, u, v, false);
          };
          // Unrolled so that each lane's values stay in registers: as a loop
          // they went to the arrays a lane at a time and came back as one
          // vector load for the divide and the depth test, which waits for
          // the four stores to reach the cache (a load wider than the store
          // before it is not forwarded).
#pragma GCC unroll 4
          for (int i = 0; i < 4; ++i) {
            if (i < skip) {  // before the span: nothing stepped
              zs[i] = 0;
#if defined(ENGINE_SPANS_WIDE)
              sq[i] = at.s;
              tq[i] = at.t;
              qq[i] = at.q;
#endif
              if constexpr (kTex != 0) sample(i, 0, 0);
              continue;
            }
            if (!colourLanes) {
              int32_t r, g, b, a;
              colour(r, g, b, a);
              vtx[i] = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
                       static_cast<uint32_t>(a) << 24;
            }
            zs[i] = flatZ ? flat.z : (zPlain ? static_cast<uint32_t>(at.z >> 16) : ZOf(at.z));
            if (!fogLanes) fs[i] = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));
#if defined(ENGINE_SPANS_WIDE)
            if (kTex != 0 && !fst) {
              // Divided below, four pixels at once.
              sq[i] = at.s;
              tq[i] = at.t;
              qq[i] = at.q;
              stepGroup(colourLanes, fogLanes);
              continue;
            }
            if (kTex == 2) {  // sampled below, four pixels at once
              texel(uf[i], vf[i]);
              stepGroup(colourLanes, fogLanes);
              continue;
            }
#endif
            if constexpr (kTex != 0) {
              int32_t u, v;
              texel(u, v);
              sample(i, u, v);
            }
            stepGroup(colourLanes, fogLanes);
          }
          // The depth test first: a group every pixel of which fails it
          // (a quarter of the unblended ones in the tour, a tenth of the
          // blended) is neither sampled, divided, shaded nor read,
          // and its laned values are only stepped past it. The depth buffer
          // shares no memory with the frame nor with the decoded level the
          // taps read, so testing and writing it before them leaves the
          // same memory as the pixel order.
          bool write[4];
          // Which pixels pass (all lanes set: every one).
          [[maybe_unused]] __m128i writeV = _mm_set1_epi32(-1);
          bool zDone = false;
#if defined(ENGINE_SPANS_WIDE)
          // A whole group on 32-bit depth units in neighbouring pairs: the
          // four depths tested and written at once, no branch a pixel. The
          // depth buffer shares no memory with the frame, and a failing
          // pixel's depth word is written back as it was.
          if constexpr (kZ) {
            if (zPaired && n == 4 && skip == 0 && (x & 1) == 0) {
              const uint32_t za0 = zrow.At(static_cast<uint32_t>(x)), za2 = zrow.At(static_cast<uint32_t>(x + 2));
              if (za0 + 1 < zLimit && za2 + 1 < zLimit) {
                const __m128i zmaxV = _mm_set1_epi32(static_cast<int>(zmax));
                const __m128i old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za0)),
                                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za2)));
                const __m128i z = _mm_min_epu32(Words(zs), zmaxV);
                if (ztest) {
                  // Unsigned order through the sign bit: GEQUAL passes unless
                  // the stored depth is greater, GREATER when z is.
                  const __m128i bias = _mm_set1_epi32(INT32_MIN);
                  const __m128i zb = _mm_xor_si128(z, bias), db = _mm_xor_si128(_mm_and_si128(old, zmaxV), bias);
                  writeV = zPass != 0 ? _mm_xor_si128(_mm_cmpgt_epi32(db, zb), writeV) : _mm_cmpgt_epi32(zb, db);
                }
                if (zwrite) {
                  const __m128i w = _mm_blendv_epi8(old, _mm_or_si128(_mm_andnot_si128(zmaxV, old), z), writeV);
                  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za0), w);
                  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za2), _mm_unpackhi_epi64(w, w));
                }
                const int passed = _mm_movemask_ps(_mm_castsi128_ps(writeV));
                for (int i = 0; i < 4; ++i) write[i] = ((passed >> i) & 1) != 0;
                zDone = true;
              }
            }
          }
#endif
          for (int i = 0; i < 4 && !zDone; ++i) {
            write[i] = i >= skip && i < n;
            if (!write[i]) continue;
            if constexpr (kZ) {
              const uint32_t z = std::min(zs[i], zmax);
              const uint32_t za = zrow.At(static_cast<uint32_t>(x + i));
              if (ztest) {
                if (uint64_t{z} + zPass <= storedDepth(za)) {
                  write[i] = false;
                  continue;
                }
              }
              if (zwrite) writeDepth(za, z);
            }
          }
          if constexpr (kZ) {
            if (ztest && !(write[0] || write[1] || write[2] || write[3])) {
              passLanes();
              continue;
            }
          }
#if defined(ENGINE_SPANS_WIDE)
          if (kTex != 0 && (!fst || kTex == 2)) {
            __m128i us, vs;
            if (!fst) {
              // S / Q and T / Q scaled by the texture size and floored, each
              // lane the integer SafeIntFast takes from the scalar divide.
              PerspectiveFloor(_mm256_set_pd(sq[3], sq[2], sq[1], sq[0]), _mm256_set_pd(tq[3], tq[2], tq[1], tq[0]),
                               _mm256_set_pd(qq[3], qq[2], qq[1], qq[0]), tw * 16.0, th * 16.0, us, vs);
            } else {
              us = _mm_setr_epi32(uf[0], uf[1], uf[2], uf[3]);
              vs = _mm_setr_epi32(vf[0], vf[1], vf[2], vf[3]);
            }
            if (kTex == 2 && n == 4 && skip == 0)
              tapsLaned = BilinearTapsFour(tdata, tw, th, wShift, us, vs, lanedTop, lanedBottom, lanedWu, lanedWv);
            if (!tapsLaned) {
              sample(0, _mm_cvtsi128_si32(us), _mm_cvtsi128_si32(vs));
              sample(1, _mm_extract_epi32(us, 1), _mm_extract_epi32(vs, 1));
              sample(2, _mm_extract_epi32(us, 2), _mm_extract_epi32(vs, 2));
              sample(3, _mm_extract_epi32(us, 3), _mm_extract_epi32(vs, 3));
            }
          }
#endif
          __m128i vLo, vHi;
          if (colourLanes) {
            vLo = _mm_packs_epi32(_mm_srai_epi32(col[0], 16), _mm_srai_epi32(col[1], 16));
            vHi = _mm_packs_epi32(_mm_srai_epi32(col[2], 16), _mm_srai_epi32(col[3], 16));
            vLo = _mm_min_epi16(_mm_max_epi16(vLo, zero), k255);
            vHi = _mm_min_epi16(_mm_max_epi16(vHi, zero), k255);
          } else {
            const __m128i vw = Words(vtx);
            vLo = _mm_unpacklo_epi8(vw, zero);
            vHi = _mm_unpackhi_epi8(vw, zero);
          }
          __m128i fogFLo = zero, fogFHi = zero, fogGLo = zero, fogGHi = zero;
          if (fogLanes) {
            // Each pixel's factor spread over its four lanes.
            const __m128i f16 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(fogv, 16), zero), zero), k255);
            const __m128i pairs = _mm_unpacklo_epi16(f16, f16);
            fogFLo = _mm_unpacklo_epi32(pairs, pairs);
            fogFHi = _mm_unpackhi_epi32(pairs, pairs);
            fogGLo = _mm_sub_epi16(k255, fogFLo);
            fogGHi = _mm_sub_epi16(k255, fogFHi);
          } else if (fge) {
            fogFLo = Spread2(fs[0], fs[1]);
            fogFHi = Spread2(fs[2], fs[3]);
            fogGLo = Spread2(255 - fs[0], 255 - fs[1]);
            fogGHi = Spread2(255 - fs[2], 255 - fs[3]);
          }
          passLanes();
          using QL = QuadLanes;
          const Quad vtxQ = Join(vLo, vHi), fogFQ = Join(fogFLo, fogFHi), fogGQ = Join(fogGLo, fogGHi);
          Quad s;
          if constexpr (kTex == 2) {
            Quad texQ;
#if defined(ENGINE_SPANS_WIDE)
            if (tapsLaned) {
              texQ = Filter<QL>(QL::Lo8(lanedTop), QL::Hi8(lanedTop), QL::Lo8(lanedBottom), QL::Hi8(lanedBottom), lanedWu,
                                lanedWv);
            } else
#endif
            {
              texQ = FilterTaps(tapTop[0], tapTop[1], tapTop[2], tapTop[3], tapBottom[0], tapBottom[1], tapBottom[2],
                                tapBottom[3], wu[0], wu[1], wu[2], wu[3], wv[0], wv[1], wv[2], wv[3]);
            }
            s = Shade<QL>(ops, texQ, vtxQ, fogFQ, fogGQ, fogColQ);
          } else if constexpr (kTex != 0) {
            s = Shade<QL>(ops, Widen(Words(tex)), vtxQ, fogFQ, fogGQ, fogColQ);
          } else {
            s = fge ? Fog<QL>(vtxQ, fogFQ, fogGQ, fogColQ) : vtxQ;
          }
          uint32_t fa[4], dest[4] = {};
          // Two pairs of words inside memory, or four words one by one.
          bool pairs = paired && (x & 1) == 0 && n == 4 && skip == 0;
          if (pairs) {
            fa[0] = frow.At(static_cast<uint32_t>(x));
            fa[2] = frow.At(static_cast<uint32_t>(x + 2));
            fa[1] = fa[0] + 1;
            fa[3] = fa[2] + 1;
            pairs = fa[1] < kMemoryWords && fa[3] < kMemoryWords;
          } else {
            for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + i));
          }
          __m128i destV = zero;
          if constexpr (kBlend) {
            if (pairs) {
              destV = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
            } else {
              // Unrolled for the same reason as the lanes' values above.
#pragma GCC unroll 4
              for (int i = 0; i < 4; ++i)
                if (i >= skip && i < n) dest[i] = mem[fa[i] & (kMemoryWords - 1)];
              destV = Words(dest);
            }
          }
          {
            __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
            if constexpr (kZ)
              __builtin_prefetch(mem + ((zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0)) & (kMemoryWords - 1)));
          }
          if constexpr (kBlend) s = Blend<QL>(ops, s, Widen(destV));
          if (pairs && (zDone || (write[0] && write[1] && write[2] && write[3]))) {
            // The frame shares no memory with the depth just written: it
            // still holds what was read (or is read now) under the mask;
            // pixels that failed the depth test keep it whole.
            const __m128i keepV = _mm_set1_epi32(static_cast<int>(fbmsk));
            const __m128i o = _mm_or_si128(PackQuad(s), _mm_set1_epi32(static_cast<int>(fbaBits)));
            __m128i old = destV;
            if constexpr (!kBlend)
              old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
            const __m128i keep = _mm_or_si128(keepV, _mm_xor_si128(writeV, _mm_set1_epi32(-1)));
            const __m128i w = _mm_or_si128(_mm_and_si128(old, keep), _mm_andnot_si128(keep, o));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), w);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), _mm_unpackhi_epi64(w, w));
            continue;
          }
          uint32_t out[4];
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackQuad(s));
          for (int i = 0; i < 4; ++i) {
            if (!write[i]) continue;
            if (fa[i] >= kMemoryWords) {
              cut = true;
              continue;
            }
            mem[fa[i]] = (mem[fa[i]] & fbmsk) | ((out[i] | fbaBits) & ~fbmsk);
          }
        }
        // The laned values were not stepped one by one: bring them to x.
        const int64_t drawn = x - xFirst;
        if (colourLanes) {
          at.r += dx.r * drawn;
          at.g += dx.g * drawn;
          at.b += dx.b * drawn;
          at.a += dx.a * drawn;
        }
        if (fogLanes) at.f += dx.f * drawn;
      }
    }
#endif
    for (; x <= x1; ++x) pixel(x);
  }
  if (cut) *sp.cut = true;
}

// A flat-shaded span's vertex colour, fog factors (F, 255 - F) and fog
// colour over four pixels' 16-bit lanes.
struct FlatShading {
  Quad vtx, fogF, fogG, fogCol;
};

inline FlatShading FlatShadingOf(const Span& sp) {
  const Setup& st = *sp.st;
  const Frag flat = sp.flat;
  const uint32_t vtxWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                           static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
  const uint32_t fogWord = st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16;
  return {Widen(_mm_set1_epi32(static_cast<int>(vtxWord))), QuadLanes::Set16(static_cast<int>(flat.f)),
          QuadLanes::Set16(static_cast<int>(255 - flat.f)), Widen(_mm_set1_epi32(static_cast<int>(fogWord)))};
}

// The vector span's pixel x through the scalar pipeline; x and the
// attributes stepped past it.
inline void DrawVectorPixelAlone(const Span& sp, int32_t y, int32_t& x, Attr& at, const Attr& dx) {
  DrawSpan<true, false, false, true>(sp, y, x, x, at, dx);
  at.u += dx.u;
  at.v += dx.v;
  at.z += dx.z;
  at.f += dx.f;
  ++x;
}

// The vector span four pixels a step (the AVX2 build's eight-pixel groups
// leave it a span's last pixels and the spans its lanes do not fit).
void DrawSpanQuads(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(*st.fpsm);
  const uint32_t* const data = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const bool linear = t.mmag;
  const uint32_t keep = st.fbmsk;
  const uint32_t fbaBits = st.fba ? 0x80000000u : 0u;
  using QL = QuadLanes;
  const FlatShading shading = FlatShadingOf(sp);
  const Quad vtx = shading.vtx, fogF = shading.fogF, fogG = shading.fogG, fogCol = shading.fogCol;
  const PixelOps ops = OpsOf(st);
  const bool blend = st.abe;

  int32_t x = x0;
  // A sprite's row samples one texture row pair throughout (V does not
  // move along it): the row, its weight and its check are worked out once
  // a span, and a group of four needs only its first and last U checked,
  // U moving one way along the span.
  const bool oneRow = linear && dx.v == 0;
  const int32_t spanV = static_cast<int32_t>(at.v >> 16) - 8;
  const bool rowInside = oneRow && (spanV >> 4) >= 0 && (spanV >> 4) + 1 < th;
  const uint32_t* const row0 = rowInside ? data + (spanV >> 4) * tw : data;
  const uint32_t rowWeight = static_cast<uint32_t>(spanV & 15);
  // Where the frame keeps each even pixel's right neighbour in the next
  // word, a group starting on an even pixel reads and writes the frame as
  // two pairs of words; the odd first pixel of a span is drawn alone
  // unless that would cost a group.
  const bool paired = st.framePaired;
  if (paired && (x & 1) != 0 && x + 4 <= x1 && ((x1 - x + 1) & 3) != 0) DrawVectorPixelAlone(sp, y, x, at, dx);
  const __m128i keepV = _mm_set1_epi32(static_cast<int>(keep));
  const __m128i fbaV = _mm_set1_epi32(static_cast<int>(fbaBits));

  for (; x + 3 <= x1; x += 4) {
    const Attr start = at;
    bool inside = true;
    bool gathered = false;
    Quad tex = QL::Zero();
    if (rowInside) {
      const int32_t uFirst = static_cast<int32_t>(at.u >> 16) - 8;
      const int32_t uLast = static_cast<int32_t>((at.u + 3 * dx.u) >> 16) - 8;
      if ((std::min(uFirst, uLast) >> 4) >= 0 && (std::max(uFirst, uLast) >> 4) + 1 < tw) {
        gathered = true;
        // Kept in registers, not arrays: a stored vector read back whole
        // waits for its store.
        const int32_t u0 = uFirst;
        const int32_t u1 = static_cast<int32_t>((at.u + dx.u) >> 16) - 8;
        const int32_t u2 = static_cast<int32_t>((at.u + 2 * dx.u) >> 16) - 8;
        const int32_t u3 = uLast;
        at.u += 4 * dx.u;
        at.z += 4 * dx.z;
        at.f += 4 * dx.f;
        auto tap = [&](int32_t u, int32_t below) {
          return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + (u >> 4) + below));
        };
        auto w = [](int32_t u) { return static_cast<uint32_t>(u & 15); };
        tex = FilterTaps(tap(u0, 0), tap(u1, 0), tap(u2, 0), tap(u3, 0), tap(u0, tw), tap(u1, tw), tap(u2, tw),
                         tap(u3, tw), w(u0), w(u1), w(u2), w(u3), rowWeight, rowWeight, rowWeight, rowWeight);
      }
    }
    if (!gathered) {
      __m128i top[4] = {}, bottom[4] = {};
      uint32_t c00[4] = {}, fu[4] = {}, fv[4] = {};
      for (int i = 0; i < 4; ++i) {
        int32_t u = static_cast<int32_t>(at.u >> 16), v = static_cast<int32_t>(at.v >> 16);
        at.u += dx.u;
        at.v += dx.v;
        at.z += dx.z;
        at.f += dx.f;
        if (!linear) {
          int32_t tu = u >> 4, tv = v >> 4;
          inside = inside && tu >= 0 && tv >= 0 && tu < tw && tv < th;
          if (inside) c00[i] = data[tv * tw + tu];
          continue;
        }
        u -= 8;
        v -= 8;
        int32_t u0 = u >> 4, v0 = v >> 4;
        inside = inside && u0 >= 0 && v0 >= 0 && u0 + 1 < tw && v0 + 1 < th;
        if (!inside) continue;
        fu[i] = static_cast<uint32_t>(u & 15);
        fv[i] = static_cast<uint32_t>(v & 15);
        const uint32_t* p = data + v0 * tw + u0;
        top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + tw));
      }
      if (!linear) {
        const __m128i t00 = Words(c00);
        tex = Widen(t00);
      } else if (inside) {
        tex = FilterTaps(top[0], top[1], top[2], top[3], bottom[0], bottom[1], bottom[2], bottom[3], fu[0], fu[1],
                         fu[2], fu[3], fv[0], fv[1], fv[2], fv[3]);
      }
    }
    uint32_t fa[4];
    const bool pairs = paired && (x & 1) == 0;
    if (pairs) {
      fa[0] = frow.At(static_cast<uint32_t>(x));
      fa[2] = frow.At(static_cast<uint32_t>(x + 2));
      fa[1] = fa[0] + 1;
      fa[3] = fa[2] + 1;
    } else {
      for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + i));
    }
    for (int i = 0; i < 4; ++i) inside = inside && fa[i] < fLimit;
    if (!inside) {
      DrawSpan<true, false, false, true>(sp, y, x, x + 3, start, dx);
      continue;
    }
    // The frame's line sixteen pixels on is asked for while this group
    // is worked (eight pixels of a row share a line, in an order the
    // hardware prefetcher does not follow).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    // The frame as it is before the group writes (the group's pixels are
    // four different words, and nothing else writes in between).
    __m128i dest;
    if (pairs) {
      dest = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
    } else {
      dest = _mm_set_epi32(static_cast<int>(mem[fa[3]]), static_cast<int>(mem[fa[2]]), static_cast<int>(mem[fa[1]]),
                           static_cast<int>(mem[fa[0]]));
    }
    Quad s = Shade<QL>(ops, tex, vtx, fogF, fogG, fogCol);
    if (blend) s = Blend<QL>(ops, s, Widen(dest));
    const __m128i o = _mm_or_si128(PackQuad(s), fbaV);
    const __m128i w = _mm_or_si128(_mm_and_si128(dest, keepV), _mm_andnot_si128(keepV, o));
    if (pairs) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), w);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), _mm_unpackhi_epi64(w, w));
    } else {
      uint32_t words[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(words), w);
      for (int i = 0; i < 4; ++i) mem[fa[i]] = words[i];
    }
  }
  if (x <= x1) DrawSpan<true, false, false, true>(sp, y, x, x1, at, dx);
#else
  DrawSpan<true, false, false, true>(sp, y, x0, x1, at, dx);
#endif
}

#if defined(ENGINE_SPANS_WIDE)
// The vector span eight pixels a step, from an even pixel (the frame's
// pairs of words, Setup::framePaired): U and V stepped in 32-bit lanes
// (the caller checks SpanFits32), the taps sampled in lanes (SampleEight),
// the texture function, fog and blend on two halves of four (Shade, Blend),
// the frame read and written as four pairs of words. A group whose words
// leave memory goes through the scalar pipeline. Returns the first pixel left to draw; `at` is stepped to it.
int32_t DrawVectorEights(const Span& sp, int32_t y, int32_t x, int32_t x1, Attr& at, const Attr& dx) {
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  uint32_t* const mem = sp.gs->mem.get();
  if ((x & 1) != 0) DrawVectorPixelAlone(sp, y, x, at, dx);  // an odd first pixel
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t* const data = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
  const bool linear = t.mmag;
  const bool repeatU = t.wms == 0, repeatV = t.wmt == 0;  // else CLAMP (VectorSpanFits)
  const __m256i keepV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  using QL = QuadLanes;
  const FlatShading shading = FlatShadingOf(sp);
  const Quad vtx = shading.vtx, fogF = shading.fogF, fogG = shading.fogG, fogCol = shading.fogCol;
  const PixelOps ops = OpsOf(st);
  const bool blend = st.abe;
  // The frame is read only when it is blended or partly kept.
  const bool readFrame = blend || st.fbmsk != 0;
  __m256i uL = StepLanes(at.u, dx.u), vL = StepLanes(at.v, dx.v);
  const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dx.u));
  const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dx.v));

  // The groups drawn so far: `at` is stepped over them only when it is
  // needed (a group through the scalar pipeline, the end), so that no copy
  // of it is made (and read back) a group.
  int32_t groupsFrom = x;
  auto stepTo = [&](int32_t to) {
    const int64_t n = to - groupsFrom;
    at.u += n * dx.u;
    at.v += n * dx.v;
    at.z += n * dx.z;
    at.f += n * dx.f;
    groupsFrom = to;
  };
  for (; x + 7 <= x1; x += 8) {
    // 12.4 texel coordinates: the 16.16 values' integer parts.
    const __m256i u = _mm256_srai_epi32(uL, 16), v = _mm256_srai_epi32(vL, 16);
    uL = _mm256_add_epi32(uL, uStep);
    vL = _mm256_add_epi32(vL, vStep);
    uint32_t fa[4];
    for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + 2 * i));
    if ((fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords) {
      stepTo(x);
      DrawSpan<true, false, false, true>(sp, y, x, x + 7, at, dx);
      continue;
    }
    const Eight tex = SampleEight(data, tw, th, LevelLanes::Of(tw, th), wShift, linear, repeatU, repeatV, u, v);
    // The frame's line sixteen pixels on is asked for while this group is
    // worked (eight pixels of a row share a line, in an order the hardware
    // prefetcher does not follow).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[i])); };
    __m256i dest = _mm256_setzero_si256();
    if (readFrame) dest = Join(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(2), pair(3)));
    Quad sa = Shade<QL>(ops, tex.a, vtx, fogF, fogG, fogCol);
    Quad sb = Shade<QL>(ops, tex.b, vtx, fogF, fogG, fogCol);
    if (blend) {
      const Eight d = WidenEight(dest);
      sa = Blend<QL>(ops, sa, d.a);
      sb = Blend<QL>(ops, sb, d.b);
    }
    const __m256i o = _mm256_or_si256(_mm256_packus_epi16(sa, sb), fbaV);
    const __m256i wds = _mm256_or_si256(_mm256_and_si256(dest, keepV), _mm256_andnot_si256(keepV, o));
    const __m128i lo = LoHalf(wds), hi = HiHalf(wds);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), lo);
    _mm_storeh_pd(reinterpret_cast<double*>(mem + fa[1]), _mm_castsi128_pd(lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), hi);
    _mm_storeh_pd(reinterpret_cast<double*>(mem + fa[3]), _mm_castsi128_pd(hi));
  }
  stepTo(x);
  return x;
}
#endif

// The vector span: eight pixels a step in the AVX2 build where the frame
// keeps pixels in pairs and U and V fit in 32-bit lanes, four otherwise.
void DrawSpanVector(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
#if defined(ENGINE_SPANS_WIDE)
  const int64_t last = x1 - x0;
  if (last >= 8 && sp.st->framePaired && SpanFits32(at.u, dx.u, last) && SpanFits32(at.v, dx.v, last))
    x0 = DrawVectorEights(sp, y, x0, x1, at, dx);
  if (x0 > x1) return;
#endif
  DrawSpanQuads(sp, y, x0, x1, at, dx);
}

// The flat span with neither depth test nor depth write, four pixels a
// step from an even pixel where the frame keeps pixels in pairs of words
// (Setup::framePaired): the plan's colour blended with the frame in lanes
// (Blend, the vector span's arithmetic), the frame read and written as two
// pairs of words. Stops at the first group whose words would leave memory
// and returns the first pixel left to draw.
int32_t DrawFlatQuads(const Span& sp, const FlatSpanPlan& p, int32_t y, int32_t x, int32_t x1) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(*st.fpsm);
  using QL = QuadLanes;
  const uint32_t srcWord = static_cast<uint32_t>(p.r) | static_cast<uint32_t>(p.g) << 8 |
                           static_cast<uint32_t>(p.b) << 16 | static_cast<uint32_t>(p.a) << 24;
  const Quad src = Widen(_mm_set1_epi32(static_cast<int>(srcWord)));
  const PixelOps ops = OpsOf(st);
  const bool blend = p.blend;
  const __m128i keepV = _mm_set1_epi32(static_cast<int>(p.mask));
  const __m128i fbaV = _mm_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m128i plain = _mm_set1_epi32(static_cast<int>(p.out));
  for (; x + 3 <= x1; x += 4) {
    const uint32_t f0 = frow.At(static_cast<uint32_t>(x)), f2 = frow.At(static_cast<uint32_t>(x + 2));
    if (std::max(f0, f2) + 1 >= fLimit) break;
    // The frame's line sixteen pixels on, asked for while this group is
    // worked (see DrawSpanQuads).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    const __m128i dest = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + f0)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + f2)));
    __m128i o = plain;
    if (blend) o = _mm_or_si128(PackQuad(Blend<QL>(ops, src, Widen(dest))), fbaV);
    const __m128i w = _mm_or_si128(_mm_and_si128(dest, keepV), _mm_andnot_si128(keepV, o));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + f0), w);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + f2), _mm_unpackhi_epi64(w, w));
  }
#else
  (void)sp, (void)p, (void)y, (void)x1;
#endif
  return x;
}

void DrawFlat(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  const Setup& st = *sp.st;
  const FlatSpanPlan p = PlanFlatSpan(sp);
  if (!p.draw) return;
  using Fn = void (*)(const Span&, const FlatSpanPlan&, int32_t, int32_t, int32_t, Attr, const Attr&);
  static constexpr Fn kFlat[8] = {
      DrawFlatSpan<false, false, false>, DrawFlatSpan<false, false, true>, DrawFlatSpan<false, true, false>,
      DrawFlatSpan<false, true, true>,   DrawFlatSpan<true, false, false>, DrawFlatSpan<true, false, true>,
      DrawFlatSpan<true, true, false>,   DrawFlatSpan<true, true, true>,
  };
  // A span whose frame is never written (a depth-only pass) reads no frame.
  const Fn fn = kFlat[(st.ztest ? 4 : 0) | (p.writeZ ? 2 : 0) | (p.blend && p.writeFrame ? 1 : 0)];
  // Without depth the frame's pixels are independent of each other and of
  // the attributes (only depth is interpolated along a flat span): groups
  // of four in lanes, an odd first pixel and the tail alone.
  const bool quads = !st.ztest && !p.writeZ && p.writeFrame && st.framePaired;
  for (const SpanRow* row = rows; row != rows + count; ++row) {
    const int32_t y = row->y, x1 = row->x1;
    int32_t x0 = row->x0;
    if (quads && x1 - x0 >= 4) {
      if ((x0 & 1) != 0) {
        fn(sp, p, y, x0, x0, row->at, dx);
        ++x0;
      }
      x0 = DrawFlatQuads(sp, p, y, x0, x1);
      if (x0 > x1) continue;
    }
    fn(sp, p, y, x0, x1, row->at, dx);
  }
}

// A drawer of one row at a time as a SpanFn, for the paths whose entry is
// small beside their pixels' work (the general pipeline, the vector span).
template <void (*kOneRow)(const Span&, int32_t, int32_t, int32_t, Attr, const Attr&)>
void RowByRow(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  for (const SpanRow* row = rows; row != rows + count; ++row) kOneRow(sp, row->y, row->x0, row->x1, row->at, dx);
}

}  // namespace
}  // namespace ENGINE_SPAN_NS

#if !defined(ENGINE_SPANS_AGAIN)
namespace {

// One page's words set to `word`, or, under a partial mask, their bits in
// `mask` set from `set` and the others kept: the whole-page runs of a fill,
// built for the baseline and (taken where the chip draws with AVX2) for
// AVX2, whose 32-byte stores halve the loop's steps. A pointer and a
// size_t count: with a 32-bit index the compiler cannot rule out its
// wrapping and keeps the loop word by word.
void FillPageWords(uint32_t* page, uint32_t word) { std::fill_n(page, kPageWords, word); }
void MaskPageWords(uint32_t* page, uint32_t mask, uint32_t set) {
  for (std::size_t i = 0; i < kPageWords; ++i) page[i] = (page[i] & ~mask) | set;
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void FillPageWordsAvx2(uint32_t* page, uint32_t word) {
  std::fill_n(page, kPageWords, word);
}
__attribute__((target("avx2"))) void MaskPageWordsAvx2(uint32_t* page, uint32_t mask, uint32_t set) {
  for (std::size_t i = 0; i < kPageWords; ++i) page[i] = (page[i] & ~mask) | set;
}
#else
void FillPageWordsAvx2(uint32_t* page, uint32_t word) { FillPageWords(page, word); }
void MaskPageWordsAvx2(uint32_t* page, uint32_t mask, uint32_t set) { MaskPageWords(page, mask, set); }
#endif

// Fills pixels [x0, x1] x [y0, y1] of one buffer with one value under a
// write mask (within the unit). Pages the rectangle covers whole are filled
// as runs of words, since a page's offset table is a permutation of the
// page's units and the mask covers the whole unit; everything else goes
// pixel by pixel through the row addresses. False when a pixel lies past
// the end of memory (it is dropped). `wide`: the page runs in AVX2.
bool FillRect(uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1, uint32_t value, uint32_t mask, bool pages, bool wide) {
  bool ok = true;
  const uint32_t limit = UnitsInMemory(f);
  const auto pw = static_cast<int32_t>(f.pageWidth), ph = static_cast<int32_t>(f.pageHeight);
  const bool wholeUnit = (f.unitBits == 32 && mask == 0xFFFFFFFFu) || (f.unitBits == 16 && (mask & 0xFFFF) == 0xFFFF);
  // Whole pages: columns [fx0, fx1] and rows [fy0, fy1], page aligned.
  const int32_t fx0 = (x0 + pw - 1) & ~(pw - 1), fx1 = ((x1 + 1) & ~(pw - 1)) - 1;
  const int32_t fy0 = (y0 + ph - 1) & ~(ph - 1), fy1 = ((y1 + 1) & ~(ph - 1)) - 1;
  const uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  const uint32_t base = (bp & 0x3FFF) * kBlockWords;
  // A 32-bit unit under a partial mask (a 24-bit depth buffer) is written
  // word by word under the mask, still in whole-page runs.
  const bool maskedWords = f.unitBits == 32 && !wholeUnit;
  pages = pages && (wholeUnit || maskedWords) && f.unitBits >= 16 && fx0 <= fx1 && fy0 <= fy1 && y1 < 2048 &&
          base + ((static_cast<uint32_t>(fy1) >> f.pageHeightShift) * perRow +
                  (static_cast<uint32_t>(fx1) >> f.pageWidthShift) + 1) * kPageWords <= kMemoryWords;
  const uint32_t word = f.unitBits == 32 ? value : (value & 0xFFFF) * 0x10001u;
  auto pixels = [&](const Row& row, int32_t from, int32_t to) {
    if (f.unitBits == 32 && mask == 0xFFFFFFFFu) {
      for (int32_t x = from; x <= to; ++x) {
        uint32_t a = row.At(static_cast<uint32_t>(x));
        if (a < limit) mem[a] = value;
        else ok = false;
      }
      return;
    }
    for (int32_t x = from; x <= to; ++x) {
      uint32_t a = row.At(static_cast<uint32_t>(x));
      if (a < limit) WriteUnit(mem, f.unitBits, a, value, mask);
      else ok = false;
    }
  };
  // A row inside the whole pages with no pixel either side of them (a
  // clear of a screen whole pages wide) needs no row addresses.
  const bool sides = x0 < fx0 || x1 > fx1;
  for (int32_t y = y0; y <= y1; ++y) {
    if (!pages || y < fy0 || y > fy1) {
      pixels(MakeRow(f, bp, bw, static_cast<uint32_t>(y)), x0, x1);
      continue;
    }
    if (sides) {
      const Row row = MakeRow(f, bp, bw, static_cast<uint32_t>(y));
      pixels(row, x0, fx0 - 1);
      pixels(row, fx1 + 1, x1);
    }
    if (((y - fy0) & (ph - 1)) == 0) {
      const uint32_t pageRow = (static_cast<uint32_t>(y) >> f.pageHeightShift) * perRow;
      for (int32_t px = fx0; px <= fx1; px += pw) {
        uint32_t at = base + (pageRow + (static_cast<uint32_t>(px) >> f.pageWidthShift)) * kPageWords;
        if (maskedWords)
          (wide ? MaskPageWordsAvx2 : MaskPageWords)(mem + at, mask, value & mask);
        else
          (wide ? FillPageWordsAvx2 : FillPageWords)(mem + at, word);
      }
    }
  }
  return ok;
}

}  // namespace

// A flat sprite whose alpha test keeps its colour away from the frame
// (ZB_ONLY under a test it always fails: the passes that lay down depth)
// and that tests no depth writes one depth into a rectangle of the depth
// buffer and nothing else: that is filled, whole pages as runs of words.
// Nothing is read, so the frame sharing memory with it changes nothing.
bool DepthOnlyFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  const Setup& st = *sp.st;
  if (!sse2::FlatSpanFits(sp) || !sp.flatZ || st.ztest) return false;
  const sse2::FlatSpanPlan p = sse2::PlanFlatSpan(sp);
  if (p.draw && p.writeFrame) return false;
  if (p.draw && p.writeZ) {
    const uint32_t z = std::min(sp.flat.z, st.zmax);
    if (!FillRect(sp.gs->mem.get(), *st.zpsm, st.zbp, st.fbw, x0, x1, y0, y1, z, st.zmax, true, sp.gs->spansAvx2))
      *sp.cut = true;
  }
  return true;
}

// Whether a span draws one colour with nothing read back (clears, flat
// sprites): then it is converted once and stored.
bool FlatFillable(const Span& sp) {
  const Setup& st = *sp.st;
  return st.fillApart && !(sp.gouraud || st.tme || st.fge || st.ate || st.date || st.ztest || st.abe ||
                            st.fbmsk != 0 || (st.zwrite && !sp.flatZ));
}

// Fast path for a flat rectangle: the depth buffer (when written) and then
// the frame, each by FillRect. The pixel pipeline writes depth and colour
// pixel by pixel, so this is the same only while the two buffers share no
// memory (FlatFillable asks for that).
bool FlatFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool pages) {
  const Setup& st = *sp.st;
  uint32_t* mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  uint32_t a = static_cast<uint32_t>(sp.flat.a) | (st.fba ? 0x80u : 0u);
  uint32_t r = static_cast<uint32_t>(sp.flat.r), g = static_cast<uint32_t>(sp.flat.g);
  uint32_t b = static_cast<uint32_t>(sp.flat.b);
  uint32_t out = st.fbits == 16 ? (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a & 0x80) << 8)
                                : r | (g << 8) | (b << 16) | (a << 24);
  uint32_t wmask = st.fbits == 24 ? 0x00FFFFFFu : fp.mask;
  bool ok = true;
  if (st.zwrite) {
    uint32_t z = std::min(sp.flat.z, st.zmax);
    ok = FillRect(mem, *st.zpsm, st.zbp, st.fbw, x0, x1, y0, y1, z, st.zmax, pages, sp.gs->spansAvx2) && ok;
  }
  ok = FillRect(mem, fp, st.fbp, st.fbw, x0, x1, y0, y1, out, wmask, pages, sp.gs->spansAvx2) && ok;
  if (!ok) *sp.cut = true;
  return true;
}
#endif

#if defined(ENGINE_SPANS_WIDE)
namespace ENGINE_SPAN_NS {
void PerspectiveTexels(const double (&s)[4], const double (&t)[4], const double (&q)[4], double width,
                       double height, int32_t (&u)[4], int32_t (&v)[4]) {
  __m128i us, vs;
  PerspectiveFloor(_mm256_loadu_pd(s), _mm256_loadu_pd(t), _mm256_loadu_pd(q), width, height, us, vs);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(u), us);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(v), vs);
}
#if defined(ENGINE_SPANS_ZMM)
void PerspectiveTexelsEight(const double (&s)[8], const double (&t)[8], const double (&q)[8], double width,
                            double height, int32_t (&u)[8], int32_t (&v)[8]) {
  __m256i us, vs;
  PerspectiveFloorEight(LoadGroupDoubles(s), LoadGroupDoubles(t), LoadGroupDoubles(q), width, height, us, vs);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(u), us);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), vs);
}
#endif
}  // namespace ENGINE_SPAN_NS
#endif

namespace ENGINE_SPAN_NS {
namespace {

// A flat span with nothing read back, stored as one row of a fill.
void FillSpan(const Span& sp, const SpanRow* rows, int count, const Attr&) {
  for (const SpanRow* row = rows; row != rows + count; ++row) FlatFill(sp, row->x0, row->x1, row->y, row->y, false);
}

}  // namespace

SpanFn ChooseSpan(const Span& sp) {
  const Setup& st = *sp.st;
  if (!sp.gs->referencePath && FlatFillable(sp)) return FillSpan;
  static constexpr SpanFn kSpans[16] = {
      RowByRow<DrawSpan<false, false, false, false>>, RowByRow<DrawSpan<false, false, false, true>>,
      RowByRow<DrawSpan<false, false, true, false>>,  RowByRow<DrawSpan<false, false, true, true>>,
      RowByRow<DrawSpan<false, true, false, false>>,  RowByRow<DrawSpan<false, true, false, true>>,
      RowByRow<DrawSpan<false, true, true, false>>,   RowByRow<DrawSpan<false, true, true, true>>,
      RowByRow<DrawSpan<true, false, false, false>>,  RowByRow<DrawSpan<true, false, false, true>>,
      RowByRow<DrawSpan<true, false, true, false>>,   RowByRow<DrawSpan<true, false, true, true>>,
      RowByRow<DrawSpan<true, true, false, false>>,   RowByRow<DrawSpan<true, true, false, true>>,
      RowByRow<DrawSpan<true, true, true, false>>,    RowByRow<DrawSpan<true, true, true, true>>,
  };
  if (sp.gs->referencePath)  // the general pipeline: only what the values need
    return kSpans[(st.tme ? 8 : 0) | (sp.gouraud ? 4 : 0) | 3];
  if (VectorSpanFits(sp)) return RowByRow<DrawSpanVector>;
  if (FlatSpanFits(sp)) return DrawFlat;
  const int kz = ((st.ztest || st.zwrite) ? 2 : 0) | (st.abe ? 1 : 0);
  if (st.fastSpan) {
    // [texture: none, nearest, bilinear][Gouraud][depth][blend]
    static constexpr SpanFn kFast[24] = {
        DrawSpanFast<0, false, false, false>, DrawSpanFast<0, false, false, true>,
        DrawSpanFast<0, false, true, false>,  DrawSpanFast<0, false, true, true>,
        DrawSpanFast<0, true, false, false>,  DrawSpanFast<0, true, false, true>,
        DrawSpanFast<0, true, true, false>,   DrawSpanFast<0, true, true, true>,
        DrawSpanFast<1, false, false, false>, DrawSpanFast<1, false, false, true>,
        DrawSpanFast<1, false, true, false>,  DrawSpanFast<1, false, true, true>,
        DrawSpanFast<1, true, false, false>,  DrawSpanFast<1, true, false, true>,
        DrawSpanFast<1, true, true, false>,   DrawSpanFast<1, true, true, true>,
        DrawSpanFast<2, false, false, false>, DrawSpanFast<2, false, false, true>,
        DrawSpanFast<2, false, true, false>,  DrawSpanFast<2, false, true, true>,
        DrawSpanFast<2, true, false, false>,  DrawSpanFast<2, true, false, true>,
        DrawSpanFast<2, true, true, false>,   DrawSpanFast<2, true, true, true>,
    };
    const int mode = st.tme ? 1 + st.oneLevel : 0;
    return kFast[mode * 8 + (sp.gouraud ? 4 : 0) + kz];
  }
  return kSpans[(st.tme ? 8 : 0) | (sp.gouraud ? 4 : 0) | kz];
}

void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx) {
  const Setup& st = *sp.st;
  if (y < st.scy0 || y > st.scy1 || !sp.Mine(y)) return;
  int32_t cx0 = std::max(x0, st.scx0), cx1 = std::min(x1, st.scx1);
  if (cx0 > cx1) return;
  Attr at = start;
  int64_t skip = cx0 - x0;
  if (skip > 0) {
    StepFixed(at, dx, skip);
    at.s += dx.s * static_cast<double>(skip);
    at.t += dx.t * static_cast<double>(skip);
    at.q += dx.q * static_cast<double>(skip);
  }
  DrawInside(sp, ENGINE_SPAN_NS::ChooseSpan(sp), y, cx0, cx1, at, dx);
}

}  // namespace ENGINE_SPAN_NS
}  // namespace platform::gs::raster

#if defined(ENGINE_SPANS_WIDE)
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#undef ENGINE_SPANS_WIDE
#undef ENGINE_SPANS_ZMM
#undef ENGINE_SPANS_AGAIN
#undef ENGINE_SPAN_NS

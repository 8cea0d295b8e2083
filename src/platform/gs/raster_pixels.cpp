// The pixel pipeline in the chip's order: texture and texture function,
// fog, alpha test, destination alpha test, depth test, alpha blending,
// colour clamp, frame-buffer alpha, frame mask, write. The general scalar
// span is the reference; the vector span and the fills are faster ways to
// the same memory, each taken only where its conditions hold, and compared
// with the reference bit for bit by the tests (Gs::SetReferencePath).
//
// This file holds the entry points of each instruction set's build: the
// choice of the spans' instruction set (CpuHasAvx2, CpuHasAvx512,
// ChooseSpanVectors), the choice of a span's path (ChooseSpan, EmitSpan)
// and the depth-only fill a flat span's plan decides. The paths themselves
// are pieces it includes, in this order, each read on its own:
//   raster_span_reference.h   the general scalar span (the reference);
//   raster_span_quadlanes.h   the four-pixel lanes' arithmetic;
//   raster_span_eightlanes.h  the eight-pixel groups' lanes (AVX2, AVX-512);
//   raster_span_eights.h      the eight-pixel groups' loops;
//   raster_span_fast.h        the specialised span of a scene's triangles;
//   raster_span_vector.h      the vector span of sprites, 2D and text;
//   raster_span_flat.h        the flat span.
// They stay one translation unit for each instruction set so that the
// paths inline the reference and the lanes' helpers as one file would;
// the fills and whole-page writes, built once, are raster_fill.cpp.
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

// The general scalar span, first: every other path falls back on it.
#include "platform/gs/raster_span_reference.h"

// The lanes' arithmetic the paths below share.
#include "platform/gs/raster_span_quadlanes.h"

#include "platform/gs/raster_span_eightlanes.h"

// The paths, each after what it calls.
#include "platform/gs/raster_span_eights.h"

#include "platform/gs/raster_span_fast.h"

#include "platform/gs/raster_span_vector.h"

#include "platform/gs/raster_span_flat.h"

// A drawer of one row at a time as a SpanFn, for the paths whose entry is
// small beside their pixels' work (the general pipeline, the vector span).
template <void (*kOneRow)(const Span&, int32_t, int32_t, int32_t, Attr, const Attr&)>
void RowByRow(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  for (const SpanRow* row = rows; row != rows + count; ++row) kOneRow(sp, row->y, row->x0, row->x1, row->at, dx);
}

}  // namespace
}  // namespace ENGINE_SPAN_NS

#if !defined(ENGINE_SPANS_AGAIN)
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

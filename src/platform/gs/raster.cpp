// The software rasteriser's primitive walkers: points, lines, triangles
// (and their strips and fans) and sprites, each turned into spans of one
// row for the pixel pipeline (raster_pixels.cpp). See raster.h for the
// rasteriser's parts and its arithmetic.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "platform/gs/raster.h"

namespace platform::gs {

using i128 = __int128;

namespace raster {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  int64_t q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

i128 FloorDiv128(i128 a, i128 b) {  // b > 0
  constexpr i128 kLo = INT64_MIN, kHi = INT64_MAX;
  if (a >= kLo && a <= kHi && b <= kHi)  // the common case, at 64-bit speed
    return FloorDiv(static_cast<int64_t>(a), static_cast<int64_t>(b));
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}

int64_t Clamp64(i128 v, int64_t lo, int64_t hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return static_cast<int64_t>(v);
}

struct Pos {
  int64_t x, y;  // 12.4 window coordinates
};

// Largest 16.16 step kept (a larger one changes a value by more than its
// whole range per pixel: only slivers narrower than a pixel have one).
constexpr int64_t kMaxStep = int64_t{1} << 49;
constexpr int64_t kMaxValue = int64_t{1} << 58;

// Below this, a plane's numerators nx and ny (see MakePlane) are narrow:
// nx 2^20 (a step's numerator) and the reference value's share of the
// offsets, e 65536 with |e| <= 16 (|nx| + |ny|) < 2^46, fit 64 bits.
constexpr int64_t kNarrow = int64_t{1} << 41;

// A plane's steps floor(nx 2^20 / d) and floor(ny 2^20 / d) and its value
// at the reference pixel floor((a0 d + e) 65536 / d), e the offsets' share
// (nx, ny times the reference pixel's offset from vertex 0 in sixteenths),
// each clamped. The attributes a are in [0, 2^32). `small`: the vertices'
// offsets from vertex 0 are at most 2^17 each way (always, for 16-bit
// coordinates and offsets), so nx and ny fit 64 bits (under 2^50); where
// they are also narrow the set-up stays in 64-bit arithmetic, the value
// taken as a0 65536 + floor(e 65536 / d) (a0 d 65536 being a multiple of
// d), else in 128-bit arithmetic.
__attribute__((always_inline)) inline Plane MakePlane(const Pos* p, const int64_t* a, int64_t d, int64_t rx, int64_t ry,
                                                       bool small) {
  Plane pl;
  // A value the three vertices share (a mesh's alpha, a sprite-like
  // triangle's depth) is its own plane: no step, and the quotient of
  // a0 d 65536 by d is a0 65536. Three divisions saved.
  if (a[0] == a[1] && a[1] == a[2]) {
    pl.ref = std::clamp(a[0] * 65536, -kMaxValue, kMaxValue);
    return pl;
  }
  if (small) {
    const int64_t a10 = a[1] - a[0], a20 = a[2] - a[0];
    const int64_t nx = a10 * (p[2].y - p[0].y) - a20 * (p[1].y - p[0].y);
    const int64_t ny = a20 * (p[1].x - p[0].x) - a10 * (p[2].x - p[0].x);
    if (nx > -kNarrow && nx < kNarrow && ny > -kNarrow && ny < kNarrow) {
      pl.dx = std::clamp(FloorDiv(nx * (16 * 65536), d), -kMaxStep, kMaxStep);
      pl.dy = std::clamp(FloorDiv(ny * (16 * 65536), d), -kMaxStep, kMaxStep);
      const int64_t e = nx * (rx * 16 - p[0].x) + ny * (ry * 16 - p[0].y);
      pl.ref = std::clamp(a[0] * 65536 + FloorDiv(e * 65536, d), -kMaxValue, kMaxValue);
      return pl;
    }
  }
  i128 a0 = a[0], a1 = a[1], a2 = a[2];
  i128 nx = (a1 - a0) * (p[2].y - p[0].y) - (a2 - a0) * (p[1].y - p[0].y);
  i128 ny = (a2 - a0) * (p[1].x - p[0].x) - (a1 - a0) * (p[2].x - p[0].x);
  pl.dx = Clamp64(FloorDiv128(nx * 16 * 65536, d), -kMaxStep, kMaxStep);
  pl.dy = Clamp64(FloorDiv128(ny * 16 * 65536, d), -kMaxStep, kMaxStep);
  i128 num = a0 * d + nx * (rx * 16 - p[0].x) + ny * (ry * 16 - p[0].y);
  pl.ref = Clamp64(FloorDiv128(num * 65536, d), -kMaxValue, kMaxValue);
  return pl;
}

int64_t PlaneAt(const Plane& pl, int64_t dx, int64_t dy) {
  i128 v = i128{pl.ref} + i128{pl.dx} * dx + i128{pl.dy} * dy;
  return Clamp64(v, -kMaxValue, kMaxValue);
}

// The S, T and Q planes: plane k's steps nx 16 / d and ny 16 / d and its
// value at the reference pixel a0 + (nx ox + ny oy) / d, from a[k], the
// three vertices' values. The nine quotients are taken two at a time
// (divpd gives each lane the quotient divsd would), and the planes are
// built in registers: no call, no positions read back from memory.
__attribute__((always_inline)) inline void MakeFPlanes(const Pos* p, const double (&a)[3][3], int64_t d, int64_t rx,
                                                        int64_t ry, FPlane* const (&out)[3]) {
  using D2 = double __attribute__((vector_size(16)));
  const double x10 = static_cast<double>(p[1].x - p[0].x), y10 = static_cast<double>(p[1].y - p[0].y);
  const double x20 = static_cast<double>(p[2].x - p[0].x), y20 = static_cast<double>(p[2].y - p[0].y);
  const double ox = static_cast<double>(rx * 16 - p[0].x), oy = static_cast<double>(ry * 16 - p[0].y);
  const double dd = static_cast<double>(d);
  const D2 dd2{dd, dd};
  double e[3];
  for (int k = 0; k < 3; ++k) {
    const double nx = (a[k][1] - a[k][0]) * y20 - (a[k][2] - a[k][0]) * y10;
    const double ny = (a[k][2] - a[k][0]) * x10 - (a[k][1] - a[k][0]) * x20;
    const D2 steps = D2{nx * 16.0, ny * 16.0} / dd2;
    out[k]->dx = steps[0];
    out[k]->dy = steps[1];
    e[k] = nx * ox + ny * oy;
  }
  const D2 first = D2{e[0], e[1]} / dd2;
  out[0]->ref = a[0][0] + first[0];
  out[1]->ref = a[1][0] + first[1];
  out[2]->ref = a[2][0] + e[2] / dd;
}

#define ENGINE_LANES __attribute__((target("avx512f,avx512dq,avx512vl"), always_inline)) inline
using Lanes = int64_t __attribute__((vector_size(64)));
using ULanes = uint64_t __attribute__((vector_size(64)));
using DLanes = double __attribute__((vector_size(64)));

// A vertex's eight attributes, lanes masked by `mask`: z, the colour's
// four bytes, U, V and F are the 32 bytes from z on, read as one load.
ENGINE_LANES Lanes AttributesOf(const Vertex& x, ULanes mask) {
  static_assert(offsetof(Vertex, z) == 8 && offsetof(Vertex, r) == 12 && offsetof(Vertex, a) == 15 &&
                offsetof(Vertex, u) == 28 && offsetof(Vertex, v) == 32 && offsetof(Vertex, f) == 36 &&
                sizeof(Vertex) == 40);
  using Words = uint32_t __attribute__((vector_size(32)));
  Words w;
  std::memcpy(&w, reinterpret_cast<const char*>(&x) + offsetof(Vertex, z), sizeof w);
  // Words 0 z, 1 r g b a, 5 u, 6 v, 7 f (and padding) into r g b a z f u v.
  const ULanes wide = __builtin_convertvector(__builtin_shufflevector(w, w, 1, 1, 1, 1, 0, 7, 5, 6), ULanes);
  return reinterpret_cast<Lanes>((wide >> ULanes{0, 8, 16, 24, 0, 0, 0, 0}) & mask);
}

// Which lanes are not zero, one bit each.
ENGINE_LANES uint32_t LaneBits(Lanes c) {
  return static_cast<uint32_t>(_mm512_test_epi64_mask(reinterpret_cast<__m512i>(c), reinterpret_cast<__m512i>(c)));
}

// Rounded down (9: toward minus infinity, no inexact exception), with every
// lane masked in: the unmasked form starts from an undefined register,
// which the compiler takes for an uninitialised read.
ENGINE_LANES DLanes FloorLanes(DLanes x) {
  const __m512d v = reinterpret_cast<__m512d>(x);
  return reinterpret_cast<DLanes>(_mm512_mask_roundscale_pd(v, 0xFF, v, 0x09));
}

// Integer-valued doubles as integers.
ENGINE_LANES Lanes WholeLanes(DLanes q) {
  return reinterpret_cast<Lanes>(_mm512_cvttpd_epi64(reinterpret_cast<__m512d>(q)));
}

// c - a b with one rounding.
ENGINE_LANES DLanes LessProduct(DLanes a, DLanes b, DLanes c) {
  return reinterpret_cast<DLanes>(
      _mm512_fnmadd_pd(reinterpret_cast<__m512d>(a), reinterpret_cast<__m512d>(b), reinterpret_cast<__m512d>(c)));
}

// floor(n / d) exactly, without a divide, for integers n (an exact double,
// |n| < 2^62) and 0 < d < 2^36 (dd: d; rcp: 1 / d rounded). n rcp is within
// 2^-51 of n / d relatively, so its floor q0 is within 2^11 + 1 of the true
// quotient; the remainder n - q0 d is then an integer under 2^47, which the
// fused multiply-add gives exactly. Its quotient r rcp (under 2^12) is within
// 2^-40 of r / d, which lies at least 1 / d > 2^-36 below the next integer:
// its floor is floor(r / d), or one less where r / d is an integer, which
// the exact remainder after it tells.
ENGINE_LANES Lanes FloorDivLanes(DLanes n, DLanes dd, DLanes rcp) {
  const DLanes q0 = FloorLanes(n * rcp);
  const DLanes r = LessProduct(q0, dd, n);
  const DLanes q1 = FloorLanes(r * rcp);
  return WholeLanes(q0) + WholeLanes(q1) - (LessProduct(q1, dd, r) >= dd);
}

ENGINE_LANES Lanes ClampLanes(Lanes x, int64_t hi) {
  return x < -hi ? Lanes{} - hi : x > hi ? Lanes{} + hi : x;
}

ENGINE_LANES ULanes AbsLanes(Lanes x) {
  return reinterpret_cast<ULanes>(x < 0 ? -x : x);
}

// The eight integer planes (r, g, b, a, z, f, u, v: Triangle's pr to pv)
// in AVX-512 lanes, each the plane MakePlane's narrow path makes, their
// steps in dxs and the bounds PrepareTriangle works out from them. A plane
// the primitive does not interpolate (keep's bit clear) has its three
// values taken as 0: its numerators are then 0 and it comes out the zero
// plane; a plane of three equal values comes out as MakePlane's plane of
// one value. False, nothing written, when a kept plane's numerators are
// not narrow: the scalar planes then take the triangle. Only for vertices
// within 2^17 of each other (MakePlane's `small`), so d < 2^36.
__attribute__((target("avx512f,avx512dq,avx512vl"))) bool PlanesInLanes(const Pos* p, const Vertex* const* v,
                                                                       int64_t d, int64_t rx, int64_t ry,
                                                                       uint32_t keep, int64_t mx, int64_t my,
                                                                       Triangle& tr) {
  const ULanes bit{1, 2, 4, 8, 16, 32, 64, 128};
  const ULanes width{0xFF, 0xFF, 0xFF, 0xFF, 0xFFFFFFFF, 0xFF, 0xFFFFFFFF, 0xFFFFFFFF};
  const ULanes mask = width & reinterpret_cast<ULanes>((bit & keep) != 0);
  const Lanes a0 = AttributesOf(*v[0], mask);
  const Lanes a10 = AttributesOf(*v[1], mask) - a0, a20 = AttributesOf(*v[2], mask) - a0;
  const int64_t x10 = p[1].x - p[0].x, y10 = p[1].y - p[0].y, x20 = p[2].x - p[0].x, y20 = p[2].y - p[0].y;
  const Lanes nx = a10 * y20 - a20 * y10, ny = a20 * x10 - a10 * x20;
  if (LaneBits((nx <= -kNarrow) | (nx >= kNarrow) | (ny <= -kNarrow) | (ny >= kNarrow)) != 0) return false;
  // The numerators nx 2^20, ny 2^20 and e 65536 as doubles: nx, ny (under
  // 2^41) and e (under 2^46) are exact, and so their products by powers of
  // two.
  const DLanes dd = DLanes{} + static_cast<double>(d), rcp = DLanes{} + 1.0 / static_cast<double>(d);
  const Lanes dx = ClampLanes(FloorDivLanes(__builtin_convertvector(nx, DLanes) * 1048576.0, dd, rcp), kMaxStep);
  const Lanes dy = ClampLanes(FloorDivLanes(__builtin_convertvector(ny, DLanes) * 1048576.0, dd, rcp), kMaxStep);
  const Lanes e = nx * (rx * 16 - p[0].x) + ny * (ry * 16 - p[0].y);
  const Lanes ref =
      ClampLanes(a0 * 65536 + FloorDivLanes(__builtin_convertvector(e, DLanes) * 65536.0, dd, rcp), kMaxValue);
  // Plane i's {ref, dx, dy} are words 3 i to 3 i + 2 of the 24.
  static_assert(offsetof(Triangle, pv) == offsetof(Triangle, pr) + 7 * sizeof(Plane) && sizeof(Plane) == 24);
  const Lanes w[3] = {
      __builtin_shufflevector(__builtin_shufflevector(ref, dx, 0, 8, 0, 1, 9, 1, 2, 10), dy, 0, 1, 8, 3, 4, 9, 6, 7),
      __builtin_shufflevector(__builtin_shufflevector(ref, dx, 0, 3, 11, 0, 4, 12, 0, 5), dy, 10, 1, 2, 11, 4, 5, 12,
                              7),
      __builtin_shufflevector(__builtin_shufflevector(ref, dx, 13, 0, 6, 14, 0, 7, 15, 0), dy, 0, 13, 2, 3, 14, 5, 6,
                              15)};
  std::memcpy(static_cast<void*>(&tr.pr), w, sizeof w);
  static_assert(offsetof(Attr, v) == offsetof(Attr, r) + 56);
  std::memcpy(static_cast<void*>(&tr.dxs.r), &dx, sizeof dx);
  // The bounds as the scalar planes' (PrepareTriangle).
  const ULanes bound =
      AbsLanes(ref) + AbsLanes(dx) * static_cast<uint64_t>(mx) + AbsLanes(dy) * static_cast<uint64_t>(my);
  tr.planesInside = mx < (int64_t{1} << 13) && my < (int64_t{1} << 13) &&
                    LaneBits(bound > static_cast<uint64_t>(kMaxValue)) == 0;
  const uint32_t fit = LaneBits((AbsLanes(dx) <= (uint64_t{1} << 28)) & (bound <= static_cast<uint64_t>(INT32_MAX)));
  tr.colourFit = tr.planesInside && tr.gouraud && (fit & 0x0F) == 0x0F;
  tr.fogFit = tr.planesInside && !tr.flatF && (fit & 0x20) != 0;
  return true;
}
#undef ENGINE_LANES

// Whether PrepareTriangle makes its integer planes in lanes (PlanesInLanes).
const bool gPlanesInLanes = CpuHasAvx512();

// The box size up to which PrepareTriangle looks for a covered sample
// point before setting up the planes: past it, a box is seldom empty and
// the look would cost more than it saves.
constexpr int64_t kFewPixels = 8;

// Whether a sample point of the box lies inside the triangle's edges
// (E = A x + B y + C >= 0 at (16 x, 16 y) for each edge: what the walker's
// row bounds select).
bool CoversASample(const Triangle& tr) {
  for (int64_t y = tr.y0; y <= tr.y1; ++y)
    for (int64_t x = tr.bx0; x <= tr.bx1; ++x) {
      bool inside = true;
      for (int i = 0; i < 3; ++i) inside = inside && tr.ea[i] * x * 16 + tr.eb[i] * y * 16 + tr.ec[i] >= 0;
      if (inside) return true;
    }
  return false;
}

Frag FlatOf(const Vertex& v) {
  return Frag{v.r, v.g, v.b, v.a, v.z, v.f};
}

}  // namespace

bool PrepareTriangle(const Span& base, const Vertex* vin, Triangle* out, PlaneWay way) {
  const Setup& st = *base.st;
  Triangle& tr = *out;
  Pos p[3];
  for (int i = 0; i < 3; ++i) p[i] = {int64_t{vin[i].x} - st.ofx, int64_t{vin[i].y} - st.ofy};
  int64_t d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (d == 0) return false;
  // Wound the other way, vertices 1 and 2 trade places: chosen without a
  // branch (which way a mesh's triangles wind is no pattern a predictor
  // learns) and without swaps through memory (a 16-byte reload of words
  // just stored in pieces waits on the store buffer). The vertices by
  // pointer, not copied, for the same reason.
  const int64_t turn = -static_cast<int64_t>(d < 0);  // all ones to turn
  const auto pick = [turn](int64_t keep, int64_t other) { return keep ^ ((keep ^ other) & turn); };
  const Pos p1{pick(p[1].x, p[2].x), pick(p[1].y, p[2].y)}, p2{pick(p[2].x, p[1].x), pick(p[2].y, p[1].y)};
  p[1] = p1;
  p[2] = p2;
  d = (d ^ turn) - turn;
  const Vertex* v[3] = {&vin[0], &vin[1 + (turn & 1)], &vin[2 - (turn & 1)]};
  // Edge functions E = A x + B y + C, positive inside. Pixels on an edge
  // count only for top edges (horizontal, inside below) and left edges.
  int64_t* ea = tr.ea;
  int64_t* eb = tr.eb;
  int64_t* ec = tr.ec;
  for (int i = 0; i < 3; ++i) {
    const Pos& a = p[i];
    const Pos& b = p[(i + 1) % 3];
    ea[i] = a.y - b.y;
    eb[i] = b.x - a.x;
    ec[i] = -eb[i] * a.y - ea[i] * a.x;
    bool topLeft = ea[i] > 0 || (ea[i] == 0 && eb[i] > 0);
    if (!topLeft) ec[i] -= 1;
  }
  int64_t minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  int64_t minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  tr.y0 = std::max<int64_t>(FloorDiv(minY + 15, 16), st.scy0);
  tr.y1 = std::min<int64_t>(FloorDiv(maxY, 16), st.scy1);
  tr.bx0 = std::max<int64_t>(FloorDiv(minX + 15, 16), st.scx0);
  tr.bx1 = std::min<int64_t>(FloorDiv(maxX, 16), st.scx1);
  if (tr.y0 > tr.y1 || tr.bx0 > tr.bx1) return false;
  // A box of a few pixels often holds none of the triangle's sample points
  // (a sliver between them, a far mesh's speck: in the main job a third of
  // the triangles with boxes of up to eight pixels): looked at point by
  // point, by the edge functions the walker's bounds come from, it is
  // known to draw nothing before its planes' divisions are made.
  if ((tr.y1 - tr.y0 + 1) * (tr.bx1 - tr.bx0 + 1) <= kFewPixels && !CoversASample(tr)) return false;

  tr.gouraud = st.iip;
  tr.flat = FlatOf(*v[2]);
  // Flat shading takes the colour of the vertex that drew the triangle,
  // which may have moved to slot 1 when the winding was turned.
  if (!st.iip) tr.flat = FlatOf(vin[2]);
  tr.flatZ = v[0]->z == v[1]->z && v[1]->z == v[2]->z;
  tr.flatF = v[0]->f == v[1]->f && v[1]->f == v[2]->f;
  tr.flat.z = v[0]->z;
  tr.flat.f = v[0]->f;

  const int64_t rx = FloorDiv(p[0].x, 16), ry = FloorDiv(p[0].y, 16);
  const auto near = [](int64_t o) { return o >= -(int64_t{1} << 17) && o <= int64_t{1} << 17; };
  const bool small = near(p[1].x - p[0].x) && near(p[1].y - p[0].y) && near(p[2].x - p[0].x) && near(p[2].y - p[0].y);
  tr.rx = rx;
  tr.ry = ry;
  tr.ps = tr.pt = tr.pq = FPlane{};
  if (st.tme && !st.fst) {
    const double stq[3][3] = {
        {v[0]->s, v[1]->s, v[2]->s}, {v[0]->t, v[1]->t, v[2]->t}, {v[0]->q, v[1]->q, v[2]->q}};
    MakeFPlanes(p, stq, d, rx, ry, {&tr.ps, &tr.pt, &tr.pq});
  }
  Attr& dxs = tr.dxs;
  dxs.s = tr.ps.dx;
  dxs.t = tr.pt.dx;
  dxs.q = tr.pq.dx;
  // The integer planes in lanes where the processor has AVX-512 (the
  // reference pipeline keeps the scalar ones, which the fast path's tables
  // hold the lanes to). The bound below covers both.
  const bool uv = st.tme && st.fst;
  const uint32_t keep = (st.iip ? 0x0Fu : 0u) | (tr.flatZ ? 0u : 0x10u) | (tr.flatF ? 0u : 0x20u) | (uv ? 0xC0u : 0u);
  // |value| <= |ref| + |dx| mx + |dy| my over the box, each term below 2^62
  // (steps are clamped to 2^49, offsets kept below 2^13), so the bound is
  // exact in 64 bits.
  const int64_t mx = std::max(std::llabs(tr.bx0 - rx), std::llabs(tr.bx1 - rx));
  const int64_t my = std::max(std::llabs(tr.y0 - ry), std::llabs(tr.y1 - ry));
  if (small && way == PlaneWay::kBest && gPlanesInLanes && !(base.gs != nullptr && base.gs->referencePath) &&
      PlanesInLanes(p, v, d, rx, ry, keep, mx, my, tr))
    return true;
  auto plane = [&](auto Vertex::*field) __attribute__((always_inline)) {
    const int64_t a[3] = {v[0]->*field, v[1]->*field, v[2]->*field};
    return MakePlane(p, a, d, rx, ry, small);
  };
  tr.pr = tr.pg = tr.pb = tr.pa = tr.pz = tr.pf = tr.pu = tr.pv = Plane{};
  if (st.iip) {
    tr.pr = plane(&Vertex::r);
    tr.pg = plane(&Vertex::g);
    tr.pb = plane(&Vertex::b);
    tr.pa = plane(&Vertex::a);
  }
  if (!tr.flatZ) tr.pz = plane(&Vertex::z);
  if (!tr.flatF) tr.pf = plane(&Vertex::f);
  if (uv) {
    tr.pu = plane(&Vertex::u);
    tr.pv = plane(&Vertex::v);
  }
  dxs.r = tr.pr.dx;
  dxs.g = tr.pg.dx;
  dxs.b = tr.pb.dx;
  dxs.a = tr.pa.dx;
  dxs.z = tr.pz.dx;
  dxs.f = tr.pf.dx;
  dxs.u = tr.pu.dx;
  dxs.v = tr.pv.dx;
  tr.planesInside = mx < (int64_t{1} << 13) && my < (int64_t{1} << 13);
  const auto boundOf = [&](const Plane& pl) {
    return static_cast<uint64_t>(std::llabs(pl.ref)) + static_cast<uint64_t>(std::llabs(pl.dx)) * static_cast<uint64_t>(mx) +
           static_cast<uint64_t>(std::llabs(pl.dy)) * static_cast<uint64_t>(my);
  };
  for (const Plane* pl : {&tr.pr, &tr.pg, &tr.pb, &tr.pa, &tr.pz, &tr.pf, &tr.pu, &tr.pv})
    tr.planesInside = tr.planesInside && boundOf(*pl) <= static_cast<uint64_t>(kMaxValue);
  // Inside the clamp a plane is linear over the box, so the bound holds for
  // every pixel a span of the triangle reaches: the spans' lanes then need
  // no check of their own (a 16.16 value and four steps inside 32 bits).
  const auto lanesFit = [&](const Plane& pl) {
    return std::llabs(pl.dx) <= (int64_t{1} << 28) && boundOf(pl) <= static_cast<uint64_t>(INT32_MAX);
  };
  tr.colourFit = tr.planesInside && tr.gouraud && lanesFit(tr.pr) && lanesFit(tr.pg) && lanesFit(tr.pb) &&
                 lanesFit(tr.pa);
  tr.fogFit = tr.planesInside && !tr.flatF && lanesFit(tr.pf);
  return true;
}

namespace {

// Row bounds of each edge: with k = B y + C at the row's sample line, a
// left bound x >= ceil(-k / 16A) (A > 0) or a right bound x <= floor(k / -16A)
// (A < 0). Quotient and remainder are set up exactly at the first row of a
// run and stepped row by row, exactly. A horizontal edge (A = 0) keeps
// the rows where k >= 0, which, k being linear in y, is a first or a
// last row. The three A sum to zero, so a triangle has one or two left
// and one or two right bounds.
struct EdgeRows {
  int64_t q = 0, r = 0, div = 1, sq = 0, sr = 0;
  // Without a branch: the carry comes on rows the predictor cannot foresee.
  void Step() {
    q += sq;
    r += sr;
    const int64_t carry = r >= div ? 1 : 0;
    q += carry;
    r -= div & -carry;
  }
};

// A run's columns row by row: its real edges (one or two a side, each
// count an instance of its own so that the bounds stay in registers), the
// box's columns and the scan mask's dropped parity, copied into a local of
// the row loop: for the compiler the rows' stores may reach any memory (no
// strict aliasing), so anything read through a reference would be read
// again each row.
template <int kLefts, int kRights>
struct RunColumns {
  EdgeRows left[kLefts], right[kRights];
  int64_t bx0, bx1, skipParity;
  uint64_t pixels = 0;  // of the rows drawn so far

  RunColumns(const EdgeRows* l, const EdgeRows* r, int64_t x0, int64_t x1, int64_t parity)
      : bx0(x0), bx1(x1), skipParity(parity) {
    for (int i = 0; i < kLefts; ++i) left[i] = l[i];
    for (int i = 0; i < kRights; ++i) right[i] = r[i];
  }
  // Row y's columns [xs, xe], the edges then stepped to the next row; false
  // when the row draws nothing (no column, or dropped by the scan mask).
  __attribute__((always_inline)) bool Next(int64_t y, int64_t& xs, int64_t& xe) {
    xs = std::max(bx0, left[0].q);
    xe = std::min(bx1, right[0].q);
    left[0].Step();
    right[0].Step();
    if constexpr (kLefts == 2) {
      xs = std::max(xs, left[1].q);
      left[1].Step();
    }
    if constexpr (kRights == 2) {
      xe = std::min(xe, right[1].q);
      right[1].Step();
    }
    if (xs > xe || (y & 1) == skipParity) return false;
    pixels += static_cast<uint64_t>(xe - xs + 1);
    return true;
  }
};

}  // namespace

void DrawTriangleRows(const Span& base, const Triangle& tr) {
  const Setup& st = *base.st;
  Span sp = base;
  sp.gouraud = tr.gouraud;
  sp.flat = tr.flat;
  sp.flatZ = tr.flatZ;
  sp.flatF = tr.flatF;
  sp.colourFit = tr.colourFit;
  sp.fogFit = tr.fogFit;
  // Every row is inside the scissor (the box is) and in this pass's bands.
  SpanRows batch(sp, ChooseSpan(sp), tr.dxs);
  // A row's start values: PlaneAt's 128-bit products and clamp, or, where
  // the planes stay inside their clamp over the box, the same sums in
  // 64-bit arithmetic (modulo 2^64, exact since the result fits). The
  // reference pipeline keeps PlaneAt, the definition the sums are held to.
  const bool sums = tr.planesInside && !sp.gs->referencePath;
  const auto at64 = [](const Plane& pl, int64_t ddx, int64_t ddy) {
    const uint64_t sum = static_cast<uint64_t>(pl.ref) + static_cast<uint64_t>(pl.dx) * static_cast<uint64_t>(ddx) +
                         static_cast<uint64_t>(pl.dy) * static_cast<uint64_t>(ddy);
    return static_cast<int64_t>(sum);
  };
  uint64_t drawn = 0;  // the pixels of the rows drawn (Gs::SpanPixels)
  auto rows = [&](int64_t ya, int64_t yb) {
    for (int i = 0; i < 3; ++i) {
      if (tr.ea[i] != 0) continue;
      const int64_t k = tr.eb[i] * ya * 16 + tr.ec[i], kstep = tr.eb[i] * 16;
      if (kstep > 0)  // from row ya + ceil(-k / kstep) on
        ya += std::max<int64_t>(0, FloorDiv(-k + kstep - 1, kstep));
      else if (kstep < 0)  // up to row ya + floor(k / -kstep)
        yb = std::min(yb, ya + FloorDiv(k, -kstep));
      else if (k < 0)
        return;
    }
    if (ya > yb) return;
    EdgeRows left[2], right[2];
    int lefts = 0, rights = 0;
    for (int i = 0; i < 3; ++i) {
      const int64_t a16 = tr.ea[i] * 16;
      const int64_t k = tr.eb[i] * ya * 16 + tr.ec[i], kstep = tr.eb[i] * 16;
      if (a16 > 0 && lefts < 2) {
        EdgeRows& e = left[lefts++];
        e.div = a16;
        const int64_t n = -k + a16 - 1;  // ceil(-k / a16) = floor((-k + a16 - 1) / a16)
        e.q = FloorDiv(n, a16);
        e.r = n - e.q * a16;
        if (ya < yb) {  // a run of one row (a small triangle's) is never stepped
          e.sq = FloorDiv(-kstep, a16);
          e.sr = -kstep - e.sq * a16;
        }
      } else if (a16 < 0 && rights < 2) {
        EdgeRows& e = right[rights++];
        e.div = -a16;
        e.q = FloorDiv(k, e.div);
        e.r = k - e.q * e.div;
        if (ya < yb) {
          e.sq = FloorDiv(kstep, e.div);
          e.sr = kstep - e.sq * e.div;
        }
      }
    }
    // What every row asks, in locals of the run (see RunColumns).
    const Triangle& t = tr;
    const int64_t rx = t.rx, ry = t.ry;
    const bool iip = st.iip, interpZ = !sp.flatZ, interpF = !sp.flatF, asSums = sums;
    const bool uv = st.tme && st.fst, stq = st.tme && !st.fst;
    const int64_t skipParity = ScanMaskDroppedParity(st.scanmsk);
    uint64_t pixels = 0;
    const auto walk = [&]<int kLefts, int kRights>() __attribute__((always_inline)) {
      RunColumns<kLefts, kRights> cols(left, right, t.bx0, t.bx1, skipParity);
      for (int64_t y = ya; y <= yb; ++y) {
        int64_t xs, xe;
        if (!cols.Next(y, xs, xe)) continue;
        Attr& at = batch.AddDrawn(static_cast<int32_t>(y), static_cast<int32_t>(xs), static_cast<int32_t>(xe));
        const int64_t ddx = xs - rx, ddy = y - ry;
        // The planes the primitive interpolates, each by `value`.
        const auto planes = [&](auto&& value) __attribute__((always_inline)) {
          if (iip) {
            at.r = value(t.pr);
            at.g = value(t.pg);
            at.b = value(t.pb);
            at.a = value(t.pa);
          }
          if (interpZ) at.z = value(t.pz);
          if (interpF) at.f = value(t.pf);
          if (uv) {
            at.u = value(t.pu);
            at.v = value(t.pv);
          }
        };
        if (asSums)
          planes([&](const Plane& pl) { return at64(pl, ddx, ddy); });
        else
          planes([&](const Plane& pl) { return PlaneAt(pl, ddx, ddy); });
        if (stq) {
          const double fx = static_cast<double>(ddx), fy = static_cast<double>(ddy);
          at.s = t.ps.ref + t.ps.dx * fx + t.ps.dy * fy;
          at.t = t.pt.ref + t.pt.dx * fx + t.pt.dy * fy;
          at.q = t.pq.ref + t.pq.dx * fx + t.pq.dy * fy;
        }
      }
      pixels += cols.pixels;
    };
    // The same rows with every start value written at once where the
    // processor has AVX-512 (the chip's spans take it) and the 64-bit sums
    // hold: the eight integer planes as one vector of sums (two vpmullq a
    // row for sixteen scalar products, the same sums modulo 2^64), S and T
    // as a pair of doubles, each field written once, none zeroed first. A
    // plane the primitive does not interpolate is a zero plane
    // (PrepareTriangle), so its sum is the 0 Attr{} holds, and Q's is 1
    // without S, T and Q. The doubles take the scalar rows' products and
    // sums in their order (no contraction), so every value is theirs bit
    // for bit.
    const auto walkLanes = [&]<int kLefts, int kRights>() __attribute__((target("avx512f,avx512dq,avx512vl"))) {
      using V8 = uint64_t __attribute__((vector_size(64)));
      using V2 = double __attribute__((vector_size(16)));
      static_assert(offsetof(Triangle, pv) == offsetof(Triangle, pr) + 7 * sizeof(Plane) && sizeof(Plane) == 24);
      static_assert(offsetof(Attr, v) == offsetof(Attr, r) + 56 && offsetof(Attr, t) == offsetof(Attr, s) + 8);
      // The planes' 24 words, {ref, dx, dy} for each, regrouped as the ref,
      // dx and dy vectors.
      V8 w[3];
      std::memcpy(w, &t.pr, sizeof w);
      // Plane i's word k is word 3 i + k: in the first two vectors below
      // 16, in the third (past 8 in the second shuffle) from 16 on.
      const V8 ref = __builtin_shufflevector(__builtin_shufflevector(w[0], w[1], 0, 3, 6, 9, 12, 15, -1, -1), w[2],
                                             0, 1, 2, 3, 4, 5, 10, 13);
      const V8 pdx = __builtin_shufflevector(__builtin_shufflevector(w[0], w[1], 1, 4, 7, 10, 13, -1, -1, -1), w[2],
                                             0, 1, 2, 3, 4, 8, 11, 14);
      const V8 pdy = __builtin_shufflevector(__builtin_shufflevector(w[0], w[1], 2, 5, 8, 11, 14, -1, -1, -1), w[2],
                                             0, 1, 2, 3, 4, 9, 12, 15);
      const V2 stRef{t.ps.ref, t.pt.ref}, stDx{t.ps.dx, t.pt.dx}, stDy{t.ps.dy, t.pt.dy};
      const FPlane q = stq ? t.pq : FPlane{1, 0, 0};
      RunColumns<kLefts, kRights> cols(left, right, t.bx0, t.bx1, skipParity);
      const int64_t yFirst = ya, yLast = yb, rx0 = rx, ry0 = ry;  // not read through the captures each row
      for (int64_t y = yFirst; y <= yLast; ++y) {
        int64_t xs, xe;
        if (!cols.Next(y, xs, xe)) continue;
        SpanRow& row = batch.AddUnwritten(static_cast<int32_t>(y), static_cast<int32_t>(xs), static_cast<int32_t>(xe));
        const int64_t ddx = xs - rx0, ddy = y - ry0;
        const uint64_t ux = static_cast<uint64_t>(ddx), uy = static_cast<uint64_t>(ddy);
        const V8 sums8 = ref + pdx * V8{ux, ux, ux, ux, ux, ux, ux, ux} + pdy * V8{uy, uy, uy, uy, uy, uy, uy, uy};
        std::memcpy(&row.at.r, &sums8, sizeof sums8);
        const double fx = static_cast<double>(ddx), fy = static_cast<double>(ddy);
        const V2 st2 = stRef + stDx * V2{fx, fx} + stDy * V2{fy, fy};
        std::memcpy(&row.at.s, &st2, sizeof st2);
        row.at.q = q.ref + q.dx * fx + q.dy * fy;
      }
      pixels += cols.pixels;
    };
    const bool lanes = asSums && sp.gs->spansAvx512;
    const auto run = [&]<int kLefts, int kRights>() __attribute__((always_inline)) {
      if (lanes)
        walkLanes.template operator()<kLefts, kRights>();
      else
        walk.template operator()<kLefts, kRights>();
    };
    if (lefts == 2)
      rights == 2 ? run.template operator()<2, 2>() : run.template operator()<2, 1>();
    else
      rights == 2 ? run.template operator()<1, 2>() : run.template operator()<1, 1>();
    drawn += pixels;
  };
  if (sp.bandCount == 1) {
    rows(tr.y0, tr.y1);
  } else {
    for (int64_t b = tr.y0 >> kBandShift; b <= tr.y1 >> kBandShift; ++b)
      if (static_cast<uint64_t>(b) % sp.bandCount == sp.bandIndex)
        rows(std::max<int64_t>(tr.y0, b << kBandShift), std::min<int64_t>(tr.y1, ((b + 1) << kBandShift) - 1));
  }
  // Counted on one thread only: the drawing threads would race on it.
  if (sp.bandCount == 1) sp.gs->spanPixels += drawn;
  batch.Flush();
}

namespace {

void DrawTriangle(const Span& base, const Vertex* vin) {
  Triangle tr;
  if (PrepareTriangle(base, vin, &tr)) DrawTriangleRows(base, tr);
}

// A sprite covers the pixels whose sample point (x, y) lies in
// [x0, x1) x [y0, y1); colour, depth and fog are those of its second vertex;
// texture coordinates run linearly from one corner to the other.
void DrawSprite(const Span& base, const Vertex* v) {
  const Setup& st = *base.st;
  int64_t x0 = int64_t{v[0].x} - st.ofx, y0 = int64_t{v[0].y} - st.ofy;
  int64_t x1 = int64_t{v[1].x} - st.ofx, y1 = int64_t{v[1].y} - st.ofy;
  int64_t u0 = v[0].u, u1 = v[1].u, vv0 = v[0].v, vv1 = v[1].v;
  double s0 = v[0].s, s1 = v[1].s, t0 = v[0].t, t1 = v[1].t;
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(u0, u1);
    std::swap(s0, s1);
  }
  if (y1 < y0) {
    std::swap(y0, y1);
    std::swap(vv0, vv1);
    std::swap(t0, t1);
  }
  int64_t px0 = std::max<int64_t>(FloorDiv(x0 + 15, 16), st.scx0);
  int64_t px1 = std::min<int64_t>(FloorDiv(x1 + 15, 16) - 1, st.scx1);
  int64_t py0 = std::max<int64_t>(FloorDiv(y0 + 15, 16), st.scy0);
  int64_t py1 = std::min<int64_t>(FloorDiv(y1 + 15, 16) - 1, st.scy1);
  if (px0 > px1 || py0 > py1) return;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v[1]);
  sp.flatZ = true;
  sp.flatF = true;

  // The rows of this pass's bands inside [py0, py1], as runs.
  auto eachRun = [&](auto&& fill) {
    if (sp.bandCount == 1) {
      fill(static_cast<int32_t>(py0), static_cast<int32_t>(py1));
      return;
    }
    for (int64_t b = py0 >> kBandShift; b <= py1 >> kBandShift; ++b) {
      if (static_cast<uint64_t>(b) % sp.bandCount != sp.bandIndex) continue;
      fill(static_cast<int32_t>(std::max<int64_t>(py0, b << kBandShift)),
           static_cast<int32_t>(std::min<int64_t>(py1, ((b + 1) << kBandShift) - 1)));
    }
  };
  // A flat rectangle (a clear) is filled whole, pages at memory speed, when
  // every row is drawn.
  // Filled rectangles count their pixels as the spans would (Gs::SpanPixels).
  auto count = [&](int32_t ry0, int32_t ry1) {
    if (sp.bandCount == 1)
      sp.gs->spanPixels += static_cast<uint64_t>(px1 - px0 + 1) * static_cast<uint64_t>(ry1 - ry0 + 1);
  };
  if (!sp.gs->referencePath && FlatFillable(sp) && st.scanmsk < 2) {
    eachRun([&](int32_t ry0, int32_t ry1) {
      FlatFill(sp, static_cast<int32_t>(px0), static_cast<int32_t>(px1), ry0, ry1, true);
      count(ry0, ry1);
    });
    return;
  }

  // A depth-only pass over a rectangle: the depth buffer filled. Whether it
  // can be is the same for every run.
  if (!sp.gs->referencePath && st.scanmsk < 2) {
    bool filled = true, tried = false;
    eachRun([&](int32_t ry0, int32_t ry1) {
      if (!filled) return;
      tried = true;
      filled = DepthOnlyFill(sp, static_cast<int32_t>(px0), static_cast<int32_t>(px1), ry0, ry1);
      if (filled) count(ry0, ry1);
    });
    if (filled || !tried) return;  // filled, or none of this pass's rows
  }

  Attr dxs;
  int64_t w = x1 - x0, h = y1 - y0;
  double q = v[1].q;
  if (st.tme) {
    if (st.fst) {
      dxs.u = ((u1 - u0) * 65536 * 16) / w;
      dxs.v = 0;
    } else {
      dxs.s = (s1 - s0) * 16.0 / static_cast<double>(w);
    }
  }
  // Its rows and columns are inside the scissor.
  SpanRows batch(sp, ChooseSpan(sp), dxs);
  for (int64_t y = py0; y <= py1; ++y) {
    if (!sp.Mine(y)) continue;
    Attr* const row = batch.Add(static_cast<int32_t>(y), static_cast<int32_t>(px0), static_cast<int32_t>(px1));
    if (row == nullptr) continue;
    Attr& at = *row;
    int64_t ox = px0 * 16 - x0, oy = y * 16 - y0;
    if (st.tme) {
      if (st.fst) {
        at.u = u0 * 65536 + FloorDiv(ox * (u1 - u0) * 65536, w);
        at.v = vv0 * 65536 + FloorDiv(oy * (vv1 - vv0) * 65536, h);
      } else {
        at.s = s0 + (s1 - s0) * static_cast<double>(ox) / static_cast<double>(w);
        at.t = t0 + (t1 - t0) * static_cast<double>(oy) / static_cast<double>(h);
        at.q = q;
      }
    }
  }
  batch.Flush();
}

// Lines step along their major axis, one pixel per step, from the pixel
// nearest the first vertex up to (not including) the one nearest the
// second, so that the pixels of a line strip are drawn once.
void DrawLine(const Span& base, const Vertex* v) {
  const Setup& st = *base.st;
  int64_t x0 = int64_t{v[0].x} - st.ofx, y0 = int64_t{v[0].y} - st.ofy;
  int64_t x1 = int64_t{v[1].x} - st.ofx, y1 = int64_t{v[1].y} - st.ofy;
  int64_t dxl = x1 - x0, dyl = y1 - y0;
  bool xMajor = std::llabs(dxl) >= std::llabs(dyl);
  int64_t s0 = FloorDiv((xMajor ? x0 : y0) + 8, 16), s1 = FloorDiv((xMajor ? x1 : y1) + 8, 16);
  if (s0 == s1) return;
  int64_t step = s1 > s0 ? 1 : -1;
  int64_t major = xMajor ? dxl : dyl;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v[1]);
  sp.flatZ = false;
  sp.flatF = false;
  Attr none;
  for (int64_t m = s0; m != s1; m += step) {
    // Fraction along the line in 1/65536 units at this pixel's sample point.
    int64_t along = m * 16 - (xMajor ? x0 : y0);
    i128 num = i128{along} * 65536;
    int64_t frac = Clamp64(num / major, 0, 65536);
    int64_t minorPos = (xMajor ? y0 : x0) + static_cast<int64_t>((i128{xMajor ? dyl : dxl} * frac) >> 16);
    int64_t n = FloorDiv(minorPos + 8, 16);
    int64_t px = xMajor ? m : n, py = xMajor ? n : m;
    auto mix = [&](int64_t a, int64_t b) -> int64_t { return a * 65536 + (b - a) * frac; };
    Attr at;
    if (st.iip) {
      sp.flat.r = Chan(mix(v[0].r, v[1].r));
      sp.flat.g = Chan(mix(v[0].g, v[1].g));
      sp.flat.b = Chan(mix(v[0].b, v[1].b));
      sp.flat.a = Chan(mix(v[0].a, v[1].a));
    }
    at.z = static_cast<int64_t>((i128{v[0].z} * 65536) + (i128{v[1].z} - v[0].z) * frac);
    at.f = mix(v[0].f, v[1].f);
    at.u = mix(v[0].u, v[1].u);
    at.v = mix(v[0].v, v[1].v);
    double fr = static_cast<double>(frac) / 65536.0;
    at.s = v[0].s + (v[1].s - v[0].s) * fr;
    at.t = v[0].t + (v[1].t - v[0].t) * fr;
    at.q = v[0].q + (v[1].q - v[0].q) * fr;
    if (px < 0 || py < 0 || px > 2047 || py > 2047) continue;
    EmitSpan(sp, static_cast<int32_t>(py), static_cast<int32_t>(px), static_cast<int32_t>(px), at, none);
  }
}

void DrawPoint(const Span& base, const Vertex& v) {
  const Setup& st = *base.st;
  int64_t px = FloorDiv(int64_t{v.x} - st.ofx + 8, 16), py = FloorDiv(int64_t{v.y} - st.ofy + 8, 16);
  if (px < 0 || py < 0 || px > 2047 || py > 2047) return;
  Span sp = base;
  sp.gouraud = false;
  sp.flat = FlatOf(v);
  sp.flatZ = true;
  sp.flatF = true;
  Attr at, none;
  at.u = int64_t{v.u} * 65536;
  at.v = int64_t{v.v} * 65536;
  at.s = v.s;
  at.t = v.t;
  at.q = v.q;
  EmitSpan(sp, static_cast<int32_t>(py), static_cast<int32_t>(px), static_cast<int32_t>(px), at, none);
}

}  // namespace

void DrawShape(const Span& sp, uint32_t type, const Vertex* v) {
  switch (type) {
    case 0: DrawPoint(sp, v[0]); break;
    case 1:
    case 2: DrawLine(sp, v); break;
    case 3:
    case 4:
    case 5: DrawTriangle(sp, v); break;
    case 6: DrawSprite(sp, v); break;
    default: break;
  }
}

}  // namespace raster
}  // namespace platform::gs

// The software rasteriser's primitive walkers: points, lines, triangles
// (and their strips and fans) and sprites, each turned into spans of one
// row for the pixel pipeline (raster_pixels.cpp). See raster.h for the
// rasteriser's parts and its arithmetic.
#include <algorithm>
#include <cstdlib>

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

FPlane MakeFPlane(const Pos* p, const double* a, int64_t d, int64_t rx, int64_t ry) {
  double x10 = static_cast<double>(p[1].x - p[0].x), y10 = static_cast<double>(p[1].y - p[0].y);
  double x20 = static_cast<double>(p[2].x - p[0].x), y20 = static_cast<double>(p[2].y - p[0].y);
  double dd = static_cast<double>(d);
  double nx = (a[1] - a[0]) * y20 - (a[2] - a[0]) * y10;
  double ny = (a[2] - a[0]) * x10 - (a[1] - a[0]) * x20;
  FPlane f;
  f.dx = nx * 16.0 / dd;
  f.dy = ny * 16.0 / dd;
  f.ref = a[0] + (nx * static_cast<double>(rx * 16 - p[0].x) + ny * static_cast<double>(ry * 16 - p[0].y)) / dd;
  return f;
}

Frag FlatOf(const Vertex& v) {
  return Frag{v.r, v.g, v.b, v.a, v.z, v.f};
}

}  // namespace

bool PrepareTriangle(const Span& base, const Vertex* vin, Triangle* out) {
  const Setup& st = *base.st;
  Triangle& tr = *out;
  // The vertices by pointer, not copied: the copy's 16-byte reloads of
  // words just stored in pieces waited on the store buffer.
  const Vertex* v[3] = {&vin[0], &vin[1], &vin[2]};
  Pos p[3];
  for (int i = 0; i < 3; ++i) p[i] = {int64_t{v[i]->x} - st.ofx, int64_t{v[i]->y} - st.ofy};
  int64_t d = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (d == 0) return false;
  if (d < 0) {
    std::swap(v[1], v[2]);
    std::swap(p[1], p[2]);
    d = -d;
  }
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
  auto plane = [&](auto Vertex::*field) __attribute__((always_inline)) {
    const int64_t a[3] = {v[0]->*field, v[1]->*field, v[2]->*field};
    return MakePlane(p, a, d, rx, ry, small);
  };
  tr.pr = tr.pg = tr.pb = tr.pa = tr.pz = tr.pf = tr.pu = tr.pv = Plane{};
  tr.ps = tr.pt = tr.pq = FPlane{};
  if (st.iip) {
    tr.pr = plane(&Vertex::r);
    tr.pg = plane(&Vertex::g);
    tr.pb = plane(&Vertex::b);
    tr.pa = plane(&Vertex::a);
  }
  if (!tr.flatZ) tr.pz = plane(&Vertex::z);
  if (!tr.flatF) tr.pf = plane(&Vertex::f);
  if (st.tme) {
    if (st.fst) {
      tr.pu = plane(&Vertex::u);
      tr.pv = plane(&Vertex::v);
    } else {
      const double s[3] = {v[0]->s, v[1]->s, v[2]->s}, t[3] = {v[0]->t, v[1]->t, v[2]->t};
      const double q[3] = {v[0]->q, v[1]->q, v[2]->q};
      tr.ps = MakeFPlane(p, s, d, rx, ry);
      tr.pt = MakeFPlane(p, t, d, rx, ry);
      tr.pq = MakeFPlane(p, q, d, rx, ry);
    }
  }
  Attr& dxs = tr.dxs;
  dxs = Attr{};
  dxs.r = tr.pr.dx;
  dxs.g = tr.pg.dx;
  dxs.b = tr.pb.dx;
  dxs.a = tr.pa.dx;
  dxs.z = tr.pz.dx;
  dxs.f = tr.pf.dx;
  dxs.u = tr.pu.dx;
  dxs.v = tr.pv.dx;
  dxs.s = tr.ps.dx;
  dxs.t = tr.pt.dx;
  dxs.q = tr.pq.dx;
  // |value| <= |ref| + |dx| mx + |dy| my over the box, each term below 2^62
  // (steps are clamped to 2^49, offsets kept below 2^13), so the bound is
  // exact in 64 bits.
  const int64_t mx = std::max(std::llabs(tr.bx0 - rx), std::llabs(tr.bx1 - rx));
  const int64_t my = std::max(std::llabs(tr.y0 - ry), std::llabs(tr.y1 - ry));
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
    // What every row asks, in locals of the run: for the compiler the rows'
    // stores may reach any memory (no strict aliasing), so a field read
    // through a reference or this lambda's captures would be read again
    // each row.
    const Triangle& t = tr;
    const int64_t bx0 = t.bx0, bx1 = t.bx1, rx = t.rx, ry = t.ry;
    const bool iip = st.iip, interpZ = !sp.flatZ, interpF = !sp.flatF, asSums = sums;
    const bool uv = st.tme && st.fst, stq = st.tme && !st.fst;
    const int64_t skipParity = ScanMaskDroppedParity(st.scanmsk);
    uint64_t pixels = 0;
    // Only the real edges are stepped (one or two a side), each count an
    // instance of its own so that the bounds stay in registers.
    const auto walk = [&]<int kLefts, int kRights>() __attribute__((always_inline)) {
      for (int64_t y = ya; y <= yb; ++y) {
        int64_t xs = std::max(bx0, left[0].q), xe = std::min(bx1, right[0].q);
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
        if (xs > xe || (y & 1) == skipParity) continue;
        pixels += static_cast<uint64_t>(xe - xs + 1);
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
    };
    if (lefts == 2)
      rights == 2 ? walk.template operator()<2, 2>() : walk.template operator()<2, 1>();
    else
      rights == 2 ? walk.template operator()<1, 2>() : walk.template operator()<1, 1>();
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

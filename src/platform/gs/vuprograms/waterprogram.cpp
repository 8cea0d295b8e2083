#include "platform/gs/vuprograms/waterprogram.h"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/dmastatus.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"

namespace platform::gs::vuprograms {
namespace {

using namespace meshdata;

// The refraction block the water surface unpacks before its strips.
constexpr uint32_t kRefraction = 0x3F0;  // (offX, offY, minS, minT), (rateS, rateT, maxS, maxT), (nrX, nrY, 0, 0)

struct M4 {
  float m[4][4];
};

// The four lanes of a quadword as floats, bit for bit (one copy rather
// than a read a lane: this runs for every vertex of every water batch).
void WaterLanes(const Vu1& vu, uint32_t qaddr, float out[4]) { std::memcpy(out, vu.Qword(qaddr), 16); }

M4 Load(const Vu1& vu, uint32_t addr) {
  M4 r;
  for (int i = 0; i < 4; ++i) WaterLanes(vu, addr + static_cast<uint32_t>(i), r.m[i]);
  return r;
}

M4 Mul(const M4& a, const M4& b) {
  M4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

void Point(const M4& m, const float p[3], float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = p[0] * m.m[0][j] + p[1] * m.m[1][j] + p[2] * m.m[2][j] + m.m[3][j];
}

void Direction(const M4& m, const float d[3], float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = d[0] * m.m[0][j] + d[1] * m.m[1][j] + d[2] * m.m[2][j];
}

// Float to unsigned with saturation; NaN gives 0.
uint32_t Sat(float v, double max) {
  const double d = v;
  if (!(d > 0.0)) return 0;
  if (d >= max) return static_cast<uint32_t>(max);
  return static_cast<uint32_t>(d);
}

void PutF(uint32_t* q, int lane, float f) {
  if (!std::isfinite(f)) f = 0.0f;
  std::memcpy(&q[lane], &f, 4);
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

void LogOnce(bool& done, const char* what) {
  if (done) return;
  done = true;
  FrontEndLog("water program: %s", what);
}

// The fields the vertex work writes lie in groups of four, so the lanes
// store each group of a vertex as one quadword.
struct WaterVertex {
  float uvq[4];      // sphere-map or refracted S, T; Q; a spare lane
  uint32_t rgbf[4];  // R, G, B capped at 255; fog
  uint32_t xyz[4];   // the packed X, Y (1/16 pixel) and Z; a spare lane
  float st[3][2];    // the S, T sent in slot 1 and the two stage slots
  float alpha[3];    // their w
  bool out;
  bool kickOut;
};

struct WaterTag {
  uint32_t addr;
  GifTag tag;
  uint32_t nreg, nloop;
  int slotSt = -1, slotRgba = -1, slotXyz = -1;
};

constexpr uint32_t kMaxWaterTags = 8;

// Vertex i's S, T and alpha of slot 1 and the stage slots into its record
// (without stage slots, slot 1 stands for them).
void CopyStageInputs(const Vu1& vu, const WaterTag& t, uint32_t i, WaterVertex& vx) {
  const uint32_t base = t.addr + 1 + i * t.nreg;
  const uint32_t stSlots = t.nreg - 2;  // slot 1 and the stage slots
  float st[4];
  for (uint32_t s = 0; s < 3; ++s) {
    WaterLanes(vu, base + 1 + (s < stSlots ? s : 0), st);
    vx.st[s][0] = st[0];
    vx.st[s][1] = st[1];
    vx.alpha[s] = st[3];
  }
}

// Which texture coordinate the vertex work ends in.
enum class Kind { kPlain, kCascade, kFake };

// What the camera, the frame and the surface handed over for a batch.
struct WaterShading {
  M4 mv, toScreen;
  float ambient[3], lightColour[4][3], lightDir[3][4];
  bool fog;
  float fogLow, fogHigh, fogA, fogB;
  float rf[3][4];
};

// One vertex's transform, light, fog and water coordinate from its model
// position p and normal n through its joint's matrix: arithmetic only, on
// words the batch walk already bounded (the fuzzing build leaves it without
// coverage hooks; the sanitizers still check it).
void ShadeWaterVertex(const WaterShading& sh, const M4& joint, Kind kind, const float p[3], const float n[3],
                      WaterVertex& vx) {
  // Model position through the slot's matrix, then the frame's.
  float pm[4], nm[3], view[4], h[4], nv[3];
  Point(joint, p, pm);
  Direction(joint, n, nm);
  Point(sh.mv, pm, view);
  Point(sh.toScreen, pm, h);
  Direction(sh.mv, nm, nv);
  const float inv = 1.0f / h[3];
  const float sx = h[0] * inv, sy = h[1] * inv, sz = h[2] * inv;
  vx.uvq[2] = std::fabs(inv);
  vx.uvq[3] = 0.0f;
  // In front of the camera (w < 0) and inside the GS's coordinate space.
  vx.out = !(h[3] < 0.0f && sx >= 0.0f && sx < kWaterGuardBand && sy >= 0.0f && sy < kWaterGuardBand &&
             std::isfinite(sz));
  vx.xyz[0] = Sat(sx * 16.0f, 65535.0);
  vx.xyz[1] = Sat(sy * 16.0f, 65535.0);
  vx.xyz[2] = Sat(sz, 16777215.0);
  vx.xyz[3] = 0;
  // Lights point toward their source: a surface turned to a light has
  // its normal along the light's direction.
  for (int c = 0; c < 3; ++c) {
    float v = sh.ambient[c];
    for (int l = 0; l < 4; ++l) {
      const float d = nv[0] * sh.lightDir[0][l] + nv[1] * sh.lightDir[1][l] + nv[2] * sh.lightDir[2][l];
      if (d > 0.0f) v += d * sh.lightColour[l][c];
    }
    vx.rgbf[c] = Sat(v, 255.0);
  }
  if (sh.fog) {
    vx.rgbf[3] = Sat(Clamp(sh.fogA * view[2] + sh.fogB, sh.fogLow, sh.fogHigh), 255.0);
  } else {
    vx.rgbf[3] = 255;
  }
  const auto& rf = sh.rf;
  if (kind == Kind::kFake) {
    // The loading screen's picture under rippling water: the screen
    // position into the picture, pushed aside by the view normal, so
    // the ripples bend it along the screen's own axes whatever way
    // the camera looks at the surface (flat water facing the camera
    // has n'x = n'y = 0 and is not bent).
    vx.uvq[0] = Clamp((sx + rf[0][0]) * rf[1][0] + nv[0] * rf[2][0], rf[0][2], rf[1][2]);
    vx.uvq[1] = Clamp((sy + rf[0][1]) * rf[1][1] + nv[1] * rf[2][1], rf[0][3], rf[1][3]);
  } else if (kind == Kind::kCascade) {
    // The screen position as a coordinate of the refracted image,
    // pushed aside by the surface's slope (0 on flat water).
    vx.uvq[0] = Clamp((sx + rf[0][0]) * rf[1][0] + n[0] * rf[2][0], rf[0][2], rf[1][2]);
    vx.uvq[1] = Clamp((sy + rf[0][1]) * rf[1][1] + n[2] * rf[2][1], rf[0][3], rf[1][3]);
  } else {
    // The view normal as a sphere map.
    vx.uvq[0] = (1.0f + nv[0]) * 0.5f;
    vx.uvq[1] = (1.0f - nv[1]) * 0.5f;
  }
}

// ---- the vertex work in lanes ----------------------------------------------------
// Four vertices at a time, each lane doing ShadeWaterVertex's float
// operations in the same order (the project builds with -ffp-contract=off:
// adds and multiplies one by one), comparisons as masks with the same NaN
// outcome, so every word is the same. ShadeWaterVertex stays as the
// reference the tests compare with.
thread_local bool g_waterLanes = true;

#if defined(__SSE2__)
constexpr uint32_t kWaterLaneInputs = (kBatchBufferQwords + 3) & ~3u;

// A batch's positions, normals and joint slots, a row per value, for
// loading four vertices at a time.
struct WaterLaneInputs {
  enum Row { kX, kY, kZ, kSlot, kN0, kN1, kN2, kRows };
  alignas(16) float rows[kRows][kWaterLaneInputs];
};

// A tag's inputs: position and normal slots of four vertices loaded as
// quadwords and turned into rows (the tag's last vertices one at a time);
// the S, T and alpha slots copied into the vertex records as the one-vertex
// walk copies them. The joint slot is bounded here, as there.
void GatherWaterInputs(const Vu1& vu, const WaterTag& t, uint32_t first, WaterLaneInputs& in, WaterVertex* verts) {
  using R = WaterLaneInputs;
  const __m128i slotMask = _mm_set1_epi32(0xFFFF);
  const __m128i maxJoints = _mm_set1_epi32(static_cast<int>(kMaxJoints));
  uint32_t i = 0;
  for (; i + 4 <= t.nloop; i += 4) {
    const uint32_t base = t.addr + 1 + i * t.nreg;
    __m128 q[4];
    for (uint32_t l = 0; l < 4; ++l) q[l] = _mm_loadu_ps(reinterpret_cast<const float*>(vu.Qword(base + l * t.nreg)));
    _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
    const uint32_t k = first + i;  // a tag's vertices start anywhere in the rows
    _mm_storeu_ps(&in.rows[R::kX][k], q[0]);
    _mm_storeu_ps(&in.rows[R::kY][k], q[1]);
    _mm_storeu_ps(&in.rows[R::kZ][k], q[2]);
    // slot < kMaxJoints ? slot : 0, on the low 16 bits (signed compare is
    // safe: both sides are below 2^16).
    const __m128i slot = _mm_and_si128(_mm_castps_si128(q[3]), slotMask);
    _mm_storeu_ps(&in.rows[R::kSlot][k], _mm_castsi128_ps(_mm_and_si128(slot, _mm_cmplt_epi32(slot, maxJoints))));
    for (uint32_t l = 0; l < 4; ++l) {
      q[l] = _mm_loadu_ps(reinterpret_cast<const float*>(vu.Qword(base + l * t.nreg + t.nreg - 1)));
    }
    _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
    _mm_storeu_ps(&in.rows[R::kN0][k], q[0]);
    _mm_storeu_ps(&in.rows[R::kN1][k], q[1]);
    _mm_storeu_ps(&in.rows[R::kN2][k], q[2]);
  }
  for (; i < t.nloop; ++i) {
    const uint32_t base = t.addr + 1 + i * t.nreg;
    float p[4], n[4];
    WaterLanes(vu, base, p);
    WaterLanes(vu, base + t.nreg - 1, n);
    uint32_t slot = vu.ReadU32(base, 3) & 0xFFFF;
    slot = slot < kMaxJoints ? slot : 0;
    const uint32_t k = first + i;
    in.rows[R::kX][k] = p[0];
    in.rows[R::kY][k] = p[1];
    in.rows[R::kZ][k] = p[2];
    std::memcpy(&in.rows[R::kSlot][k], &slot, 4);
    for (int c = 0; c < 3; ++c) in.rows[R::kN0 + c][k] = n[c];
  }
  for (i = 0; i < t.nloop; ++i) CopyStageInputs(vu, t, i, verts[first + i]);
}

inline __m128 Splat(float f) { return _mm_set1_ps(f); }
// mask ? a : b, lane by lane.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
// Point's and Direction's column j, added left to right as they add.
inline __m128 Dir(const __m128 col[4][4], int j, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, col[0][j]), _mm_mul_ps(y, col[1][j])), _mm_mul_ps(z, col[2][j]));
}
inline __m128 Pt(const __m128 col[4][4], int j, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(Dir(col, j, x, y, z), col[3][j]);
}
inline void Splats(const M4& m, __m128 col[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int j = 0; j < 4; ++j) col[r][j] = Splat(m.m[r][j]);
}
// Clamp's lanes: v < lo ? lo : (v > hi ? hi : v), a NaN kept, lo winning
// over a lower hi.
inline __m128 LaneClamp(__m128 v, __m128 lo, __m128 hi) {
  return Select(_mm_cmplt_ps(v, lo), lo, Select(_mm_cmpgt_ps(v, hi), hi, v));
}
// Sat's lanes for a max that is a float exactly and below 2^31: NaN and
// v <= 0 give 0, v >= max gives max, else the truncation (min and then
// truncation give the same integer as the double path's compare).
inline __m128i LaneSat(__m128 v, float max) {
  const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
  return _mm_and_si128(_mm_cvttps_epi32(_mm_min_ps(v, Splat(max))), _mm_castps_si128(positive));
}

// ShadeWaterVertex for `count` vertices whose inputs are in the rows (the
// last group's spare lanes hold copies of a real vertex); each vertex's
// joint is loaded in `joints`.
void ShadeWaterVerticesInLanes(const WaterShading& sh, const M4* joints, Kind kind, const WaterLaneInputs& in,
                               uint32_t count, WaterVertex* verts) {
  using R = WaterLaneInputs;
  const __m128 zero = _mm_setzero_ps();
  __m128 mv[4][4], toScreen[4][4];
  Splats(sh.mv, mv);
  Splats(sh.toScreen, toScreen);
  uint32_t splatSlot = ~0u;  // the joint whose splats `col` holds, if one
  __m128 col[4][4] = {};
  for (uint32_t k = 0; k < count; k += 4) {
    uint32_t slots[4];
    std::memcpy(slots, &in.rows[R::kSlot][k], sizeof slots);
    if (slots[0] == slots[1] && slots[0] == slots[2] && slots[0] == slots[3]) {
      if (splatSlot != slots[0]) {
        Splats(joints[slots[0]], col);
        splatSlot = slots[0];
      }
    } else {
      // Each lane's own matrix: its rows turned into columns.
      for (int r = 0; r < 4; ++r) {
        __m128 a = _mm_loadu_ps(joints[slots[0]].m[r]), b = _mm_loadu_ps(joints[slots[1]].m[r]),
               c = _mm_loadu_ps(joints[slots[2]].m[r]), d = _mm_loadu_ps(joints[slots[3]].m[r]);
        _MM_TRANSPOSE4_PS(a, b, c, d);
        col[r][0] = a;
        col[r][1] = b;
        col[r][2] = c;
        col[r][3] = d;
      }
      splatSlot = ~0u;
    }
    const __m128 x = _mm_load_ps(&in.rows[R::kX][k]), y = _mm_load_ps(&in.rows[R::kY][k]),
                 z = _mm_load_ps(&in.rows[R::kZ][k]);
    const __m128 n[3] = {_mm_load_ps(&in.rows[R::kN0][k]), _mm_load_ps(&in.rows[R::kN1][k]),
                         _mm_load_ps(&in.rows[R::kN2][k])};
    __m128 pm[3], nm[3], h[4], nv[3];
    for (int j = 0; j < 3; ++j) pm[j] = Pt(col, j, x, y, z);
    for (int j = 0; j < 3; ++j) nm[j] = Dir(col, j, n[0], n[1], n[2]);
    const __m128 view2 = Pt(mv, 2, pm[0], pm[1], pm[2]);
    for (int j = 0; j < 4; ++j) h[j] = Pt(toScreen, j, pm[0], pm[1], pm[2]);
    for (int j = 0; j < 3; ++j) nv[j] = Dir(mv, j, nm[0], nm[1], nm[2]);
    const __m128 inv = _mm_div_ps(Splat(1.0f), h[3]);
    const __m128 sx = _mm_mul_ps(h[0], inv), sy = _mm_mul_ps(h[1], inv), sz = _mm_mul_ps(h[2], inv);
    const __m128 q = _mm_andnot_ps(Splat(-0.0f), inv);
    const __m128 g = Splat(kWaterGuardBand);
    __m128 inside = _mm_and_ps(_mm_cmplt_ps(h[3], zero), _mm_cmpge_ps(sx, zero));
    inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmplt_ps(sx, g), _mm_cmpge_ps(sy, zero)));
    inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmplt_ps(sy, g), _mm_cmpeq_ps(_mm_sub_ps(sz, sz), zero)));
    const __m128i px = LaneSat(_mm_mul_ps(sx, Splat(16.0f)), 65535.0f);
    const __m128i py = LaneSat(_mm_mul_ps(sy, Splat(16.0f)), 65535.0f);
    const __m128i pz = LaneSat(sz, 16777215.0f);
    __m128 d[4];
    for (int l = 0; l < 4; ++l) {
      d[l] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nv[0], Splat(sh.lightDir[0][l])), _mm_mul_ps(nv[1], Splat(sh.lightDir[1][l]))),
                        _mm_mul_ps(nv[2], Splat(sh.lightDir[2][l])));
    }
    __m128i rgbf[4];
    for (int c = 0; c < 3; ++c) {
      __m128 v = Splat(sh.ambient[c]);
      for (int l = 0; l < 4; ++l) {
        v = Select(_mm_cmpgt_ps(d[l], zero), _mm_add_ps(v, _mm_mul_ps(d[l], Splat(sh.lightColour[l][c]))), v);
      }
      rgbf[c] = LaneSat(v, 255.0f);
    }
    rgbf[3] = _mm_set1_epi32(255);
    if (sh.fog) {
      const __m128 f = _mm_add_ps(_mm_mul_ps(Splat(sh.fogA), view2), Splat(sh.fogB));
      rgbf[3] = LaneSat(LaneClamp(f, Splat(sh.fogLow), Splat(sh.fogHigh)), 255.0f);
    }
    const auto& rf = sh.rf;
    __m128 u, v;
    if (kind == Kind::kPlain) {
      u = _mm_mul_ps(_mm_add_ps(Splat(1.0f), nv[0]), Splat(0.5f));
      v = _mm_mul_ps(_mm_sub_ps(Splat(1.0f), nv[1]), Splat(0.5f));
    } else {
      // The fake refraction bends by the view normal, the cascade by the
      // model normal's x and z.
      const __m128 bu = kind == Kind::kFake ? nv[0] : n[0];
      const __m128 bv = kind == Kind::kFake ? nv[1] : n[2];
      u = _mm_add_ps(_mm_mul_ps(_mm_add_ps(sx, Splat(rf[0][0])), Splat(rf[1][0])), _mm_mul_ps(bu, Splat(rf[2][0])));
      v = _mm_add_ps(_mm_mul_ps(_mm_add_ps(sy, Splat(rf[0][1])), Splat(rf[1][1])), _mm_mul_ps(bv, Splat(rf[2][1])));
      u = LaneClamp(u, Splat(rf[0][2]), Splat(rf[1][2]));
      v = LaneClamp(v, Splat(rf[0][3]), Splat(rf[1][3]));
    }
    // Rows of four turned into each vertex's groups.
    const uint32_t lanes = count - k < 4 ? count - k : 4;
    __m128 a0 = u, a1 = v, a2 = q, a3 = zero;
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    __m128 b0 = _mm_castsi128_ps(rgbf[0]), b1 = _mm_castsi128_ps(rgbf[1]), b2 = _mm_castsi128_ps(rgbf[2]),
           b3 = _mm_castsi128_ps(rgbf[3]);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    __m128 c0 = _mm_castsi128_ps(px), c1 = _mm_castsi128_ps(py), c2 = _mm_castsi128_ps(pz), c3 = zero;
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 uvq[4] = {a0, a1, a2, a3}, rgb[4] = {b0, b1, b2, b3}, xyz[4] = {c0, c1, c2, c3};
    const int outs = ~_mm_movemask_ps(inside);
    for (uint32_t l = 0; l < lanes; ++l) {
      WaterVertex& vx = verts[k + l];
      _mm_storeu_ps(vx.uvq, uvq[l]);
      _mm_storeu_ps(reinterpret_cast<float*>(vx.rgbf), rgb[l]);
      _mm_storeu_ps(reinterpret_cast<float*>(vx.xyz), xyz[l]);
      vx.out = ((outs >> l) & 1) != 0;
    }
  }
}
#endif  // __SSE2__

bool s_badBatch = false;
bool s_badStage = false;

}  // namespace

void ResetWaterProgramLog() {
  s_badBatch = false;
  s_badStage = false;
}

void SetWaterVertexLanes(bool on) { g_waterLanes = on; }

namespace {

// One vertex's words of a pass into the slots its tag's register list
// names, in the order the registers are written (texture coordinate,
// colour, position: a list naming one slot twice keeps the last). Stores
// only, of values ShadeWaterVertex made (left without coverage hooks in the
// fuzzing build, as it is).
void PutWaterVertex(Vu1& vu, const WaterTag& t, uint32_t base, const WaterVertex& vx, int pass, Kind kind) {
  if (t.slotSt >= 0) {
    uint32_t* q = vu.Qword(base + static_cast<uint32_t>(t.slotSt));
    if (pass == 0 && kind != Kind::kPlain) {
      PutF(q, 0, vx.uvq[0]);
      PutF(q, 1, vx.uvq[1]);
      PutF(q, 2, 1.0f);
    } else if (pass == 0) {
      PutF(q, 0, vx.uvq[0] * vx.uvq[2]);
      PutF(q, 1, vx.uvq[1] * vx.uvq[2]);
      PutF(q, 2, vx.uvq[2]);
    } else {
      const int s = pass;  // stage slot 1 or 2
      PutF(q, 0, vx.st[s][0] * vx.uvq[2]);
      PutF(q, 1, vx.st[s][1] * vx.uvq[2]);
      PutF(q, 2, vx.uvq[2]);
    }
    q[3] = 0;
  }
  uint32_t* c = vu.Qword(base + static_cast<uint32_t>(t.slotRgba));
  c[0] = vx.rgbf[0];
  c[1] = vx.rgbf[1];
  c[2] = vx.rgbf[2];
  c[3] = Sat(vx.alpha[pass == 0 ? 0 : pass], 255.0);
  uint32_t* xyz = vu.Qword(base + static_cast<uint32_t>(t.slotXyz));
  xyz[0] = vx.xyz[0];
  xyz[1] = vx.xyz[1];
  xyz[2] = vx.xyz[2] << 4;
  xyz[3] = vx.rgbf[3] << 4 | uint32_t{vx.kickOut} << 15;
}

void RunBatch(Vu1& vu, Kind kind) {
  const bool refraction = kind == Kind::kCascade;
  // The tags of the batch, each inside the buffer, up to EOP.
  std::array<WaterTag, kMaxWaterTags> tags;
  uint32_t numTags = 0;
  const uint32_t top = vu.Top();
  for (uint32_t pos = 0;;) {
    if (pos >= kBatchBufferQwords || numTags == kMaxWaterTags) {
      LogOnce(s_badBatch, "a batch with no end inside its buffer: not drawn");
      return;
    }
    WaterTag t;
    t.addr = top + pos;
    t.tag = LoadGifTag(vu.Qword(t.addr));
    t.nreg = t.tag.nreg();
    t.nloop = t.tag.nloop();
    const uint32_t span = 1 + t.nloop * t.nreg;
    const uint32_t minRegs = refraction ? 5u : 3u;
    if (t.tag.flg() != 0 || t.nreg < minRegs || t.nreg > 5 || span > kBatchBufferQwords - pos) {
      LogOnce(s_badBatch, "a batch that is not a water vertex packet inside its buffer: not drawn");
      return;
    }
    for (uint32_t r = 0; r < t.nreg; ++r) {
      const uint32_t d = t.tag.reg(r);
      if (d == kRegStDesc && t.slotSt < 0) t.slotSt = static_cast<int>(r);
      if (d == kRegRgbaqDesc && t.slotRgba < 0) t.slotRgba = static_cast<int>(r);
      if ((d == kRegXyzf2Desc || d == kRegXyz2Desc) && t.slotXyz < 0) t.slotXyz = static_cast<int>(r);
    }
    if (t.nloop > 0 && (t.slotXyz < 0 || t.slotRgba < 0)) {
      LogOnce(s_badBatch, "a water batch without colour and position registers: not drawn");
      return;
    }
    tags[numTags++] = t;
    pos += span;
    if (t.tag.eop()) break;
  }

  // What the camera, the frame and the surface handed over.
  WaterShading sh;
  sh.mv = Load(vu, kModelView);
  sh.toScreen = Mul(sh.mv, Load(vu, kScreenMatrix));
  float lanes[4];
  WaterLanes(vu, kLights, lanes);
  for (int c = 0; c < 3; ++c) sh.ambient[c] = lanes[c];
  for (int l = 0; l < 4; ++l) {
    WaterLanes(vu, kLights + 1 + static_cast<uint32_t>(l), lanes);
    for (int c = 0; c < 3; ++c) sh.lightColour[l][c] = lanes[c];
  }
  for (int a = 0; a < 3; ++a) WaterLanes(vu, kLights + 5 + static_cast<uint32_t>(a), sh.lightDir[a]);
  sh.fog = false;
  for (uint32_t q = 0; q < 2; ++q)
    for (int l = 0; l < 4; ++l) sh.fog = sh.fog || vu.ReadU32(kFog + q, l) != 0;
  sh.fogLow = vu.ReadF(kFog, 0);
  sh.fogHigh = vu.ReadF(kFog, 1);
  sh.fogA = vu.ReadF(kFog, 3);
  sh.fogB = vu.ReadF(kFog + 1, 3);
  for (uint32_t i = 0; i < 3; ++i) WaterLanes(vu, kRefraction + i, sh.rf[i]);
  const bool fog = sh.fog;

  // On the heap, one buffer per thread: a static thread-local array would
  // grow every thread's static TLS block, which threads created with small
  // stacks (an audio thread) cannot hold.
  static thread_local std::vector<WaterVertex> verts;
  if (verts.size() < kBatchBufferQwords) verts.resize(kBatchBufferQwords);
  std::array<M4, kMaxJoints> joints;
  std::array<bool, kMaxJoints> jointLoaded{};
  auto useJoint = [&](uint32_t slot) {
    if (!jointLoaded[slot]) {
      joints[slot] = Load(vu, kJoints + 4 * slot);
      jointLoaded[slot] = true;
    }
  };
  uint32_t numVertices = 0;
  for (uint32_t ti = 0; ti < numTags; ++ti) numVertices += tags[ti].nloop;
#if defined(__SSE2__)
  if (g_waterLanes) {
    static thread_local std::unique_ptr<WaterLaneInputs> lanes;
    if (!lanes) lanes = std::make_unique<WaterLaneInputs>();
    uint32_t first = 0;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      GatherWaterInputs(vu, tags[ti], first, *lanes, verts.data());
      first += tags[ti].nloop;
    }
    // The last group's spare lanes work on copies of the last vertex.
    for (uint32_t k = numVertices; k % 4 != 0; ++k) {
      for (auto& row : lanes->rows) row[k] = row[k - 1];
    }
    for (uint32_t k = 0; k < numVertices; ++k) {
      uint32_t slot;
      std::memcpy(&slot, &lanes->rows[WaterLaneInputs::kSlot][k], 4);
      useJoint(slot);
    }
    ShadeWaterVerticesInLanes(sh, joints.data(), kind, *lanes, numVertices, verts.data());
  } else
#endif
  {
    uint32_t firstOfTag = 0;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      const WaterTag& t = tags[ti];
      for (uint32_t i = 0; i < t.nloop; ++i) {
        WaterVertex& vx = verts[firstOfTag + i];
        const uint32_t base = t.addr + 1 + i * t.nreg;
        // Inputs by position.
        float p[4], n[4];
        WaterLanes(vu, base, p);
        uint32_t slot = vu.ReadU32(base, 3) & 0xFFFF;
        slot = slot < kMaxJoints ? slot : 0;
        WaterLanes(vu, base + t.nreg - 1, n);
        CopyStageInputs(vu, t, i, vx);
        useJoint(slot);
        ShadeWaterVertex(sh, joints[slot], kind, p, n, vx);
      }
      firstOfTag += t.nloop;
    }
  }
  // A strip's triangle is dropped when any of its three vertices is out.
  {
    uint32_t first = 0;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      const WaterTag& t = tags[ti];
      for (uint32_t k = 0; k < t.nloop; ++k) {
        WaterVertex& kv = verts[first + k];
        kv.kickOut = kv.out || (k >= 1 && verts[first + k - 1].out) || (k >= 2 && verts[first + k - 2].out);
      }
      first += t.nloop;
    }
  }

  // Passes: the water itself, then for the cascade program each material
  // stage whose command packet is one PACKED packet of at most 8 registers.
  auto draw = [&](int pass) {
    uint32_t first = 0;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      const WaterTag& t = tags[ti];
      GifTag out = t.tag;
      uint32_t prim = t.tag.prim();
      if (fog) prim |= kPrimFge;
      if (pass > 0) prim |= kPrimAbe;
      out.setPrim(prim);
      StoreGifTag(vu.Qword(t.addr), out);
      for (uint32_t i = 0; i < t.nloop; ++i) {
        const WaterVertex& vx = verts[first + i];
        PutWaterVertex(vu, t, t.addr + 1 + i * t.nreg, vx, pass, kind);
      }
      first += t.nloop;
    }
    vu.Kick(tags[0].addr);
  };
  draw(0);
  if (!refraction) return;
  for (int stage = 0; stage < 3; ++stage) {
    const GifTag st = LoadGifTag(vu.Qword(kStageCommands[stage]));
    if (st.nloop() == 0 && st.eop()) continue;  // an empty stage
    if (st.flg() != 0 || !st.eop() || st.nloop() * st.nreg() > kStageCommandQwords - 1) {
      if (st.lo != 0 || st.hi != 0) LogOnce(s_badStage, "material stage commands that are not one packet: stage not drawn");
      continue;
    }
    vu.Kick(kStageCommands[stage]);
    draw(stage == 0 ? 1 : 2);
  }
}

}  // namespace

void RunWaterBatch(Vu1& vu, bool refraction) { RunBatch(vu, refraction ? Kind::kCascade : Kind::kPlain); }

void RunFakeRefractionBatch(Vu1& vu) { RunBatch(vu, Kind::kFake); }

}  // namespace platform::gs::vuprograms

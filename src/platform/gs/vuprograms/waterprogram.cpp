#include "platform/gs/vuprograms/waterprogram.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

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

struct WaterVertex {
  float st[3][2];   // the S, T sent in slot 1 and the two stage slots
  float alpha[3];   // their w
  float uvWater[2]; // sphere-map or refracted coordinates
  float q;
  uint32_t rgb[3];
  uint32_t x, y, z, fog;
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
  vx.q = std::fabs(inv);
  // In front of the camera (w < 0) and inside the GS's coordinate space.
  vx.out = !(h[3] < 0.0f && sx >= 0.0f && sx < kWaterGuardBand && sy >= 0.0f && sy < kWaterGuardBand &&
             std::isfinite(sz));
  vx.x = Sat(sx * 16.0f, 65535.0);
  vx.y = Sat(sy * 16.0f, 65535.0);
  vx.z = Sat(sz, 16777215.0);
  // Lights point toward their source: a surface turned to a light has
  // its normal along the light's direction.
  for (int c = 0; c < 3; ++c) {
    float v = sh.ambient[c];
    for (int l = 0; l < 4; ++l) {
      const float d = nv[0] * sh.lightDir[0][l] + nv[1] * sh.lightDir[1][l] + nv[2] * sh.lightDir[2][l];
      if (d > 0.0f) v += d * sh.lightColour[l][c];
    }
    vx.rgb[c] = Sat(v, 255.0);
  }
  if (sh.fog) {
    vx.fog = Sat(Clamp(sh.fogA * view[2] + sh.fogB, sh.fogLow, sh.fogHigh), 255.0);
  } else {
    vx.fog = 255;
  }
  const auto& rf = sh.rf;
  if (kind == Kind::kFake) {
    // The loading screen's picture under rippling water: the screen
    // position into the picture, pushed aside by the view normal, so
    // the ripples bend it along the screen's own axes whatever way
    // the camera looks at the surface (flat water facing the camera
    // has n'x = n'y = 0 and is not bent).
    vx.uvWater[0] = Clamp((sx + rf[0][0]) * rf[1][0] + nv[0] * rf[2][0], rf[0][2], rf[1][2]);
    vx.uvWater[1] = Clamp((sy + rf[0][1]) * rf[1][1] + nv[1] * rf[2][1], rf[0][3], rf[1][3]);
  } else if (kind == Kind::kCascade) {
    // The screen position as a coordinate of the refracted image,
    // pushed aside by the surface's slope (0 on flat water).
    vx.uvWater[0] = Clamp((sx + rf[0][0]) * rf[1][0] + n[0] * rf[2][0], rf[0][2], rf[1][2]);
    vx.uvWater[1] = Clamp((sy + rf[0][1]) * rf[1][1] + n[2] * rf[2][1], rf[0][3], rf[1][3]);
  } else {
    // The view normal as a sphere map.
    vx.uvWater[0] = (1.0f + nv[0]) * 0.5f;
    vx.uvWater[1] = (1.0f - nv[1]) * 0.5f;
  }
}

bool s_badBatch = false;
bool s_badStage = false;

}  // namespace

void ResetWaterProgramLog() {
  s_badBatch = false;
  s_badStage = false;
}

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
      PutF(q, 0, vx.uvWater[0]);
      PutF(q, 1, vx.uvWater[1]);
      PutF(q, 2, 1.0f);
    } else if (pass == 0) {
      PutF(q, 0, vx.uvWater[0] * vx.q);
      PutF(q, 1, vx.uvWater[1] * vx.q);
      PutF(q, 2, vx.q);
    } else {
      const int s = pass;  // stage slot 1 or 2
      PutF(q, 0, vx.st[s][0] * vx.q);
      PutF(q, 1, vx.st[s][1] * vx.q);
      PutF(q, 2, vx.q);
    }
    q[3] = 0;
  }
  uint32_t* c = vu.Qword(base + static_cast<uint32_t>(t.slotRgba));
  c[0] = vx.rgb[0];
  c[1] = vx.rgb[1];
  c[2] = vx.rgb[2];
  c[3] = Sat(vx.alpha[pass == 0 ? 0 : pass], 255.0);
  uint32_t* xyz = vu.Qword(base + static_cast<uint32_t>(t.slotXyz));
  xyz[0] = vx.x;
  xyz[1] = vx.y;
  xyz[2] = vx.z << 4;
  xyz[3] = vx.fog << 4 | uint32_t{vx.kickOut} << 15;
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
  uint32_t firstOfTag = 0;
  for (uint32_t ti = 0; ti < numTags; ++ti) {
    const WaterTag& t = tags[ti];
    for (uint32_t i = 0; i < t.nloop; ++i) {
      WaterVertex& vx = verts[firstOfTag + i];
      const uint32_t base = t.addr + 1 + i * t.nreg;
      // Inputs by position.
      float p[4], n[4], st[4];
      WaterLanes(vu, base, p);
      uint32_t slot = vu.ReadU32(base, 3) & 0xFFFF;
      slot = slot < kMaxJoints ? slot : 0;
      WaterLanes(vu, base + t.nreg - 1, n);
      const uint32_t stSlots = t.nreg - 2;  // slot 1 and the stage slots
      for (uint32_t s = 0; s < 3; ++s) {
        WaterLanes(vu, base + 1 + (s < stSlots ? s : 0), st);
        vx.st[s][0] = st[0];
        vx.st[s][1] = st[1];
        vx.alpha[s] = st[3];
      }
      if (!jointLoaded[slot]) {
        joints[slot] = Load(vu, kJoints + 4 * slot);
        jointLoaded[slot] = true;
      }
      ShadeWaterVertex(sh, joints[slot], kind, p, n, vx);
    }
    firstOfTag += t.nloop;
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

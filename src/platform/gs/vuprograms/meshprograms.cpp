#include "platform/gs/vuprograms/meshprograms.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/dmastatus.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "platform/gs/vuprograms/waterprogram.h"

namespace platform::gs {
namespace vuprograms {
namespace {

using namespace meshdata;

// ---- log ------------------------------------------------------------------
enum LogKind : int { kLogMissing = 0, kLogBadBatch, kLogBadStage, kNumLogKinds };
std::array<std::array<bool, kNumLogKinds>, kNumMeshPrograms + 1> g_logged{};
thread_local uint64_t g_clipViolations = 0;

const char* PacketName(const Variant& v) {
  return v.index >= 0 ? kMeshPrograms[v.index].packet : "(no packet)";
}

void LogOnce(const Variant& v, LogKind kind, const char* what) {
  const int slot = v.index >= 0 ? v.index : kNumMeshPrograms;
  if (g_logged[slot][kind]) return;
  g_logged[slot][kind] = true;
  FrontEndLog("micro program %s (format 0x%x): %s", PacketName(v), v.format, what);
}

// ---- arithmetic -------------------------------------------------------------
struct Mat4 {
  float m[4][4];
};

Mat4 LoadMatrix(const Vu1& vu, uint32_t addr) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) r.m[i][j] = vu.ReadF(addr + i, j);
  }
  return r;
}

// Row vectors: v * (a * b) = (v * a) * b.
Mat4 Mul(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

void ApplyPoint(const Mat4& m, float x, float y, float z, float out[4]) {
  for (int j = 0; j < 4; ++j) out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
}

void ApplyDirection(const Mat4& m, const float in[3], float out[3]) {
  for (int j = 0; j < 3; ++j) out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j];
}

float Dot3(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalize(float v[3]) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f && std::isfinite(len)) {
    for (int i = 0; i < 3; ++i) v[i] /= len;
  }
}

// Float to unsigned with saturation, as the unit's conversions: NaN gives 0.
uint32_t Saturate(float v, double max) {
  const double d = v;
  if (!(d > 0.0)) return 0;
  if (d >= max) return static_cast<uint32_t>(max);
  return static_cast<uint32_t>(d);  // truncation toward zero
}

// ---- batch state ----------------------------------------------------------------
constexpr uint32_t kMaxTags = 32;
constexpr uint32_t kMaxVertices = kBatchBufferQwords;
constexpr int kUvScroll = 4;
constexpr int kUvEnv = 5;

struct Tag {
  uint32_t addr = 0;  // VU1 address of the tag
  GifTag tag;
  uint32_t nreg = 0;
  uint32_t nloop = 0;
  uint32_t primType = kPrimTriStrip;
  uint32_t first = 0;  // index of its first vertex in the batch
  int slotSt = -1, slotRgba = -1, slotXyz = -1, slotAd = -1, slotNop = -1;
  uint32_t xyzDesc = kRegXyzf2Desc;
};

// The fields the lanes write together sit in fours.
struct Vertex {
  float s[4];         // GS position x, y, z, and Q = 1 / |w|
  float c[4];         // canonical position (clipping formats)
  float h[4];         // GS position before the divide by w
  float uv[6][2];     // layers 0-3, scroll, environment
  uint32_t rgba[4];
  uint32_t xyzf[4];   // the XYZF2 words of s[0-2] and fog, without ADC
  uint32_t st0[4];    // the ST slot of a layer-0 pass: S, T, Q, 0
  float m[3];         // model position (the one-vertex path)
  uint32_t fog;
  bool out;           // outside the guard band or the depth range
  bool kickBack;      // the primitive this vertex kicks faces away
  bool kickFront;
  bool kickOut;       // the primitive this vertex kicks has a vertex out
};

struct Ad {
  uint64_t value;
  uint64_t reg;
};

struct Pass {
  int uv = 0;                // 0-3 layer, kUvScroll, kUvEnv
  bool blend = false;
  bool cullBack = false;
  bool cullFront = false;
  bool materialColour = false;
  bool fixedColour = false;  // every vertex takes fixedRgba
  uint32_t fixedRgba[4] = {0, 0, 0, 0};
  int numRegs = 0;
  Ad regs[3] = {};
  int stage = -1;            // kick this material stage's commands first
};

Ad AdFrom(const Vu1& vu, uint32_t addr) {
  const uint32_t* q = vu.Qword(addr);
  return Ad{uint64_t{q[0]} | uint64_t{q[1]} << 32, uint64_t{q[2] & 0xFF}};
}

void KickRegisters(Vu1& vu, const Ad* regs, int n) {
  if (n <= 0) return;
  GifTag t;
  t.lo = uint64_t(n) | uint64_t{1} << 15 | uint64_t{1} << 60;
  t.hi = kRegAdDesc;
  StoreGifTag(vu.Qword(kWorkArea), t);
  for (int i = 0; i < n; ++i) {
    uint32_t* q = vu.Qword(kWorkArea + 1 + static_cast<uint32_t>(i));
    q[0] = static_cast<uint32_t>(regs[i].value);
    q[1] = static_cast<uint32_t>(regs[i].value >> 32);
    q[2] = static_cast<uint32_t>(regs[i].reg);
    q[3] = 0;
  }
  vu.Kick(kWorkArea);
}

// The vertices of the primitive that vertex k of a run kicks, or 0 when it
// kicks none.
int PrimitiveOf(uint32_t type, uint32_t k, uint32_t v[3]) {
  switch (type) {
    case kPrimPoint:
      v[0] = k;
      return 1;
    case kPrimLine:
    case kPrimSprite:
      if (k % 2 == 0) return 0;
      v[0] = k - 1;
      v[1] = k;
      return 2;
    case kPrimLineStrip:
      if (k == 0) return 0;
      v[0] = k - 1;
      v[1] = k;
      return 2;
    case kPrimTriangle:
      if (k % 3 != 2) return 0;
      v[0] = k - 2;
      v[1] = k - 1;
      v[2] = k;
      return 3;
    case kPrimTriStrip:
      if (k < 2) return 0;
      // Every second triangle of a strip is wound the other way round.
      v[0] = (k % 2 == 0) ? k - 2 : k - 1;
      v[1] = (k % 2 == 0) ? k - 1 : k - 2;
      v[2] = k;
      return 3;
    case kPrimTriFan:
      if (k < 2) return 0;
      v[0] = 0;
      v[1] = k - 1;
      v[2] = k;
      return 3;
    default:
      return 0;
  }
}

// Reads the GIF tags of the batch at TOP. False for a batch that does not
// fit the buffer, has no EOP within it, is not PACKED or has no position
// slot.
bool ParseBatch(const Vu1& vu, std::array<Tag, kMaxTags>& tags, uint32_t& numTags,
                uint32_t& numVertices) {
  const uint32_t top = vu.Top();
  uint32_t pos = 0;
  numTags = 0;
  numVertices = 0;
  for (;;) {
    if (pos >= kBatchBufferQwords || numTags == kMaxTags) return false;
    Tag t;
    t.addr = top + pos;
    t.tag = LoadGifTag(vu.Qword(t.addr));
    if (t.tag.flg() != 0) return false;
    t.nreg = t.tag.nreg();
    t.nloop = t.tag.nloop();
    const uint32_t span = 1 + t.nloop * t.nreg;
    if (span > kBatchBufferQwords - pos) return false;
    for (uint32_t r = 0; r < t.nreg; ++r) {
      const uint32_t d = t.tag.reg(r);
      const int slot = static_cast<int>(r);
      if (d == kRegStDesc && t.slotSt < 0) t.slotSt = slot;
      if (d == kRegRgbaqDesc && t.slotRgba < 0) t.slotRgba = slot;
      if ((d == kRegXyzf2Desc || d == kRegXyz2Desc || d == 0xC || d == 0xD) && t.slotXyz < 0) {
        t.slotXyz = slot;
        t.xyzDesc = d;
      }
      if (d == kRegAdDesc && t.slotAd < 0) t.slotAd = slot;
      if (d == kRegNopDesc && t.slotNop < 0) t.slotNop = slot;
    }
    if (t.nloop > 0 && t.slotXyz < 0) return false;
    t.primType = t.tag.pre() ? (t.tag.prim() & 7) : kPrimTriStrip;
    t.first = numVertices;
    numVertices += t.nloop;
    tags[numTags++] = t;
    pos += span;
    if (t.tag.eop()) return true;
  }
}

struct Frame {
  Mat4 modelView;
  Mat4 toScreen;     // model to GS space
  Mat4 canonical;    // view to canonical space
  Mat4 screen;       // view to GS space
  Mat4 stencil;
  Mat4 normal;       // model normal to view space (rows 0-2)
  float lightUnit[4][3];  // the light directions, normalised (alternative lighting)
  bool shadowOk = false;  // flat shadow: light 0 lights the model's y = 0 from above
  float shadowDir[3];     // flat shadow: light 0's direction in model space
  std::array<Mat4, kMaxJoints> joints;  // each loaded by the first vertex that names it
  uint64_t jointsLoaded = 0;             // bit j: joints[j] is loaded
  float ambient[3];
  float lightColour[4][3];
  float lightDir[3][4];  // transposed, as uploaded
  float material[4];
  float texOffset[2];
  float scroll[2];
  float stencilLight[3];
  bool fog = false;
  float fogLow = 0, fogHigh = 0, fogA = 0, fogB = 0;
};

static_assert(kMaxJoints <= 64, "a bit a joint in Frame::jointsLoaded");

// The joint a vertex names (one past the last reads joint 0), loaded once a
// batch.
uint32_t UseJoint(Frame& f, const Vu1& vu, uint32_t j) {
  j = j < kMaxJoints ? j : 0;
  if ((f.jointsLoaded >> j & 1) == 0) {
    f.joints[j] = LoadMatrix(vu, kJoints + 4 * j);
    f.jointsLoaded |= uint64_t{1} << j;
  }
  return j;
}

void LoadFrame(const Variant& v, const Vu1& vu, Frame& f) {
  f.modelView = LoadMatrix(vu, kModelView);
  f.screen = LoadMatrix(vu, kScreenMatrix);
  f.toScreen = Mul(f.modelView, f.screen);
  f.canonical = LoadMatrix(vu, kCanonicalMatrix);
  f.normal = f.modelView;
  if (!v.normalizeNormals && !v.shadowVolume) {
    // Undo the frame's scale: normal * inverse scale * model-view.
    float inv[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) inv[i][j] = vu.ReadF(kInverseScale + i, j);
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        f.normal.m[i][j] = inv[i][0] * f.modelView.m[0][j] + inv[i][1] * f.modelView.m[1][j] +
                         inv[i][2] * f.modelView.m[2][j];
      }
    }
  }
  for (int c = 0; c < 3; ++c) f.ambient[c] = vu.ReadF(kLights, c);
  for (int l = 0; l < 4; ++l) {
    for (int c = 0; c < 3; ++c) f.lightColour[l][c] = vu.ReadF(kLights + 1 + l, c);
  }
  for (int a = 0; a < 3; ++a) {
    for (int l = 0; l < 4; ++l) f.lightDir[a][l] = vu.ReadF(kLights + 5 + a, l);
  }
  for (int l = 0; l < 4; ++l) {
    for (int a = 0; a < 3; ++a) f.lightUnit[l][a] = f.lightDir[a][l];
    Normalize(f.lightUnit[l]);
  }
  if (v.flatShadow) {
    // Light 0's direction in model space: the view direction through the
    // inverse of the model-view matrix's 3 x 3 part.
    const float (*m)[4] = f.modelView.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    float inv[3][3] = {
        {c00, m[0][2] * m[2][1] - m[0][1] * m[2][2], m[0][1] * m[1][2] - m[0][2] * m[1][1]},
        {c01, m[0][0] * m[2][2] - m[0][2] * m[2][0], m[0][2] * m[1][0] - m[0][0] * m[1][2]},
        {c02, m[0][1] * m[2][0] - m[0][0] * m[2][1], m[0][0] * m[1][1] - m[0][1] * m[1][0]},
    };
    const float l[3] = {f.lightDir[0][0], f.lightDir[1][0], f.lightDir[2][0]};
    for (int j = 0; j < 3; ++j) {
      f.shadowDir[j] = (l[0] * inv[0][j] + l[1] * inv[1][j] + l[2] * inv[2][j]) / det;
    }
    const float len = std::sqrt(Dot3(f.shadowDir, f.shadowDir));
    f.shadowOk = std::isfinite(len) && len > 0.0f && f.shadowDir[1] > 1e-4f * len;
  }
  for (int c = 0; c < 4; ++c) f.material[c] = vu.ReadF(kMaterialColour, c);
  f.texOffset[0] = vu.ReadF(kTextureOffset, 0);
  f.texOffset[1] = vu.ReadF(kTextureOffset, 1);
  f.scroll[0] = vu.ReadF(kScroll, 0);
  f.scroll[1] = vu.ReadF(kScroll, 2);
  if (v.shadowVolume) {
    f.stencil = LoadMatrix(vu, kStencilMatrix);
    for (int i = 0; i < 3; ++i) f.stencilLight[i] = vu.ReadF(kStencilLight, i);
  }
  // The first-kick fragment clears the fog block for every mesh; only a fog
  // mesh sets it. An all-zero block is "no fog".
  bool any = false;
  for (uint32_t q = 0; q < 2; ++q) {
    for (int l = 0; l < 4; ++l) any = any || vu.ReadU32(kFog + q, l) != 0;
  }
  f.fog = any && !v.noFog && !v.shadowVolume;
  f.fogLow = vu.ReadF(kFog, 0);
  f.fogHigh = vu.ReadF(kFog, 1);
  f.fogA = vu.ReadF(kFog, 3);
  f.fogB = vu.ReadF(kFog + 1, 3);
}

// ---- the frame kept from batch to batch ---------------------------------------------
// A mesh's batches share its frame, so LoadFrame's matrix product, its
// normalised lights and its reads are made once a frame, not once a batch:
// the frame of the batch before on this thread is taken again while every
// quadword LoadFrame reads and every variant bit steering it stands.
struct FrameRun {
  uint32_t first, count;  // quadwords
};
constexpr FrameRun kFrameRuns[] = {
    {kModelView, 10},      // the model-view and screen matrices, the fog block
    {kScroll, 13},         // the scroll, the inverse scale, the light block
    {kStencilMatrix, 7},   // the stencil matrix and light, the texture offset, the material
    {kCanonicalMatrix, 4},
};
constexpr uint32_t FrameRunQwords() {
  uint32_t n = 0;
  for (const FrameRun& r : kFrameRuns) n += r.count;
  return n;
}
constexpr uint32_t kFrameRunQwords = FrameRunQwords();
constexpr bool InFrameRuns(uint32_t first, uint32_t count) {
  for (const FrameRun& r : kFrameRuns) {
    if (first >= r.first && first + count <= r.first + r.count) return true;
  }
  return false;
}
// Each run is read as one piece of memory, so none may wrap.
static_assert(kCanonicalMatrix + 4 <= Vu1::kDataQwords && kStencilMatrix + 7 <= Vu1::kDataQwords);
static_assert(InFrameRuns(kModelView, 4) && InFrameRuns(kScreenMatrix, 4) && InFrameRuns(kFog, 2) &&
                  InFrameRuns(kScroll, 1) && InFrameRuns(kInverseScale, 3) && InFrameRuns(kLights, 8) &&
                  InFrameRuns(kStencilMatrix, 4) && InFrameRuns(kStencilLight, 1) &&
                  InFrameRuns(kTextureOffset, 1) && InFrameRuns(kMaterialColour, 1) &&
                  InFrameRuns(kCanonicalMatrix, 4),
              "every quadword LoadFrame reads is in the frame's key");

struct KeptFrame {
  bool valid = false;
  uint32_t variantBits = 0;
  alignas(16) uint32_t words[kFrameRunQwords * 4];
  Frame frame;
};

thread_local bool g_frameReuse = true;

// The variant's bits LoadFrame reads.
uint32_t FrameVariantBits(const Variant& v) {
  return uint32_t{v.normalizeNormals} | uint32_t{v.shadowVolume} << 1 | uint32_t{v.flatShadow} << 2 |
         uint32_t{v.noFog} << 3;
}

// This batch's frame, its joints not yet loaded.
Frame& FrameOf(const Variant& v, const Vu1& vu) {
  static thread_local std::unique_ptr<KeptFrame> kept;
  if (!kept) kept = std::make_unique<KeptFrame>();
  KeptFrame& k = *kept;
  const uint32_t bits = FrameVariantBits(v);
  bool same = g_frameReuse && k.valid && k.variantBits == bits;
  uint32_t* w = k.words;
  for (const FrameRun& r : kFrameRuns) {
    const std::size_t bytes = std::size_t{r.count} * 16;
    const uint32_t* q = vu.Qword(r.first);
    if (same) same = std::memcmp(w, q, bytes) == 0;
    if (!same) std::memcpy(w, q, bytes);
    w += r.count * 4;
  }
  if (!same) {
    k.frame.shadowOk = false;  // set by LoadFrame for a flat shadow alone
    LoadFrame(v, vu, k.frame);
    k.variantBits = bits;
    k.valid = true;
  }
  k.frame.jointsLoaded = 0;  // the joints are not in the key: each batch loads those it names
  return k.frame;
}

void Colour(const Variant& v, const Frame& f, const float n[3], const float view[4],
            const uint32_t vc[4], uint32_t out[4]) {
  if (v.shadowVolume || v.flatShadow) {
    // Shadow materials upload their colour unscaled (0..255).
    for (int c = 0; c < 4; ++c) out[c] = Saturate(f.material[c], 255.0);
    return;
  }
  float light[3] = {128.0f, 128.0f, 128.0f};
  float d[4] = {0, 0, 0, 0};
  if (v.lit || v.specular) {
    for (int l = 0; l < 4; ++l) {
      d[l] = n[0] * f.lightDir[0][l] + n[1] * f.lightDir[1][l] + n[2] * f.lightDir[2][l];
    }
  }
  if (v.lit) {
    float in[4];
    // The light's direction points toward its source: a face turned
    // towards it has its normal along it.
    for (int l = 0; l < 4; ++l) in[l] = d[l] > 0.0f ? d[l] : 0.0f;
    for (int c = 0; c < 3; ++c) {
      light[c] = f.ambient[c] + in[0] * f.lightColour[0][c] + in[1] * f.lightColour[1][c] +
                 in[2] * f.lightColour[2][c] + in[3] * f.lightColour[3][c];
    }
  }
  float extra[3] = {0, 0, 0};
  if (v.specular || v.rim) {
    float nn[3] = {n[0], n[1], n[2]};
    Normalize(nn);
    float e[3] = {-view[0], -view[1], -view[2]};  // toward the eye
    Normalize(e);
    if (v.specular) {
      for (int l = 0; l < 4; ++l) {
        if (!(d[l] > 0.0f)) continue;  // a light behind the face leaves no highlight
        float h[3] = {f.lightUnit[l][0] + e[0], f.lightUnit[l][1] + e[1], f.lightUnit[l][2] + e[2]};
        Normalize(h);
        const float nh = Dot3(nn, h);
        if (!(nh > 0.0f)) continue;
        const float sp = std::pow(nh, kSpecularPower);
        for (int c = 0; c < 3; ++c) extra[c] += sp * f.lightColour[l][c];
      }
    }
    if (v.rim) {
      const float ne = Dot3(nn, e);
      float r = 1.0f - (ne > 0.0f ? ne : 0.0f);
      r = r > 1.0f ? 1.0f : r;
      r *= r;
      for (int c = 0; c < 3; ++c) {
        extra[c] += r * (f.lightColour[0][c] + f.lightColour[1][c] + f.lightColour[2][c] + f.lightColour[3][c]);
      }
    }
  }
  for (int c = 0; c < 4; ++c) {
    float value = f.material[c] * (c < 3 ? light[c] : 128.0f);
    if (v.vertexColour) value = value * static_cast<float>(vc[c]) / 128.0f;
    if (c < 3) value += extra[c];
    out[c] = Saturate(value, 255.0);
  }
}

void PackXyz(uint32_t* q, uint32_t desc, float sx, float sy, float sz, uint32_t fog, bool adc) {
  q[0] = Saturate(sx * 16.0f, 65535.0);
  q[1] = Saturate(sy * 16.0f, 65535.0);
  if (desc == kRegXyzf2Desc || desc == 0xC) {
    q[2] = Saturate(sz, 16777215.0) << 4;
    q[3] = fog << 4 | uint32_t{adc} << 15;
  } else {
    q[2] = Saturate(sz, 4294967295.0);
    q[3] = uint32_t{adc} << 15;
  }
}

void WriteXyz(uint32_t* q, uint32_t desc, const Vertex& vx, bool adc) {
  if (desc == kRegXyzf2Desc || desc == 0xC) {
    std::memcpy(q, vx.xyzf, 16);
    q[3] |= uint32_t{adc} << 15;
  } else {
    PackXyz(q, desc, vx.s[0], vx.s[1], vx.s[2], vx.fog, adc);
  }
}

// Texture coordinates and Q: a value that is not finite goes as 0.
void WriteFloat(uint32_t* q, int lane, float f) {
  if (!std::isfinite(f)) f = 0.0f;
  std::memcpy(&q[lane], &f, 4);
}


// ---- clipping -------------------------------------------------------------------
// A primitive of a clipping format with a vertex outside the depth range or
// the guard band is not drawn in place (its kick carries ADC, so strips and
// fans go on undisturbed); its visible part goes out after the batch's
// packet, pass by pass, as triangle fans (lines: lines) in packets of its
// own. The cut against the near and far planes interpolates in view space
// (colour, texture coordinates, fog; Q from the new vertex's w); the cut
// against the guard band interpolates in screen space, as the GS itself
// interpolates (S, T and Q, colour, depth, fog), so the part drawn is the
// same as the GS would draw of the whole primitive.
constexpr int kMaxClipVertices = 12;    // 3 + one per plane (6)
constexpr float kGuardBand = 4096.0f;
constexpr float kGuardSlack = 1.0f / 16.0f;  // what rounding of a cut may leave

struct ClipVertex {
  float c[4];     // canonical position: the near and far planes
  float h[4];     // GS position before the divide by w
  float x, y, z;  // GS position
  float st[3];    // s, t before the projection; S, T, Q after it
  float rgba[4];
  float fog;
};

// The point where the edge from `in` (dist dIn >= 0) to `out` (dOut < 0)
// leaves the plane. It is worked out from the inside vertex, in double: the
// outside one may lie very far away, and a step back from it would lose the
// point to rounding.
ClipVertex Cut(const ClipVertex& in, const ClipVertex& out, float dIn, float dOut) {
  const double t = static_cast<double>(dIn) / (static_cast<double>(dIn) - static_cast<double>(dOut));
  auto mix = [t](float u, float v) {
    return static_cast<float>(static_cast<double>(u) + t * (static_cast<double>(v) - static_cast<double>(u)));
  };
  ClipVertex r;
  for (int i = 0; i < 4; ++i) {
    r.c[i] = mix(in.c[i], out.c[i]);
    r.h[i] = mix(in.h[i], out.h[i]);
    r.rgba[i] = mix(in.rgba[i], out.rgba[i]);
  }
  for (int i = 0; i < 3; ++i) r.st[i] = mix(in.st[i], out.st[i]);
  r.x = mix(in.x, out.x);
  r.y = mix(in.y, out.y);
  r.z = mix(in.z, out.z);
  r.fog = mix(in.fog, out.fog);
  return r;
}

// Keeps the part where dist >= 0: of the closed polygon, or of the segment
// when n is 2. Returns the new vertex count. A cut point is put on the plane
// exactly (`onPlane`): when both ends of an edge lie far away on either
// side, the interpolated coordinate itself is only as exact as they are
// large.
template <class Dist, class OnPlane>
int ClipAgainst(const ClipVertex* in, int n, ClipVertex* out, Dist dist, OnPlane onPlane) {
  auto cut = [&](const ClipVertex& inside, const ClipVertex& outside, float dIn, float dOut) {
    ClipVertex r = Cut(inside, outside, dIn, dOut);
    onPlane(r);
    return r;
  };
  if (n == 2) {
    const float da = dist(in[0]), db = dist(in[1]);
    const bool ia = da >= 0.0f, ib = db >= 0.0f;
    if (!ia && !ib) return 0;
    out[0] = ia ? in[0] : cut(in[1], in[0], db, da);
    out[1] = ib ? in[1] : cut(in[0], in[1], da, db);
    return 2;
  }
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % n];
    const float da = dist(a), db = dist(b);
    const bool ia = da >= 0.0f, ib = db >= 0.0f;
    if (ia) out[m++] = a;
    if (ia && !ib) out[m++] = cut(a, b, da, db);
    if (!ia && ib) out[m++] = cut(b, a, db, da);
  }
  return m;
}

// ClipAgainst where a vertex lies outside the plane; where every vertex
// lies inside (as ClipAgainst tests it: dist >= 0, so a NaN is outside)
// its output would be its input in order, so the polygon stays where it is
// and no vertex is copied. `in` and `spare` swap when it clips.
template <class Dist, class OnPlane>
int ClipUnlessInside(ClipVertex*& in, ClipVertex*& spare, int n, Dist dist, OnPlane onPlane) {
  bool inside = true;
  for (int i = 0; i < n; ++i) inside = inside && dist(in[i]) >= 0.0f;
  if (inside) return n;
  const int m = ClipAgainst(in, n, spare, dist, onPlane);
  std::swap(in, spare);
  return m;
}

bool Finite4(const float v[4]) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]);
}

class ClipOut {
 public:
  ClipOut(Vu1& vu, const std::array<Tag, kMaxTags>& tags, uint32_t numTags, const Vertex* verts,
          const Pass& pass, const uint32_t* constantRgba, bool fog)
      : m_vu(vu), m_tags(tags), m_numTags(numTags), m_verts(verts), m_pass(pass),
        m_constantRgba(constantRgba), m_fog(fog) {
    // The quadwords of the batch buffer after the packet, or the free ones
    // from the work area when those are too few for one triangle.
    const Tag& last = tags[numTags - 1];
    m_begin = last.addr + 1 + last.nloop * last.nreg;
    m_end = m_vu.Top() + kBatchBufferQwords;
    if (m_end - m_begin < 1 + 3 * 3) {
      m_begin = kWorkArea;
      m_end = kModelView;
    }
    m_cur = m_begin;
  }

  void Run() {
    for (uint32_t ti = 0; ti < m_numTags; ++ti) {
      const Tag& t = m_tags[ti];
      for (uint32_t k = 0; k < t.nloop; ++k) {
        if (m_verts[t.first + k].kickOut) Primitive(t, k);
      }
    }
    Flush();
  }

 private:
  void Primitive(const Tag& t, uint32_t k) {
    uint32_t idx[3];
    const int n = PrimitiveOf(t.primType, k, idx);
    const bool line = t.primType == kPrimLine || t.primType == kPrimLineStrip;
    if (n != 3 && !(n == 2 && line)) return;  // points and sprites: wholly or not at all
    // A primitive wholly behind the near plane, or wholly inside it and
    // beyond the far plane, draws nothing: those planes' cuts would keep no
    // vertex (the far plane sees the vertices themselves only when the near
    // plane cuts nothing). Turned away before any vertex is copied; the
    // tests are ClipAgainst's own, so a NaN counts as outside.
    bool anyNear = false, allNear = true, anyFar = false;
    for (int i = 0; i < n; ++i) {
      const float* c = m_verts[t.first + idx[i]].c;
      const bool inNear = -c[2] >= 0.0f;
      anyNear = anyNear || inNear;
      allNear = allNear && inNear;
      anyFar = anyFar || c[2] - c[3] >= 0.0f;
    }
    if (!anyNear || (allNear && !anyFar)) return;
    ClipVertex a[kMaxClipVertices], b[kMaxClipVertices];
    const bool flat = (t.tag.prim() & kPrimIip) == 0;
    const Vertex& kick = m_verts[t.first + k];
    for (int i = 0; i < n; ++i) {
      const Vertex& vx = m_verts[t.first + idx[i]];
      if (!Finite4(vx.c) || !Finite4(vx.h)) return;
      ClipVertex& cv = a[i];
      std::memcpy(cv.c, vx.c, sizeof cv.c);
      std::memcpy(cv.h, vx.h, sizeof cv.h);
      cv.x = cv.y = cv.z = 0.0f;
      cv.st[0] = vx.uv[m_pass.uv][0];
      cv.st[1] = vx.uv[m_pass.uv][1];
      cv.st[2] = 0.0f;
      const uint32_t* rgba = m_constantRgba != nullptr ? m_constantRgba : (flat ? kick.rgba : vx.rgba);
      for (int c = 0; c < 4; ++c) cv.rgba[c] = static_cast<float>(rgba[c]);
      cv.fog = static_cast<float>(vx.fog);
    }
    // The polygon is in `poly`; each plane that cuts it moves it to the
    // other buffer. Most primitives sent here lie outside one plane or two
    // and wholly inside the others.
    ClipVertex* poly = a;
    ClipVertex* spare = b;
    // Depth range, in view space.
    int m = ClipUnlessInside(poly, spare, n, [](const ClipVertex& v) { return -v.c[2]; },
                             [](ClipVertex& v) { v.c[2] = 0.0f; });
    m = ClipUnlessInside(poly, spare, m, [](const ClipVertex& v) { return v.c[2] - v.c[3]; },
                         [](ClipVertex& v) { v.c[2] = v.c[3]; });
    if (m < n) return;
    for (int i = 0; i < m; ++i) {
      ClipVertex& v = poly[i];
      const float w = v.h[3];
      if (!(std::fabs(w) > 0.0f)) return;
      const float inv = 1.0f / w;
      v.x = v.h[0] * inv;
      v.y = v.h[1] * inv;
      v.z = v.h[2] * inv;
      const float q = std::fabs(inv);
      v.st[0] *= q;
      v.st[1] *= q;
      v.st[2] = q;
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(q)) return;
    }
    // Facing of what is in front of the camera (the strip's winding comes
    // with the vertex order PrimitiveOf gives).
    if (n == 3) {
      float area = 0.0f;
      for (int i = 0; i < m; ++i) {
        const ClipVertex& p = poly[i];
        const ClipVertex& q = poly[(i + 1) % m];
        area += p.x * q.y - q.x * p.y;
      }
      if (m_pass.cullBack && area > 0.0f) return;
      if (m_pass.cullFront && area < 0.0f) return;
    }
    // The guard band, in screen space.
    // x first: the cuts against y then mix x values that are all in range.
    m = ClipUnlessInside(poly, spare, m, [](const ClipVertex& v) { return v.x; }, [](ClipVertex& v) { v.x = 0.0f; });
    m = ClipUnlessInside(poly, spare, m, [](const ClipVertex& v) { return kGuardBand - v.x; },
                         [](ClipVertex& v) { v.x = kGuardBand; });
    m = ClipUnlessInside(poly, spare, m, [](const ClipVertex& v) { return v.y; }, [](ClipVertex& v) { v.y = 0.0f; });
    m = ClipUnlessInside(poly, spare, m, [](const ClipVertex& v) { return kGuardBand - v.y; },
                         [](ClipVertex& v) { v.y = kGuardBand; });
    if (m < n) return;
    Emit(poly, m, line ? kPrimLine : kPrimTriFan, t);
  }

  void Emit(const ClipVertex* poly, int n, uint32_t type, const Tag& t) {
    const bool textured = t.slotSt >= 0;
    const uint32_t nreg = textured ? 3 : 2;
    const uint64_t regs = textured ? (kRegStDesc | kRegRgbaqDesc << 4 | uint64_t{t.xyzDesc} << 8)
                                   : (kRegRgbaqDesc | uint64_t{t.xyzDesc} << 4);
    uint32_t prim = t.tag.prim();
    if (m_fog) prim |= kPrimFge;
    if (m_pass.blend) prim |= kPrimAbe;
    prim = (prim & ~7u) | type;
    const int room = static_cast<int>((m_end - m_begin - 1) / nreg);  // vertices of one piece
    // Fans of at most `room` vertices around vertex 0.
    int next = 1;
    while (next < n - 1 || (type == kPrimLine && next == 1)) {
      int count = type == kPrimLine ? 2 : 1 + (n - next);
      if (count > room) count = room;
      if (m_cur + 1 + static_cast<uint32_t>(count) * nreg > m_end) Flush();
      StoreGifTag(m_vu.Qword(m_cur), MakeGifTag(static_cast<uint32_t>(count), false, prim, nreg, regs));
      m_lastTag = m_cur;
      ++m_cur;
      for (int i = 0; i < count; ++i) PutVertex(poly[i == 0 ? 0 : next + i - 1], textured, t.xyzDesc);
      if (type == kPrimLine) break;
      next += count - 2;
    }
  }

  void PutVertex(const ClipVertex& v, bool textured, uint32_t desc) {
    if (!(v.x >= -kGuardSlack && v.x <= kGuardBand + kGuardSlack && v.y >= -kGuardSlack &&
          v.y <= kGuardBand + kGuardSlack && std::isfinite(v.z))) {
      ++g_clipViolations;
    }
    if (textured) {
      uint32_t* q = m_vu.Qword(m_cur++);
      WriteFloat(q, 0, v.st[0]);
      WriteFloat(q, 1, v.st[1]);
      WriteFloat(q, 2, v.st[2]);
      q[3] = 0;
    }
    uint32_t* q = m_vu.Qword(m_cur++);
    for (int c = 0; c < 4; ++c) q[c] = Saturate(v.rgba[c], 255.0);
    PackXyz(m_vu.Qword(m_cur++), desc, v.x, v.y, v.z, m_fog ? Saturate(v.fog, 255.0) : 255u, false);
  }

  void Flush() {
    if (m_lastTag == kNone) return;
    GifTag last = LoadGifTag(m_vu.Qword(m_lastTag));
    last.lo |= uint64_t{1} << 15;  // EOP
    StoreGifTag(m_vu.Qword(m_lastTag), last);
    m_vu.Kick(m_begin);
    m_cur = m_begin;
    m_lastTag = kNone;
  }

  static constexpr uint32_t kNone = ~0u;
  Vu1& m_vu;
  const std::array<Tag, kMaxTags>& m_tags;
  uint32_t m_numTags;
  const Vertex* m_verts;
  const Pass& m_pass;
  const uint32_t* m_constantRgba;
  bool m_fog;
  uint32_t m_begin = 0, m_end = 0, m_cur = 0, m_lastTag = kNone;
};

// ---- the vertex work ------------------------------------------------------------
// What a vertex reads from its slots.
struct VertexInput {
  float m[3];       // model position
  uint32_t joints;  // the position slot's w lane (vertex weights: j0 | j1 << 8)
  float s, t;       // texture coordinates of the ST slot
  float extra[4];   // the NOP slot
  uint32_t vc[4];   // vertex colour, 0..255 (128 each without one)
  float n[3];       // model normal
  bool hasNop;
};

void ReadVertexInput(const Variant& v, const Vu1& vu, const Tag& t, uint32_t i, VertexInput& in) {
  const uint32_t base = t.addr + 1 + i * t.nreg;
  const uint32_t xyz = base + static_cast<uint32_t>(t.slotXyz);
  std::memcpy(in.m, vu.Qword(xyz), sizeof in.m);
  in.joints = vu.ReadU32(xyz, 3);
  in.s = in.t = 0.0f;
  if (t.slotSt >= 0) {
    in.s = vu.ReadF(base + static_cast<uint32_t>(t.slotSt), 0);
    in.t = vu.ReadF(base + static_cast<uint32_t>(t.slotSt), 1);
  }
  in.hasNop = t.slotNop >= 0;
  if (in.hasNop) {
    std::memcpy(in.extra, vu.Qword(base + static_cast<uint32_t>(t.slotNop)), sizeof in.extra);
  } else {
    for (float& e : in.extra) e = 0.0f;
  }
  for (uint32_t& c : in.vc) c = 128;
  for (float& c : in.n) c = 0.0f;
  if (t.slotRgba >= 0) {
    const uint32_t a = base + static_cast<uint32_t>(t.slotRgba);
    if (v.vertexColour) {
      for (int c = 0; c < 4; ++c) in.vc[c] = vu.ReadU32(a, c) & 0xFF;
    } else {
      for (int c = 0; c < 3; ++c) in.n[c] = vu.ReadF(a, c);
    }
  }
  if (v.line && t.slotSt >= 0 && t.slotRgba >= 0) {
    // The line fragment's vertex: position in the first slot, alpha in
    // the second's w, colour in the third, all as floats 0..255.
    const uint32_t b0 = base + static_cast<uint32_t>(t.slotSt);
    for (int c = 0; c < 3; ++c) in.m[c] = vu.ReadF(b0, c);
    const float ch[4] = {vu.ReadF(xyz, 0), vu.ReadF(xyz, 1), vu.ReadF(xyz, 2),
                         vu.ReadF(base + static_cast<uint32_t>(t.slotRgba), 3)};
    for (int c = 0; c < 4; ++c) in.vc[c] = ch[c] > 0.0f ? (ch[c] < 255.0f ? static_cast<uint32_t>(ch[c]) : 255u) : 0u;
    in.s = in.t = 0.0f;
  }
  if (v.vertexColour && (v.lit || v.envStage >= 0 || v.specular || v.rim) && in.hasNop) {
    for (int c = 0; c < 3; ++c) in.n[c] = in.extra[c];
  }
}

// The scrolled and the environment-mapped coordinates cost divides and a
// square root a vertex; only the variants with such a pass work them out.
bool NeedsScrollUv(const Variant& v) { return v.lakeBottom; }
bool NeedsEnvUv(const Variant& v) { return v.envStage >= 0; }
// Texture layers 1-3: the multi-texture and light-map passes.
bool NeedsLayerUvs(const Variant& v) { return v.multiTexture || v.lightMap; }

// The one-vertex path: every variant, one vertex at a time. The lanes
// (ComputeVerticesInLanes) give every word this gives.
void ComputeVertex(const Variant& v, Frame& f, const Vu1& vu, const VertexInput& in, Vertex& vx) {
  vx.m[0] = in.m[0];
  vx.m[1] = in.m[1];
  vx.m[2] = in.m[2];
  const float* extra = in.extra;
  float n[3] = {in.n[0], in.n[1], in.n[2]};
  // Vertex weights; a shadow volume whose tag carries the weighted list
  // (NOP, RGBAQ, XYZF2) bends with the same joints as its model.
  if (v.weights || (v.shadowVolume && in.hasNop)) {
    // Two joints: the position in the space of each, blended by weight.
    const uint32_t j0 = UseJoint(f, vu, in.joints & 0xFF), j1 = UseJoint(f, vu, (in.joints >> 8) & 0xFF);
    float w1 = in.hasNop ? extra[3] : 0.0f;
    w1 = w1 > 0.0f ? (w1 < 1.0f ? w1 : 1.0f) : 0.0f;  // NaN gives 0
    const float w0 = 1.0f - w1;
    float p0[4], p1[4] = {0, 0, 0, 0}, n0[3], n1[3] = {0, 0, 0};
    ApplyPoint(f.joints[j0], vx.m[0], vx.m[1], vx.m[2], p0);
    ApplyDirection(f.joints[j0], n, n0);
    if (w1 > 0.0f) {
      ApplyPoint(f.joints[j1], extra[0], extra[1], extra[2], p1);
      ApplyDirection(f.joints[j1], n, n1);
    }
    vx.m[0] = w0 * p0[0] + w1 * p1[0];
    vx.m[1] = w0 * p0[1] + w1 * p1[1];
    vx.m[2] = w0 * p0[2] + w1 * p1[2];
    for (int c = 0; c < 3; ++c) n[c] = w0 * n0[c] + w1 * n1[c];
  }
  if (v.flatShadow) {
    // Along light 0 onto the model's y = 0.
    const float k = vx.m[1] / f.shadowDir[1];
    vx.m[0] -= k * f.shadowDir[0];
    vx.m[2] -= k * f.shadowDir[2];
    vx.m[1] = 0.0f;
  }

  float view[4];
  ApplyPoint(f.modelView, vx.m[0], vx.m[1], vx.m[2], view);
  float nv[3];
  ApplyDirection(f.normal, n, nv);
  if (v.normalizeNormals) Normalize(nv);

  float* scr = vx.h;
  bool extruded = false;
  if (v.shadowVolume) {
    const float d =
        nv[0] * f.stencilLight[0] + nv[1] * f.stencilLight[1] + nv[2] * f.stencilLight[2];
    // The light points toward its source, as every lit program reads
    // it: a vertex turned away from the source (n · L < 0) is pushed
    // away from it by the stencil matrix.
    extruded = d < 0.0f;
  }
  if (v.flatShadow) {
    const float pull = 1.0f - kFlatShadowPull;
    ApplyPoint(f.screen, view[0] * pull, view[1] * pull, view[2] * pull, scr);
  } else {
    ApplyPoint(extruded ? f.stencil : f.toScreen, vx.m[0], vx.m[1], vx.m[2], scr);
  }
  const float w = scr[3];
  const float inv = 1.0f / w;
  vx.s[0] = scr[0] * inv;
  vx.s[1] = scr[1] * inv;
  vx.s[2] = scr[2] * inv;
  vx.s[3] = std::fabs(inv);

  if (v.clip) {
    float* c = vx.c;
    ApplyPoint(f.canonical, view[0], view[1], view[2], c);
    // In front of the camera (w < 0), between the near plane (canonical
    // depth 0) and the far one (1), inside the 4096-pixel GS space.
    const bool in = c[3] < 0.0f && c[2] <= 0.0f && c[2] >= c[3] && vx.s[0] >= 0.0f &&
                    vx.s[0] < 4096.0f && vx.s[1] >= 0.0f && vx.s[1] < 4096.0f;
    vx.out = !in;
  } else {
    vx.out = false;
  }

  if (f.fog) {
    float fog = f.fogA * view[2] + f.fogB;
    fog = fog < f.fogLow ? f.fogLow : fog;
    fog = fog > f.fogHigh ? f.fogHigh : fog;
    vx.fog = Saturate(fog, 255.0);
  } else {
    vx.fog = 255;
  }
  PackXyz(vx.xyzf, kRegXyzf2Desc, vx.s[0], vx.s[1], vx.s[2], vx.fog, false);

  Colour(v, f, nv, view, in.vc, vx.rgba);

  vx.uv[0][0] = in.s + f.texOffset[0];
  vx.uv[0][1] = in.t + f.texOffset[1];
  WriteFloat(vx.st0, 0, vx.uv[0][0] * vx.s[3]);
  WriteFloat(vx.st0, 1, vx.uv[0][1] * vx.s[3]);
  WriteFloat(vx.st0, 2, vx.s[3]);
  vx.st0[3] = 0;
  // The light map keeps still under a scrolling base texture.
  const float layerOffset[2] = {v.lightMap ? 0.0f : f.texOffset[0], v.lightMap ? 0.0f : f.texOffset[1]};
  vx.uv[1][0] = extra[0] + layerOffset[0];
  vx.uv[1][1] = extra[1] + layerOffset[1];
  vx.uv[2][0] = extra[2] + f.texOffset[0];
  vx.uv[2][1] = extra[3] + f.texOffset[1];
  vx.uv[3][0] = vx.uv[0][0];
  vx.uv[3][1] = vx.uv[0][1];
  if (NeedsScrollUv(v)) {
    vx.uv[kUvScroll][0] = (vx.m[0] + f.scroll[0]) / kScrollPeriod;
    vx.uv[kUvScroll][1] = (vx.m[2] + f.scroll[1]) / kScrollPeriod;
  }
  if (NeedsEnvUv(v)) {
    float en[3] = {nv[0], nv[1], nv[2]};
    Normalize(en);
    vx.uv[kUvEnv][0] = 0.5f + 0.5f * en[0];
    vx.uv[kUvEnv][1] = 0.5f - 0.5f * en[1];
  }
}

// ---- the vertex work in lanes ------------------------------------------------------
// Four vertices at a time, each lane doing the float operations of the
// one-vertex path in the same order (no fused multiply-add: the project
// builds with -ffp-contract=off), so every word is the same. The shadows
// and the highlights keep the one-vertex path: they are few a picture.
bool LanesFit(const Variant& v) {
  return !v.shadowVolume && !v.flatShadow && !v.specular && !v.rim;
}

thread_local bool g_vertexLanes = true;

#if defined(__SSE2__)
constexpr uint32_t kLaneInputs = (kMaxVertices + 3) & ~3u;

// The inputs of a batch, a row per value, for loading four at a time.
struct LaneInputs {
  // kJ holds the position slot's w lane, its bits as they are.
  enum Row { kX, kY, kZ, kJ, kS, kT, kE0, kE1, kE2, kE3, kN0, kN1, kN2, kC0, kC1, kC2, kC3, kRows };
  alignas(16) float rows[kRows][kLaneInputs];

  void Put(uint32_t k, const VertexInput& in) {
    rows[kX][k] = in.m[0];
    rows[kY][k] = in.m[1];
    rows[kZ][k] = in.m[2];
    std::memcpy(&rows[kJ][k], &in.joints, 4);
    rows[kS][k] = in.s;
    rows[kT][k] = in.t;
    for (int i = 0; i < 4; ++i) rows[kE0 + i][k] = in.extra[i];
    for (int i = 0; i < 3; ++i) rows[kN0 + i][k] = in.n[i];
    for (int i = 0; i < 4; ++i) rows[kC0 + i][k] = static_cast<float>(in.vc[i]);
  }
  __m128 Load(int row, uint32_t k) const { return _mm_load_ps(&rows[row][k]); }
};

// A tag's inputs into the rows: the slots of four vertices loaded as
// quadwords and turned into rows, the tag's last vertices (and the line
// format's) one at a time. Loads and shuffles keep every bit.
void GatherLaneInputs(const Variant& v, const Vu1& vu, const Tag& t, LaneInputs& in) {
  using R = LaneInputs;
  uint32_t i = 0;
  if (!v.line) {
    const bool normalFromNop =
        v.vertexColour && (v.lit || v.envStage >= 0 || v.specular || v.rim) && t.slotNop >= 0;
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= t.nloop; i += 4) {
      const uint32_t k = t.first + i;
      __m128 q[4];
      auto load = [&](int slot) {
        for (uint32_t l = 0; l < 4; ++l) {
          const uint32_t addr = t.addr + 1 + (i + l) * t.nreg + static_cast<uint32_t>(slot);
          q[l] = _mm_loadu_ps(reinterpret_cast<const float*>(vu.Qword(addr)));
        }
        _MM_TRANSPOSE4_PS(q[0], q[1], q[2], q[3]);
      };
      auto put = [&](int row, __m128 x) { _mm_storeu_ps(&in.rows[row][k], x); };
      load(t.slotXyz);
      put(R::kX, q[0]);
      put(R::kY, q[1]);
      put(R::kZ, q[2]);
      put(R::kJ, q[3]);
      if (t.slotSt >= 0) {
        load(t.slotSt);
        put(R::kS, q[0]);
        put(R::kT, q[1]);
      } else {
        put(R::kS, zero);
        put(R::kT, zero);
      }
      __m128 e[4] = {zero, zero, zero, zero};
      if (t.slotNop >= 0) {
        load(t.slotNop);
        for (int r = 0; r < 4; ++r) e[r] = q[r];
      }
      for (int r = 0; r < 4; ++r) put(R::kE0 + r, e[r]);
      __m128 n[3] = {zero, zero, zero};
      __m128 vc[4] = {_mm_set1_ps(128.0f), _mm_set1_ps(128.0f), _mm_set1_ps(128.0f), _mm_set1_ps(128.0f)};
      if (t.slotRgba >= 0) {
        load(t.slotRgba);
        if (v.vertexColour) {
          for (int c = 0; c < 4; ++c) {
            vc[c] = _mm_cvtepi32_ps(_mm_and_si128(_mm_castps_si128(q[c]), _mm_set1_epi32(0xFF)));
          }
        } else {
          for (int c = 0; c < 3; ++c) n[c] = q[c];
        }
      }
      if (normalFromNop) {
        for (int c = 0; c < 3; ++c) n[c] = e[c];
      }
      for (int c = 0; c < 3; ++c) put(R::kN0 + c, n[c]);
      for (int c = 0; c < 4; ++c) put(R::kC0 + c, vc[c]);
    }
  }
  VertexInput one;
  for (; i < t.nloop; ++i) {
    ReadVertexInput(v, vu, t, i, one);
    in.Put(t.first + i, one);
  }
}

inline __m128 LaneSplat(float f) { return _mm_set1_ps(f); }
inline __m128 LaneSelect(__m128 mask, __m128 a, __m128 b) {
  return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}
// Column j of x * m's rows 0-2 (+ row 3 for a point), added left to right.
inline __m128 LaneDirection(const Mat4& m, int j, __m128 x, __m128 y, __m128 z) {
  __m128 r = _mm_mul_ps(x, LaneSplat(m.m[0][j]));
  r = _mm_add_ps(r, _mm_mul_ps(y, LaneSplat(m.m[1][j])));
  return _mm_add_ps(r, _mm_mul_ps(z, LaneSplat(m.m[2][j])));
}
inline __m128 LanePoint(const Mat4& m, int j, __m128 x, __m128 y, __m128 z) {
  return _mm_add_ps(LaneDirection(m, j, x, y, z), LaneSplat(m.m[3][j]));
}
// Normalize's lanes: a length that is 0, infinite or NaN leaves the vector.
inline void LaneNormalize(__m128 v[3]) {
  const __m128 len = _mm_sqrt_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], v[0]), _mm_mul_ps(v[1], v[1])), _mm_mul_ps(v[2], v[2])));
  const __m128 ok = _mm_and_ps(_mm_cmpgt_ps(len, _mm_setzero_ps()),
                               _mm_cmplt_ps(len, LaneSplat(std::numeric_limits<float>::infinity())));
  for (int i = 0; i < 3; ++i) v[i] = LaneSelect(ok, _mm_div_ps(v[i], len), v[i]);
}
// Saturate(x, max)'s lanes for a max that is a float exactly and below
// 2^31: NaN and x <= 0 give 0.
inline __m128i LaneSaturate(__m128 x, float max) {
  const __m128 positive = _mm_cmpgt_ps(x, _mm_setzero_ps());
  return _mm_and_si128(_mm_cvttps_epi32(_mm_min_ps(x, LaneSplat(max))), _mm_castps_si128(positive));
}
inline __m128i LaneSaturate255(__m128 x) { return LaneSaturate(x, 255.0f); }

// The vertex weights' blend for four vertices, each with its own two
// joints (loaded beforehand: UseJoint): each lane's matrix rows turned into
// columns, then the one-vertex path's operations in its order.
void BlendJointsInLanes(const Frame& f, const LaneInputs& in, uint32_t k, __m128& x, __m128& y, __m128& z,
                        __m128& nx, __m128& ny, __m128& nz) {
  using R = LaneInputs;
  const Mat4* m0[4];
  const Mat4* m1[4];
  for (uint32_t l = 0; l < 4; ++l) {
    uint32_t packed;
    std::memcpy(&packed, &in.rows[R::kJ][k + l], 4);
    const uint32_t j0 = packed & 0xFF, j1 = (packed >> 8) & 0xFF;
    m0[l] = &f.joints[j0 < kMaxJoints ? j0 : 0];
    m1[l] = &f.joints[j1 < kMaxJoints ? j1 : 0];
  }
  // col[r][j]: element (r, j) of each lane's matrix. A group's vertices
  // mostly name the same joint: its elements are then splatted, not four
  // copies of one matrix transposed.
  auto columns = [](const Mat4* const* m, __m128 col[4][4]) {
    if (m[0] == m[1] && m[0] == m[2] && m[0] == m[3]) {
      for (int r = 0; r < 4; ++r) {
        for (int j = 0; j < 4; ++j) col[r][j] = _mm_set1_ps(m[0]->m[r][j]);
      }
      return;
    }
    for (int r = 0; r < 4; ++r) {
      __m128 a = _mm_loadu_ps(m[0]->m[r]), b = _mm_loadu_ps(m[1]->m[r]), c = _mm_loadu_ps(m[2]->m[r]),
             d = _mm_loadu_ps(m[3]->m[r]);
      _MM_TRANSPOSE4_PS(a, b, c, d);
      col[r][0] = a;
      col[r][1] = b;
      col[r][2] = c;
      col[r][3] = d;
    }
  };
  __m128 c0[4][4], c1[4][4];
  columns(m0, c0);
  columns(m1, c1);
  const __m128 zero = _mm_setzero_ps();
  const __m128 one = _mm_set1_ps(1.0f);
  // w1 > 0 ? (w1 < 1 ? w1 : 1) : 0, NaN giving 0; w0 = 1 - w1.
  const __m128 raw = in.Load(R::kE3, k);
  const __m128 has1 = _mm_cmpgt_ps(raw, zero);
  const __m128 capped = _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(raw, one), raw), _mm_andnot_ps(_mm_cmplt_ps(raw, one), one));
  const __m128 w1 = _mm_and_ps(has1, capped);
  const __m128 w0 = _mm_sub_ps(one, w1);
  const __m128 ex = in.Load(R::kE0, k), ey = in.Load(R::kE1, k), ez = in.Load(R::kE2, k);
  auto dir = [](const __m128 col[4][4], int j, __m128 a, __m128 b, __m128 c) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a, col[0][j]), _mm_mul_ps(b, col[1][j])), _mm_mul_ps(c, col[2][j]));
  };
  __m128 p[3], n[3];
  for (int j = 0; j < 3; ++j) {
    const __m128 p0 = _mm_add_ps(dir(c0, j, x, y, z), c0[3][j]);
    const __m128 n0 = dir(c0, j, nx, ny, nz);
    // Without a second joint (w1 not above 0) its terms are 0, as there.
    const __m128 p1 = _mm_and_ps(has1, _mm_add_ps(dir(c1, j, ex, ey, ez), c1[3][j]));
    const __m128 n1 = _mm_and_ps(has1, dir(c1, j, nx, ny, nz));
    p[j] = _mm_add_ps(_mm_mul_ps(w0, p0), _mm_mul_ps(w1, p1));
    n[j] = _mm_add_ps(_mm_mul_ps(w0, n0), _mm_mul_ps(w1, n1));
  }
  x = p[0], y = p[1], z = p[2];
  nx = n[0], ny = n[1], nz = n[2];
}

void ComputeVerticesInLanes(const Variant& v, const Frame& f, const LaneInputs& in, uint32_t count,
                            Vertex* verts) {
  const __m128 zero = _mm_setzero_ps();
  const bool lit = v.lit;
  const bool scroll = NeedsScrollUv(v);
  const bool env = NeedsEnvUv(v);
  const bool layers = NeedsLayerUvs(v);
  const float layerOffset[2] = {v.lightMap ? 0.0f : f.texOffset[0], v.lightMap ? 0.0f : f.texOffset[1]};
  static_assert(kScrollPeriod == 128.0f, "the reciprocals below are exact for powers of two only");
  const __m128 kOver128 = LaneSplat(1.0f / 128.0f);
  const __m128 kOverPeriod = LaneSplat(1.0f / kScrollPeriod);
  for (uint32_t k = 0; k < count; k += 4) {
    using R = LaneInputs;
    __m128 x = in.Load(R::kX, k), y = in.Load(R::kY, k), z = in.Load(R::kZ, k);
    __m128 nx = in.Load(R::kN0, k), ny = in.Load(R::kN1, k), nz = in.Load(R::kN2, k);
    if (v.weights) BlendJointsInLanes(f, in, k, x, y, z, nx, ny, nz);
    __m128 view[3];
    for (int j = 0; j < 3; ++j) view[j] = LanePoint(f.modelView, j, x, y, z);
    // The normal in view space only for the colour's lights and the
    // environment map: nothing else reads it.
    __m128 nv[3] = {zero, zero, zero};
    if (lit || env) {
      for (int j = 0; j < 3; ++j) nv[j] = LaneDirection(f.normal, j, nx, ny, nz);
      if (v.normalizeNormals) LaneNormalize(nv);
    }

    __m128 h[4];
    for (int j = 0; j < 4; ++j) h[j] = LanePoint(f.toScreen, j, x, y, z);
    const __m128 inv = _mm_div_ps(LaneSplat(1.0f), h[3]);
    const __m128 sx = _mm_mul_ps(h[0], inv), sy = _mm_mul_ps(h[1], inv), sz = _mm_mul_ps(h[2], inv);
    const __m128 q = _mm_andnot_ps(LaneSplat(-0.0f), inv);

    __m128 c[4] = {zero, zero, zero, zero};
    __m128 out = zero;
    if (v.clip) {
      for (int j = 0; j < 4; ++j) c[j] = LanePoint(f.canonical, j, view[0], view[1], view[2]);
      const __m128 g = LaneSplat(4096.0f);
      __m128 in4 = _mm_and_ps(_mm_cmplt_ps(c[3], zero), _mm_cmple_ps(c[2], zero));
      in4 = _mm_and_ps(in4, _mm_cmpge_ps(c[2], c[3]));
      in4 = _mm_and_ps(in4, _mm_and_ps(_mm_cmpge_ps(sx, zero), _mm_cmplt_ps(sx, g)));
      in4 = _mm_and_ps(in4, _mm_and_ps(_mm_cmpge_ps(sy, zero), _mm_cmplt_ps(sy, g)));
      out = _mm_andnot_ps(in4, _mm_castsi128_ps(_mm_set1_epi32(-1)));
    }

    __m128i fog = _mm_set1_epi32(255);
    if (f.fog) {
      // fog < low ? low : fog, then fog > high ? high : fog: max and min
      // with the bound first keep a NaN as the comparisons do.
      __m128 fv = _mm_add_ps(_mm_mul_ps(LaneSplat(f.fogA), view[2]), LaneSplat(f.fogB));
      fv = _mm_max_ps(LaneSplat(f.fogLow), fv);
      fv = _mm_min_ps(LaneSplat(f.fogHigh), fv);
      fog = LaneSaturate255(fv);
    }

    // Colour: the unlit 128 or ambient plus the four lights.
    __m128 light[3] = {LaneSplat(128.0f), LaneSplat(128.0f), LaneSplat(128.0f)};
    if (lit) {
      __m128 lin[4];
      for (int l = 0; l < 4; ++l) {
        __m128 d = _mm_mul_ps(nv[0], LaneSplat(f.lightDir[0][l]));
        d = _mm_add_ps(d, _mm_mul_ps(nv[1], LaneSplat(f.lightDir[1][l])));
        d = _mm_add_ps(d, _mm_mul_ps(nv[2], LaneSplat(f.lightDir[2][l])));
        lin[l] = _mm_and_ps(_mm_cmpgt_ps(d, zero), d);
      }
      for (int ch = 0; ch < 3; ++ch) {
        __m128 s = LaneSplat(f.ambient[ch]);
        for (int l = 0; l < 4; ++l) s = _mm_add_ps(s, _mm_mul_ps(lin[l], LaneSplat(f.lightColour[l][ch])));
        light[ch] = s;
      }
    }
    __m128i rgba[4];
    for (int ch = 0; ch < 4; ++ch) {
      __m128 value = _mm_mul_ps(LaneSplat(f.material[ch]), ch < 3 ? light[ch] : LaneSplat(128.0f));
      if (v.vertexColour) {
        // Dividing by 128 and multiplying by 1 / 128 round the same real
        // value once, so the words are the one-vertex path's divide's.
        value = _mm_mul_ps(_mm_mul_ps(value, in.Load(R::kC0 + ch, k)), kOver128);
      }
      if (ch < 3) value = _mm_add_ps(value, zero);
      rgba[ch] = LaneSaturate255(value);
    }

    // The XYZF2 words: Saturate(sx * 16, 65535), Saturate(sy * 16, 65535),
    // Saturate(sz, 16777215) << 4, fog << 4. Each bound is a float exactly,
    // so min in float and truncation give the double path's integers.
    const __m128 sixteen = LaneSplat(16.0f);
    const __m128i px = LaneSaturate(_mm_mul_ps(sx, sixteen), 65535.0f);
    const __m128i py = LaneSaturate(_mm_mul_ps(sy, sixteen), 65535.0f);
    const __m128i pz = _mm_slli_epi32(LaneSaturate(sz, 16777215.0f), 4);
    const __m128i pf = _mm_slli_epi32(fog, 4);

    // Rows of four values turned into each vertex's four neighbouring
    // fields; only the fields a pass or the clipping reads.
    const uint32_t n = count - k < 4 ? count - k : 4;
    auto scatter = [&](float* (*field)(Vertex&), __m128 a, __m128 b, __m128 cc, __m128 d) {
      _MM_TRANSPOSE4_PS(a, b, cc, d);
      const __m128 rows[4] = {a, b, cc, d};
      for (uint32_t l = 0; l < n; ++l) _mm_storeu_ps(field(verts[k + l]), rows[l]);
    };
    auto bits = [](__m128i w) { return _mm_castsi128_ps(w); };
    scatter([](Vertex& vx) { return vx.s; }, sx, sy, sz, q);
    scatter([](Vertex& vx) { return reinterpret_cast<float*>(vx.rgba); }, bits(rgba[0]), bits(rgba[1]),
            bits(rgba[2]), bits(rgba[3]));
    scatter([](Vertex& vx) { return reinterpret_cast<float*>(vx.xyzf); }, bits(px), bits(py), bits(pz), bits(pf));
    if (v.clip) {
      scatter([](Vertex& vx) { return vx.c; }, c[0], c[1], c[2], c[3]);
      scatter([](Vertex& vx) { return vx.h; }, h[0], h[1], h[2], h[3]);
    }
    const __m128 u0 = _mm_add_ps(in.Load(R::kS, k), LaneSplat(f.texOffset[0]));
    const __m128 v0 = _mm_add_ps(in.Load(R::kT, k), LaneSplat(f.texOffset[1]));
    if (layers) {
      scatter([](Vertex& vx) { return &vx.uv[0][0]; }, u0, v0,
              _mm_add_ps(in.Load(R::kE0, k), LaneSplat(layerOffset[0])),
              _mm_add_ps(in.Load(R::kE1, k), LaneSplat(layerOffset[1])));
      scatter([](Vertex& vx) { return &vx.uv[2][0]; }, _mm_add_ps(in.Load(R::kE2, k), LaneSplat(f.texOffset[0])),
              _mm_add_ps(in.Load(R::kE3, k), LaneSplat(f.texOffset[1])), u0, v0);
    } else {
      // uv[0] alone: each vertex's pair of floats.
      __m128 lo = _mm_unpacklo_ps(u0, v0), hi = _mm_unpackhi_ps(u0, v0);
      const __m128 pairs[4] = {lo, _mm_movehl_ps(lo, lo), hi, _mm_movehl_ps(hi, hi)};
      for (uint32_t l = 0; l < n; ++l) _mm_storel_pi(reinterpret_cast<__m64*>(&verts[k + l].uv[0][0]), pairs[l]);
    }
    // WriteFloat's lanes: a value that is not finite (x - x is not 0) goes as 0.
    auto finite = [zero](__m128 x) { return _mm_and_ps(_mm_cmpeq_ps(_mm_sub_ps(x, x), zero), x); };
    scatter([](Vertex& vx) { return reinterpret_cast<float*>(vx.st0); }, finite(_mm_mul_ps(u0, q)),
            finite(_mm_mul_ps(v0, q)), finite(q), zero);
    if (scroll || env) {
      __m128 su = zero, sv = zero, eu = zero, ev = zero;
      if (scroll) {
        // The period is a power of two: its reciprocal's product is the
        // divide's word.
        su = _mm_mul_ps(_mm_add_ps(x, LaneSplat(f.scroll[0])), kOverPeriod);
        sv = _mm_mul_ps(_mm_add_ps(z, LaneSplat(f.scroll[1])), kOverPeriod);
      }
      if (env) {
        __m128 en[3] = {nv[0], nv[1], nv[2]};
        LaneNormalize(en);
        const __m128 half = LaneSplat(0.5f);
        eu = _mm_add_ps(half, _mm_mul_ps(half, en[0]));
        ev = _mm_sub_ps(half, _mm_mul_ps(half, en[1]));
      }
      scatter([](Vertex& vx) { return &vx.uv[kUvScroll][0]; }, su, sv, eu, ev);
    }
    alignas(16) uint32_t fogs[4], outs[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(fogs), fog);
    _mm_store_si128(reinterpret_cast<__m128i*>(outs), _mm_castps_si128(out));
    for (uint32_t l = 0; l < n; ++l) {
      verts[k + l].fog = fogs[l];
      verts[k + l].out = outs[l] != 0;
    }
  }
}
#endif  // __SSE2__

// Facing and clipping of each primitive of a tag, recorded on its kicking
// vertex.
void MarkPrimitives(const Variant& v, const Tag& t, Vertex* verts) {
  // GS y grows downwards: a face wound counter-clockwise as the viewer sees
  // it has a negative cross product here.
  auto facing = [](Vertex& kv, const Vertex& a, const Vertex& b, const Vertex& c) {
    const float cross = (b.s[0] - a.s[0]) * (c.s[1] - a.s[1]) - (b.s[1] - a.s[1]) * (c.s[0] - a.s[0]);
    kv.kickBack = cross > 0.0f;
    kv.kickFront = cross < 0.0f;
  };
  if (t.primType == kPrimTriStrip && !v.flatShadow) {
    // The common case without PrimitiveOf's switch a vertex: every second
    // triangle of a strip is wound the other way round.
    Vertex* run = verts + t.first;
    for (uint32_t k = 0; k < t.nloop && k < 2; ++k) run[k].kickBack = run[k].kickFront = run[k].kickOut = false;
    for (uint32_t k = 2; k < t.nloop; ++k) {
      const Vertex& a = run[k % 2 == 0 ? k - 2 : k - 1];
      const Vertex& b = run[k % 2 == 0 ? k - 1 : k - 2];
      run[k].kickOut = a.out || b.out || run[k].out;
      facing(run[k], a, b, run[k]);
    }
    return;
  }
  for (uint32_t k = 0; k < t.nloop; ++k) {
    Vertex& kv = verts[t.first + k];
    kv.kickBack = kv.kickFront = kv.kickOut = false;
    uint32_t p[3];
    const int n = PrimitiveOf(t.primType, k, p);
    for (int j = 0; j < n; ++j) kv.kickOut = kv.kickOut || verts[t.first + p[j]].out;
    if (n == 3) {
      const Vertex& a = verts[t.first + p[0]];
      const Vertex& b = verts[t.first + p[1]];
      const Vertex& c = verts[t.first + p[2]];
      facing(kv, a, b, c);
      if (v.flatShadow) {
        // Only the faces turned toward the light: their projections wind
        // counter-clockwise seen from above (+y) and cover the shadow of
        // a closed, convex model once.
        const float up = (b.m[2] - a.m[2]) * (c.m[0] - a.m[0]) - (b.m[0] - a.m[0]) * (c.m[2] - a.m[2]);
        kv.kickBack = !(up > 0.0f);
        kv.kickFront = false;
      }
    }
  }
}

void RunBatch(const Variant& v, Vu1& vu) {
  // Kept per thread, on the heap as the vertices below: 32 tags' default
  // members set afresh each batch were a tenth of this function's time.
  // ParseBatch sets every tag it counts.
  static thread_local std::unique_ptr<std::array<Tag, kMaxTags>> tagBuffer;
  if (!tagBuffer) tagBuffer = std::make_unique<std::array<Tag, kMaxTags>>();
  std::array<Tag, kMaxTags>& tags = *tagBuffer;
  uint32_t numTags = 0;
  uint32_t numVertices = 0;
  if (!ParseBatch(vu, tags, numTags, numVertices)) {
    LogOnce(v, kLogBadBatch, "a batch that is not a PACKED GIF packet inside its buffer: not drawn");
    return;
  }
  Frame& f = FrameOf(v, vu);
  // A flat shadow needs light 0 to reach the model's y = 0 from above.
  if (v.flatShadow && !f.shadowOk) return;
  // On the heap, one buffer per thread that runs programs: as a static
  // thread-local array it sat in every thread's static TLS block, 47 KB
  // made resident at the top of each drawing thread's stack as well.
  static thread_local std::vector<Vertex> verts;
  if (verts.size() < kMaxVertices) verts.resize(kMaxVertices);

  // Inputs and everything that does not depend on the pass.
#if defined(__SSE2__)
  if (g_vertexLanes && LanesFit(v)) {
    static thread_local std::unique_ptr<LaneInputs> lanes;
    if (!lanes) lanes = std::make_unique<LaneInputs>();
    for (uint32_t ti = 0; ti < numTags; ++ti) GatherLaneInputs(v, vu, tags[ti], *lanes);
    // The last group's spare lanes work on copies of its last vertex.
    for (uint32_t k = numVertices; k % 4 != 0; ++k) {
      for (auto& row : lanes->rows) row[k] = row[k - 1];
    }
    if (v.weights) {
      for (uint32_t k = 0; k < numVertices; ++k) {
        uint32_t packed;
        std::memcpy(&packed, &lanes->rows[LaneInputs::kJ][k], 4);
        UseJoint(f, vu, packed & 0xFF);
        UseJoint(f, vu, (packed >> 8) & 0xFF);
      }
    }
    ComputeVerticesInLanes(v, f, *lanes, numVertices, verts.data());
  } else
#endif
  {
    VertexInput in;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      const Tag& t = tags[ti];
      for (uint32_t i = 0; i < t.nloop; ++i) {
        ReadVertexInput(v, vu, t, i, in);
        ComputeVertex(v, f, vu, in, verts[t.first + i]);
      }
    }
  }
  for (uint32_t ti = 0; ti < numTags; ++ti) MarkPrimitives(v, tags[ti], verts.data());

  // The passes of this batch. Kept per thread: each is stored whole before
  // it is read, and five made afresh a batch were a 440-byte clear.
  static thread_local std::array<Pass, 5> passes;
  int numPasses = 0;
  const GifTag& first = tags[0].tag;
  if (v.shadowVolume) {
    if (v.shadowFront) {
      Pass p;
      p.cullBack = true;
      p.numRegs = 1;
      p.regs[0] = AdFrom(vu, kShadowAlphaFront);
      passes[numPasses++] = p;
    }
    if (v.shadowBack) {
      Pass p;
      p.cullFront = true;
      p.numRegs = 1;
      p.regs[0] = AdFrom(vu, kShadowAlphaBack);
      passes[numPasses++] = p;
    }
  } else if (v.cascade) {
    const uint32_t pass = first.pass();
    Pass p;
    p.cullBack = v.cullBack;
    p.cullFront = v.cullFront;
    if (pass == 0) {
      passes[numPasses++] = p;
    } else {
      const int stage = static_cast<int>(pass) - 1;
      const GifTag st = LoadGifTag(vu.Qword(kStageCommands[stage]));
      if (st.flg() != 0 || !st.eop() || st.nloop() * st.nreg() > kStageCommandQwords - 1) {
        LogOnce(v, kLogBadStage, "material stage commands that are not one PACKED packet of 8: stage not drawn");
      } else {
        vu.Kick(kStageCommands[stage]);
        if (st.nloop() > 0) {  // an empty stage draws nothing
          p.blend = true;
          p.uv = v.envStage == stage ? kUvEnv : 0;
          p.materialColour = v.stageMaterialColour;
          passes[numPasses++] = p;
        }
      }
    }
  } else if (v.lightMap) {
    // The writer sends every batch's base pass before any light-map pass,
    // since the light-map pass leaves ALPHA_1 and TEX0_1 changed.
    Pass p;
    p.cullBack = v.cullBack;
    p.cullFront = v.cullFront;
    if (first.pass() == kLightMapPass) {
      p.uv = 1;
      p.blend = true;
      p.fixedColour = true;
      for (uint32_t& c : p.fixedRgba) c = 128;
      p.regs[p.numRegs++] = AdFrom(vu, kTex0Pairs + 1);
      p.regs[p.numRegs++] = Ad{kLightMapAlpha, 0x42};
    }
    passes[numPasses++] = p;
  } else if (v.lakeBottom || v.multiTexture) {
    const uint32_t maxLayers = v.lakeBottom ? kMaxTexturePasses - 1 : kMaxTexturePasses;
    uint32_t layers = v.multiTexture ? first.layers() : 1;
    layers = layers > maxLayers ? maxLayers : layers;
    const uint32_t total = layers + (v.lakeBottom ? 1 : 0);
    // The lake bed's blend is the material's, handed over in the tag's
    // upper REGS word; the fixed factor is the material's alpha.
    const uint64_t alpha = uint64_t{first.regsHigh() & 0xFF} |
                           uint64_t{Saturate(f.material[3] * 128.0f, 255.0)} << 32;
    for (uint32_t k = 0; k < total; ++k) {
      Pass p;
      p.cullBack = v.cullBack;
      p.cullFront = v.cullFront;
      p.uv = (v.lakeBottom && k == layers) ? kUvScroll : static_cast<int>(k);
      p.blend = k > 0;
      if (total > 1) p.regs[p.numRegs++] = AdFrom(vu, kTex0Pairs + k);
      if (v.lakeBottom) p.regs[p.numRegs++] = Ad{alpha, 0x42};
      if (v.clampAddr != 0) p.regs[p.numRegs++] = AdFrom(vu, v.clampAddr);
      passes[numPasses++] = p;
    }
  } else {
    Pass p;
    p.cullBack = v.cullBack;
    p.cullFront = v.cullFront;
    p.blend = v.flatShadow;  // blended by the shadow material's fixed alpha
    p.cullBack = p.cullBack || v.flatShadow;  // the faces away from the light
    passes[numPasses++] = p;
  }

  bool anyClipped = false;
  if (v.clip) {
    for (uint32_t k = 0; k < numVertices && !anyClipped; ++k) anyClipped = verts[k].kickOut;
  }

  for (int pi = 0; pi < numPasses; ++pi) {
    const Pass& p = passes[pi];
    KickRegisters(vu, p.regs, p.numRegs);
    uint32_t materialRgba[4] = {0, 0, 0, 0};
    if (p.materialColour) {
      for (int c = 0; c < 4; ++c) materialRgba[c] = Saturate(f.material[c] * 128.0f, 255.0);
    }
    if (p.fixedColour) std::memcpy(materialRgba, p.fixedRgba, sizeof materialRgba);
    const bool constantColour = p.materialColour || p.fixedColour;
    for (uint32_t ti = 0; ti < numTags; ++ti) {
      const Tag& t = tags[ti];
      GifTag out = t.tag;
      uint32_t prim = t.tag.prim();
      if (f.fog) prim |= kPrimFge;
      if (p.blend) prim |= kPrimAbe;
      out.setPrim(prim);
      StoreGifTag(vu.Qword(t.addr), out);
      // What the vertex loop reads, in locals: the project builds without
      // strict aliasing, so every store into VU memory below would make
      // the compiler load the tag's fields, the pass's flags and the
      // thread's vertex buffer again for the next vertex.
      const Vertex* const tagVerts = verts.data() + t.first;
      const uint32_t nloop = t.nloop;
      const uint32_t nreg = t.nreg;
      const uint32_t xyzDesc = t.xyzDesc;
      const int slotXyz = t.slotXyz, slotRgba = t.slotRgba, slotSt = t.slotSt, slotAd = t.slotAd;
      const bool cullBack = p.cullBack, cullFront = p.cullFront;
      const int uvLayer = p.uv;
      uint32_t base = t.addr + 1;
#if defined(__SSE2__)
      if ((xyzDesc == kRegXyzf2Desc || xyzDesc == 0xC) && slotRgba >= 0 && slotAd < 0 &&
          (slotSt < 0 || uvLayer == 0)) {
        // The common slots, each a quadword the vertex already holds: the
        // position's words with ADC ORed in before the store (not into
        // the stored word after it), the colour, a layer-0 pass's S, T, Q.
        // The ADC bit without branches on the facing marks, which follow
        // the strip's triangles.
        const uint32_t back = cullBack ? 1u : 0u, front = cullFront ? 1u : 0u;
        const __m128i constant = _mm_loadu_si128(reinterpret_cast<const __m128i*>(materialRgba));
        for (uint32_t i = 0; i < nloop; ++i, base += nreg) {
          const Vertex& vx = tagVerts[i];
          const uint32_t adc =
              uint32_t{vx.kickOut} | (uint32_t{vx.kickBack} & back) | (uint32_t{vx.kickFront} & front);
          const __m128i xyzf = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(vx.xyzf)),
                                            _mm_slli_si128(_mm_cvtsi32_si128(static_cast<int>(adc << 15)), 12));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(vu.Qword(base + static_cast<uint32_t>(slotXyz))), xyzf);
          const __m128i rgba =
              constantColour ? constant : _mm_loadu_si128(reinterpret_cast<const __m128i*>(vx.rgba));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(vu.Qword(base + static_cast<uint32_t>(slotRgba))), rgba);
          if (slotSt >= 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(vu.Qword(base + static_cast<uint32_t>(slotSt))),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(vx.st0)));
          }
        }
        continue;
      }
#endif
      for (uint32_t i = 0; i < nloop; ++i, base += nreg) {
        const Vertex& vx = tagVerts[i];
        const bool adc = vx.kickOut || (cullBack && vx.kickBack) || (cullFront && vx.kickFront);
        WriteXyz(vu.Qword(base + static_cast<uint32_t>(slotXyz)), xyzDesc, vx, adc);
        if (slotRgba >= 0) {
          uint32_t* q = vu.Qword(base + static_cast<uint32_t>(slotRgba));
          std::memcpy(q, constantColour ? materialRgba : vx.rgba, 16);
        }
        if (slotSt >= 0 && uvLayer == 0) {
          std::memcpy(vu.Qword(base + static_cast<uint32_t>(slotSt)), vx.st0, 16);
        } else if (slotSt >= 0) {
          uint32_t* q = vu.Qword(base + static_cast<uint32_t>(slotSt));
          WriteFloat(q, 0, vx.uv[uvLayer][0] * vx.s[3]);
          WriteFloat(q, 1, vx.uv[uvLayer][1] * vx.s[3]);
          WriteFloat(q, 2, vx.s[3]);
          q[3] = 0;
        }
        if (slotAd >= 0) {
          // The pass state went in its own packet; the slot flushes nothing
          // the GS holds.
          uint32_t* q = vu.Qword(base + static_cast<uint32_t>(slotAd));
          q[0] = q[1] = q[3] = 0;
          q[2] = 0x3F;  // TEXFLUSH
        }
      }
    }
    vu.Kick(tags[0].addr);
    if (anyClipped) {
      ClipOut out(vu, tags, numTags, verts.data(), p, constantColour ? materialRgba : nullptr, f.fog);
      out.Run();
    }
  }
}

}  // namespace

Variant VariantOf(uint32_t format) {
  Variant v;
  v.format = format;
  v.index = MeshProgramIndex(format);
  if (v.index < 0) return v;
  const uint32_t f = format;
  switch (f) {
    case 0x80:
    case 0x100:
    case 0x400:
      v.covered = true;
      v.shadowVolume = true;
      v.shadowFront = f != 0x100;
      v.shadowBack = f != 0x80;
      return v;
    case 0x200:
      v.covered = true;
      v.flatShadow = true;
      return v;
    case 0x88000:
    case 0x400000:
      v.covered = true;
      v.water = true;
      v.waterRefraction = f == 0x88000;
      return v;
    case 0x80002:  // the loading screen's picture under the water
      v.covered = true;
      v.water = true;
      v.waterFakeRefraction = true;
      return v;
    default:
      break;
  }
  v.covered = true;
  if (f == 0x4000000) {  // the fishing line's strip (docs/meshdata.md)
    v.vertexColour = true;
    v.line = true;
    return v;
  }
  v.lit = (f & 0x2) == 0;
  v.vertexColour = (f & 0x4) != 0;
  v.clip = (f & 0x8) != 0;
  v.cullBack = (f & 0x10) != 0;
  v.cullFront = (f & 0x20) != 0;
  v.noFog = (f & 0x40) != 0;
  v.multiTexture = (f & 0x1) != 0;
  v.normalizeNormals = (f & 0x100000) != 0;
  v.cascade = (f & (0x8000 | 0x10000 | 0x20000 | 0x40000)) != 0;
  if ((f & 0x10000) != 0) v.envStage = 0;
  if ((f & 0x20000) != 0) v.envStage = 1;
  if ((f & 0x40000) != 0) v.envStage = 2;
  v.stageMaterialColour = (f & 0x2000000) != 0;
  v.lakeBottom = (f & 0x800000) != 0;
  v.specular = (f & 0x1000) != 0;
  v.rim = (f & 0x4000) != 0;
  v.lightMap = (f & 0x2000) != 0;
  v.weights = (f & 0x800) != 0;
  if ((f & 0x1000000) != 0) v.clampAddr = v.lakeBottom ? kLakeClamp : kScroll;
  return v;
}

uint32_t RunMeshProgram(const Variant& variant, Vu1& vu, uint32_t entry) {
  if (!variant.covered) {
    LogOnce(variant, kLogMissing, "no program yet: nothing drawn");
    return 1;
  }
  if (entry != 0 && variant.water) {
    if (variant.waterFakeRefraction) {
      RunFakeRefractionBatch(vu);
    } else {
      RunWaterBatch(vu, variant.waterRefraction);
    }
    return 1;
  }
  if (entry != 0) RunBatch(variant, vu);
  return 1;
}

void ResetMeshProgramLog() {
  for (auto& row : g_logged) row.fill(false);
}

void SetVertexLanes(bool on) { g_vertexLanes = on; }

void SetFrameReuse(bool on) { g_frameReuse = on; }

bool VertexLanesRun(const Variant& v) {
#if defined(__SSE2__)
  return g_vertexLanes && LanesFit(v);
#else
  (void)v;
  return false;
#endif
}

uint64_t ClipViolations() { return g_clipViolations; }
void ResetClipViolations() { g_clipViolations = 0; }

}  // namespace vuprograms

void RegisterMeshPrograms() {
  for (int i = 0; i < kNumMeshPrograms; ++i) {
    const vuprograms::Variant v = vuprograms::VariantOf(kMeshPrograms[i].format);
    RegisterMicroProgram(kMeshProgramIdBase + static_cast<uint32_t>(i),
                         [v](Vu1& vu, uint32_t entry) { return vuprograms::RunMeshProgram(v, vu, entry); });
  }
}

}  // namespace platform::gs

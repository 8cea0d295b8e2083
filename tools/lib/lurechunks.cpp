#include "lib/lurechunks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/motionwriter.h"
#include "lib/texwriter.h"
#include "platform/disc/discimage.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"

namespace tools {

namespace md = platform::gs::meshdata;

namespace {

void CheckModel(int model) {
  if (model < 0 || model >= static_cast<int>(lurechunk::kModelNum)) throw std::out_of_range("lure model");
}

// The lure row (LURE_KIND >> 1) of a model.
unsigned int LureRow(int model) { return model < 19 ? static_cast<unsigned int>(model) : 19 + (model - 19) % 5; }

std::string Name(int model, int label) {
  return "lure_" + std::to_string(model) + "_" + lurechunk::LureChunkLabelList(static_cast<unsigned int>(model))[label].m_lpszLabelName;
}

// The body: a long diamond from the table's front point to its back point,
// widest a third of the way back, the back (v 0.25) in the body colour and
// the belly (v 0.75) in the belly colour.
Bytes BodyMesh(int model) {
  POINT3D front, back;
  LureModelCreator::GetLureBodyLine(LureRow(model), &front, &back);
  const float len = front.z - back.z;
  const float zm = front.z - len / 3.0f;
  const float r = len * (model >= 19 ? 0.06f : 0.14f);
  const float y = front.y;
  const float F[3] = {0, y, front.z}, B[3] = {0, y, back.z};
  const float ring[4][3] = {{0, y + r, zm}, {r * 0.7f, y, zm}, {0, y - r, zm}, {-r * 0.7f, y, zm}};
  std::vector<MeshVertex> tris;
  auto tri = [&](const float* a, const float* b, const float* c) {
    float u[3], v[3], n[3];
    for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], v[i] = c[i] - a[i];
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (const float* p : {a, b, c}) {
      MeshVertex mv;
      for (int i = 0; i < 3; ++i) mv.pos[i] = p[i], mv.normal[i] = l > 0 ? n[i] / l : 0.0f;
      mv.uv[0] = 0.5f;
      mv.uv[1] = p[1] >= y ? 0.25f : 0.75f;
      tris.push_back(mv);
    }
  };
  for (int i = 0; i < 4; ++i) {
    const float* a = ring[i];
    const float* b = ring[(i + 1) % 4];
    tri(F, b, a);
    tri(B, a, b);
  }
  MeshModel m;
  m.fileName = Name(model, 0);
  m.format = 0x8000;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

// Appended parts are built from thin bars and flat plates in the part's
// own space, the eye or pivot at the origin, in the body's units (a hook
// about 1.2 long under a body of about 6). v 0.25 takes palette index 1
// (metal), v 0.75 index 2 (the dressing or the paint).
struct PartBuilder {
  std::vector<MeshVertex> tris;

  void Tri(const float* a, const float* b, const float* c, float v) {
    float u[3], w[3], n[3];
    for (int i = 0; i < 3; ++i) u[i] = b[i] - a[i], w[i] = c[i] - a[i];
    n[0] = u[1] * w[2] - u[2] * w[1];
    n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
    const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (const float* p : {a, b, c}) {
      MeshVertex mv;
      for (int i = 0; i < 3; ++i) mv.pos[i] = p[i], mv.normal[i] = l > 0 ? n[i] / l : 0.0f;
      mv.uv[0] = 0.5f;
      mv.uv[1] = v;
      tris.push_back(mv);
    }
  }
  // A flat quad, both faces.
  void Plate(const float* a, const float* b, const float* c, const float* d, float v) {
    Tri(a, b, c, v), Tri(a, c, d, v), Tri(a, c, b, v), Tri(a, d, c, v);
  }
  // A square bar of half-width r from a to b.
  void Bar(const float* a, const float* b, float r, float v) {
    float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l <= 0.0f) return;
    for (float& x : d) x /= l;
    // Two axes across the bar.
    float s[3] = {0, 0, 0};
    s[std::fabs(d[0]) < 0.9f ? 0 : 1] = 1.0f;
    float e1[3] = {d[1] * s[2] - d[2] * s[1], d[2] * s[0] - d[0] * s[2], d[0] * s[1] - d[1] * s[0]};
    const float l1 = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (float& x : e1) x = x / l1 * r;
    float e2[3] = {(d[1] * e1[2] - d[2] * e1[1]), (d[2] * e1[0] - d[0] * e1[2]), (d[0] * e1[1] - d[1] * e1[0])};
    float ring[2][4][3];
    const float sgn[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int end = 0; end < 2; ++end) {
      const float* o = end == 0 ? a : b;
      for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 3; ++i) ring[end][k][i] = o[i] + sgn[k][0] * e1[i] + sgn[k][1] * e2[i];
      }
    }
    for (int k = 0; k < 4; ++k) {
      const int k1 = (k + 1) % 4;
      Tri(ring[0][k], ring[0][k1], ring[1][k1], v);
      Tri(ring[0][k], ring[1][k1], ring[1][k], v);
    }
  }
  // Bars through the points in turn.
  void Path(std::initializer_list<std::array<float, 3>> pts, float r, float v) {
    const std::array<float, 3>* prev = nullptr;
    for (const auto& p : pts) {
      if (prev != nullptr) Bar(prev->data(), p.data(), r, v);
      prev = &p;
    }
  }
  // A treble: a shank down from the eye and three bends up to their points.
  void Treble(float len) {
    Path({{0, 0, 0}, {0, -len, 0}}, 0.035f, 0.25f);
    for (int k = 0; k < 3; ++k) {
      const float a = 2.0943951f * static_cast<float>(k);
      const float cx = std::cos(a) * 0.3f * len, cz = std::sin(a) * 0.3f * len;
      Path({{0, -len, 0}, {cx * 0.6f, -len * 1.12f, cz * 0.6f}, {cx, -len * 0.95f, cz},
            {cx * 0.95f, -len * 0.6f, cz * 0.95f}, {cx * 0.7f, -len * 0.68f, cz * 0.7f}},
           0.03f, 0.25f);
    }
  }
  // A blade of the given length and width off the pivot along +z, turned
  // by `pitch` about its own long axis.
  void Blade(float angle, float len, float width, float pitch, float v) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float cp = std::cos(pitch) * width, sp = std::sin(pitch) * width;
    const float root[3] = {c * 0.1f, s * 0.1f, 0};
    const float tip[3] = {c * len, s * len, 0};
    const float mid1[3] = {c * len * 0.55f - s * cp, s * len * 0.55f + c * cp, sp};
    const float mid2[3] = {c * len * 0.55f + s * cp, s * len * 0.55f - c * cp, -sp};
    Plate(root, mid1, tip, mid2, v);
  }
};

Bytes PartMesh(int model, int label) {
  uint8_t shape = 0;
  lurechunk::LurePartLabelRole(static_cast<unsigned int>(model), static_cast<unsigned int>(label), &shape);
  PartBuilder b;
  using C = LureAppendModelCreator;
  switch (shape) {
    case C::PS_TREBLE_HOOK:
      b.Treble(1.2f);
      break;
    case C::PS_POPPER_TAIL: {
      b.Treble(1.2f);
      // The dressing: feathers fanning back from the shank.
      for (int k = 0; k < 6; ++k) {
        const float a = -0.6f + 0.24f * static_cast<float>(k);
        const float root[3] = {0, -0.3f, 0}, r2[3] = {0, -0.6f, 0};
        const float tip[3] = {std::sin(a) * 0.5f, -1.0f + std::cos(a) * 0.1f, -1.6f};
        const float tip2[3] = {std::sin(a) * 0.6f, -0.5f, -1.4f};
        b.Plate(root, tip2, tip, r2, 0.75f);
      }
      break;
    }
    case C::PS_SWISHER_PROPELLER:
    case C::PS_BUZZ_PROPELLER: {
      const int n = shape == C::PS_BUZZ_PROPELLER ? 3 : 2;
      const float len = shape == C::PS_BUZZ_PROPELLER ? 1.6f : 0.9f;
      b.Path({{0, 0, 0.25f}, {0, 0, -0.25f}}, 0.04f, 0.25f);
      for (int k = 0; k < n; ++k) b.Blade(6.2831853f * static_cast<float>(k) / static_cast<float>(n), len, 0.3f, 0.6f, 0.25f);
      break;
    }
    case C::PS_SPINNER_BLADE: {
      // A willow leaf swung out from its clevis, so a turn carries it round.
      const float root[3] = {0, 0.15f, 0}, a[3] = {0.35f, 0.6f, -0.8f}, tip[3] = {0, 1.0f, -2.2f},
                  c[3] = {-0.35f, 0.6f, -0.8f};
      b.Plate(root, a, tip, c, 0.25f);
      b.Path({{0, 0, 0.1f}, {0, 0.15f, 0}}, 0.03f, 0.25f);
      break;
    }
    case C::PS_LIP: {
      const float a[3] = {-0.5f, 0, 0}, c[3] = {0.5f, 0, 0}, d[3] = {0.6f, -0.6f, 1.2f}, e[3] = {-0.6f, -0.6f, 1.2f};
      b.Plate(a, c, d, e, 0.75f);
      break;
    }
    case C::PS_SPLIT_RING:
    case C::PS_SWIVEL:
    case C::PS_BEADS: {
      // Rings of eight bars: one for the split ring and the beads, two
      // end to end for the swivel.
      const int rings = shape == C::PS_SWIVEL ? 2 : 1;
      const float r = shape == C::PS_BEADS ? 0.08f : 0.12f;
      for (int k = 0; k < rings; ++k) {
        const float y0 = 0.08f * static_cast<float>(k) * 2.0f;
        for (int i = 0; i < 8; ++i) {
          const float a0 = 0.7853982f * static_cast<float>(i), a1 = a0 + 0.7853982f;
          const float p0[3] = {std::cos(a0) * r, y0 + r + std::sin(a0) * r, 0};
          const float p1[3] = {std::cos(a1) * r, y0 + r + std::sin(a1) * r, 0};
          b.Bar(p0, p1, shape == C::PS_BEADS ? 0.05f : 0.02f, shape == C::PS_BEADS ? 0.75f : 0.25f);
        }
      }
      break;
    }
    case C::PS_SOFT_HOOK:
      // A single worm hook: shank back along −z, the bend down and up.
      b.Path({{0, 0, 0}, {0, -0.1f, -0.2f}, {0, -0.1f, -1.0f}, {0, -0.35f, -1.2f}, {0, -0.5f, -1.0f},
              {0, -0.35f, -0.75f}},
             0.03f, 0.25f);
      break;
    case C::PS_SINKER:
    case C::PS_DROP_SHOT_SINKER: {
      // A bullet along y, or the drop-shot's 0.855-long cylinder.
      const float len = shape == C::PS_DROP_SHOT_SINKER ? 0.855f : 0.42f;
      const float r = shape == C::PS_DROP_SHOT_SINKER ? 0.09f : 0.14f;
      const float top[3] = {0, len, 0}, base[3] = {0, 0, 0};
      b.Bar(base, top, r, 0.75f);
      break;
    }
    default: {
      // A label no part reads keeps the small stand-in cube.
      const std::vector<std::vector<MeshVertex>> cube = CubeTriangles();
      for (MeshVertex v : cube[0]) {
        for (float& p : v.pos) p *= 0.6f;
        v.uv[0] = 0.5f;
        v.uv[1] = 0.25f;
        b.tris.push_back(v);
      }
      break;
    }
  }
  MeshModel m;
  m.fileName = Name(model, label);
  m.format = 0x100000;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {b.tris};
  return WriteMeshImage(m);
}

// A 16 x 16 four-bit texture: the top half index 1 (back), the bottom half
// index 2 (belly).
Bytes Texture(int model, int label) {
  TexImage img;
  img.fileName = Name(model, label);
  img.psm = kPsmT4;
  TexLevel l;
  l.width = l.height = 16;
  l.pixels.resize(TexPixelBytes(kPsmT4, 16, 16));
  for (std::size_t i = 0; i < l.pixels.size(); ++i) l.pixels[i] = (2 * i) / 16 < 8 ? 0x11 : 0x22;
  img.levels.push_back(std::move(l));
  return WriteTexImage(img);
}

// The palette of image pair `pair`: pair 0 the natural colour, pair 1 the
// second colour, the environment maps grey, the appended parts' metal.
Bytes Palette(int model, int label, int pair, unsigned int joint) {
  // Body colours by lure row (0xBBGGRR), natural then second.
  static const uint32_t kNatural[6] = {0x3C7A4A, 0x4A5A6A, 0x2A8AB0, 0x204060, 0x5A9A3A, 0x6A6A2A};
  static const uint32_t kSecond[6] = {0x2020C0, 0x20A0E0, 0xC0C0C0, 0x30B030, 0xB04080, 0x1070F0};
  const unsigned int row = LureRow(model);
  uint32_t bodyColour = 0x808080, belly = 0xC8C8C8;
  const bool inImages = static_cast<unsigned int>(label) < joint;
  if (inImages && pair % 4 == 0) bodyColour = kNatural[row % 6], belly = 0xD0E0E8;
  if (inImages && pair % 4 == 1) bodyColour = kSecond[row % 6], belly = 0xE0F0F0;
  if (!inImages) bodyColour = 0x909090, belly = 0x2020C8;  // metal, and the red of a tail's dressing or a bead
  std::vector<uint32_t> rgba(16, 0x80000000u);
  rgba[1] = bodyColour | 0x80000000u;
  rgba[2] = belly | 0x80000000u;
  return WriteTexImage(MakePalette(Name(model, label), rgba));
}

// The buzz bait and the spinner bait: their bodies carry wire arms.
bool HasWireArms(int model) { return model == 15 || model == 16; }

// The skeleton: the body at the origin, the tail a third of the way back.
Bytes Skeleton(int model, int label) {
  POINT3D front, back;
  LureModelCreator::GetLureBodyLine(LureRow(model), &front, &back);
  std::vector<BoneSpec> bones = {{"body", -1, -1, {0, 0, 0}},
                                 {"tail", 0, -1, {0, 0, front.z - (front.z - back.z) / 3.0f}}};
  if (HasWireArms(model)) {
    // The wire arms that carry the buzz bait's propeller (joint 2) and the
    // spinner bait's two blades (joints 2 and 3), above and behind the head.
    bones.push_back({"arm1", 0, -1, {0, 2.0f, -1.5f}});
    bones.push_back({"arm2", 0, -1, {0, 2.6f, -3.6f}});
  }
  return WriteJointInfo(Name(model, label), bones);
}

// An appended part's skeleton: one bone at its eye or pivot.
Bytes PartSkeleton(int model, int label) { return WriteJointInfo(Name(model, label), {{"part", -1, -1, {0, 0, 0}}}); }

// An appended part's motion: hooks sway over 10 frames and settle where
// they began; propellers and blades turn once about z over 61 frames.
Bytes PartMotion(int model, int label) {
  const bool spin = model == 15 || model == 16;
  MotionSpec m;
  m.label = lurechunk::LureChunkLabelList(static_cast<unsigned int>(model))[label].m_lpszLabelName;
  m.traRate = 64.0f;
  m.traBones = {0};
  if (spin) {
    m.frameNum = 61;
    m.keys = {0, 15, 30, 45, 60};
    const float a[5] = {0.0f, 1.5707963f, 3.1415926f, -1.5707963f, 0.0f};
    for (float x : a) m.rotations.push_back({AxisAngle{0, 0, 1, x}});
  } else {
    m.frameNum = 10;
    m.keys = {0, 5, 9};
    const float a[3] = {0.0f, 0.25f, 0.0f};
    for (float x : a) m.rotations.push_back({AxisAngle{1, 0, 0, x}});
  }
  for (std::size_t k = 0; k < m.keys.size(); ++k) m.translations.push_back({{0.0f, 0.0f, 0.0f}});
  return WriteMotionData(m);
}

// The first motion kind a label serves, or -1 for a label no kind uses.
int KindOf(int model, int label) {
  for (unsigned int k = 0; k < lurechunk::kMotionKindNum; ++k) {
    if (lurechunk::s_LureMotionTbl[model][k].m_nLabel == label) return static_cast<int>(k);
  }
  return -1;
}

// Swimming and resting loops wag the tail and roll the body a little and
// end in the pose they began with; the other motions swing once and settle
// back, soft-bait actions lifting the body over their first 12 frames.
Bytes Motion(int model, int label) {
  const int kind = KindOf(model, label);
  const bool loop = kind == 0 || kind == 1 || kind == 2 || kind == 3 || kind == 9;
  const float amp = kind == 0 ? 0.08f : 0.3f;
  MotionSpec m;
  m.label = lurechunk::LureChunkLabelList(static_cast<unsigned int>(model))[label].m_lpszLabelName;
  m.traRate = 64.0f;
  m.traBones = {0};
  std::vector<float> wag;
  std::vector<float> lift;
  if (loop) {
    m.frameNum = kLureLoopFrames;
    m.keys = {0, 8, 15, 23, 30};
    wag = {0, amp, 0, -amp, 0};
    lift = {0, 0, 0, 0, 0};
  } else {
    m.frameNum = kLureActionFrames;
    m.keys = {0, 12, 24};
    wag = {0, amp, 0};
    lift = {0, kind == 8 && model >= 19 ? 2.0f : 0.0f, 0};
  }
  // The wire arms turn their propeller and blades once round a loop, and
  // swing a quarter turn and back in the other motions.
  const std::vector<float> spin = loop ? std::vector<float>{0.0f, 1.5707963f, 3.1415926f, -1.5707963f, 0.0f}
                                       : std::vector<float>{0.0f, 1.5707963f, 0.0f};
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    m.rotations.push_back({AxisAngle{0, 0, 1, wag[k] * 0.3f}, AxisAngle{0, 1, 0, wag[k]}});
    if (HasWireArms(model)) {
      m.rotations.back().push_back(AxisAngle{0, 0, 1, spin[k]});
      m.rotations.back().push_back(AxisAngle{0, 0, 1, spin[k]});
    }
    m.translations.push_back({{0.0f, lift[k], 0.0f}});
  }
  return WriteMotionData(m);
}

}  // namespace

Bytes LureChunkBlock(int model, int label) {
  CheckModel(model);
  const unsigned int m = static_cast<unsigned int>(model);
  if (label < 0 || static_cast<unsigned int>(label) >= lurechunk::LureChunkLabelNum(m)) {
    throw std::out_of_range("lure label");
  }
  const CHUNKLABEL& l = lurechunk::LureChunkLabelList(m)[label];
  const unsigned int joint = lurechunk::s_nLureJointInfo_LABEL[m];
  // What the parts read decides the block: a part's mesh stays a mesh even
  // where the list documents the label otherwise (model 0's "POP005").
  if (label != 0 && lurechunk::LurePartLabelRole(m, static_cast<unsigned int>(label), nullptr) ==
                        lurechunk::PartLabelRole::kMesh) {
    return PartMesh(model, label);
  }
  switch (l.m_nType) {
    case CT_MESH:
      return label == 0 ? BodyMesh(model) : PartMesh(model, label);
    case CT_JOINTINFO:
      return static_cast<unsigned int>(label) == joint ? Skeleton(model, label) : PartSkeleton(model, label);
    case CT_MOTION:
      if (lurechunk::LurePartLabelRole(m, static_cast<unsigned int>(label), nullptr) == lurechunk::PartLabelRole::kMotion) {
        return PartMotion(model, label);
      }
      return Motion(model, label);
    default: {
      // Images are numbered by pair: TEXnnn and PALnnn.
      const std::string name = l.m_lpszLabelName;
      const int pair = std::stoi(name.substr(3)) - 1;
      return name.rfind("PAL", 0) == 0 ? Palette(model, label, pair, joint) : Texture(model, label);
    }
  }
}

namespace {

// A model's blocks, generated once a process: the fuzz targets build a
// file with one block replaced per input, and generating the others again
// cost more than the rest of the input.
const std::vector<Bytes>& ModelBlocks(int model) {
  static std::map<int, std::vector<Bytes>> s_blocks;
  auto it = s_blocks.find(model);
  if (it == s_blocks.end()) {
    std::vector<Bytes> blocks;
    for (unsigned int i = 0; i < lurechunk::LureChunkLabelNum(static_cast<unsigned int>(model)); ++i) {
      blocks.push_back(LureChunkBlock(model, static_cast<int>(i)));
    }
    it = s_blocks.emplace(model, std::move(blocks)).first;
  }
  return it->second;
}

// The block alignment of every lure file.
constexpr uint32_t kLureChunkAlign = 16;

Bytes Build(int model, int skip) {
  CheckModel(model);
  const unsigned int m = static_cast<unsigned int>(model);
  const std::vector<Bytes>& blocks = ModelBlocks(model);
  ChunkWriter w(kLureChunkAlign);
  for (unsigned int i = 0; i < lurechunk::LureChunkLabelNum(m); ++i) {
    const int label = static_cast<int>(i);
    if (label == skip) continue;
    w.Add(lurechunk::LureChunkLabelList(m)[i].m_lpszLabelName, blocks[i]);
  }
  return w.Build();
}

// Each model's file is built once a process: the fuzz targets ask for one
// per input.
const Bytes& BuiltFile(int model) {
  static std::map<int, Bytes> s_built;
  auto it = s_built.find(model);
  if (it == s_built.end()) it = s_built.emplace(model, Build(model, -1)).first;
  return it->second;
}

}  // namespace

Bytes LureChunkFile(int model) { return BuiltFile(model); }

void AddLureChunkFiles(std::vector<BinderFile>& files) {
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    const int lure = m < 19 ? static_cast<int>(m) * 2 : 38 + static_cast<int>((m - 19) % 5) * 2;
    const int rig = m < 19 ? 0 : static_cast<int>((m - 19) / 5);
    files.push_back({LureModelCreator::GetLureChunkFileName(static_cast<LURE_KIND>(lure), static_cast<RIG_KIND>(rig)),
                     LureChunkFile(static_cast<int>(m))});
  }
}

void SpliceLureChunkFile(int model, int label, const Bytes& data, SplicedLureFile* out) {
  // The model's built file with one block's tag and data swapped, the bytes
  // around it taken as they are: the same file the writer builds with that
  // block, without copying every other block through it again (the lure
  // fuzz targets ask for one such file per input).
  out->runs.clear();
  out->size = 0;
  const Bytes& file = BuiltFile(model);
  if (label < 0 || static_cast<unsigned int>(label) >= lurechunk::LureChunkLabelNum(static_cast<unsigned int>(model))) {
    return;
  }
  std::size_t tag = kChunkFileTagSize;
  for (int i = 0; i < label; ++i) tag += GetU32(file, tag + 8);
  const std::size_t next = tag + GetU32(file, tag + 8);
  const std::size_t total = (kChunkBlockTagSize + data.size() + kLureChunkAlign - 1) / kLureChunkAlign * kLureChunkAlign;
  const std::size_t size = tag + total + (file.size() - next);
  // words: the file tag with the file's length, then the block tag's
  // length and data length (the words after its name).
  static_assert(kChunkFileTagSize == 16 && kChunkBlockTagSize == 16);
  std::copy(file.begin(), file.begin() + 16, out->words);
  const auto put = [out](std::size_t at, std::size_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) out->words[at + b] = static_cast<uint8_t>(u >> (8 * b));
  };
  put(12, size);
  put(16, total);
  put(20, data.size());
  out->runs = {{out->words, 16},
               {file.data() + 16, tag + 8 - 16},
               {out->words + 16, 8},
               {data.data(), data.size()},
               {nullptr, total - kChunkBlockTagSize - data.size()},
               {file.data() + next, file.size() - next}};
  out->size = size;
}

Bytes LureChunkFileWithBlock(int model, int label, const Bytes& data) {
  SplicedLureFile spliced;
  SpliceLureChunkFile(model, label, data, &spliced);
  if (spliced.runs.empty()) return BuiltFile(model);
  // Room for whole disc sectors: a disc image that pads the file to its
  // sectors keeps it where it is instead of moving it to a larger block.
  const std::size_t sector = platform::DiscImage::kSectorSize;
  Bytes out;
  out.reserve((spliced.size + sector - 1) / sector * sector);
  for (const ByteRun& r : spliced.runs) {
    if (r.from == nullptr) {
      out.resize(out.size() + r.size, 0);
    } else {
      out.insert(out.end(), r.from, r.from + r.size);
    }
  }
  return out;
}

Bytes LureFuzzInput(uint8_t model, uint8_t label, const Bytes& block) {
  Bytes in;
  in.reserve(2 + block.size());
  in.push_back(model);
  in.push_back(label);
  for (uint8_t b : block) in.push_back(b);
  return in;
}

bool WriteLureSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::path(dir) / "lurefile";
  fs::create_directories(base, ec);
  auto put = [&](const std::string& name, const Bytes& data) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
  };
  // Whole files of a hard bait, the buzz bait (status 22) and a rigged soft
  // bait; a body mesh cut short, a palette where the mesh stands, a motion
  // cut short.
  Bytes mesh = LureChunkBlock(0, 0);
  mesh.resize(mesh.size() / 2);
  Bytes motion = LureChunkBlock(5, 7);
  motion.resize(72);
  const bool files = put("popper", LureFuzzInput(0, 0xFF, {})) && put("buzz_bait", LureFuzzInput(15, 0xFF, {})) &&
                     put("tube_drop_shot", LureFuzzInput(48, 0xFF, {})) && put("mesh_cut", LureFuzzInput(0, 0, mesh)) &&
                     put("mesh_is_palette", LureFuzzInput(19, 0, LureChunkBlock(19, 2))) &&
                     put("motion_cut", LureFuzzInput(5, 7, motion));
  if (!files) return false;
  // The appended parts' target (fuzz/lureparts.cpp) reads the same input.
  const fs::path parts = fs::path(dir) / "lureparts";
  fs::create_directories(parts, ec);
  for (const auto& [name, data] : LurePartSeeds()) {
    std::ofstream f(parts / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) return false;
  }
  return true;
}

std::vector<std::pair<std::string, Bytes>> LurePartSeeds() {
  // Every model whole, and broken part blocks: a hook mesh that is a
  // palette, a blade's spin cut short, the popper's part skeleton cut, a
  // Carolina sinker's mesh cut.
  std::vector<std::pair<std::string, Bytes>> seeds;
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    // Each with a few frames' drive: a retrieve, a fall, an action.
    seeds.emplace_back("model_" + std::to_string(m),
                       LureFuzzInput(static_cast<uint8_t>(m), 0xFF, {0xC0, 0x18, 0x70, 0x40, 0x8F, 0x50}));
  }
  Bytes spin = LureChunkBlock(16, 20);
  spin.resize(spin.size() / 2);
  Bytes joint = LureChunkBlock(0, 14);
  joint.resize(40);
  Bytes sinker = LureChunkBlock(35, 13);
  sinker.resize(sinker.size() / 3);
  seeds.emplace_back("hook_is_palette", LureFuzzInput(0, 8, LureChunkBlock(0, 10)));
  seeds.emplace_back("blade_spin_cut", LureFuzzInput(16, 20, spin));
  seeds.emplace_back("part_joint_cut", LureFuzzInput(0, 14, joint));
  seeds.emplace_back("sinker_cut", LureFuzzInput(35, 13, sinker));
  return seeds;
}

std::vector<BrokenLureChunk> BrokenLureChunks(int model) {
  std::vector<BrokenLureChunk> out;
  out.push_back({"mesh label missing", Build(model, 0)});
  const Bytes palette = LureChunkBlock(model, 2);
  out.push_back({"mesh is a palette", LureChunkFileWithBlock(model, 0, palette)});
  Bytes tex = LureChunkBlock(model, 1);
  tex.resize(tex.size() / 2);
  out.push_back({"texture cut short", LureChunkFileWithBlock(model, 1, tex)});
  const int joint = static_cast<int>(lurechunk::s_nLureJointInfo_LABEL[model]);
  Bytes ji = LureChunkBlock(model, joint);
  ji.resize(40);
  out.push_back({"joint info cut short", LureChunkFileWithBlock(model, joint, ji)});
  Bytes cut = LureChunkFile(model);
  cut.resize(cut.size() / 2);
  out.push_back({"file cut in half", cut});
  return out;
}

}  // namespace tools

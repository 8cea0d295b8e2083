#include "lib/anglerchunks.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/rodchunks.h"
#include "lib/texwriter.h"
#include "stage/union/human/humanchunkloader.h"

namespace tools {

namespace md = platform::gs::meshdata;

namespace {

// A skeleton as drawn, in centimetres: standing height about 172, the right
// side at -x. The rod's comes scaled already.
std::vector<BoneSpec> SkeletonCm(AnglerSkeleton kind) {
  switch (kind) {
    case AnglerSkeleton::kBody:
      return {
          {"hips", -1, -1, {0, 95, 0}},          // 0
          {"spine", 0, -1, {0, 10, 0}},          // 1
          {"spine2", 1, -1, {0, 12, 0}},         // 2
          {"chest", 2, -1, {0, 14, 0}},          // 3
          {"thigh_l", 0, 8, {9, -4, 0}},         // 4
          {"shin_l", 4, 9, {0, -42, 0}},         // 5
          {"foot_l", 5, 10, {0, -42, 0}},        // 6
          {"toe_l", 6, 11, {0, -6, 12}},         // 7
          {"thigh_r", 0, 4, {-9, -4, 0}},        // 8
          {"shin_r", 8, 5, {0, -42, 0}},         // 9
          {"foot_r", 9, 6, {0, -42, 0}},         // 10
          {"toe_r", 10, 7, {0, -6, 12}},         // 11
          {"belt", 0, -1, {0, 2, 0}},            // 12
          {"pocket_l", 12, 14, {12, -6, 0}},     // 13
          {"pocket_r", 12, 13, {-12, -6, 0}},    // 14
          {"back", 3, -1, {0, 0, -8}},           // 15
          {"clav_r", 3, 24, {-4, 12, 0}},        // 16
          {"uarm_r", 16, 25, {-14, 0, 0}},       // 17
          {"uarmt_r", 17, 26, {0, -14, 0}},      // 18
          {"elbow_r", 18, 27, {0, -14, 0}},      // 19
          {"farm_r", 19, 28, {0, -12, 0}},       // 20
          {"farmt_r", 20, 29, {0, -12, 0}},      // 21
          {"wrist_r", 21, 30, {0, -2, 0}},       // 22
          {"hand_r", 22, 31, {0, -7, 0}},        // 23
          {"clav_l", 3, 16, {4, 12, 0}},         // 24
          {"uarm_l", 24, 17, {14, 0, 0}},        // 25
          {"uarmt_l", 25, 18, {0, -14, 0}},      // 26
          {"elbow_l", 26, 19, {0, -14, 0}},      // 27
          {"farm_l", 27, 20, {0, -12, 0}},       // 28
          {"farmt_l", 28, 21, {0, -12, 0}},      // 29
          {"wrist_l", 29, 22, {0, -2, 0}},       // 30
          {"hand_l", 30, 23, {0, -7, 0}},        // 31
          {"neck", 3, -1, {0, 16, 0}},           // 32
          {"head", 32, -1, {0, 8, 1}},           // 33
          {"jaw", 33, -1, {0, 2, 6}},            // 34
          {"cap", 33, -1, {0, 14, 0}},           // 35
      };
    case AnglerSkeleton::kFace:
      return {{"face", -1, -1, {0, 0, 0}},
              {"brow", 0, -1, {0, 5, 8}},
              {"lid_l", 0, 3, {3, 3, 8}},
              {"lid_r", 0, 2, {-3, 3, 8}},
              {"mouth", 0, -1, {0, -4, 8}}};
    case AnglerSkeleton::kHand:
      return {{"palm", -1, -1, {0, 0, 0}},     {"thumb", 0, -1, {2, -2, 2}}, {"thumb2", 1, -1, {0, -3, 1}},
              {"fingers", 0, -1, {0, -8, 0}}, {"fingers2", 3, -1, {0, -3, 0}}};
    case AnglerSkeleton::kTail:
      return {{"plait", -1, -1, {0, 0, -9}},
              {"plait2", 0, -1, {0, -8, -1}},
              {"plait3", 1, -1, {0, -8, 0}},
              {"plait4", 2, -1, {0, -8, 0}}};
    case AnglerSkeleton::kRod:
      break;
  }
  return {};
}

}  // namespace

std::vector<BoneSpec> AnglerSkeletonSpec(AnglerSkeleton kind) {
  if (kind == AnglerSkeleton::kRod) return RodSkeletonSpec();  // docs/rod.md
  std::vector<BoneSpec> bones = SkeletonCm(kind);
  for (BoneSpec& b : bones) {
    for (float& t : b.translate) t *= kAnglerUnitsPerCm;
  }
  return bones;
}

AnglerSkeleton AnglerMotionSkeleton(int row, const std::string& label) {
  if (row == 14) return AnglerSkeleton::kRod;
  if (label.rfind("F_", 0) == 0) return AnglerSkeleton::kFace;
  if (label.rfind("R_", 0) == 0 || label.rfind("L_", 0) == 0) {
    // "L_DEMO" and "R_..." hands; the body's own "L_DEMO" (rows 6, 7 list
    // it beside "W_DEMO") is a body motion.
    if (label == "L_DEMO") return AnglerSkeleton::kBody;
    return AnglerSkeleton::kHand;
  }
  if (label.rfind("T_", 0) == 0) return AnglerSkeleton::kTail;
  return AnglerSkeleton::kBody;
}

uint32_t AnglerMotionFrames(int row, const std::string& label) {
  return row == 14 ? RodMotionFrames(label) : AnglerMotionFrames(label);
}

uint32_t AnglerMotionFrames(const std::string& label) {
  // The base name without a hand, plait or face prefix.
  std::string base = label;
  for (const char* p : {"R_", "L_", "T_", "F_"}) {
    if (base.rfind(p, 0) == 0 && base != "L_DEMO") {
      base = base.substr(2);
      break;
    }
  }
  if (base == "BOA_002" || base == "BOA_002W") return 32;
  if (base == "DEMO6") return 202;
  if (base == "DEMOPM") return 132;
  // Landings and missed landings run past the frames their voices start on.
  static const char* const kLandings[] = {"RAN001", "RAN002", "RAN003", "RAN004", "RAN005", "RAN01W",
                                          "RAN02W", "RAN03W", "RAN04W", "RAN05W", "RMI001", "RMI002",
                                          "RMI01",  "RMI02",  "RMI01W", "RMI02W"};
  for (const char* l : kLandings) {
    if (base == l) return 171;
  }
  // Hook-ups: the catch motions.
  if (base.rfind("CAT", 0) == 0) return 34;
  return 50;
}

namespace {

// What a body motion shows, from its label's stem.
struct BodyPose {
  float crouch[3];   // knee bend by key: 0 standing, 1 crouched
  float elbow;       // forearm lift (radians, forward)
  float shoulder;    // upper arm lift (radians, forward)
  float lean;        // spine lean (forward positive)
  bool cast = false;  // the arms and spine swing by key instead (kCastSwing)
};

// A cast by key: the rod raised back over the shoulder, swung forward over
// the head, then held out toward the water; the body leans into it.
struct CastKey {
  float shoulder, elbow, lean;
};
constexpr CastKey kCastSwing[3] = {{2.9f, 1.3f, -0.25f}, {1.6f, 0.5f, 0.3f}, {0.9f, 0.7f, 0.15f}};

BodyPose PoseOf(const std::string& label) {
  std::string base = label;
  for (const char* p : {"R_", "L_", "T_"}) {
    if (base.rfind(p, 0) == 0 && base != "L_DEMO") base = base.substr(2);
  }
  auto starts = [&](const char* p) { return base.rfind(p, 0) == 0; };
  if (base == "DOW001") return {{0, 0.5f, 1}, 1.5f, 0.4f, 0.35f};   // going down
  if (base == "DOW002") return {{1, 0.5f, 0}, 1.5f, 0.4f, 0.35f};   // getting up
  if (starts("DOW")) return {{1, 1, 1}, 1.6f, 0.5f, 0.35f};          // crouched, fighting
  if (starts("FIG")) return {{0.15f, 0.15f, 0.15f}, 1.7f, 0.6f, -0.1f};  // rod up against a fish
  if (starts("ROL")) return {{0, 0, 0}, 1.4f, 0.25f, 0.05f};          // reeling in
  if (starts("CAT")) return {{0.1f, 0.2f, 0.1f}, 1.9f, 0.8f, -0.15f};  // the hook set
  if (starts("CAS")) return {{0, 0.15f, 0.05f}, 1.2f, 0.0f, 0.0f, true};  // casting
  return {{0, 0, 0}, 1.2f, 0.0f, 0.0f};
}

// A rotation by the vector v (axis times angle); a zero vector is none.
AxisAngle Turn(float x, float y, float z) {
  const float a = std::sqrt(x * x + y * y + z * z);
  if (a == 0.0f) return {1, 0, 0, 0};
  return {x / a, y / a, z / a, a};
}

// A pose: per bone an axis-angle, from the skeleton kind, the key (0..2),
// a per-label seed and, for the body, what the label shows.
std::vector<AxisAngle> Pose(AnglerSkeleton kind, std::size_t bones, std::size_t key, uint32_t seed,
                            const BodyPose& bp) {
  std::vector<AxisAngle> pose(bones);
  const float s = std::sin(6.2831853f * static_cast<float>(key) / 4.0f);
  const float amp = 0.05f + 0.05f * static_cast<float>(seed % 5);
  if (kind == AnglerSkeleton::kBody) {
    const float c = bp.crouch[key];
    const float shoulder = bp.cast ? kCastSwing[key].shoulder : bp.shoulder;
    const float elbow = bp.cast ? kCastSwing[key].elbow : bp.elbow;
    const float lean = bp.cast ? kCastSwing[key].lean : bp.lean;
    pose[1] = Turn(lean * (0.5f + 0.5f * c) + 0.5f * amp * s, 0, 0);
    // Knees: thighs forward, shins back, feet flat again.
    pose[4] = Turn(-1.1f * c + amp * s, 0, 0);
    pose[8] = Turn(-1.1f * c - amp * s, 0, 0);
    pose[5] = Turn(1.7f * c - amp, 0, 0);
    pose[9] = Turn(1.7f * c - amp, 0, 0);
    pose[6] = Turn(-0.6f * c, 0, 0);
    pose[10] = Turn(-0.6f * c, 0, 0);
    // Arms a little out from the body, forearms forward holding the rod.
    pose[17] = Turn(-shoulder, 0, -0.2f);
    pose[25] = Turn(-(bp.cast ? 0.6f * shoulder : shoulder), 0, 0.2f);
    pose[19] = Turn(-elbow + amp * s, 0, 0);
    pose[27] = Turn(-elbow + 0.2f - amp * s, 0, 0);
    pose[33] = Turn(0, amp * s, 0);
  } else {
    for (std::size_t b = 1; b < bones; ++b) pose[b] = {1, 0, 0, amp * s};
  }
  return pose;
}

uint32_t Seed(const std::string& label) {
  uint32_t h = 2166136261u;
  for (char c : label) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

Bytes Motion(AnglerSkeleton kind, const std::string& label) {
  if (kind == AnglerSkeleton::kRod) return RodMotionBlock(label);
  const std::size_t bones = AnglerSkeletonSpec(kind).size();
  MotionSpec m;
  m.label = label;
  m.frameNum = AnglerMotionFrames(label);
  // Sixteenths of a centimetre: the root's few units keep their sway.
  m.traRate = 16.0f / kAnglerUnitsPerCm;
  const uint32_t last = m.frameNum - 1;
  m.keys = {0, static_cast<uint16_t>(last / 2), static_cast<uint16_t>(last)};
  m.traBones = {0};
  const uint32_t seed = Seed(label);
  const BodyPose bp = PoseOf(label);
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    const float phase = static_cast<float>(k) / 4.0f;
    m.rotations.push_back(Pose(kind, bones, k, seed, bp));
    // A crouch lowers the hips by what the bent legs take off.
    const float root = kind == AnglerSkeleton::kBody ? 95.0f - 30.0f * bp.crouch[k] : 0.0f;
    m.translations.push_back({{0.0f, (root - 2.0f * std::sin(6.2831853f * phase)) * kAnglerUnitsPerCm, 0.0f}});
  }
  return WriteMotionData(m);
}

Bytes Skeleton(AnglerSkeleton kind, const std::string& name) {
  return WriteJointInfo(name, AnglerSkeletonSpec(kind));
}

// The colours of the angler's textures: a 16 x 16 image of sixteen 4 x 4
// swatches, one palette entry each; every box takes its colour from the
// middle of its swatch.
enum Swatch : uint8_t { kShirt, kTrousers, kSkin, kShoe, kHair, kCap, kDark, kEye, kLip, kMetal, kCork, kBlank };

void SwatchUV(uint8_t swatch, float uv[2]) {
  uv[0] = static_cast<float>((swatch % 4) * 4 + 2) / 16.0f;
  uv[1] = static_cast<float>((swatch / 4) * 4 + 2) / 16.0f;
}

// A box from the joint origin along `dir` (length |dir|), width `w`, as
// weighted vertices of joint `joint`; given in centimetres, written in lake
// units.
void AddBox(std::vector<MeshVertex>& tris, int joint, const float dir[3], float w, uint8_t swatch) {
  const std::vector<MeshVertex> cube = CubeTriangles()[0];
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  for (MeshVertex v : cube) {
    // Unit cube -0.5..0.5: scale across by w, along the segment by len.
    float p[3] = {v.pos[0] * w, v.pos[1] * w, v.pos[2] * w};
    if (len > 0.0f) {
      const float t = v.pos[1] + 0.5f;  // 0 at the joint, 1 at the child
      for (int a = 0; a < 3; ++a) p[a] = (a == 1 ? 0.0f : p[a]) + t * dir[a];
      if (std::fabs(dir[1]) < 0.5f * len) p[1] = v.pos[1] * w;  // a sideways segment keeps its height
    }
    for (float& c : p) c *= kAnglerUnitsPerCm;
    std::memcpy(v.pos, p, sizeof p);
    std::memcpy(v.pos1, p, sizeof p);
    v.joints[0] = v.joints[1] = static_cast<uint8_t>(joint);
    v.weight1 = 0.0f;
    SwatchUV(swatch, v.uv);
    for (uint8_t& c : v.rgba) c = 128;
    tris.push_back(v);
  }
}

// One box of a skinned mesh: from `joint` along `dir` (a cube of `w` at the
// joint when dir is 0), `w` across.
struct BoxSpec {
  int joint;
  float dir[3];
  float w;
  uint8_t swatch;
};

Bytes SkinnedMesh(const std::string& name, const std::vector<BoxSpec>& boxes) {
  std::vector<MeshVertex> tris;
  for (const BoxSpec& b : boxes) AddBox(tris, b.joint, b.dir, b.w, b.swatch);
  MeshModel m;
  m.fileName = name;
  m.format = 0x800;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

// A skinned mesh of boxes: one per listed joint, along to its first child
// (or a cube of `w` at the joint when it has none).
Bytes SkinnedBoxes(const std::string& name, AnglerSkeleton kind, const std::vector<int>& joints, float w,
                   uint8_t swatch) {
  const std::vector<BoneSpec> bones = SkeletonCm(kind);
  std::vector<BoxSpec> boxes;
  for (int j : joints) {
    BoxSpec b{j, {0, 0, 0}, w, swatch};
    for (std::size_t c = 0; c < bones.size(); ++c) {
      if (bones[c].parent == j) {
        std::memcpy(b.dir, bones[c].translate.data(), sizeof b.dir);
        break;
      }
    }
    boxes.push_back(b);
  }
  return SkinnedMesh(name, boxes);
}

// The body: trousers, a shirt wider at the chest, sleeves, skin at the
// wrists and neck, shoes. Each box runs along its bone to the child.
Bytes BodyMesh(const std::string& name) {
  const uint8_t shirt = kShirt, trousers = kTrousers, skin = kSkin, shoe = kShoe;
  std::vector<BoxSpec> boxes = {
      {0, {0, 10, 0}, 30, trousers}, {1, {0, 12, 0}, 31, shirt},  {2, {0, 14, 0}, 33, shirt},
      {3, {0, 16, 0}, 36, shirt},    {32, {0, 8, 1}, 10, skin},
  };
  for (int side = 0; side < 2; ++side) {
    const int t = side == 0 ? 4 : 8;  // thigh, shin, foot, toe
    boxes.push_back({t, {0, -42, 0}, 15, trousers});
    boxes.push_back({t + 1, {0, -42, 0}, 12, trousers});
    boxes.push_back({t + 2, {0, -6, 12}, 10, shoe});
    boxes.push_back({t + 3, {0, 0, 0}, 9, shoe});
    const int a = side == 0 ? 16 : 24;  // clavicle to wrist
    const float out = side == 0 ? -14.0f : 14.0f;
    boxes.push_back({a, {out, 0, 0}, 10, shirt});
    boxes.push_back({a + 1, {0, -14, 0}, 10, shirt});
    boxes.push_back({a + 2, {0, -14, 0}, 9, shirt});
    boxes.push_back({a + 3, {0, -12, 0}, 8, shirt});
    boxes.push_back({a + 4, {0, -12, 0}, 7, skin});
    boxes.push_back({a + 5, {0, -2, 0}, 7, skin});
    boxes.push_back({a + 6, {0, -7, 0}, 7, skin});
  }
  return SkinnedMesh(name, boxes);
}

// The head on the face skeleton: a skin block with eyes under the lids and
// a mouth, so the face motions move them.
Bytes FaceMesh(const std::string& name) {
  return SkinnedMesh(name, {{0, {0, 20, 2}, 19, kSkin},
                            {2, {0, 0, 0}, 3, kEye},
                            {3, {0, 0, 0}, 3, kEye},
                            {4, {0, 0, 0}, 4, kLip}});
}

// A rigid mesh of boxes, each a centre, a size (centimetres) and a swatch.
struct RigidSpec {
  float c[3];
  float s[3];
  uint8_t swatch;
};

Bytes RigidBoxes(const std::string& name, const std::vector<RigidSpec>& boxes, uint32_t format, bool textured) {
  std::vector<MeshVertex> tris;
  const std::vector<MeshVertex> cube = CubeTriangles()[0];
  for (const RigidSpec& b : boxes) {
    for (MeshVertex v : cube) {
      for (int a = 0; a < 3; ++a) v.pos[a] = (b.c[a] + v.pos[a] * b.s[a]) * kAnglerUnitsPerCm;
      SwatchUV(b.swatch, v.uv);
      for (uint8_t& c : v.rgba) c = 128;
      tris.push_back(v);
    }
  }
  MeshModel m;
  m.fileName = name;
  m.format = format;
  m.prim = md::kPrimTriangle;
  m.textured = textured;
  m.runs = {tris};
  return WriteMeshImage(m);
}

// The angler's shadow volume: a flat slab around the soles, from 1 cm below
// the ground the model stands on (its y = 0) to 3 cm above it. Its top corners
// carry an up normal and its bottom corners a down one, so under any light
// from above the stencil frame pushes the whole bottom face away from the
// light and leaves the top in place: every copy of a corner moves alike and
// the volume stays closed, a prism from the top face through the ground.
// The top must lie above the ground so its front faces pass the depth test
// there while the pushed-away bottom fails it; both passes blend (front adds,
// back takes away), so the slab is written with ABE.
Bytes ShadowSlab(const std::string& name) {
  std::vector<MeshVertex> tris = CubeTriangles()[0];
  for (MeshVertex& v : tris) {
    const float up = v.pos[1] > 0.0f ? 1.0f : -1.0f;
    const float s[3] = {50, 2, 30}, c[3] = {0, 1, 0};
    for (int a = 0; a < 3; ++a) v.pos[a] = (c[a] + v.pos[a] * s[a]) * kAnglerUnitsPerCm;
    v.normal[0] = 0.0f;
    v.normal[1] = up;
    v.normal[2] = 0.0f;
    for (uint8_t& ch : v.rgba) ch = 128;
  }
  MeshModel m;
  m.fileName = name;
  m.format = 0x400;
  m.prim = md::kPrimTriangle;
  m.textured = false;
  m.blend = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

Bytes Mesh(int row, const std::string& label) {
  const std::string name = "angler_" + std::to_string(row) + "_" + label;
  if (label == "BODY") return BodyMesh(name);
  if (label == "FACE") return FaceMesh(name);
  if (label.rfind("RHAND", 0) == 0 || label.rfind("LHAND", 0) == 0) {
    return SkinnedBoxes(name, AnglerSkeleton::kHand, {0, 1, 3}, 4.0f, kSkin);
  }
  if (label == "TAIL") return SkinnedBoxes(name, AnglerSkeleton::kTail, {0, 1, 2}, 4.0f, kHair);
  if (label == "SHADOW") return ShadowSlab(name);
  if (row == 37 || row == 38) return RodMeshBlock(row, label);
  // The women's hair ("HAIR1", "HAIR2") falls to the shoulders; the men's
  // ("HAIR01", "HAIR02") is short.
  if (label == "HAIR1" || label == "HAIR2") {
    return RigidBoxes(name, {{{0, 14, -2}, {22, 10, 23}, kHair}, {{0, 2, -8}, {22, 22, 10}, kHair}}, 0, true);
  }
  if (label.rfind("HAIR", 0) == 0) return RigidBoxes(name, {{{0, 12, -2}, {21, 10, 22}, kHair}}, 0, true);
  if (label == "CAP") {
    return RigidBoxes(name, {{{0, 19, 0}, {22, 6, 23}, kCap}, {{0, 17, 14}, {20, 2, 10}, kCap}}, 0, true);
  }
  if (label == "SUNGLASS") return RigidBoxes(name, {{{0, 10, 11}, {18, 4, 2}, kDark}}, 0, true);
  // Any other mesh label of a body row: a small grey block.
  return RigidBoxes(name, {{{0, 0, 0}, {4, 4, 4}, kMetal}}, 0, true);
}

Bytes Image(int row, const std::string& label) {
  const std::string name = "angler_" + std::to_string(row) + "_" + label;
  const bool palette = label.find("PAL") != std::string::npos;
  if (palette) {
    // The swatches' colours; the shirt differs by body row.
    static const uint32_t kShirts[6] = {0x3C64A0, 0x4A7A3C, 0xA03C3C, 0x5A6A7A, 0xC06090, 0x7A4AA0};
    static const uint32_t kFixed[16] = {0,        0x556E78, 0x87AAD7, 0x23282F, 0x192D46, 0x2828BE,
                                        0x231E1E, 0x1E1414, 0x4650AA, 0xA09696, 0x5A8CB4, 0x283C28,
                                        0x808080, 0x808080, 0x808080, 0x808080};
    std::vector<uint32_t> rgba(16);
    for (uint32_t i = 0; i < 16; ++i) {
      // kFixed holds 0xBBGGRR; the shirt table 0xRRGGBB.
      const uint32_t shirt = kShirts[row % 6];
      const uint32_t c = i == kShirt ? ((shirt >> 16) & 0xFF) | (shirt & 0xFF00) | (shirt & 0xFF) << 16 : kFixed[i];
      rgba[i] = c | 0x80u << 24;
    }
    if (IsRodReelTextureRow(row)) RodReelPaletteColours(row, rgba);
    return WriteTexImage(MakePalette(name, rgba));
  }
  TexImage img;
  img.fileName = name;
  img.psm = kPsmT4;
  TexLevel l;
  l.width = l.height = 16;
  l.pixels.resize(TexPixelBytes(kPsmT4, 16, 16));
  for (std::size_t i = 0; i < l.pixels.size(); ++i) {
    const std::size_t x = (2 * i) % 16, y = (2 * i) / 16;
    const uint8_t swatch = static_cast<uint8_t>((y / 4) * 4 + x / 4);
    l.pixels[i] = static_cast<uint8_t>(swatch | swatch << 4);
  }
  img.levels.push_back(std::move(l));
  return WriteTexImage(img);
}

Bytes Block(int row, const CHUNKLABEL& l) {
  const std::string label = l.m_lpszLabelName;
  switch (l.m_nType) {
    case CT_TEX:
      return Image(row, label);
    case CT_MESH:
      return Mesh(row, label);
    case CT_JOINTINFO: {
      AnglerSkeleton kind = AnglerSkeleton::kBody;
      if (row == 14) kind = AnglerSkeleton::kRod;
      else if (label == "FACE_BDB") kind = AnglerSkeleton::kFace;
      else if (label == "RHND_BDB" || label == "LHND_BDB") kind = AnglerSkeleton::kHand;
      else if (label == "TAIL_BDB") kind = AnglerSkeleton::kTail;
      return Skeleton(kind, "angler_" + label);
    }
    default:
      return Motion(AnglerMotionSkeleton(row, label), label);
  }
}

ChunkWriter RowWriter(int row, int skip = -1) {
  if (row < 0 || row >= kHumanChunkNum) throw std::out_of_range("angler chunk row");
  const HumanChunkLabel& r = s_aHumanChunkLabelTbl[row];
  ChunkWriter w(16);
  for (int i = 0; i < r.m_nNumChunkData; ++i) {
    if (i != skip) w.Add(r.m_pChunkLabel[i].m_lpszLabelName, Block(row, r.m_pChunkLabel[i]));
  }
  return w;
}

}  // namespace

Bytes AnglerChunkFile(int row) { return RowWriter(row).Build(); }

void AddAnglerChunkFiles(std::vector<BinderFile>& files) {
  for (int row = 0; row < kHumanChunkNum; ++row) {
    files.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, AnglerChunkFile(row)});
  }
}

namespace {

// Each row's file is written once a process, with where each block's tag
// lies: the fuzz targets build a row with one block replaced per input, and
// writing (or copying) the other blocks again cost more than the rest of the
// input. The new block goes in between the others' bytes.
struct RowFile {
  Bytes file;
  std::vector<std::size_t> tags;  // each block's tag, then the end tag
};

const RowFile& WrittenRow(int row) {
  if (row < 0 || row >= kHumanChunkNum) throw std::out_of_range("angler chunk row");
  static std::map<int, RowFile> s_rows;
  auto it = s_rows.find(row);
  if (it == s_rows.end()) {
    const ChunkWriter w = RowWriter(row);
    RowFile f{w.Build(), {}};
    for (int i = 0; i <= s_aHumanChunkLabelTbl[row].m_nNumChunkData; ++i) {
      f.tags.push_back(w.TagOffset(static_cast<std::size_t>(i)));
    }
    it = s_rows.emplace(row, std::move(f)).first;
  }
  return it->second;
}

}  // namespace

Bytes AnglerChunkFileWithBlock(int row, int label, const Bytes& data) {
  Bytes out;
  const std::vector<FilePiece> pieces = AnglerChunkFilePieces(row, label, data.data(), data.size());
  std::size_t size = 0;
  for (const FilePiece& p : pieces) size += p.size;
  // Room for whole disc sectors too, which a disc image pads the file to.
  out.reserve((size + 2047) / 2048 * 2048);
  for (const FilePiece& p : pieces) {
    if (p.data != nullptr) {
      out.insert(out.end(), p.data, p.data + p.size);
    } else {
      out.insert(out.end(), p.bytes, p.bytes + p.size);
    }
  }
  return out;
}

std::vector<FilePiece> AnglerChunkFilePieces(int row, int label, const uint8_t* data, std::size_t size) {
  const RowFile& f = WrittenRow(row);
  if (label < 0 || static_cast<std::size_t>(label) + 1 >= f.tags.size()) return {{f.file.data(), f.file.size(), {}}};
  const std::size_t tag = f.tags[static_cast<std::size_t>(label)], next = f.tags[static_cast<std::size_t>(label) + 1];
  const std::size_t total = (kChunkBlockTagSize + size + 15) / 16 * 16;
  const std::size_t fileSize = f.file.size() - (next - tag) + total;
  // The file's header with its new size, the others' bytes up to the
  // block's name, the block's two sizes, its data and padding, then the
  // others' bytes after it.
  const auto put = [](uint8_t* at, std::size_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
  };
  FilePiece head{nullptr, kFilePieceInline, {}};
  std::memcpy(head.bytes, f.file.data(), kFilePieceInline);  // the first tag lies past the header
  put(head.bytes + 12, fileSize);
  FilePiece sizes{nullptr, 8, {}};
  put(sizes.bytes, total);
  put(sizes.bytes + 4, size);
  const FilePiece padding{nullptr, total - kChunkBlockTagSize - size, {}};
  return {head,
          {f.file.data() + kFilePieceInline, tag + 8 - kFilePieceInline, {}},
          sizes,
          {size == 0 ? nullptr : data, size, {}},
          padding,
          {f.file.data() + next, f.file.size() - next, {}}};
}

Bytes AnglerFuzzInput(uint8_t kind, uint8_t parts, uint8_t rowIndex, uint8_t label, const Bytes& patch,
                      const Bytes& commands) {
  Bytes in;
  in.reserve(6 + patch.size() + commands.size());
  for (uint8_t b : {kind, parts, rowIndex, label, static_cast<uint8_t>(patch.size() & 0xFF),
                    static_cast<uint8_t>(patch.size() >> 8)}) {
    in.push_back(b);
  }
  for (uint8_t b : patch) in.push_back(b);
  for (uint8_t b : commands) in.push_back(b);
  return in;
}

std::vector<std::pair<std::string, Bytes>> AnglerSeeds() {
  // A fishing round: stand, cast, reel about, hook, fight, crouch, land.
  const Bytes round = {0x71, 0,   0x72, 1,   0x33, 200, 200, 0x13, 40,  90,  0x03, 128, 128, 0x14, 1,
                       0x73, 128, 128,  0x73, 128, 255, 0x73, 128, 255, 0x76, 1,   0x78, 1,   0x79, 0};
  std::vector<std::pair<std::string, Bytes>> seeds = {
      {"man_round", AnglerFuzzInput(0, 3, 0xFF, 0xFF, {}, round)},
      {"woman_round", AnglerFuzzInput(4, 3, 0xFF, 0xFF, {}, round)},
      {"model1_cold", AnglerFuzzInput(1, 1, 0xFF, 0xFF, {}, round)},
  };
  // The body mesh and the body motion cut short, a texture of another kind.
  Bytes mesh = Block(0, s_aHumanChunkLabelTbl[0].m_pChunkLabel[6]);
  mesh.resize(mesh.size() / 2);
  Bytes motion = Block(6, s_aHumanChunkLabelTbl[6].m_pChunkLabel[13]);
  motion.resize(48);
  seeds.push_back({"body_mesh_cut", AnglerFuzzInput(0, 0, 0, 6, mesh, round)});
  seeds.push_back({"stand_motion_cut", AnglerFuzzInput(0, 0, 1, 13, motion, round)});
  seeds.push_back(
      {"texture_is_mesh", AnglerFuzzInput(0, 0, 0, 0, Block(0, s_aHumanChunkLabelTbl[0].m_pChunkLabel[7]), round)});
  return seeds;
}

bool WriteSeedFiles(const std::string& dir, const std::vector<std::pair<std::string, Bytes>>& seeds) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& [name, data] : seeds) {
    std::ofstream f(fs::path(dir) / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    if (!f) return false;
  }
  return true;
}

bool WriteAnglerSeeds(const std::string& dir) { return WriteSeedFiles(dir + "/angler", AnglerSeeds()); }

std::vector<BrokenAnglerChunk> BrokenAnglerChunks(int row) {
  std::vector<BrokenAnglerChunk> out;
  const Bytes whole = AnglerChunkFile(row);
  out.push_back({"first label missing", RowWriter(row, 0).Build()});
  Bytes cut = whole;
  cut.resize(whole.size() / 2);
  out.push_back({"file cut in half", cut});
  // The first block's data cut to 16 bytes: the chunk stays well formed,
  // the block's content no longer holds what its label names.
  const HumanChunkLabel& r = s_aHumanChunkLabelTbl[row];
  ChunkWriter w(16);
  for (int i = 0; i < r.m_nNumChunkData; ++i) {
    Bytes b = Block(row, r.m_pChunkLabel[i]);
    if (i == 0) b.resize(16);
    w.Add(r.m_pChunkLabel[i].m_lpszLabelName, b);
  }
  out.push_back({"first block cut short", w.Build()});
  return out;
}

}  // namespace tools

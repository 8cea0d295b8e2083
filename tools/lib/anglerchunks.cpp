#include "lib/anglerchunks.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "stage/union/human/humanchunkloader.h"

namespace tools {

namespace md = platform::gs::meshdata;

std::vector<BoneSpec> AnglerSkeletonSpec(AnglerSkeleton kind) {
  switch (kind) {
    case AnglerSkeleton::kBody:
      // 1 unit = 1 cm; standing height about 172. Right side is -x.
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
  // The rod: grip at the origin, the blank along +z, the tip last.
  std::vector<BoneSpec> rod = {{"grip", -1, -1, {0, 0, 0}}, {"reel", 0, -1, {0, -3, 8}}};
  int parent = 0;
  for (int i = 0; i < 6; ++i) {
    rod.push_back({"blank" + std::to_string(i), parent, -1, {0, 0, i == 0 ? 20.0f : 30.0f}});
    parent = static_cast<int>(rod.size()) - 1;
  }
  return rod;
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

// A pose: per bone an axis-angle, from the skeleton kind, the phase (0..1
// through the motion) and a per-label seed.
std::vector<AxisAngle> Pose(AnglerSkeleton kind, std::size_t bones, float phase, uint32_t seed) {
  std::vector<AxisAngle> pose(bones);
  const float s = std::sin(6.2831853f * phase);
  const float amp = 0.05f + 0.05f * static_cast<float>(seed % 5);
  if (kind == AnglerSkeleton::kBody) {
    pose[1] = {1, 0, 0, 0.5f * amp * s};
    pose[4] = {1, 0, 0, amp * s};
    pose[8] = {1, 0, 0, -amp * s};
    pose[5] = {1, 0, 0, -amp};
    pose[9] = {1, 0, 0, -amp};
    // Arms a little out from the body, forearms forward holding the rod.
    pose[17] = {0, 0, 1, -0.2f};
    pose[25] = {0, 0, 1, 0.2f};
    pose[19] = {1, 0, 0, -1.2f + amp * s};
    pose[27] = {1, 0, 0, -1.0f - amp * s};
    pose[33] = {0, 1, 0, amp * s};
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
  const std::size_t bones = AnglerSkeletonSpec(kind).size();
  MotionSpec m;
  m.label = label;
  m.frameNum = AnglerMotionFrames(label);
  m.traRate = 16.0f;
  const uint32_t last = m.frameNum - 1;
  m.keys = {0, static_cast<uint16_t>(last / 2), static_cast<uint16_t>(last)};
  m.traBones = {0};
  const uint32_t seed = Seed(label);
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    const float phase = static_cast<float>(k) / 4.0f;
    m.rotations.push_back(Pose(kind, bones, phase, seed));
    const float root = kind == AnglerSkeleton::kBody ? 95.0f : 0.0f;
    m.translations.push_back({{0.0f, root - 2.0f * std::sin(6.2831853f * phase), 0.0f}});
  }
  return WriteMotionData(m);
}

Bytes Skeleton(AnglerSkeleton kind, const std::string& name) {
  return WriteJointInfo(name, AnglerSkeletonSpec(kind));
}

// A box from the joint origin along `dir` (length |dir|), width `w`, as
// weighted vertices of joint `joint`.
void AddBox(std::vector<MeshVertex>& tris, int joint, const float dir[3], float w, const uint8_t rgb[3]) {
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
    std::memcpy(v.pos, p, sizeof p);
    std::memcpy(v.pos1, p, sizeof p);
    v.joints[0] = v.joints[1] = static_cast<uint8_t>(joint);
    v.weight1 = 0.0f;
    for (int c = 0; c < 3; ++c) v.rgba[c] = rgb[c];
    v.rgba[3] = 128;
    tris.push_back(v);
  }
}

// A skinned mesh of boxes: one per listed joint, along to its first child
// (or a cube of `w` at the joint when it has none).
Bytes SkinnedBoxes(const std::string& name, AnglerSkeleton kind, const std::vector<int>& joints, float w,
                   const uint8_t rgb[3]) {
  const std::vector<BoneSpec> bones = AnglerSkeletonSpec(kind);
  std::vector<MeshVertex> tris;
  for (int j : joints) {
    float dir[3] = {0, 0, 0};
    for (std::size_t c = 0; c < bones.size(); ++c) {
      if (bones[c].parent == j) {
        std::memcpy(dir, bones[c].translate.data(), sizeof dir);
        break;
      }
    }
    AddBox(tris, j, dir, w, rgb);
  }
  MeshModel m;
  m.fileName = name;
  m.format = 0x800;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

// A rigid mesh of one box, centre `c`, size `s`.
Bytes RigidBox(const std::string& name, const float c[3], const float s[3], uint32_t format, bool textured,
               const uint8_t rgb[3]) {
  const std::vector<MeshVertex> cube = CubeTriangles()[0];
  std::vector<MeshVertex> tris;
  for (MeshVertex v : cube) {
    for (int a = 0; a < 3; ++a) v.pos[a] = c[a] + v.pos[a] * s[a];
    for (int a = 0; a < 3; ++a) v.rgba[a] = rgb[a];
    tris.push_back(v);
  }
  MeshModel m;
  m.fileName = name;
  m.format = format;
  m.prim = md::kPrimTriangle;
  m.textured = textured;
  m.runs = {tris};
  return WriteMeshImage(m);
}

Bytes Mesh(int row, const std::string& label) {
  static const uint8_t skin[3] = {200, 150, 120}, shirt[3] = {60, 90, 160}, dark[3] = {40, 40, 50},
                       cap[3] = {180, 40, 40}, hair[3] = {70, 45, 25};
  const std::string name = "angler_" + std::to_string(row) + "_" + label;
  if (label == "BODY") {
    std::vector<int> all;
    for (int j = 0; j < 33; ++j) {
      if (j != 23 && j != 31) all.push_back(j);
    }
    return SkinnedBoxes(name, AnglerSkeleton::kBody, all, 14.0f, shirt);
  }
  if (label == "FACE") return SkinnedBoxes(name, AnglerSkeleton::kFace, {0, 1, 2, 3, 4}, 5.0f, skin);
  if (label.rfind("RHAND", 0) == 0 || label.rfind("LHAND", 0) == 0) {
    return SkinnedBoxes(name, AnglerSkeleton::kHand, {0, 1, 3}, 4.0f, skin);
  }
  if (label == "TAIL") return SkinnedBoxes(name, AnglerSkeleton::kTail, {0, 1, 2}, 3.0f, hair);
  if (label == "SHADOW") {
    const float c[3] = {0, 1, 0}, s[3] = {50, 2, 30};
    return RigidBox(name, c, s, 0x400, false, dark);
  }
  if (label.rfind("HAIR", 0) == 0) {
    const float c[3] = {0, 10, -2}, s[3] = {20, 10, 22};
    return RigidBox(name, c, s, 0, true, hair);
  }
  if (label == "CAP") {
    const float c[3] = {0, 14, 2}, s[3] = {22, 6, 26};
    return RigidBox(name, c, s, 0, true, cap);
  }
  if (label == "SUNGLASS") {
    const float c[3] = {0, 8, 11}, s[3] = {18, 4, 2};
    return RigidBox(name, c, s, 0, true, dark);
  }
  // Rod and reel parts: a blank along +z, a reel under the grip.
  const bool reel = label.find("REEL") != std::string::npos || label.find("HANDLE") != std::string::npos;
  if (reel) {
    const float c[3] = {0, -4, 8}, s[3] = {4, 5, 5};
    return RigidBox(name, c, s, 0, true, dark);
  }
  const float c[3] = {0, 0, 85}, s[3] = {1.2f, 1.2f, 190};
  return RigidBox(name, c, s, 0, true, dark);
}

Bytes Image(int row, const std::string& label) {
  const std::string name = "angler_" + std::to_string(row) + "_" + label;
  const bool palette = label.find("PAL") != std::string::npos;
  if (palette) {
    std::vector<uint32_t> rgba(16);
    for (uint32_t i = 0; i < 16; ++i) {
      const uint32_t v = 40 + i * 12 + static_cast<uint32_t>(row) * 2;
      rgba[i] = (v & 0xFF) | ((v / 2) & 0xFF) << 8 | ((255 - v) & 0xFF) << 16 | 0x80u << 24;
    }
    return WriteTexImage(MakePalette(name, rgba));
  }
  return WriteTexImage(MakePatternTexture(name, kPsmT4, 16, 16, 1));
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

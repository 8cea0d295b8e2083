#include "lib/rodchunks.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/anglerchunks.h"
#include "lib/meshwriter.h"

namespace tools {

namespace md = platform::gs::meshdata;

namespace {

// Swatches of the angler's 16 x 16 textures that the rod and reel use
// (the angler writer's layout: sixteen 4 x 4 swatches, one palette entry
// each).
constexpr uint8_t kMetal = 9, kCork = 10, kBlank = 11, kDark = 6;

void Uv(uint8_t swatch, float uv[2]) {
  uv[0] = static_cast<float>((swatch % 4) * 4 + 2) / 16.0f;
  uv[1] = static_cast<float>((swatch / 4) * 4 + 2) / 16.0f;
}

// The unit cube's triangles (kept: the writer hands out a temporary).
const std::vector<MeshVertex>& Cube() {
  static const std::vector<MeshVertex> cube = CubeTriangles()[0];
  return cube;
}

// Drawn in centimetres like the angler and written in lake units
// (kAnglerUnitsPerCm). Blank sections: joint 2 sits 24 cm ahead of the grip,
// 3..9 follow 20 cm apart, so joint 9 is 164 cm out (12.3 units) and the tip
// point the engine's 0.68 units beyond it.
constexpr float kCm = kAnglerUnitsPerCm;
constexpr float kFirstSection = 24.0f;
constexpr float kSection = 20.0f;
constexpr int kBlankJoints = 8;  // joints 2..9

// What a rod motion label shows.
enum class RodUse { kHand, kBody, kBendUpDown, kBendSide };

RodUse UseOf(const std::string& label) {
  if (label == "ACT001" || label == "ACT004") return RodUse::kBendUpDown;
  if (label == "ACT002" || label == "ACT005") return RodUse::kBendSide;
  // The labels the angler's casting, reeling, landing and select steps play
  // on the rod while it hangs on the body's root joint; the rest hang on a
  // hand.
  for (const char* p : {"CAS", "ROL", "RAN", "NOR", "RUS", "GRA", "BOY", "WHI", "UP0", "RMI", "RODNEW"}) {
    if (label.rfind(p, 0) == 0) return RodUse::kBody;
  }
  return RodUse::kHand;
}

AxisAngle Turn(float x, float y, float z) {
  const float a = std::sqrt(x * x + y * y + z * z);
  if (a == 0.0f) return {1, 0, 0, 0};
  return {x / a, y / a, z / a, a};
}

// One box of the rod along +z from z0 to z1 on joint `joint`, `w0` and `w1`
// across at its ends; with `far` >= 0 the far end's vertices belong to that
// joint (whose origin is at z1), so the box bends with the joint after it.
void Section(std::vector<MeshVertex>& tris, int joint, int far, float z0, float z1, float w0, float w1,
             uint8_t swatch) {
  for (MeshVertex v : Cube()) {
    const float t = v.pos[2] + 0.5f;
    const float w = w0 + (w1 - w0) * t;
    const float p[3] = {v.pos[0] * w * kCm, v.pos[1] * w * kCm, (z0 + (z1 - z0) * t) * kCm};
    std::memcpy(v.pos, p, sizeof p);
    v.joints[0] = v.joints[1] = static_cast<uint8_t>(joint);
    std::memcpy(v.pos1, p, sizeof p);
    v.weight1 = 0.0f;
    if (far >= 0 && t > 0.5f) {
      v.joints[1] = static_cast<uint8_t>(far);
      v.pos1[2] = p[2] - z1 * kCm;
      v.weight1 = 1.0f;
    }
    Uv(swatch, v.uv);
    for (uint8_t& c : v.rgba) c = 128;
    tris.push_back(v);
  }
}

// A rod skinned to the rod skeleton: a cork grip on the grip joint, a reel
// seat, then the blank tapering from joint to joint to a tip-top just past
// the tip point. `heavy` thickens it (the special rods). Section takes
// centimetres.
Bytes RodMesh(const std::string& name, bool heavy) {
  const float k = heavy ? 1.3f : 1.0f;
  std::vector<MeshVertex> tris;
  Section(tris, 0, -1, -10.0f, 10.0f, 3.4f * k, 3.0f * k, kCork);
  Section(tris, 0, -1, 10.0f, 16.0f, 2.4f * k, 2.4f * k, kMetal);
  Section(tris, 0, 2, 16.0f, kFirstSection, 2.0f * k, 1.8f * k, kBlank);
  for (int j = 2; j <= 9; ++j) {
    const float w0 = (1.8f - 0.17f * static_cast<float>(j - 2)) * k;
    const float w1 = (1.8f - 0.17f * static_cast<float>(j - 1)) * k;
    Section(tris, j, j < 9 ? j + 1 : -1, 0.0f, j < 9 ? kSection : kRodTipOffset / kCm + 0.8f, w0, j < 9 ? w1 : 0.4f,
            kBlank);
  }
  MeshModel m;
  m.fileName = name;
  m.format = 0x800;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

struct Box {
  float c[3];
  float s[3];
  uint8_t swatch;
};

Bytes Rigid(const std::string& name, const std::vector<Box>& boxes) {
  std::vector<MeshVertex> tris;
  for (const Box& b : boxes) {
    for (MeshVertex v : Cube()) {
      for (int a = 0; a < 3; ++a) v.pos[a] = (b.c[a] + v.pos[a] * b.s[a]) * kCm;
      Uv(b.swatch, v.uv);
      for (uint8_t& c : v.rgba) c = 128;
      tris.push_back(v);
    }
  }
  MeshModel m;
  m.fileName = name;
  m.format = 0;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = {tris};
  return WriteMeshImage(m);
}

}  // namespace

std::vector<BoneSpec> RodSkeletonSpec() {
  std::vector<BoneSpec> rod = {{"grip", -1, -1, {0, 0, 0}}, {"reelseat", 0, -1, {0, -1.5f * kCm, 12 * kCm}}};
  int parent = 0;
  for (int i = 0; i < kBlankJoints; ++i) {
    rod.push_back({"blank" + std::to_string(i), parent, -1, {0, 0, (i == 0 ? kFirstSection : kSection) * kCm}});
    parent = static_cast<int>(rod.size()) - 1;
  }
  return rod;
}

uint32_t RodMotionFrames(const std::string& label) {
  // The landings run past the frames the rod leaves the line and the hand
  // lets go (up to 195).
  for (const char* l : {"RAN001", "RAN002", "RAN003", "RAN004", "RANW03", "RANW04"}) {
    if (label == l) return 200;
  }
  if (label.rfind("CAT", 0) == 0) return 34;
  return 50;
}

Bytes RodMotionBlock(const std::string& label) {
  const std::size_t bones = RodSkeletonSpec().size();
  const RodUse use = UseOf(label);
  MotionSpec m;
  m.label = label;
  m.frameNum = RodMotionFrames(label);
  m.traRate = 16.0f / kCm;
  const uint32_t last = m.frameNum - 1;
  const bool bend = use == RodUse::kBendUpDown || use == RodUse::kBendSide;
  // A bend pose is straight at frame 25 and bent most at its ends.
  m.keys = {0, static_cast<uint16_t>(bend ? 25 : last / 2), static_cast<uint16_t>(last)};
  m.traBones = {0};
  // The grip's place and turn on the joint it hangs on: on a hand the blank
  // is raised ahead of the angler; on the body's root it starts at the hand
  // in front of the hips.
  const bool body = use == RodUse::kBody;
  const AxisAngle root = Turn(body ? 0.6f : 1.9f, 0, 0);
  const std::array<float, 3> at =
      body ? std::array<float, 3>{-18.0f * kCm, 8.0f * kCm, 30.0f * kCm} : std::array<float, 3>{0, 0, 0};
  // A cast swings the rod with the casting hand by key: the blank back over
  // the shoulder, over the head, then out toward the water.
  const bool cast = label.rfind("CAS", 0) == 0;
  static const float kCastTurn[3] = {-0.9f, 1.2f, 0.5f};
  static const std::array<float, 3> kCastAt[3] = {
      {-18.0f * kCm, 75.0f * kCm, -5.0f * kCm}, {-18.0f * kCm, 80.0f * kCm, 25.0f * kCm}, {-18.0f * kCm, 35.0f * kCm, 40.0f * kCm}};
  const float strength = label == "ACT004" || label == "ACT005" ? 0.045f : 0.035f;
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    std::vector<AxisAngle> pose(bones);
    pose[0] = cast ? Turn(kCastTurn[k], 0, 0) : root;
    const float s = bend ? static_cast<float>(static_cast<int>(k) - 1) : 0.0f;  // -1, 0, +1
    for (std::size_t b = 2; b < bones; ++b) {
      // Each section bends a little more than the one before it.
      const float a = bend ? -s * strength * static_cast<float>(b - 1) : 0.01f * static_cast<float>(k);
      pose[b] = use == RodUse::kBendSide ? Turn(0, a, 0) : Turn(a, 0, 0);
    }
    m.rotations.push_back(pose);
    m.translations.push_back({cast ? kCastAt[k] : at});
  }
  return WriteMotionData(m);
}

Bytes RodMeshBlock(int row, const std::string& label) {
  const std::string name = "rod_" + std::to_string(row) + "_" + label;
  if (label == "BROD" || label == "SROD") return RodMesh(name, row == 38);
  // Reels hang below the reel seat; a spinning reel ("S") has its spool
  // ahead, a bait-casting reel ("B") sits on top as a drum. The handle
  // frame is placed by the rod's table at (-0.89, 0, 2.29) or
  // (0.38, 0.5, 2.55) on the reel: an arm and a knob.
  if (label == "SREEL") {
    return Rigid(name, {{{0, -3.5f, 0}, {1.2f, 5, 1.6f}, kMetal}, {{0, -7.5f, 1}, {4.2f, 4.2f, 5}, kDark},
                        {{0, -7.5f, 4.5f}, {3.6f, 3.6f, 2}, kMetal}});
  }
  if (label == "BREEL") return Rigid(name, {{{0, 1.0f, 2}, {5.5f, 3.8f, 4.5f}, kMetal}, {{0, 1, 2}, {6.2f, 2, 2}, kDark}});
  if (label.rfind("SHANDLE", 0) == 0) {
    const float arm = label == "SHANDLE2" ? 4.0f : 3.2f;
    return Rigid(name, {{{-arm / 2, -7.5f, 0}, {arm, 0.6f, 0.6f}, kMetal}, {{-arm, -7.5f, 0}, {0.9f, 0.9f, 1.6f}, kDark}});
  }
  if (label.rfind("BHANDLE", 0) == 0) {
    const float arm = label == "BHANDLE2" ? 4.0f : 3.2f;
    return Rigid(name, {{{arm / 2, 1, 0}, {arm, 0.6f, 0.6f}, kMetal}, {{arm, 1, 0}, {0.9f, 1.6f, 0.9f}, kDark}});
  }
  // "JMODEL": a keeper ring on the special rod, in front of the reel seat.
  return Rigid(name, {{{0, 1.4f, 4}, {1.2f, 1.2f, 2.4f}, kDark}});
}

bool IsRodReelTextureRow(int row) { return (row >= 15 && row <= 36) || (row >= 45 && row <= 66); }

void RodReelPaletteColours(int row, std::vector<uint32_t>& rgba) {
  // 0xAABBGGRR: the blank's colour by rod kind, the metal by reel kind.
  static const uint32_t kBlanks[12] = {0x283C28, 0x2A2A60, 0x603020, 0x205060, 0x404040, 0x1C7CB4,
                                       0x30507A, 0x2A2A2A, 0x6A2A3A, 0x3A5A2A, 0x505068, 0x2050C0};
  static const uint32_t kMetals[10] = {0xA09696, 0xB4AA96, 0x8C8CA0, 0xC8C8C8, 0x9696B4,
                                       0x6E7882, 0xA0A0A0, 0x9AB4C8, 0x7896A0, 0xB4B4B4};
  const int k = row >= 45 ? row - 30 : row;  // the small set follows the full one
  if (k >= 15 && k <= 26) rgba[kBlank] = kBlanks[k - 15] | 0x80u << 24;
  if (k >= 27 && k <= 36) rgba[kMetal] = kMetals[k - 27] | 0x80u << 24;
}

Bytes RodReelFuzzInput(uint8_t rowIndex, uint8_t label, const Bytes& patch, const Bytes& commands) {
  Bytes in;
  in.reserve(4 + patch.size() + commands.size());
  for (uint8_t b : {rowIndex, label, static_cast<uint8_t>(patch.size() & 0xFF), static_cast<uint8_t>(patch.size() >> 8)}) {
    in.push_back(b);
  }
  for (uint8_t b : patch) in.push_back(b);
  for (uint8_t b : commands) in.push_back(b);
  return in;
}

std::vector<std::pair<std::string, Bytes>> RodReelSeeds() {
  // Stand, cast, reel and bend, hook, land, swap rod and reel.
  const Bytes round = {0, 79, 13, 0, 19, 19, 4, 0, 0, 1, 26, 27, 2, 208, 188, 2, 48, 228,
                       0, 22, 32, 0, 70, 60, 5, 1, 0, 3, 5, 0, 4, 9, 0, 6, 7, 0};
  // The rod motion joint info cut short, a bend pose cut, the rod mesh cut,
  // a texture replaced by a mesh.
  const Bytes jif = RodMotionBlock("ACT001");
  Bytes cut = jif;
  cut.resize(60);
  Bytes mesh = RodMeshBlock(37, "SROD");
  mesh.resize(mesh.size() / 3);
  return {{"round", RodReelFuzzInput(0xFF, 0xFF, {}, round)},
          {"bend_pose_cut", RodReelFuzzInput(0, 38, cut, round)},
          {"skeleton_cut", RodReelFuzzInput(0, 0, Bytes(jif.begin(), jif.begin() + 40), round)},
          {"rod_mesh_cut", RodReelFuzzInput(1, 1, mesh, round)},
          {"texture_is_mesh", RodReelFuzzInput(3, 0, RodMeshBlock(37, "SREEL"), round)}};
}

bool WriteRodReelSeeds(const std::string& dir) { return WriteSeedFiles(dir + "/rodreel", RodReelSeeds()); }

}  // namespace tools

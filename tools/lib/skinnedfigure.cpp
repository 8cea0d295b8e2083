#include "lib/skinnedfigure.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/bytes.h"
#include "lib/motionsamples.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/vuprograms/meshdata.h"

namespace tools {

namespace {

namespace md = platform::gs::meshdata;

// One box of the figure in its bone's space. The face at `blendY` (the one
// that meets the parent) blends with the parent bone; blendY is NaN for the
// root's box.
struct Limb {
  int bone;
  float lo[3], hi[3];
  float blendY;
};

constexpr float kNone = NAN;

// Bone rest origins (model space): hips (0, 10, 0), spine (0, 14, 0), head
// (0, 19, 0.5), legs (±2, 9, 0), feet (±2, 1, 0.25).
const Limb kLimbs[] = {
    {0, {-2.5f, -1.5f, -1.2f}, {2.5f, 1.5f, 1.2f}, kNone},   // hips
    {1, {-2.2f, -2.5f, -1.3f}, {2.2f, 4.5f, 1.3f}, -2.5f},   // torso
    {2, {-1.4f, -0.5f, -1.4f}, {1.4f, 3.0f, 1.4f}, -0.5f},   // head
    {3, {-0.9f, -8.0f, -0.9f}, {0.9f, 0.0f, 0.9f}, 0.0f},    // left leg
    {4, {-1.0f, -1.0f, -1.0f}, {1.0f, 0.5f, 2.5f}, 0.5f},    // left foot
    {5, {-0.9f, -8.0f, -0.9f}, {0.9f, 0.0f, 0.9f}, 0.0f},    // right leg
    {6, {-1.0f, -1.0f, -1.0f}, {1.0f, 0.5f, 2.5f}, 0.5f},    // right foot
};

// The volume's boxes: the model's, with the legs and feet cut back to where
// the hips and legs begin, so that no two boxes overlap (overlapping volumes
// would darken twice).
const Limb kVolumeLimbs[] = {
    kLimbs[0], kLimbs[1], kLimbs[2],
    {3, {-0.9f, -8.0f, -0.9f}, {0.9f, -0.5f, 0.9f}, -0.5f},
    {4, {-1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, 2.5f}, 0.0f},
    {5, {-0.9f, -8.0f, -0.9f}, {0.9f, -0.5f, 0.9f}, -0.5f},
    {6, {-1.0f, -1.0f, -1.0f}, {1.0f, 0.0f, 2.5f}, 0.0f},
};

// Places a unit-cube vertex (±0.5) in the limb, moved `inset` toward the
// box's inside, and gives it its joints.
MeshVertex Place(const Limb& limb, const MeshVertex& unit, const std::vector<BoneSpec>& bones, float inset) {
  MeshVertex v = unit;
  bool atBlend = false;
  for (int a = 0; a < 3; ++a) {
    const bool high = unit.pos[a] > 0.0f;
    const float end = high ? limb.hi[a] : limb.lo[a];
    if (a == 1) atBlend = end == limb.blendY;
    v.pos[a] = high ? end - inset : end + inset;
  }
  v.joints[0] = static_cast<uint8_t>(limb.bone);
  v.joints[1] = static_cast<uint8_t>(limb.bone);
  v.weight1 = 0.0f;
  std::memcpy(v.pos1, v.pos, sizeof v.pos);
  const BoneSpec& bone = bones[static_cast<std::size_t>(limb.bone)];
  if (bone.parent >= 0 && atBlend) {
    v.joints[1] = static_cast<uint8_t>(bone.parent);
    v.weight1 = 0.5f;
    for (int a = 0; a < 3; ++a) v.pos1[a] = v.pos[a] + bone.translate[static_cast<std::size_t>(a)];
  }
  return v;
}

// The volume lies a little inside the model, so that its faces toward the
// light fail the depth test on the model's own surface and the model does
// not shadow itself where it is lit.
constexpr float kVolumeInset = 0.3f;

std::vector<std::vector<MeshVertex>> Figure(bool volume) {
  const std::vector<BoneSpec> bones = SampleSkeletonSpec();
  const std::vector<MeshVertex> cube = CubeTriangles()[0];
  std::vector<MeshVertex> tris;
  for (const Limb& limb : volume ? kVolumeLimbs : kLimbs) {
    for (const MeshVertex& unit : cube) {
      MeshVertex v = Place(limb, unit, bones, volume ? kVolumeInset : 0.0f);
      if (volume) {
        // The corner's direction: every copy of a corner extrudes alike.
        const float k = 1.0f / std::sqrt(3.0f);
        for (int a = 0; a < 3; ++a) v.normal[a] = unit.pos[a] > 0.0f ? k : -k;
      }
      tris.push_back(v);
    }
  }
  return {tris};
}

void PutF(std::vector<uint8_t>& b, std::size_t off, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, off, u);
}

// 4 x 4 row-vector matrices.
struct M4 {
  float e[4][4];
};

M4 Identity() {
  M4 m{};
  for (int i = 0; i < 4; ++i) m.e[i][i] = 1.0f;
  return m;
}

M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.e[i][j] += a.e[i][k] * b.e[k][j];
  return r;
}

// A rotation about a unit axis (row-vector convention) followed by a move.
M4 Pose(const AxisAngle& r, const std::array<float, 3>& t) {
  const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  const float x = r.x / len, y = r.y / len, z = r.z / len;
  const float c = std::cos(r.angle), s = std::sin(r.angle), k = 1.0f - c;
  M4 m = Identity();
  m.e[0][0] = c + x * x * k;
  m.e[0][1] = x * y * k + z * s;
  m.e[0][2] = x * z * k - y * s;
  m.e[1][0] = y * x * k - z * s;
  m.e[1][1] = c + y * y * k;
  m.e[1][2] = y * z * k + x * s;
  m.e[2][0] = z * x * k + y * s;
  m.e[2][1] = z * y * k - x * s;
  m.e[2][2] = c + z * z * k;
  for (int a = 0; a < 3; ++a) m.e[3][a] = t[static_cast<std::size_t>(a)];
  return m;
}

// A VU1 image for the program fuzzer (byte 0 the program index, bytes 1-2
// TOP, then data memory): a model-view 30 in front of a plain camera that
// looks down -z, lights, the skeleton swung by the loop's first key, and
// the mesh's first batch at 0.
std::vector<uint8_t> Seed(uint32_t format, const std::vector<uint8_t>& mesh) {
  std::vector<uint8_t> seed(3 + 16384, 0);
  seed[0] = static_cast<uint8_t>(platform::gs::MeshProgramIndex(format));
  auto q = [](uint32_t qaddr, int lane) { return 3 + std::size_t{qaddr} * 16 + 4 * static_cast<std::size_t>(lane); };
  for (int i = 0; i < 4; ++i) PutF(seed, q(md::kModelView + static_cast<uint32_t>(i), i), 1.0f);
  PutF(seed, q(md::kModelView + 3, 1), -11.0f);
  PutF(seed, q(md::kModelView + 3, 2), -30.0f);
  const float screen[4][4] = {{-320, 0, 0, 0}, {0, 224, 0, 0}, {2048, 2048, -1000, 1}, {0, 0, 1.0e6f, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) PutF(seed, q(md::kScreenMatrix + static_cast<uint32_t>(r), c), screen[r][c]);
  for (int i = 0; i < 3; ++i) PutF(seed, q(md::kInverseScale + static_cast<uint32_t>(i), i), 1.0f);
  for (int c = 0; c < 4; ++c) PutF(seed, q(md::kMaterialColour, c), format == kSkinnedVolumeFormat ? 160.0f : 1.0f);
  for (int c = 0; c < 3; ++c) PutF(seed, q(md::kLights, c), 48.0f);
  for (int c = 0; c < 3; ++c) PutF(seed, q(md::kLights + 1, c), 100.0f);
  PutF(seed, q(md::kLights + 5, 1), 1.0f);  // light 0 from above
  // The joints: each bone's rotation of the loop's first key, then its rest
  // translation, then its parent's matrix.
  const std::vector<BoneSpec> bones = SampleSkeletonSpec();
  const MotionSpec loop = SampleLoopSpec();
  std::vector<M4> joints;
  for (std::size_t b = 0; b < bones.size(); ++b) {
    M4 m = Pose(loop.rotations[0][b], bones[b].translate);
    if (bones[b].parent >= 0) m = Mul(m, joints[static_cast<std::size_t>(bones[b].parent)]);
    joints.push_back(m);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) PutF(seed, q(md::kJoints + 4 * static_cast<uint32_t>(b) + static_cast<uint32_t>(r), c), m.e[r][c]);
  }
  if (format == kSkinnedVolumeFormat) {
    // The stencil matrix: the model-view stretched 40 away from the light,
    // then the screen; the light straight down in view space.
    M4 mv = Identity();
    mv.e[3][1] = -51.0f;
    mv.e[3][2] = -30.0f;
    M4 s{};
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) s.e[r][c] = screen[r][c];
    const M4 stencil = Mul(mv, s);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) PutF(seed, q(md::kStencilMatrix + static_cast<uint32_t>(r), c), stencil.e[r][c]);
    PutF(seed, q(md::kStencilLight, 1), -1.0f);
    PutU32(seed, q(md::kShadowAlphaFront, 0), 0x68);
    PutU32(seed, q(md::kShadowAlphaFront, 1), 0x80);
    PutU32(seed, q(md::kShadowAlphaFront, 2), 0x42);
    PutU32(seed, q(md::kShadowAlphaBack, 0), 0x62);
    PutU32(seed, q(md::kShadowAlphaBack, 1), 0x80);
    PutU32(seed, q(md::kShadowAlphaBack, 2), 0x42);
  }
  // The first batch image: after the header, the CNT tag and the UNPACK quadword.
  const std::size_t image = kMeshHeaderSize + 32;
  if (mesh.size() > image) {
    const uint32_t code = uint32_t{mesh[image - 4]} | uint32_t{mesh[image - 3]} << 8 |
                          uint32_t{mesh[image - 2]} << 16 | uint32_t{mesh[image - 1]} << 24;
    const std::size_t n = std::size_t{(code >> 16) & 0xFF} * 16;
    if (image + n <= mesh.size()) std::memcpy(seed.data() + 3, mesh.data() + image, n);
  }
  return seed;
}

}  // namespace

std::vector<std::vector<MeshVertex>> SkinnedFigureRuns() { return Figure(false); }
std::vector<std::vector<MeshVertex>> SkinnedVolumeRuns() { return Figure(true); }

MeshModel SkinnedFigureModel() {
  MeshModel m;
  m.fileName = "mdl_figure.mdl";
  m.format = kSkinnedFigureFormat;
  m.prim = md::kPrimTriangle;
  m.runs = SkinnedFigureRuns();
  return m;
}

MeshModel SkinnedVolumeModel() {
  MeshModel m = SkinnedFigureModel();
  m.fileName = "mdl_figure_sv.mdl";
  m.format = kSkinnedVolumeFormat;
  m.runs = SkinnedVolumeRuns();
  m.textured = false;
  m.skinned = true;
  m.blend = true;  // both passes add to or take from what is drawn
  return m;
}

bool WriteSkinnedFigureSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path prog = fs::path(dir) / "meshprogram";
  fs::create_directories(prog, ec);
  if (ec) return false;
  const struct {
    const char* name;
    MeshModel model;
  } meshes[] = {{"skinned_figure", SkinnedFigureModel()}, {"skinned_volume", SkinnedVolumeModel()}};
  for (const auto& m : meshes) {
    const std::vector<uint8_t> seed = Seed(m.model.format, WriteMeshImage(m.model));
    std::ofstream f(prog / m.name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools

#include "lib/lurechunks.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/motionwriter.h"
#include "lib/texwriter.h"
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

// A stand-in appended part (hook, lip, blade, sinker): a small cube.
Bytes PartMesh(int model, int label) {
  std::vector<std::vector<MeshVertex>> cube = CubeTriangles();
  for (MeshVertex& v : cube[0]) {
    for (float& p : v.pos) p *= 0.6f;
    v.uv[0] = 0.5f;
    v.uv[1] = 0.25f;
  }
  MeshModel m;
  m.fileName = Name(model, label);
  m.format = 0x100000;
  m.prim = md::kPrimTriangle;
  m.textured = true;
  m.runs = cube;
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
  if (!inImages) bodyColour = 0x909090, belly = 0x606060;
  std::vector<uint32_t> rgba(16, 0x80000000u);
  rgba[1] = bodyColour | 0x80000000u;
  rgba[2] = belly | 0x80000000u;
  return WriteTexImage(MakePalette(Name(model, label), rgba));
}

// The skeleton: the body at the origin, the tail a third of the way back.
Bytes Skeleton(int model, int label) {
  POINT3D front, back;
  LureModelCreator::GetLureBodyLine(LureRow(model), &front, &back);
  return WriteJointInfo(Name(model, label),
                        {{"body", -1, -1, {0, 0, 0}}, {"tail", 0, -1, {0, 0, front.z - (front.z - back.z) / 3.0f}}});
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
  for (std::size_t k = 0; k < m.keys.size(); ++k) {
    m.rotations.push_back({AxisAngle{0, 0, 1, wag[k] * 0.3f}, AxisAngle{0, 1, 0, wag[k]}});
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
  switch (l.m_nType) {
    case CT_MESH:
      return label == 0 ? BodyMesh(model) : PartMesh(model, label);
    case CT_JOINTINFO:
      return Skeleton(model, label);
    case CT_MOTION:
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

Bytes Build(int model, int skip, int patched, const Bytes* patch) {
  CheckModel(model);
  const unsigned int m = static_cast<unsigned int>(model);
  ChunkWriter w(16);
  for (unsigned int i = 0; i < lurechunk::LureChunkLabelNum(m); ++i) {
    const int label = static_cast<int>(i);
    if (label == skip) continue;
    w.Add(lurechunk::LureChunkLabelList(m)[i].m_lpszLabelName,
          label == patched ? *patch : LureChunkBlock(model, label));
  }
  return w.Build();
}

}  // namespace

Bytes LureChunkFile(int model) { return Build(model, -1, -1, nullptr); }

void AddLureChunkFiles(std::vector<BinderFile>& files) {
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    const int lure = m < 19 ? static_cast<int>(m) * 2 : 38 + static_cast<int>((m - 19) % 5) * 2;
    const int rig = m < 19 ? 0 : static_cast<int>((m - 19) / 5);
    files.push_back({LureModelCreator::GetLureChunkFileName(static_cast<LURE_KIND>(lure), static_cast<RIG_KIND>(rig)),
                     LureChunkFile(static_cast<int>(m))});
  }
}

Bytes LureChunkFileWithBlock(int model, int label, const Bytes& data) { return Build(model, -1, label, &data); }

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
  return put("popper", LureFuzzInput(0, 0xFF, {})) && put("buzz_bait", LureFuzzInput(15, 0xFF, {})) &&
         put("tube_drop_shot", LureFuzzInput(48, 0xFF, {})) && put("mesh_cut", LureFuzzInput(0, 0, mesh)) &&
         put("mesh_is_palette", LureFuzzInput(19, 0, LureChunkBlock(19, 2))) &&
         put("motion_cut", LureFuzzInput(5, 7, motion));
}

std::vector<BrokenLureChunk> BrokenLureChunks(int model) {
  std::vector<BrokenLureChunk> out;
  out.push_back({"mesh label missing", Build(model, 0, -1, nullptr)});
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

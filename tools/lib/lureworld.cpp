#include "lib/lureworld.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "lib/topographywriter.h"
#include "system/camera.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/meshframe.h"
#include "system/orientationmeshframe.h"

namespace tools {

namespace {

// The lake's block, generated once a process: the fuzz targets build a
// world per input, and writing the block costs more than most inputs. Held
// in an allocation of exactly its size, so a read past its end is still
// one past the allocation.
const Bytes& LakeBlock() {
  static const Bytes block = [] {
    const Bytes written = SampleLakeBlock();
    return Bytes(written.begin(), written.end());
  }();
  return block;
}

}  // namespace

LureLake::LureLake() : m_block(LakeBlock()) {
  Camera::Init();
  if (!MeshFrame::Reserve(4096)) return;
  m_lake = TopographiesHierarchicalDivideCreator().CreateTopographies(
      reinterpret_cast<const unsigned int*>(m_block.data()), m_block.size());
}

LureLake::~LureLake() {
  Topographies::Destroy(m_lake);
  TopographyNormal::m_ObstacleSet.clear();
  MeshFrame::Release();
  Camera::Exit();
}

LureWorld::LureWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start) : m_ownLake(std::make_unique<LureLake>()) {
  if (!m_ownLake->ok()) return;
  m_lake = m_ownLake->topographies();
  MakeLure(lure, rig, start);
}

LureWorld::LureWorld(LureLake& lake, LURE_KIND lure, RIG_KIND rig, const POINT3D& start) {
  if (!lake.ok()) return;
  m_lake = lake.topographies();
  MakeLure(lure, rig, start);
}

void LureWorld::MakeLure(LURE_KIND lure, RIG_KIND rig, const POINT3D& start) {
  m_lure = new LureOperatorProc();
  m_lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(nullptr, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_lure->m_smpMeshFrame == nullptr) return;
  m_lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
  m_lure->m_smpMeshFrame->t = start;
  m_lure->m_smpMeshFrame->Enable(true);
  m_lure->m_fWaterSurface_Y = 20.0f;
  m_lure->SetTopographies(m_lake);
  if (!m_lure->SetLureKind(lure, rig)) {
    delete m_lure;
    m_lure = nullptr;
    return;
  }
  m_lure->EnableAtari(true);
}

LureWorld::~LureWorld() {
  delete m_lure;
  // What the lure's queries gathered: a kept lake starts the next world
  // without it, as a fresh one would.
  TopographyNormal::m_ObstacleSet.clear();
}

void LureWorld::Step(const POINT3D& v) {
  POINT3D& t = m_lure->m_smpMeshFrame->t;
  t = POINT3D(t.x + v.x, t.y + v.y, t.z + v.z, 1.0f);
  m_lure->m_LureMoveValue = v;
  m_lure->CheckAtari();
}

void LureWorld::StepFromBytes(const uint8_t* b) {
  const auto axis = [](uint8_t v) { return (static_cast<float>(v & 0x7F) - 63.5f) / 32.0f; };
  m_lure->m_bLureGlideFlag = (b[0] & 0x80) != 0 ? 1 : 0;
  Step(POINT3D(axis(b[0]), axis(b[1]), axis(b[2])));
}

bool WriteLureResponseSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::path(dir) / "lureresponse";
  fs::create_directories(base, ec);
  if (ec) return false;
  // Each move byte is 63.5 + 32 × units (see fuzz/lureresponse.cpp).
  const auto seed = [](uint8_t lure, uint8_t rig, int frames, uint8_t x, uint8_t y, uint8_t z) {
    std::vector<uint8_t> b(2 + 3 * static_cast<std::size_t>(frames));
    b[0] = lure;
    b[1] = rig;
    for (std::size_t i = 2; i + 3 <= b.size(); i += 3) {
      b[i] = x;
      b[i + 1] = y;
      b[i + 2] = z;
    }
    return b;
  };
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds = {
      {"sinking", seed(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, 200, 64, 40, 64)},
      {"dragged", seed(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 200, 0x80 | 80, 50, 70)},
      {"refused", seed(LK_VIBRATION_N, RK_TEXAS_RIG, 4, 64, 64, 64)},
  };
  for (const auto& [name, bytes] : seeds) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools

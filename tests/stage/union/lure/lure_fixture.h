#pragma once
// A lure operator in a small world: a camera and mesh-frame tree for its
// frames, lake-bed fixtures built with the topography writers (a floor, a
// 60° bank, a corner, an overhang, a rock) or the sample lake, and a set
// that hands every query one piece.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/topographywriter.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/collision/topographies.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/heap.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/orientationmeshframe.h"
#include "system/viewport.h"
#include "system/collision/topography_fixture.h"

namespace lure_test {

// The set of a test world: every query gets the one piece.
class OnePieceSet : public Topographies {
 public:
  explicit OnePieceSet(Topography* piece) : m_piece(piece) {}
  void SetData(const unsigned int**) override {}
  unsigned int GetTopographyMany() const override { return 1; }
  bool AddTopography(Topography*) override { return false; }
  Topography* GetCurrentTopography(Outline*) override { return m_piece; }
  Topography* GetCurrentTopography(const POINT3D*) override { return m_piece; }
  Topography* GetCurrentTopography(const POINT3D*, const POINT3D*) override { return m_piece; }

 private:
  Topography* m_piece;
};

// A triangle wound so that its normal points along `facing`.
inline void AddFacing(tools::TopoPiece& p, const float a[3], const float b[3], const float c[3], const float facing[3],
                      uint16_t id) {
  const uint16_t i0 = p.AddVertex(a[0], a[1], a[2]);
  uint16_t i1 = p.AddVertex(b[0], b[1], b[2]);
  uint16_t i2 = p.AddVertex(c[0], c[1], c[2]);
  tools::TopoTriangle t = p.Triangle(i0, i1, i2, id);
  if (t.nx * facing[0] + t.ny * facing[1] + t.nz * facing[2] < 0.0f) std::swap(i1, i2);
  p.AddObstacle(i0, i1, i2, id);
}

// A quad a, b, c, d (in order round its edge) facing along `facing`.
inline void AddQuadFacing(tools::TopoPiece& p, const float a[3], const float b[3], const float c[3], const float d[3],
                          const float facing[3], uint16_t id) {
  AddFacing(p, a, b, c, facing, id);
  AddFacing(p, a, c, d, facing, static_cast<uint16_t>(id + 1));
}

inline tools::TopoPiece WorldBox() { return topo_test::Box(-200, -200, -200, 200, 200, 200); }

// Floor at y = 0.
inline tools::TopoPiece Floor() {
  tools::TopoPiece p = WorldBox();
  topo_test::AddQuad(p, -100, -100, 100, 100, 0.0f, true, 0x10);
  return p;
}

// A bank rising 60° toward −z through the origin: its normal (0, 0.5, 0.866)
// is too steep for a floor.
inline tools::TopoPiece Bank() {
  tools::TopoPiece p = WorldBox();
  const float k = std::tan(60.0f * 3.14159265f / 180.0f);
  const float a[3] = {-100, -50 * -k, -50}, b[3] = {100, -50 * -k, -50}, c[3] = {100, 50 * -k, 50},
              d[3] = {-100, 50 * -k, 50};
  const float facing[3] = {0, 0.5f, 0.866f};
  AddQuadFacing(p, a, b, c, d, facing, 0x20);
  return p;
}

// The floor and a wall at z = 0 facing +z that rises from it: a corner.
inline tools::TopoPiece Corner(bool overhang) {
  tools::TopoPiece p = Floor();
  const float a[3] = {-100, -10, 0}, b[3] = {100, -10, 0}, c[3] = {100, 50, 0}, d[3] = {-100, 50, 0};
  const float facing[3] = {0, 0, 1};
  AddQuadFacing(p, a, b, c, d, facing, 0x30);
  if (overhang) topo_test::AddQuad(p, -100, -100, 100, 100, 0.5f, false, 0x40);
  return p;
}

// A rock: a cube of side 4 from (−2, 0, 8) to (2, 4, 12), faces outward.
inline tools::TopoPiece Rock() {
  tools::TopoPiece p = WorldBox();
  const float x0 = -2, x1 = 2, y0 = 0, y1 = 4, z0 = 8, z1 = 12;
  const float front[3] = {0, 0, -1}, back[3] = {0, 0, 1}, left[3] = {-1, 0, 0}, right[3] = {1, 0, 0};
  {
    const float a[3] = {x0, y0, z0}, b[3] = {x1, y0, z0}, c[3] = {x1, y1, z0}, d[3] = {x0, y1, z0};
    AddQuadFacing(p, a, b, c, d, front, 0x50);
  }
  {
    const float a[3] = {x0, y0, z1}, b[3] = {x1, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x0, y1, z1};
    AddQuadFacing(p, a, b, c, d, back, 0x52);
  }
  {
    const float a[3] = {x0, y0, z0}, b[3] = {x0, y0, z1}, c[3] = {x0, y1, z1}, d[3] = {x0, y1, z0};
    AddQuadFacing(p, a, b, c, d, left, 0x54);
  }
  {
    const float a[3] = {x1, y0, z0}, b[3] = {x1, y0, z1}, c[3] = {x1, y1, z1}, d[3] = {x1, y1, z0};
    AddQuadFacing(p, a, b, c, d, right, 0x56);
  }
  topo_test::AddQuad(p, x0, z0, x1, z1, y1, true, 0x58);
  return p;
}

class LureWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    Heap::Clear();
    Mesh::Init();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    m_lure = new LureOperatorProc();
    m_lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    m_lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
    m_lure->m_smpMeshFrame->Enable(true);
    m_lure->m_fWaterSurface_Y = 100.0f;
  }
  void TearDown() override {
    delete m_lure;
    m_piece.reset();
    m_set.reset();
    TopographyNormal::m_ObstacleSet.clear();
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    Mesh::Exit();
    Motion::ClearFrameDataCache();
    Heap::Clear();
  }

  // The lure of kind and rig at pos, collision on.
  void MakeLure(LURE_KIND kind, RIG_KIND rig, const POINT3D& pos) {
    m_lure->m_smpMeshFrame->t = pos;
    ASSERT_TRUE(m_lure->SetLureKind(kind, rig));
    m_lure->EnableAtari(true);
  }
  MeshFrame* MakeFrame(const POINT3D& pos) {
    MeshFrame* f = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->t = pos;
    f->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
    f->Enable(true);
    return f;
  }
  void UseWorld(const tools::TopoPiece& p) {
    m_piece = std::make_unique<topo_test::LonePiece>(p);
    m_set = std::make_unique<OnePieceSet>(&m_piece->piece);
    m_lure->SetTopographies(m_set.get());
  }
  POINT3D Pos() const { return m_lure->m_smpMeshFrame->t; }
  // One frame of the lure: moved by v, then the check.
  void Step(const POINT3D& v) {
    POINT3D& t = m_lure->m_smpMeshFrame->t;
    t = POINT3D(t.x + v.x, t.y + v.y, t.z + v.z, 1.0f);
    m_lure->m_LureMoveValue = v;
    m_lure->CheckAtari();
  }

  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  LureOperatorProc* m_lure = nullptr;
  std::unique_ptr<topo_test::LonePiece> m_piece;
  std::unique_ptr<OnePieceSet> m_set;
};

}  // namespace lure_test

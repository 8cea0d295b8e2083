#include "lib/lureworld.h"

#include "lib/topographywriter.h"
#include "system/camera.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/meshframe.h"
#include "system/orientationmeshframe.h"

namespace tools {

LureWorld::LureWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start) : m_block(SampleLakeBlock()) {
  Camera::Init();
  if (!MeshFrame::Reserve(4096)) return;
  m_lake = TopographiesHierarchicalDivideCreator().CreateTopographies(
      reinterpret_cast<const unsigned int*>(m_block.data()), m_block.size());
  if (m_lake == nullptr) return;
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
  Topographies::Destroy(m_lake);
  TopographyNormal::m_ObstacleSet.clear();
  MeshFrame::Release();
  Camera::Exit();
}

void LureWorld::Step(const POINT3D& v) {
  POINT3D& t = m_lure->m_smpMeshFrame->t;
  t = POINT3D(t.x + v.x, t.y + v.y, t.z + v.z, 1.0f);
  m_lure->m_LureMoveValue = v;
  m_lure->CheckAtari();
}

}  // namespace tools

#include "stage/union/human/process/rodreelproc.h"

#include <cstdio>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/human/humanchunkloader.h"
#include "system/fogmesh.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motionex.h"

namespace {
// The rod row: glued to the hand's joint, skinned by nothing (a stiff
// blank), fogged, with the rod skeleton for its tip.
Obj3dData RodRow(unsigned int joint) {
  return Obj3dData{128, 0x3120, 0, RodReelProc::kRodLabel, RodReelProc::kTexLabel, RodReelProc::kPalLabel,
                   RodReelProc::kJointLabel, RodReelProc::kBaseLabel, static_cast<int>(joint), RodReelProc::kMotionRow};
}
}  // namespace

RodReelProc* RodReelProc::CreateRodReelProc(Process* pParent, Camera* pCamera, MeshFrame* pHand, unsigned int nJoint) {
  RodReelProc* p = new RodReelProc(pCamera, pHand, nJoint);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  if (!p->IsBuilt()) {
    p->DestroyProcess();
    return nullptr;
  }
  return p;
}

RodReelProc::RodReelProc(Camera* pCamera, MeshFrame* pHand, unsigned int nJoint)
    : m_pCamera(pCamera), m_pHand(pHand), m_nJoint(nJoint) {
  SetProcessName("RodReelProc");
  ++HumanChunkLoader::s_ucHumanCounter[kModelRow];
}

RodReelProc::~RodReelProc() {
  if (m_pRodMF != nullptr) OnDestroy();
}

bool RodReelProc::OnCreate() {
  Build();
  return true;
}

bool RodReelProc::OnIdle() { return true; }

bool RodReelProc::OnDestroy() {
  if (m_pRodMF != nullptr) {
    delete m_pBMEx;
    m_pBMEx = nullptr;
    m_pMEx = nullptr;
    DestroyMeshFrameAll(m_pRodMF);
  }
  if (HumanChunkLoader::s_ucHumanCounter[kModelRow] > 0) --HumanChunkLoader::s_ucHumanCounter[kModelRow];
  return true;
}

void RodReelProc::Build() {
  HumanChunkLoader* loader = GetHumanChunkLoader();
  ChunkLoad* model = loader != nullptr ? loader->GetChunkLoadPtr(kModelRow) : nullptr;
  ChunkLoad* motion = loader != nullptr ? loader->GetChunkLoadPtr(kMotionRow) : nullptr;
  if (model == nullptr || motion == nullptr || m_pHand == nullptr) {
    std::fprintf(stderr, "rod: its rows or the hand are missing: no rod\n");
    return;
  }
  const Obj3dData row = RodRow(m_nJoint);
  m_pRodMF = Obj3d::CreateModel(m_pCamera, model, &row, m_pHand, nullptr, nullptr);
  if (m_pRodMF == nullptr) return;
  // The blank runs along the grip's +z; the fingers close round the grip
  // with the rod raised ahead of the angler.
  m_pRodMF->r.x = kGripPitch;
  CreateMotion(motion, &row, m_pRodMF, m_pMEx, m_pBMEx);
}

void RodReelProc::SetRodMotion(int step, int row) {
  m_nLastStep = step;
  m_nLastRow = row;
  ++m_nRodMotionCalls;
}

void RodReelProc::SetMotion(int kind, int sector, int posture) {
  m_nLastKind = kind;
  m_nLastSector = sector;
  m_nLastPosture = posture;
  ++m_nSetMotionCalls;
}

void RodReelProc::Enable(bool b) {
  m_bEnabled = b;
  if (m_pRodMF != nullptr) m_pRodMF->Enable(b);
}

void RodReelProc::Dangle() {
  if (m_pRodMF != nullptr) m_pRodMF->Dangle();
}

void RodReelProc::SetFog(const FogParam& fp) {
  if (m_pRodMF != nullptr && m_pRodMF->m_lpMesh != nullptr) SetFogValue(m_pRodMF->m_lpMesh->GetFogMesh(), &fp);
}

void RodReelProc::SetFrame(float f) {
  if (m_pMEx == nullptr) return;
  m_pMEx->SetFrameCtr(f);
  m_pMEx->CalcCurrentMotion(true);
  m_pMEx->UpdateJoint();
}

POINT3D RodReelProc::GetRodPointPos() const {
  if (m_pRodMF == nullptr) return POINT3D(0, 0, 0, 1);
  float p[3] = {0, 0, 0};
  if (m_pMEx != nullptr && m_pMEx->GetNumJoint() > 0) {
    const float(*j)[4] = m_pMEx->GetJointMatrix(m_pMEx->GetNumJoint() - 1)->GetElement();
    p[0] = j[3][0];
    p[1] = j[3][1];
    p[2] = j[3][2];
  }
  const float(*m)[4] = m_pRodMF->m_mtx.GetElement();
  return POINT3D(p[0] * m[0][0] + p[1] * m[1][0] + p[2] * m[2][0] + m[3][0],
                 p[0] * m[0][1] + p[1] * m[1][1] + p[2] * m[2][1] + m[3][1],
                 p[0] * m[0][2] + p[1] * m[1][2] + p[2] * m[2][2] + m[3][2], 1.0f);
}

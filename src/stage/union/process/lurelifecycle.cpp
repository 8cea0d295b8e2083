// The lure operator's creation and teardown and the life cycle of its
// lure: the request for another lure, the change machine that hides the
// old lure, frees it, reads the new lure's chunk file and builds its
// models, and showing and hiding the lure, its rig and its preview.
#include <cstring>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/cameraex.h"
#include "system/collision/topographies.h"
#include "system/fogmesh.h"
#include "system/inhmotmeshframe.h"
#include "system/mesh.h"

namespace {

constexpr uintptr_t kSectorAlign = 2048;
constexpr unsigned int kAllLabels = 0xFFFFFFFFu;
constexpr unsigned int kPreviewLineFormat = 0x4000000;

bool IsHardBait(unsigned int kind) { return kind < LK_SOFTBAIT_START; }

void EnableFrame(MeshFrame* f, bool exists, bool show) {
  if (f != nullptr && exists) f->Enable(show);
}

}  // namespace

Topographies* LureOperatorProc::s_lpTopographies = nullptr;

// ---- creation and the process slots

LureOperatorProc* LureOperatorProc::CreateLureOperatorProc(Process* lpParent, CameraEx* lpCameraEx,
                                                           CameraEx* lpSelectLureCameraEx, CameraEx* lpLenzCameraEx) {
  LureOperatorProc* p = new LureOperatorProc(lpCameraEx, lpSelectLureCameraEx, lpLenzCameraEx);
  if (p == nullptr) return nullptr;
  p->Create(lpParent, PRI_NORMAL, PP_TAIL);
  return p;
}

bool LureOperatorProc::OnCreate() {
  if (m_lpLureChunkBlock == nullptr) {
    // A block one sector larger, so that the buffer can start on a sector
    // and a file of the full size fits after the loader's alignment.
    m_lpLureChunkBlock = static_cast<uint8_t*>(Heap::operator new[](kLureChunkBufferSize + kSectorAlign));
    if (m_lpLureChunkBlock != nullptr) {
      const uintptr_t a = reinterpret_cast<uintptr_t>(m_lpLureChunkBlock);
      m_lpLureChunkDataAddress = m_lpLureChunkBlock + ((kSectorAlign - (a % kSectorAlign)) % kSectorAlign);
    }
  }
  m_smpMeshFrame = RotMatrixMeshFrame::Create(m_lpCameraEx, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->Enable(false);
  if (m_lpSelectLureCameraEx != nullptr) {
    m_smpSelectLureMeshFrame =
        MeshFrame::Create(m_lpSelectLureCameraEx, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    if (m_smpSelectLureMeshFrame != nullptr) m_smpSelectLureMeshFrame->Enable(false);
  }
  if (m_smpMeshFrame != nullptr) {
    if (m_lpLenzCameraEx != nullptr) m_smpMeshFrame->SetCamera(m_lpLenzCameraEx);
    m_smpMeshFrame->m_bWorldCull = 0;
  }
  m_smpLureOutline = LureOutline::Create();
  if (m_lpTopographies == nullptr) m_lpTopographies = s_lpTopographies;
  // The preview lines are drawn by the select camera: without one there is
  // nothing to draw them on.
  if (m_lpSelectLureCameraEx != nullptr) {
    orvane::auto_shared_ptr<Line>* lines[kPreviewLineNum] = {&m_smpSelectLureLine1, &m_smpSelectLureLine2,
                                                             &m_smpSelectLureLine3, &m_smpSelectLureLine4};
    for (orvane::auto_shared_ptr<Line>* line : lines) {
      *line = Line::Create(m_lpSelectLureCameraEx, 1, kPreviewLineFormat);
      if (*line == nullptr) continue;
      const POINT3D origin(0.0f, 0.0f, 0.0f, 1.0f);
      (*line)->SetStartEndPoint(origin, origin);
      (*line)->CalculateStraightLineLength();
      (*line)->CalculateStraight();
      (*line)->SetLineColor(128, 128, 128, 128);
    }
  }
  return true;
}

bool LureOperatorProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool LureOperatorProc::OnDestroy() {
  // The class default and the lake's topography are shared with every
  // other operator: only a topography of the operator's own is freed.
  if (m_lpTopographies != nullptr && m_bUseUnionTopographies == 0 && m_lpTopographies != s_lpTopographies) {
    Topographies::Destroy(m_lpTopographies);
  }
  m_lpTopographies = nullptr;
  // The lure's meshes and motions are read in place from the chunk
  // buffer: they go first, or their own release would read freed memory.
  DestroyLure();
  Heap::operator delete[](m_lpLureChunkBlock);
  m_lpLureChunkBlock = nullptr;
  m_lpLureChunkDataAddress = nullptr;
  return true;
}

// ---- the lure change

bool LureOperatorProc::SetLure(LURE_KIND LureKind, RIG_KIND RigKind) {
  const unsigned int kind = static_cast<unsigned int>(LureKind);
  const unsigned int rigKind = static_cast<unsigned int>(RigKind);
  if (kind >= LK_MAXNUM || rigKind >= RK_MAXNUM) return false;
  // A hard bait has no rig: the tackle may still name the last soft bait's.
  if (IsHardBait(kind)) RigKind = RK_UNWEIGHTED_RIG;
  if (m_SetLureState != SET_LURE_IDLE && m_SetLureState != SET_LURE_WAIT) return false;
  if (m_SetLureState == SET_LURE_IDLE) {
    if (LureKind == m_nLureKind && RigKind == m_nRigKind) return true;
    if (RigKind == m_nRigKind && (kind >> 1) == (static_cast<unsigned int>(m_nLureKind) >> 1) &&
        m_smpLureModelCreator != nullptr) {
      // The two kinds of a pair differ in colour only.
      m_smpLureModelCreator->ChangeColor();
      if (m_smpLureAppendModelCreator != nullptr) m_smpLureAppendModelCreator->ChangeColor();
      m_nLureKind = LureKind;
      return true;
    }
  }
  if (m_lpLineUpdateProc != nullptr) {
    const Vector origin(POINT3D(0.0f, 0.0f, 0.0f, 1.0f), 1.0f);
    m_lpLineUpdateProc->m_vLine1PosStart = origin;
    m_lpLineUpdateProc->m_vLine1PosEnd = origin;
    m_lpLineUpdateProc->m_vLine2PosStart = origin;
    m_lpLineUpdateProc->m_vLine2PosEnd = origin;
    m_lpLineUpdateProc->m_vLine3PosStart = origin;
    m_lpLineUpdateProc->m_vLine3PosEnd = origin;
  }
  m_nLureKind = LureKind;
  m_nRigKind = RigKind;
  Enable(false);
  EnableSelectLure(false);
  m_SetLureState = SET_LURE_CHANGE_WAIT;
  m_wLureChangeWaitTimer = kLureChangeWait;
  return true;
}

bool LureOperatorProc::CountDownWait() {
  if (m_wLureChangeWaitTimer > 0) --m_wLureChangeWaitTimer;
  return m_wLureChangeWaitTimer == 0;
}

bool LureOperatorProc::SettingLure() {
  switch (m_SetLureState) {
    case SET_LURE_IDLE: return false;
    case SET_LURE_WAIT: return true;
    case SET_LURE_CHANGE_WAIT:
      if (CountDownWait()) m_SetLureState = SET_LURE_DESTROY;
      return true;
    case SET_LURE_DESTROY:
      DestroyLure();
      m_SetLureState = SET_LURE_CHUNKLOAD;
      return true;
    case SET_LURE_CHUNKLOAD:
      m_smpChunkLoad = ChunkLoad2::Create();
      if (m_smpChunkLoad != nullptr) {
        m_smpChunkLoad->SetChunkLoadInfo(LureModelCreator::GetLureChunkFileName(m_nLureKind, m_nRigKind),
                                         static_cast<int>(LureModelCreator::GetLureChunkLabelNum(m_nLureKind, m_nRigKind)),
                                         LureModelCreator::GetLureChunkLabel(m_nLureKind, m_nRigKind));
      }
      m_SetLureState = SET_LURE_CHUNK_WAIT;
      return true;
    case SET_LURE_CHUNK_WAIT:
      // The loader stops the program, naming the file, when the file is
      // missing, broken or larger than the buffer; the buffer is never
      // written past its end.
      if (m_smpChunkLoad == nullptr ||
          m_smpChunkLoad->LoadChunkData(m_lpLureChunkDataAddress, m_lpLureChunkDataAddress != nullptr
                                                                      ? kLureChunkBufferSize
                                                                      : 0)) {
        m_wLureChangeWaitTimer = kLureChangeWait;
        m_SetLureState = SET_LURE_CHUNK_WAIT2;
      }
      return true;
    case SET_LURE_CHUNK_WAIT2:
      if (CountDownWait()) m_SetLureState = SET_LURE_CREATE;
      return true;
    case SET_LURE_CREATE:
      CreateLure();
      m_SetLureState = SET_LURE_APPEND_CREATE;
      return true;
    case SET_LURE_APPEND_CREATE:
      CreateAppendLure();
      m_SetLureState = SET_LURE_SETTIING;
      return true;
    case SET_LURE_SETTIING:
      CreateLureSetting();
      m_SetLureState = SET_LURE_IDLE;
      return true;
    default: return true;
  }
}

void LureOperatorProc::CreateLure() {
  m_bExistRig = m_bExistBeads = m_bExistSwivel = m_bExistSoftLureHook = m_bExistLip = 0;
  m_bExistDoubleSwisherFrontPropeller = m_bExistDoubleSwisherBackPropeller = 0;
  m_bExistBuzzBaitPropeller = m_bExistSpinnerBaitBlade1 = m_bExistSpinnerBaitBlade2 = 0;
  std::memset(m_bExistHook, 0, sizeof m_bExistHook);
  m_bExistSplitRing = 0;
  m_smpLureModelCreator = LureModelCreator::Create(m_nLureKind, m_nRigKind, m_smpChunkLoad, kAllLabels, kAllLabels,
                                                   kAllLabels, kAllLabels, kAllLabels, kAllLabels, kAllLabels,
                                                   kAllLabels, kAllLabels);
}

void LureOperatorProc::CreateAppendLure() {
  m_smpLureAppendModelCreator = LureAppendModelCreator::Create(m_smpChunkLoad, m_nLureKind, m_nRigKind);
}

void LureOperatorProc::CreateLureSetting() {
  LureModelCreator* creator = m_smpLureModelCreator;
  if (creator == nullptr) return;  // the file's blocks could not be built (the creator said why)
  if (m_lpCameraEx != nullptr && m_smpMeshFrame != nullptr) m_smpMeshFrame->m_lpMesh = creator->GetLureMesh();
  const float scale = creator->GetLureModelScale();
  s.x = s.y = s.z = scale;
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->s = s;
  m_nLureHookNum = creator->GetHookNum();
  if (m_lpSelectLureCameraEx != nullptr && m_smpSelectLureMeshFrame != nullptr) {
    MeshFrame* f = m_smpSelectLureMeshFrame;
    f->m_lpMesh = creator->GetSelectLureMesh();
    f->s.x = s.x * 10.0f;
    f->s.y = s.y * 10.0f;
    f->s.z = s.z * 10.0f;
    if (m_smpSelectLureMotion == nullptr) m_smpSelectLureMotion = LureMotion::Create(m_smpChunkLoad, this);
    if (m_smpSelectLureMotion != nullptr) {
      m_smpSelectLureMotion->SetLureKind(m_nLureKind, m_nRigKind);
      // The vibration lures shiver fast enough to read as such only at four
      // times the speed in the preview.
      const bool vibration = m_nLureKind == LK_VIBRATION_N || m_nLureKind == LK_VIBRATION_A;
      m_smpSelectLureMotion->ChangeMotionSpeed(vibration ? 4.0f : 1.0f);
      m_smpSelectLureMotion->AttachLureMotion(f, m_nLureKind, m_nRigKind);
    }
    CalcSelectLureCentering();
  }
  if (m_lpCameraEx != nullptr) {
    if (m_smpLureMotion == nullptr) m_smpLureMotion = LureMotion::Create(m_smpChunkLoad, this);
    if (m_smpLureMotion != nullptr) {
      m_smpLureMotion->SetLureKind(m_nLureKind, m_nRigKind);
      // The skeleton and swim from the lure's own file (a lure without a
      // motion block keeps the tables only, as SetLureKind left it).
      if (m_smpMeshFrame != nullptr) m_smpLureMotion->AttachLureMotion(m_smpMeshFrame, m_nLureKind, m_nRigKind);
    }
    if (m_smpLureOutline != nullptr && m_smpMeshFrame != nullptr) {
      const LureModelCreator::LURE_OUTLINE_POINT o = creator->GetLureOutlinePoint();
      const POINT3D fs = m_smpMeshFrame->s;
      const auto scaled = [&fs](const POINT3D& p) { return POINT3D(p.x * fs.x, p.y * fs.y, p.z * fs.z, 1.0f); };
      m_smpLureOutline->SetRectangular(scaled(o.m_front_point), scaled(o.m_back_point), scaled(o.m_foot_point));
      m_smpLureOutline->SetGlobalPos(m_smpMeshFrame->t);
      m_fHitFishbyLureRadius = GettoOutlineDistance();
    }
  }
  // The parts the new lure has, with or without a game camera.
  SetSoftLureAppendSetting();
  SetHardLureAppendSetting();
  if (m_smpMeshFrame != nullptr) m_fWaterSurface_Offset_Y = creator->GetLureArriveWaterSurfaceOffsetY();
  m_bLureGlideFlag = 0;
  m_bSinkerGlideFlag = 0;
  m_fLureToSinkerLineLength = creator->GetSinkerToLureLineLength();
}

void LureOperatorProc::DestroyLure() {
  // The frames stay (they are made once); the meshes they show belong to
  // the creators freed here, so no frame may keep drawing one.
  MeshFrame* frames[] = {m_smpMeshFrame,
                         m_smpRigMeshFrame,
                         m_smpBeadsMeshFrame,
                         m_smpSwivelMeshFrame,
                         m_smpSoftLureHookMeshFrame,
                         m_smpLipMeshFrame,
                         m_smpDoubleSwisherFrontPropellerMeshFrame,
                         m_smpDoubleSwisherBackPropellerMeshFrame,
                         m_smpBuzzBaitPropellerMeshFrame,
                         m_smpSpinnerBaitBladeMeshFrame1,
                         m_smpSpinnerBaitBladeMeshFrame2,
                         m_asmpHookMeshFrame[0],
                         m_asmpHookMeshFrame[1],
                         m_asmpHookMeshFrame[2],
                         m_smpSplitRingMeshFrame,
                         m_smpSelectLureMeshFrame,
                         m_smpSelectLureRigMeshFrame,
                         m_smpSelectLureBeadsMeshFrame,
                         m_smpSelectLureSwivelMeshFrame,
                         m_smpSelectLureSoftLureHookMeshFrame,
                         m_smpSelectLureLipMeshFrame,
                         m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame,
                         m_smpSelectLureDoubleSwisherBackPropellerMeshFrame,
                         m_smpSelectLureBuzzBaitPropellerMeshFrame,
                         m_smpSelectLureSpinnerBaitBladeMeshFrame1,
                         m_smpSelectLureSpinnerBaitBladeMeshFrame2,
                         m_asmpSelectLureHookMeshFrame[0],
                         m_asmpSelectLureHookMeshFrame[1],
                         m_asmpSelectLureHookMeshFrame[2],
                         m_smpSelectLureSplitRingMeshFrame};
  for (MeshFrame* f : frames) {
    if (f == nullptr) continue;
    f->m_lpMesh = nullptr;
    if (f->GetMotion() != nullptr) f->DetachMotion();
  }
  m_smpLureModelCreator = nullptr;
  m_smpLureAppendModelCreator = nullptr;
  m_smpLureMotion = nullptr;
  for (auto& m : m_asmpLureHookMotion) m = nullptr;
  m_smpBuzzBaitPropellerMotion = nullptr;
  m_smpSpinnerBaitBlade1Motion = nullptr;
  m_smpSpinnerBaitBlade2Motion = nullptr;
  m_smpSelectLureMotion = nullptr;
  for (auto& m : m_asmpSelectLureHookMotion) m = nullptr;
  m_smpSelectLureBuzzBaitPropellerMotion = nullptr;
  m_smpSelectLureSpinnerBaitBlade1Motion = nullptr;
  m_smpSelectLureSpinnerBaitBlade2Motion = nullptr;
  m_smpChunkLoad = nullptr;
  m_nLureHookNum = 0;
}

void LureOperatorProc::CalcSelectLureCentering() {
  MeshFrame* f = m_smpSelectLureMeshFrame;
  if (f == nullptr || f->m_lpMesh == nullptr || m_smpLureModelCreator == nullptr) return;
  const MESHHEADER* header = f->m_lpMesh->GetMeshHeader();
  if (header == nullptr) return;
  Matrix rot;
  const float angles[3] = {f->r.x, f->r.y, f->r.z};
  rot.CreateXYZMatrix(angles);
  float corner[2][4];
  for (int i = 0; i < 2; ++i) {
    float x = header->m_fBoundingBox[i][0], y = header->m_fBoundingBox[i][1], z = header->m_fBoundingBox[i][2];
    if (m_smpLureModelCreator->GetSelectLureCenteringCorrect()) {
      const float oy = y;
      y = z;
      z = -oy;
    }
    corner[i][0] = x;
    corner[i][1] = y;
    corner[i][2] = z;
    corner[i][3] = 1.0f;
    rot.MulVectMatrix(corner[i]);
  }
  f->t = POINT3D(-0.5f * (corner[0][0] + corner[1][0]) * f->s.x, -0.5f * (corner[0][1] + corner[1][1]) * f->s.y,
                 -0.5f * (corner[0][2] + corner[1][2]) * f->s.z, 1.0f);
  const POINT3D o = m_smpLureModelCreator->GetSelectLureOffset(m_bShopOrTackleBoxRigFlag != 0);
  float off[4] = {o.x, o.y, o.z, 1.0f};
  rot.MulVectMatrix(off);
  f->t = POINT3D(f->t.x + off[0], f->t.y + off[1], f->t.z + off[2], 1.0f);
}

// ---- showing and hiding

void LureOperatorProc::EnableLure(bool bEnable) {
  if (!IsEnableSetLure()) return;
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->Enable(bEnable);
  for (int i = 0; i < 3; ++i) EnableFrame(m_asmpHookMeshFrame[i], m_bExistHook[i] != 0, bEnable);
  EnableFrame(m_smpLipMeshFrame, m_bExistLip != 0, bEnable);
  EnableFrame(m_smpDoubleSwisherFrontPropellerMeshFrame, m_bExistDoubleSwisherFrontPropeller != 0, bEnable);
  EnableFrame(m_smpDoubleSwisherBackPropellerMeshFrame, m_bExistDoubleSwisherBackPropeller != 0, bEnable);
  EnableFrame(m_smpBuzzBaitPropellerMeshFrame, m_bExistBuzzBaitPropeller != 0, bEnable);
  EnableFrame(m_smpSpinnerBaitBladeMeshFrame1, m_bExistSpinnerBaitBlade1 != 0, bEnable);
  EnableFrame(m_smpSpinnerBaitBladeMeshFrame2, m_bExistSpinnerBaitBlade2 != 0, bEnable);
  EnableFrame(m_smpSplitRingMeshFrame, m_bExistSplitRing != 0, bEnable);
}

void LureOperatorProc::EnableRig(bool bEnable) {
  if (!IsEnableSetLure()) return;
  EnableFrame(m_smpRigMeshFrame, m_bExistRig != 0, bEnable);
  EnableFrame(m_smpBeadsMeshFrame, m_bExistBeads != 0, bEnable);
  EnableFrame(m_smpSwivelMeshFrame, m_bExistSwivel != 0, bEnable);
  EnableFrame(m_smpSoftLureHookMeshFrame, m_bExistSoftLureHook != 0, bEnable);
}

void LureOperatorProc::Enable(bool bEnable) {
  EnableLure(bEnable);
  EnableRig(bEnable);
}

void LureOperatorProc::EnableSelectLure(bool bEnable) {
  if (m_SetLureState != SET_LURE_IDLE) return;
  EnableSelectLureLine(bEnable);
  // The shop and the tackle box show the rig without the lure body.
  if (m_smpSelectLureMeshFrame != nullptr) m_smpSelectLureMeshFrame->Enable(m_bShopOrTackleBoxRigFlag == 0 && bEnable);
  for (int i = 0; i < 3; ++i) EnableFrame(m_asmpSelectLureHookMeshFrame[i], m_bExistHook[i] != 0, bEnable);
  EnableFrame(m_smpSelectLureRigMeshFrame, m_bExistRig != 0, bEnable);
  EnableFrame(m_smpSelectLureBeadsMeshFrame, m_bExistBeads != 0, bEnable);
  EnableFrame(m_smpSelectLureSwivelMeshFrame, m_bExistSwivel != 0, bEnable);
  EnableFrame(m_smpSelectLureSoftLureHookMeshFrame, m_bExistSoftLureHook != 0, bEnable);
  EnableFrame(m_smpSelectLureLipMeshFrame, m_bExistLip != 0, bEnable);
  EnableFrame(m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame, m_bExistDoubleSwisherFrontPropeller != 0, bEnable);
  EnableFrame(m_smpSelectLureDoubleSwisherBackPropellerMeshFrame, m_bExistDoubleSwisherBackPropeller != 0, bEnable);
  EnableFrame(m_smpSelectLureBuzzBaitPropellerMeshFrame, m_bExistBuzzBaitPropeller != 0, bEnable);
  EnableFrame(m_smpSelectLureSpinnerBaitBladeMeshFrame1, m_bExistSpinnerBaitBlade1 != 0, bEnable);
  EnableFrame(m_smpSelectLureSpinnerBaitBladeMeshFrame2, m_bExistSpinnerBaitBlade2 != 0, bEnable);
  EnableFrame(m_smpSelectLureSplitRingMeshFrame, m_bExistSplitRing != 0, bEnable);
}

bool LureOperatorProc::IsEnableSelectLure() const {
  return m_smpSelectLureMeshFrame != nullptr && m_smpSelectLureMeshFrame->IsEnabled();
}

void LureOperatorProc::EnableSelectLureLine(bool bEnable) {
  m_bEnableSelectLureLine = bEnable ? 1 : 0;
  Line* lines[kPreviewLineNum] = {m_smpSelectLureLine1, m_smpSelectLureLine2, m_smpSelectLureLine3,
                                  m_smpSelectLureLine4};
  for (Line* line : lines) {
    if (line != nullptr) line->Enable(bEnable);
  }
}

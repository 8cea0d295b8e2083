/*
 * Runs one fish body from frame to frame: playback, movement, turning, collision, the line's end
 * in the mouth, and the choice of meshes for above or under water. OnIdle calls Entry, which works
 * through these steps in a fixed order, because later steps read the position and motion that
 * earlier ones leave behind. The mesh frame holds the live position and scale; t is the copy taken
 * at the end of a frame, and s is the scale pushed into the frame at the start of the next.
 * OnCreate must have run before Entry has anything to work on, and a frozen body skips the whole
 * step.
 */
#include "stage/union/process/fishoperatorproc.h"

#include <cmath>

#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/lineupdateproc.h"
#include "system/calc.h"
#include "system/cameraex.h"
#include "system/collision/topographies.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/fogmesh.h"
#include "system/inhmotmeshframe.h"
#include "system/motionex.h"
#include "system/orientationmeshframe.h"

FishCreator* FishOperatorProc::s_FishCreator = nullptr;
// Heap epoch at the time the creator was set; GetFishCreator compares it with the current one.
uint32_t FishOperatorProc::s_nHeapEpoch = 0;
Topographies* FishOperatorProc::s_lpTopographies = nullptr;
uint8_t FishOperatorProc::s_byMoveCameraInFishNum = 0;
uint8_t FishOperatorProc::s_byMoveCameraOutFishNum = 0;
uint8_t FishOperatorProc::s_bEnableAutoFishFogChange = 1;
uint8_t FishOperatorProc::s_bEnableAutoFishEnvMapping = 1;
// One entry per fish kind. The values run from 0 to 4, the range of FISH_OUTLINE_DATA, so kinds 0
// and 1 share outline 0 and kinds 2 and 3 share outline 1.
const uint8_t FishOperatorProc::s_nFishOutlineData[FK_MAXNUM] = {0, 0, 1, 1, 2, 3, 4};
const FishOperatorProc::FISH_OUTLINE_POINT FishOperatorProc::s_FishOutlinePoint[FISH_OUTLINE_MAX_NUM] = {
    {POINT3D(0, 0, 0, 1), POINT3D(0, -1.04f, -1.9f, 1), POINT3D(0, -1.04f, -1.9f, 1)},
    {POINT3D(0, 0, 0, 1), POINT3D(0, -0.9782f, -1.7119f, 1), POINT3D(0, -0.9782f, -1.7119f, 1)},
    {POINT3D(0, 0, 0, 1), POINT3D(0, -1.3102f, -1.85959f, 1), POINT3D(0, -1.3102f, -1.85959f, 1)},
    {POINT3D(0, 0, 0, 1), POINT3D(0, -0.7102f, -2.2199f, 1), POINT3D(0, -0.6742f, -2.2199f, 1)},
    {POINT3D(0, 0, 0, 1), POINT3D(0, -0.6742f, -2.2199f, 1), POINT3D(0, -0.6742f, -2.2199f, 1)},
};
const uint32_t FishOperatorProc::s_FishFin1SetBoneLabel[FK_MAXNUM] = {1, 1, 1, 1, 1, 1, 8};
const uint32_t FishOperatorProc::s_FishFin2SetBoneLabel[FK_MAXNUM] = {2, 2, 2, 2, 2, 2, 1};

// A kind outside the enum falls back to the first bass kind named here, which keeps m_nFishKind a
// valid index for tables of FK_MAXNUM entries. No frame exists yet, so until OnCreate the position
// and scale getters answer from t and s.
FishOperatorProc::FishOperatorProc(CameraEx* lpCameraEx, FISH_KIND nFishKind, ChunkLoad* lpChunkLoad)
    : t(0.0f, 0.0f, 0.0f, 1.0f),
      r(0.0f, 0.0f, 0.0f),
      s(1.0f, 0.9f, 1.0f, 1.0f),
      m_lpCameraEx(lpCameraEx),
      m_lpChunkLoad(lpChunkLoad),
      m_nFishKind(nFishKind < FK_MAXNUM ? nFishKind : FK_NORTHAN_LARGEMOUTH_DAVI) {}

// The fin frames go before the body frame. The list of other fish holds plain pointers, so
// clearing it deletes no body; the collision set is handled in OnDestroy instead.
FishOperatorProc::~FishOperatorProc() {
  m_smpFin2MeshFrame.reset();
  m_smpFin1MeshFrame.reset();
  m_smpMeshFrame.reset();
  m_vectFishOperatorProc.clear();
  m_aStructurePoint.clear();
  m_smpFishOutline.reset();
  m_smpFishMotion.reset();
}

FishOperatorProc* FishOperatorProc::CreateFishOperatorProc(Process* lpProcess, CameraEx* lpCameraEx,
                                                           FISH_KIND nFishKind, ChunkLoad* lpChunkLoad) {
  auto* p = new FishOperatorProc(lpCameraEx, nFishKind, lpChunkLoad);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  // The scene calls SetFish and DevelopFish right after the factory: the
  // frame, motion player and outline must exist by then.
  Process::SendMessage(p);
  return p;
}

void FishOperatorProc::SetFishCreator(FishCreator* lpFishCreator) {
  s_FishCreator = lpFishCreator;
  s_nHeapEpoch = Heap::Epoch();
}

// A creator set in epoch 4 reads as null in epoch 5, so callers must test the result instead of
// keeping a pointer across a heap reset.
FishCreator* FishOperatorProc::GetFishCreator() { return s_nHeapEpoch == Heap::Epoch() ? s_FishCreator : nullptr; }

bool FishOperatorProc::OnCreate() {
  SetProcessName("FishOperatorProc");
  m_smpMeshFrame = RotMatrixMeshFrame::Create(m_lpCameraEx, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_smpMeshFrame.get() != nullptr) {
    m_smpMeshFrame->m_bWorldCull = 1;
    // The frame starts disabled, so IsEnable is false until something switches the body on.
    m_smpMeshFrame->Enable(false);
  }
  m_smpFishMotion = FishMotion::Create(m_lpChunkLoad, m_nFishKind, this);
  m_smpFishOutline = FishOutline::Create();
  // A set given earlier is kept. The shared set taken here leaves m_bUseUnionTopographies at its
  // starting value of 1, which stops OnDestroy from releasing it.
  if (m_lpTopographies == nullptr) m_lpTopographies = s_lpTopographies;
  SetFish(m_nFishKind, 0);
  return true;
}

bool FishOperatorProc::OnIdle() {
  // A false result would end the process. Entry returns true even when frozen or lacking a frame,
  // so a waiting body stays alive for its next fish.
  if (!Entry()) DestroyProcess();
  return true;
}

bool FishOperatorProc::OnDestroy() {
  // The shared set belongs to whoever set it; a body releases only the set
  // it built itself.
  if (m_lpTopographies != nullptr && !m_bUseUnionTopographies) Topographies::Destroy(m_lpTopographies);
  m_lpTopographies = nullptr;
  return true;
}

// The bodies are linked, not owned, and a null pointer is refused. There is no test for
// duplicates: a body passed twice is listed twice.
bool FishOperatorProc::SetFishOperatorProcVect(FishOperatorProc* lpFishOperatorProc) {
  if (lpFishOperatorProc == nullptr || m_vectFishOperatorProc.size() >= kMaxOtherFish) return false;
  return m_vectFishOperatorProc.push_back(lpFishOperatorProc);
}

bool FishOperatorProc::CreateTopographies(const unsigned int* data, std::size_t blockSize) {
  TopographiesHierarchicalDivideCreator creator;
  Topographies* set = creator.CreateTopographies(data, blockSize);
  if (set == nullptr) return false;
  // The old set is released only now that the new one exists, and only if this body built it; a
  // shared set is merely let go.
  if (m_lpTopographies != nullptr && !m_bUseUnionTopographies) Topographies::Destroy(m_lpTopographies);
  m_lpTopographies = set;
  // Marks the set as the body's own, so that OnDestroy or the next successful call here releases
  // it.
  m_bUseUnionTopographies = 0;
  return true;
}

Matrix FishOperatorProc::GetRotMatrix() const {
  return m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->GetRotMatrix() : Matrix();
}

// Writes the frame only, not t. Under FTRANS_REMAIN the next Entry puts the frame back at t, so a
// position given here lasts only in the other movement states.
void FishOperatorProc::SetFishPosition(const POINT3D& pos) {
  if (m_smpMeshFrame.get() != nullptr) m_smpMeshFrame->t = pos;
}

POINT3D FishOperatorProc::GetFishPosition() const {
  return m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->t : t;
}

// Entry copies s into the frame, so a change to s shows here only after the next unfrozen frame.
float FishOperatorProc::GetScale() const { return m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->s.z : s.z; }

bool FishOperatorProc::IsEnable() const { return m_smpMeshFrame.get() != nullptr && m_smpMeshFrame->IsEnabled(); }

// During a blend the request is parked and the state becomes FMOTION_BLEND; Entry restores the
// parked state when the blend ends. For example, REPEAT requested while PLAY is blending gives
// BLEND now and REPEAT afterwards, and a second request replaces the first. From FMOTION_CONTROL
// the new state is taken at once.
void FishOperatorProc::SetFishMotionState(FISH_MOTION_STATE nFishMotionState) {
  if (m_smpFishMotion.get() != nullptr && m_smpFishMotion->IsMotionBlend()) {
    m_nSaveFishMotionState = nFishMotionState;
    m_nFishMotionState = m_nFishMotionState == FMOTION_CONTROL ? nFishMotionState : FMOTION_BLEND;
  } else {
    m_nFishMotionState = nFishMotionState;
  }
}

// The catfish has its head at a different joint index. Without a motion player or joint the result
// is a default Matrix, so callers need no null test.
Matrix FishOperatorProc::HeadJointMatrix() const {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr || fm->GetMotionEx() == nullptr) return Matrix();
  const unsigned int joint = m_nFishKind == FK_CHANNEL_CATFISH ? fishdata::kCatfishHeadJoint : fishdata::kHeadJoint;
  Matrix* m = fm->GetMotionEx()->GetJointMatrix(joint);
  return m != nullptr ? *m : Matrix();
}

// ---- the frame step ---------------------------------------------------------------
bool FishOperatorProc::Entry() {
  if (m_bFishFreezeFlag) return true;
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  FishMotion* fm = m_smpFishMotion.get();
  if (frame == nullptr || fm == nullptr) return true;

  // 2. Movement bookkeeping.
  m_PrevMoveValue = SubPoint3D(frame->t, m_PrevFishPos);
  // The step is measured before this frame's movement, so it covers the last frame's move plus
  // whatever was written to the frame from outside since then.
  m_TotalMoveValue = AddPoint3D(m_TotalMoveValue, m_PrevMoveValue);
  m_PrevFishPos = frame->t;
  // 3. Scale.
  frame->s = s;

  // 4. Motion playback.
  if (m_bMotionPlayWaitFlag) {
    // The flag holds playback for a single frame and clears itself.
    m_bMotionPlayWaitFlag = 0;
  } else {
    if ((m_nFishMotionState == FMOTION_PLAY || m_nFishMotionState == FMOTION_REVERSE ||
         m_nFishMotionState == FMOTION_REPEAT) &&
        fm->IsMotionBlend()) {
      // A running blend takes over from the three direct play states. The parked state is not
      // written here, so playback returns to whatever was stored there before.
      m_nFishMotionState = FMOTION_BLEND;
    }
    switch (m_nFishMotionState) {
      case FMOTION_PLAY:
        if (fm->PlayMotion(false, false)) m_nFishMotionState = FMOTION_IDLE;
        break;
      case FMOTION_REVERSE:
        if (fm->PlayMotion(false, true)) m_nFishMotionState = FMOTION_IDLE;
        break;
      case FMOTION_REPEAT:
        fm->PlayMotion(true, false);
        break;
      case FMOTION_BLEND:
        fm->PlayMotion(false, false);
        // Tested after the blend has advanced, so the restored state first plays on the next
        // frame.
        if (!fm->IsMotionBlend()) m_nFishMotionState = m_nSaveFishMotionState;
        break;
      case FMOTION_CONTROL:
        // Under FMOTION_CONTROL the fish state picks the controller. Landing and the live well
        // have none, so their motion does not advance through this branch.
        switch (m_nFishState) {
          case FISH_STATE_NORMAL:
          case FISH_STATE_WATERTANK:
            fm->ControlFishMotionNormal(m_fTraceMaxSpeed, m_bRotDirection != 0, m_bStayTurnFlag != 0);
            break;
          case FISH_STATE_TOLURE:
            fm->ControlFishMotionToLure(m_fTraceMaxSpeed, m_bRotDirection != 0, m_bStayTurnFlag != 0);
            break;
          case FISH_STATE_FIGHTING:
            fm->ControlFishMotionFighting(m_bRotDirection != 0);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
  // 5. The motion kind in play and requested.
  m_nFishMotionKind = fm->GetFishMotionKind();
  m_nFishMotionKindState = fm->GetFishMotionKindState();

  // 6. Movement.
  if (m_nFishTransState == FTRANS_TRACE) {
    TransTraceState();
  } else if (m_nFishTransState == FTRANS_REMAIN) {
    // Pins the body to the position in t, undoing anything written to the frame in between.
    // FTRANS_IDLE, by contrast, leaves the frame as it is.
    frame->t = t;
  }
  // 7. Rotation.
  switch (m_nFishRotationState) {
    case FROT_MATRIX_LOOK:
      RotateMatrixLookState();
      break;
    case FROT_MATRIX:
      RotateMatrixState();
      break;
    case FROT_NORMAL:
      RotateNormalState();
      break;
    default:
      break;
  }
  // 8. Root motion.
  if (fm->IsCalcMotionPass()) CalcTransRotMotionPass(fm->GetMotionFrameCtr());
  // 9. Collision, unless resting at the target.
  if (!(fm->GetFishMotionKind() == FMK_STOP_1 && m_bTracePointArrival)) {
    CheckHitOtherFish();
    CheckAtari();
  }
  // 10. Turn bookkeeping.
  SetTransPassTurn();
  // The new turn direction is taken over only here, so playback, movement and rotation above all
  // ran with the same one.
  if (m_bAfterSetRotDirection != m_bRotDirection) m_bRotDirection = m_bAfterSetRotDirection;
  ControlTurnMotionSpeed();

  // 11-14. Bites, line and meshes: not in the live well or the tank.
  if (m_nFishState != FISH_STATE_LIVEWELL && m_nFishState != FISH_STATE_WATERTANK) {
    CheckFishOverWaterSurface();
    JudgeFishBiteLure();
    ControlBiteLurePosition();
    if (m_bEnableLineUpdate) {
      // The line's end is a point fixed to the head: its offset goes through the head joint and
      // then the body matrix.
      Matrix m;
      const float v[3] = {m_FishBiteLureLinePos.x, m_FishBiteLureLinePos.y, m_FishBiteLureLinePos.z};
      m.CreateTransposedTranslateMatrix(v);
      Matrix head = HeadJointMatrix();
      m.MulMatrixFromRight(&head);
      // The body has moved and turned during this step, so its matrix is refreshed before use;
      // otherwise the line could trail behind the mouth.
      frame->Update();
      m.MulMatrixFromRight(&frame->m_mtx);
      // Row 3 of the product holds the translation, which is the mouth point in the world.
      m_LineEndPos = POINT3D(m.m_element[3][0], m.m_element[3][1], m.m_element[3][2], 1.0f);
      if (m_lpLineUpdateProc != nullptr) m_lpLineUpdateProc->m_vLurePos = Vector(m_LineEndPos, 1.0f);
    }
    ControlFishFog();
    ControlFishEnvMapping();
  }
  // 15. Camera view.
  CheckFishInCameraView();
  // 16.
  t = frame->t;
  return true;
}

// Meshes are swapped only when the body crosses the surface, with m_bUnderWaterFogSet remembering
// the side. A body exactly at the surface counts as under water: with the surface at 0, y = 0 is
// under and y = 0.1 is above. The flag changes even without a model creator.
void FishOperatorProc::ControlFishFog() {
  if (!s_bEnableAutoFishFogChange || m_smpMeshFrame.get() == nullptr) return;
  const bool under = m_smpMeshFrame->t.y <= m_fWaterSurface_Y;
  FishModelCreator* mc = m_lpFishModelCreator;
  if (!under && m_bUnderWaterFogSet) {
    m_bUnderWaterFogSet = 0;
    if (mc != nullptr) {
      m_smpMeshFrame->m_lpMesh = nullptr;
      m_smpMeshFrame->m_lpMesh = mc->GetAboveGroundMesh();
      if (m_smpFin1MeshFrame.get() != nullptr) {
        m_smpFin1MeshFrame->m_lpMesh = nullptr;
        m_smpFin1MeshFrame->m_lpMesh = mc->GetAboveGroundFin1Mesh();
      }
      if (m_smpFin2MeshFrame.get() != nullptr) {
        m_smpFin2MeshFrame->m_lpMesh = nullptr;
        m_smpFin2MeshFrame->m_lpMesh = mc->GetAboveGroundFin2Mesh();
      }
    }
  } else if (under && !m_bUnderWaterFogSet) {
    m_bUnderWaterFogSet = 1;
    if (mc != nullptr) {
      m_smpMeshFrame->m_lpMesh = nullptr;
      m_smpMeshFrame->m_lpMesh = mc->GetMesh();
      if (m_smpFin1MeshFrame.get() != nullptr) {
        m_smpFin1MeshFrame->m_lpMesh = nullptr;
        m_smpFin1MeshFrame->m_lpMesh = mc->GetFin1Mesh();
      }
      if (m_smpFin2MeshFrame.get() != nullptr) {
        m_smpFin2MeshFrame->m_lpMesh = nullptr;
        m_smpFin2MeshFrame->m_lpMesh = mc->GetFin2Mesh();
      }
    }
  }
}

// Uses the exact opposite of the fog test, so with both switches on the two agree about the side.
// The creator is called only on a crossing, not on each frame.
void FishOperatorProc::ControlFishEnvMapping() {
  if (!s_bEnableAutoFishEnvMapping || m_smpMeshFrame.get() == nullptr) return;
  const bool above = m_smpMeshFrame->t.y > m_fWaterSurface_Y;
  if (above && !m_bFishEnvMapping) {
    m_bFishEnvMapping = 1;
    if (m_lpFishModelCreator != nullptr) m_lpFishModelCreator->EnableEnvMapping(true);
  } else if (!above && m_bFishEnvMapping) {
    m_bFishEnvMapping = 0;
    if (m_lpFishModelCreator != nullptr) m_lpFishModelCreator->EnableEnvMapping(false);
  }
}

void FishOperatorProc::SetFishNormalTraceBasePointRange(POINT3D pos, float fRange_XZ, float fRange_Y) {
  m_FishNormalBasePoint = pos;
  m_fFishNormalTraceRange_XZ = fRange_XZ;
  m_fFishNormalTraceRange_Y = fRange_Y;
}

// Acts only once the current motion has reached its release frame, so it has to be called
// repeatedly while the motion plays. With a table frame of 30, a counter of 29.5 does nothing and
// 30.0 releases the lure. A motion kind that is not in the table leaves the lure alone.
void FishOperatorProc::DisconnectLure() {
  if (m_smpFishMotion.get() == nullptr) return;
  for (const auto& r : fishdata::kLureReleaseFrame) {
    if (r.kind == m_nFishMotionKind) {
      if (m_smpFishMotion->GetMotionFrameCtr() >= static_cast<float>(r.frame)) {
        LureEnableLineUpdate(false);
        LureEnable(false);
      }
      return;
    }
  }
}

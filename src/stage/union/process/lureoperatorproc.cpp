/*
 * Sets up a lure of a given kind and rig, stores what the scene feeds it and works out what others
 * read back: world positions, voice, appeal and depth. SetLureKind fills the model tables, outline
 * and motion; the point and appeal queries then read those tables and fall back to the lure
 * position or 0 while there are none. Positions rest on one source of truth, the translation,
 * scale and rotation of m_smpMeshFrame. CalcLureAppeal keeps its phase counters and fading values
 * in members, so it has to run once per frame, after the frame's movement and motion kind are
 * known.
 */
#include "stage/union/process/lureoperatorproc.h"

#include <cmath>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/lurevector.h"
#include "system/cameraex.h"
#include "system/collision/topography.h"
#include "system/inhmotmeshframe.h"
#include "system/sound.h"

using namespace lurevec;

int (*LureOperatorProc::s_pfnSdSet)(int nCode) = &Sound::SdSet;
int (*LureOperatorProc::s_pfnSdSetPos)(int nCode, uint8_t pos) = &Sound::SdSetPos;

LureOperatorProc::LureOperatorProc() = default;

LureOperatorProc::LureOperatorProc(CameraEx* lpCameraEx, CameraEx* lpSelectLureCameraEx, CameraEx* lpLenzCameraEx)
    : m_lpCameraEx(lpCameraEx), m_lpSelectLureCameraEx(lpSelectLureCameraEx), m_lpLenzCameraEx(lpLenzCameraEx) {}

LureOperatorProc::~LureOperatorProc() {
  // A process deleted without its OnDestroy (a test, a tree cleared at
  // once) still returns its chunk buffer, after the lure whose meshes and
  // motions are read in place from it.
  if (m_lpLureChunkBlock != nullptr) {
    DestroyLure();
    // What array new returned is freed here; m_lpLureChunkDataAddress is the aligned address for
    // the data and must not be passed to delete.
    Heap::operator delete[](m_lpLureChunkBlock);
    m_lpLureChunkBlock = nullptr;
  }
}

// Everything that can fail comes first, and the kind, rig and tables are stored only afterwards,
// so a false return leaves the lure in force as it was. The outline and motion objects are made on
// first use and reused by later lures.
bool LureOperatorProc::SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind) {
  LureModelCreator* creator = LureModelCreator::Create(LureKind, RigKind, nullptr, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                       0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
  if (creator == nullptr) return false;
  if (m_smpLureOutline == nullptr) m_smpLureOutline = LureOutline::Create();
  if (m_smpLureMotion == nullptr) m_smpLureMotion = LureMotion::Create(nullptr, this);
  if (m_smpLureOutline == nullptr || m_smpLureMotion == nullptr) {
    // No member owns the new tables yet, so they have to be given back by hand on this path.
    LureModelCreator::Destroy(creator);
    return false;
  }
  m_smpLureModelCreator = creator;
  m_nLureKind = LureKind;
  m_nRigKind = RigKind;
  m_nLureHookNum = creator->GetHookNum();
  // The outline table is in model units: the outline takes the lure's scale.
  const LureModelCreator::LURE_OUTLINE_POINT o = creator->GetLureOutlinePoint();
  const POINT3D s = m_smpMeshFrame != nullptr ? m_smpMeshFrame->s : POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
  const auto scaled = [&s](const POINT3D& p) { return POINT3D(p.x * s.x, p.y * s.y, p.z * s.z, 1.0f); };
  m_smpLureOutline->SetRectangular(scaled(o.m_front_point), scaled(o.m_back_point), scaled(o.m_foot_point));
  m_smpLureOutline->SetGlobalPos(LurePos());
  m_smpLureMotion->SetLureKind(LureKind, RigKind);
  SetDefaultLureToSinkerLineLength();
  // A lure is set: the frame step runs.
  m_SetLureState = SET_LURE_IDLE;
  return true;
}

POINT3D LureOperatorProc::LurePos() const {
  return m_smpMeshFrame != nullptr ? m_smpMeshFrame->t : POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
}

void LureOperatorProc::SetLurePos(const POINT3D& p) {
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->t = p;
}

bool LureOperatorProc::IsEnable() const { return m_smpMeshFrame != nullptr && m_smpMeshFrame->IsEnabled(); }

bool LureOperatorProc::IsRigEnable() const { return m_smpRigMeshFrame != nullptr && m_smpRigMeshFrame->IsEnabled(); }


Matrix LureOperatorProc::GetRotMatrix() const {
  if (m_smpMeshFrame == nullptr) return Matrix();
  return m_smpMeshFrame->GetRotMatrix();
}

void LureOperatorProc::LureRotation(float out[4][4]) const {
  const Matrix m = GetRotMatrix();
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out[i][j] = m.m_element[i][j];
  }
}

POINT3D LureOperatorProc::GetSwivelAnotherEyePos() const {
  const POINT3D swivel = m_smpSwivelMeshFrame != nullptr ? m_smpSwivelMeshFrame->t : POINT3D();
  return Sub(swivel, Scale(m_SwivelDirection, 0.16f));
}

// Scale comes first, then rotation, then translation. With scale 0.1, no rotation and the lure at
// (5, 1, 0), the model point (0, 0, 2) lands at (5, 1, 0.2). Without a lure frame the point comes
// back unchanged.
POINT3D LureOperatorProc::CalcPositionbyLureMatrix(POINT3D pos) const {
  if (m_smpMeshFrame == nullptr) return pos;
  const POINT3D s = m_smpMeshFrame->s;
  const POINT3D scaled(pos.x * s.x, pos.y * s.y, pos.z * s.z, 1.0f);
  const Matrix r = GetRotMatrix();
  const float(*m)[4] = r.m_element;
  const POINT3D t = m_smpMeshFrame->t;
  // Row vectors: p' = p · R + t.
  return POINT3D(t.x + scaled.x * m[0][0] + scaled.y * m[1][0] + scaled.z * m[2][0],
                 t.y + scaled.x * m[0][1] + scaled.y * m[1][1] + scaled.z * m[2][1],
                 t.z + scaled.x * m[0][2] + scaled.y * m[1][2] + scaled.z * m[2][2], 1.0f);
}

void LureOperatorProc::CorrectDirection(POINT3D* lpDirection, float* lpLastHorizontal) {
  POINT3D& d = *lpDirection;
  // Both parts below kZeroVector would make the division by len blow up, so such a heading leaves
  // the remembered one alone. Other headings refresh the memory even when they need no correction,
  // which keeps it current for the frame that turns vertical.
  const bool flatZero = std::fabs(d.x) < kZeroVector && std::fabs(d.z) < kZeroVector;
  if (!flatZero) {
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    lpLastHorizontal[0] = d.x / len;
    lpLastHorizontal[1] = d.z / len;
  }
  if (d.y <= 0.99f && d.y >= -0.99f) return;
  // Off the vertical by the horizontal length of a unit vector with
  // |y| = 0.99. A heading straight up or down has no horizontal part to
  // scale: it takes the last one it had.
  const float keep = std::sqrt(0.0199f);
  // 0.0199 is 1 − 0.99², so keep is about 0.141. A heading of (0, 1, 0) with the last horizontal
  // part (0, 1) becomes (0, 1, 0.141), slightly longer than 1, which is why the caller normalises.
  d.x = lpLastHorizontal[0] * keep;
  d.z = lpLastHorizontal[1] * keep;
}

void LureOperatorProc::CorrectLureDirection() { CorrectDirection(&m_LureDirection, m_afLureLastHorizontal); }

void LureOperatorProc::CorrectSinkerDirection() { CorrectDirection(&m_SinkerDirection, m_afSinkerLastHorizontal); }

void LureOperatorProc::SetLureTransState(LURE_TRANS_STATE state) {
  m_nLureTransState = state;
  if (state == LTRANS_NORMAL) {
    // The shown frames are eased after these targets, so entering the normal state starts both
    // from where the bodies are now; old targets would drag them away.
    m_LureTargetPos = LurePos();
    if (m_smpRigMeshFrame != nullptr) m_SinkerTargetPos = m_smpRigMeshFrame->t;
  }
}

// ---- the scene's inputs and state setters

bool LureOperatorProc::SetLureEffectManagerProc(EffectManagerProc* lpProc, unsigned int i) {
  if (i >= kEffectManagerNum) return false;
  m_lpEffectManagerProc[i] = lpProc;
  return true;
}

void LureOperatorProc::SetLureSelectSetting() {
  m_nLureTransState = LTRANS_REMAIN;
  m_nLureRotationState = LROT_NORMAL;
  m_nLureMotionState = LMOTION_REPEAT;
}

void LureOperatorProc::SetLureRotationMatrix(Matrix m) {
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->SetMatrix(&m);
  // The copy is needed besides the frame's own matrix: CalcMotionPassParmInit takes it as the
  // orientation in which an action's path is laid out.
  m_RotationMatrix = m;
}

void LureOperatorProc::SetLureMotionState(LURE_MOTION_STATE state) {
  if (m_smpLureMotion == nullptr) {
    m_nLureMotionState = state;
    return;
  }
  // The requested state is kept even while a blend is reported in its place, so it is not lost
  // when the blend ends. Without a motion there is nothing to blend and the branch above sets the
  // state directly.
  m_nSaveLureMotionState = state;
  m_nLureMotionState = IsLureMotionBlend() ? LMOTION_BLEND : state;
}

bool LureOperatorProc::SetLureParm(POINT3D moveVec, POINT3D rodEdgePos, float lineLength) {
  const auto finite = [](const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  // A non-finite input would spread through the line sphere into every
  // later position: it is refused whole.
  if (!finite(moveVec) || !finite(rodEdgePos) || !std::isfinite(lineLength) || lineLength < 0.0f) return false;
  m_LureMoveVector = moveVec;
  m_RodEdgePos = rodEdgePos;
  m_fNowLineLength = lineLength;
  m_bLureParmSetFlag = 1;
  return true;
}

void LureOperatorProc::SetActionFlag(bool b) {
  // The lure counts as in the water up to 0.1 above the surface, the offset included.
  if (LurePos().y <= m_fWaterSurface_Y + m_fWaterSurface_Offset_Y + 0.1f) {
    // Only the change from released to pressed starts an action. The buffer below is updated in
    // the air too, so a button already held when the lure lands starts nothing until it is
    // released and pressed again.
    if (b && m_bRodAction_buf == 0) m_bRodAction = 1;
    // This tests the pending action, not the new press, so the side-turn flags are set again on
    // each call while m_bRodAction stays set.
    if (m_bRodAction != 0 && m_nLureKind >= LK_STICK_BAIT_N && m_nLureKind <= LK_STICK_BAIT_LARGE_A) {
      m_bLureLRActionFlag = 1;
      m_bLureLRActionRot = 1;
    }
  }
  m_bRodAction_buf = b ? 1 : 0;
}

void LureOperatorProc::SetLureRetrieve() {
  if (m_smpLureMotion == nullptr) return;
  const LureMotion::LURE_MOTION_KIND k = m_smpLureMotion->GetLureMotionKind();
  if (k != LureMotion::LMK_ACTION && k != LureMotion::LMK_ZURUBIKI) m_bLureLRActionRot = 0;
}

// ---- what the scene and the fish read

float LureOperatorProc::GetLureVoiceAppeal() const {
  const LureModelCreator* creator = m_smpLureModelCreator;
  if (creator == nullptr) return 0.0f;
  const auto clamp01 = [](float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); };
  // A stored landing value takes over completely; the voice by speed below is used only when it is
  // 0.
  if (m_fLureLandingWaterVoiceAppealValue != 0.0f) {
    // The splash: its speed and the weight of what lands.
    const float b = 0.1f + 0.9f * clamp01((m_fLureLandingWaterVoiceAppealValue - 3.2f) / 4.4f);
    // Speed and weight each give a factor from 0.1 to 1, and the two are multiplied. A landing
    // value of 5.4 gives 0.1 + 0.9 × 0.5 = 0.55, a weight of 14 also gives 0.55, and the result is
    // about 0.30. Soft baits add the weight of their rig.
    float w = creator->GetLureInfo().m_fWeight;
    if (static_cast<unsigned int>(m_nLureKind) >= LK_SOFTBAIT_START && m_nRigKind != RK_UNWEIGHTED_RIG) {
      w += LureModelCreator::GetRigInfo(m_nRigKind).m_fWeight;
    }
    return b * (0.1f + 0.9f * clamp01((w - 3.0f) / 22.0f));
  }
  const float v = creator->GetLureVoiceValue(m_nRigKind);
  // The voice grows with the movement and is full from 0.4 on: a move of 0.1 gives a quarter of
  // it.
  float s = m_bLureMoved != 0 ? std::fmin(m_fLureMoveValue / 0.4f, 1.0f) : 0.0f;
  if ((m_nLureKind == LK_BUZZ_BAIT_N || m_nLureKind == LK_BUZZ_BAIT_A) &&
      LurePos().y < m_fWaterSurface_Y + m_fWaterSurface_Offset_Y - 0.1f) {
    s = 0.0f;  // a buzz bait sounds only at the surface
  }
  if (m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG || m_nLureKind == LK_POPPER_N ||
      m_nLureKind == LK_POPPER_A) {
    // This replaces the share worked out from speed, so these lures and rigs are either at full
    // voice or silent.
    s = m_bLureVoiceAppealSetFlag != 0 ? 1.0f : 0.0f;
  }
  return s * v;
}

POINT3D LureOperatorProc::GetLureCenterPos() const {
  return m_smpLureModelCreator != nullptr ? CalcPositionbyLureMatrix(m_smpLureModelCreator->GetLureCenterPos())
                                          : LurePos();
}

POINT3D LureOperatorProc::GetLureBackPos() const {
  return m_smpLureModelCreator != nullptr ? CalcPositionbyLureMatrix(m_smpLureModelCreator->GetLureBackPos())
                                          : LurePos();
}

POINT3D LureOperatorProc::GetLureFrontPos() const {
  return m_smpLureModelCreator != nullptr ? CalcPositionbyLureMatrix(m_smpLureModelCreator->GetLureFrontPos())
                                          : LurePos();
}

float LureOperatorProc::GetLureNormalMotionSpeedRate() const {
  return m_smpLureMotion != nullptr ? m_smpLureMotion->GetLureNormalMotionSpeedRate() : 0.0f;
}

MeshFrame* LureOperatorProc::GetLureMeshFrame(bool bSelect) const {
  if (bSelect) return m_smpSelectLureMeshFrame;
  return m_smpMeshFrame;
}

Topographies* LureOperatorProc::GetTopographies(const POINT3D& pos) const {
  bool any = false;
  for (unsigned int i = 0; i < kTopographySlotNum; ++i) {
    if (m_lpLureTopographies[i] == nullptr) continue;
    any = true;
    if (FishLureModelCreator::CheckInTopographyArea(m_byLureTopographiesAreaNo[i], POINT2D(pos.x, pos.z))) {
      return m_lpLureTopographies[i];
    }
  }
  // Once a slot is filled, a position outside the given areas gets null; the lake's topography is
  // no fallback then.
  return any ? nullptr : m_lpTopographies;
}

// ---- appeal and depth

void LureOperatorProc::CalcLureAppeal() {
  // The cap lies far above kPhaseMax, so a counter that has stopped there still reads as too long
  // a phase.
  constexpr uint32_t kTimeCap = 5000;
  constexpr uint32_t kPhaseMin = 15;
  constexpr uint32_t kPhaseMax = 150;
  const bool sinkerRig =
      m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG || m_nRigKind == RK_SPRIT_SHOT_RIG;
  // On these rigs the sinker's movement is the one judged, not that of the lure trailing it.
  const float speed = m_bLureMoved == 0 ? 0.0f : Length(sinkerRig ? m_SinkerMoveValue : m_LureMoveValue);
  m_fLureAppealRetrieveValue = speed;

  // A stop-and-go phase counts when it lasted 15 to 150 frames; any other
  // phase starts the count again.
  const auto endPhase = [this](uint32_t* frames) {
    // A zero counter means the opposite phase was not running, so only the first frame after a
    // switch counts. Moving for 20 frames, resting for 20 and moving again brings the count to 2.
    if (*frames == 0) return;
    if (*frames >= kPhaseMin && *frames <= kPhaseMax) {
      if (m_ushStopAndGoCounter < 0xFFFF) ++m_ushStopAndGoCounter;
    } else {
      m_ushStopAndGoCounter = 0;
    }
    *frames = 0;
  };
  if (speed > 0.02f) {
    if (m_wLureAppealRetrieveTime < kTimeCap) ++m_wLureAppealRetrieveTime;
    endPhase(&m_wLureAppealNoRetrieveTime);
  } else {
    if (m_wLureAppealNoRetrieveTime < kTimeCap) ++m_wLureAppealNoRetrieveTime;
    endPhase(&m_wLureAppealRetrieveTime);
  }
  // A phase that runs past 150 frames clears the count at once, without waiting for its end.
  if (m_ushStopAndGoCounter != 0 &&
      (m_wLureAppealRetrieveTime > kPhaseMax || m_wLureAppealNoRetrieveTime > kPhaseMax)) {
    m_ushStopAndGoCounter = 0;
  }

  const LureModelCreator* creator = m_smpLureModelCreator;
  if (creator == nullptr) {
    m_fLureAppealValue = 0.0f;
    return;
  }
  const LURE_RETRIEVE_APPEAL r = creator->GetLureRetrieveAppeal();
  // Appeal is full within m_fBestAppealRange of the best speed and fades to nothing at
  // m_fSpeedAppealRange. With best speed 0.3 and ranges 0.1 and 0.3, a speed of 0.5 is 0.2 off and
  // 0.1 beyond, half of the 0.2 span, so half the appeal remains.
  const float off = std::fabs(speed - r.m_fBestSpeed);
  const float beyond = off < r.m_fBestAppealRange ? 0.0f : off - r.m_fBestAppealRange;
  const float span = r.m_fSpeedAppealRange - r.m_fBestAppealRange;
  // A row without a fading span has full appeal inside its range only.
  float rate = span > 0.0f ? beyond / span : (beyond > 0.0f ? 1.0f : 0.0f);
  if (rate > 1.0f) rate = 1.0f;
  const float retrieve = r.m_fAppealValue * (1.0f - rate);

  const LureMotion::LURE_MOTION_KIND kind =
      m_smpLureMotion != nullptr ? m_smpLureMotion->GetLureMotionKindState() : LureMotion::LMK_NORMAL_STAY;
  const float falling = kind == LureMotion::LMK_FALLING ? creator->GetLureFallingAppeal() : 0.0f;
  const float dragging = kind == LureMotion::LMK_ZURUBIKI ? creator->GetLureZurubikiAppeal() : 0.0f;

  if (kind == LureMotion::LMK_BOTTOM_CONTACT || kind == LureMotion::LMK_STRUCTURE_CONTACT) {
    m_fLureAppealHitActionAppeal = 0.3f;
  } else {
    // After the contact ends, its 0.3 fades out over about 30 frames.
    m_fLureAppealHitActionAppeal = std::fmax(0.0f, m_fLureAppealHitActionAppeal - 0.01f);
  }

  const float action = creator->GetLureActionAppeal();
  const bool popper = static_cast<unsigned int>(m_nLureKind) <= LK_POPPER_LARGE_A;
  if (kind == LureMotion::LMK_ACTION || (popper && m_bRodAction != 0)) {
    m_fLureAppealRodActionAppeal = action;
  } else {
    // The fading step is a thirtieth of this lure's own action appeal, so a full value lasts about
    // 30 frames whatever its size.
    m_fLureAppealRodActionAppeal = std::fmax(0.0f, m_fLureAppealRodActionAppeal - action / 30.0f);
  }

  // The bonus needs three counted phases in a row, for example a move, a stop and a move, each of
  // them already ended.
  const float stopAndGo = m_ushStopAndGoCounter >= 3 ? 0.3f : 0.0f;
  const float total =
      retrieve + falling + dragging + m_fLureAppealHitActionAppeal + m_fLureAppealRodActionAppeal + stopAndGo;
  m_fLureAppealValue = std::fmin(1.0f, total);
}

float LureOperatorProc::GetDepthFromLure() {
  if (NoTopography()) return 0.0f;
  const POINT3D lure = LurePos();
  const POINT3D below(lure.x, lure.y - kDepthProbe, lure.z, 1.0f);
  // The probe runs straight down for kDepthProbe, and its hit has to be read before another query
  // refills the shared list.
  Topography* piece = GetPrePostObstacleAtariInfo(lure, below);
  if (piece == nullptr) return 0.0f;
  Colobstacle hit;
  // A piece without a readable hit gives 1, unlike the 0 for no topography or nothing below.
  if (!piece->LetCollisionInfo(&hit)) return 1.0f;
  // The distance is positive downwards: a lure at y −2 over a bed at −5 gives 3.
  return lure.y - hit.m_CrossPos.y;
}

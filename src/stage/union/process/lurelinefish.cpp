// The lure's line ends, its two phases of play, its contacts with fish, its
// fog and its sound routing.
#include <cmath>

#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"
#include "system/collision/topography.h"

using namespace lurevec;

namespace {

Vector ToVector(const POINT3D& p) { return Vector(p, 1.0f); }

// The leader of the Carolina rig is tied that much short of its length at
// the swivel.
constexpr float kCarolinaLeaderShortening = 0.51f;

}  // namespace

// ---- line settings and phases

void LureOperatorProc::SetDefaultLureToSinkerLineLength() {
  if (m_smpLureModelCreator != nullptr) m_fLureToSinkerLineLength = m_smpLureModelCreator->GetSinkerToLureLineLength();
}

POINT3D LureOperatorProc::GetLureConnectLinePos() const {
  if (static_cast<unsigned int>(m_nRigKind) < RK_MAXNUM) return LurePos();
  return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
}

void LureOperatorProc::SetLureLineSetting() {
  LineUpdateProc* line = m_lpLineUpdateProc;
  if (line == nullptr || m_bEnableLineUpdate == 0) return;
  const POINT3D lure = LurePos();
  const bool hasSinker = m_smpRigMeshFrame != nullptr;
  const POINT3D sinker = hasSinker ? m_smpRigMeshFrame->t : POINT3D();
  switch (m_nRigKind) {
    case RK_UNWEIGHTED_RIG:
      if (static_cast<unsigned int>(m_nLureKind) < LK_SOFTBAIT_START) {
        if (m_nLureKind == LK_VIBRATION_N || m_nLureKind == LK_VIBRATION_A) {
          // The vibration's line is tied at its split ring.
          line->m_vLurePos = ToVector(m_SplitRingLineEyePos);
        } else if (m_smpLureModelCreator != nullptr) {
          line->m_vLurePos = ToVector(CalcPositionbyLureMatrix(m_smpLureModelCreator->GetEyePos()));
        }
      } else {
        POINT3D hook(0.0f, 0.0f, 0.0f, 1.0f);
        if (m_smpSoftLureHookMeshFrame != nullptr && m_smpMeshFrame != nullptr) {
          m_smpMeshFrame->Update();
          const Matrix& m = m_smpSoftLureHookMeshFrame->m_mtx;
          hook = POINT3D(m.m_element[3][0], m.m_element[3][1], m.m_element[3][2], 1.0f);
        }
        line->m_vLurePos = ToVector(hook);
      }
      break;
    case RK_JIGHEAD_RIG:
      if (m_smpLureModelCreator != nullptr) {
        line->m_vLurePos = ToVector(CalcPositionbyLureMatrix(m_smpLureModelCreator->GetJigHeadHookEyePos()));
      }
      break;
    case RK_TEXAS_RIG:
      if (hasSinker) line->m_vLurePos = ToVector(sinker);
      line->m_vLine1PosStart = ToVector(m_smpBeadsMeshFrame != nullptr ? m_smpBeadsMeshFrame->t : POINT3D());
      line->m_vLine1PosEnd = ToVector(lure);
      break;
    case RK_CAROLINA_RIG:
      if (hasSinker) line->m_vLurePos = ToVector(sinker);
      line->m_vLine1PosStart = ToVector(GetSwivelAnotherEyePos());
      line->m_vLine1PosEnd = ToVector(lure);
      break;
    case RK_SPRIT_SHOT_RIG:
      if (hasSinker) line->m_vLurePos = ToVector(sinker);
      line->m_vLine1PosStart = ToVector(sinker);
      line->m_vLine1PosEnd = ToVector(lure);
      break;
    case RK_DROP_SHOT_RIG:
      line->m_vLurePos = ToVector(lure);
      line->m_vLine1PosStart = ToVector(lure);
      line->m_vLine1PosEnd = ToVector(sinker);
      break;
    default: break;
  }
  line->m_fCastingLine1 = m_nRigKind == RK_CAROLINA_RIG ? m_fLureToSinkerLineLength - kCarolinaLeaderShortening
                                                        : m_fLureToSinkerLineLength;
}

void LureOperatorProc::SetLureCastingMode() {
  m_nLureTransState = LTRANS_BEFORE_CASTING;
  m_nLureRotationState = LROT_MATRIX_LOOK;
  m_nLureMotionState = LMOTION_REPEAT;
  m_nSaveLureMotionState = LMOTION_REPEAT;
  if (m_smpLureModelCreator != nullptr) {
    m_LureDirection = m_smpLureModelCreator->GetLureCastingDirection();
    CorrectLureDirection();
    m_LureDirection = Normalized(m_LureDirection);
  }
  if (m_smpLureMotion != nullptr) {
    const LureMotion::LURE_MOTION_KIND kind =
        m_smpLureMotion->IsEnableFallingMotion() ? LureMotion::LMK_FALLING : LureMotion::LMK_NORMAL_STAY;
    m_smpLureMotion->ChangeMotion(kind, false, false, 0.0f, false, true);
    m_smpLureMotion->SetConstrainLureMotionKindState(kind);
  }
  m_bEnableLineUpdate = 1;
  m_bFishBiteLureFlag = 0;
  m_bEnableAtari = 0;
  m_bLureLRActionFlag = 0;
  m_bHitAtari = 0;
  m_bPrevHitAtari = 0;
  m_bSinkerHitAtari = 0;
  m_bPrevSinkerHitAtari = 0;
  m_bSinkerTopLandingFlag = 0;
  FadeoutSerialLureSE();
  FadeoutSerialLureSE2();
  m_bFightingFlag = 0;
  m_LureTargetPos = LurePos();
  m_fBulletSinkerFallingLineLength = 0.0f;
  m_fBulletSinkerFallingTargetLineLength = 0.0f;
  m_fLureSlopeValue = 0.0f;
  m_fSinkerSlopeValue = 0.0f;
  SetDefaultLureToSinkerLineLength();
  Enable(true);
}

void LureOperatorProc::SetLureRetrieveMode() {
  SetLureTransState(LTRANS_NORMAL);
  m_nLureRotationState = LROT_MATRIX_LOOK;
  m_nLureMotionState = LMOTION_CONTROL;
  m_nSaveLureMotionState = LMOTION_CONTROL;
  m_bEnableSetLureSoundEffect = 1;
  m_bEnableAtari = 1;
}

bool LureOperatorProc::IsFalling() const {
  return m_smpLureMotion != nullptr && m_smpLureMotion->GetLureMotionKindState() == LureMotion::LMK_FALLING;
}

// ---- fish contacts

void LureOperatorProc::CheckHitOtherLure() {
  if (m_bEnableHitFish == 0 || !IsEnable() || m_vectFishOperatorProc == nullptr) return;
  const auto pushOut = [this](const POINT3D& body, const POINT3D& fish, float radius, POINT3D* placed) {
    const POINT3D away = Sub(body, fish);
    if (Dot(away, away) >= radius * radius) return false;
    const bool atCentre = std::fabs(away.x) < 0.0001f && std::fabs(away.y) < 0.0001f && std::fabs(away.z) < 0.0001f;
    m_AdvanceVector = Normalized(atCentre ? POINT3D(0.0f, 1.0f, 0.0f, 1.0f) : away);
    *placed = Add(fish, Scale(m_AdvanceVector, radius));
    return true;
  };
  const bool sinkerMeetsFish = m_smpRigMeshFrame != nullptr &&
                               (m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG ||
                                m_nRigKind == RK_DROP_SHOT_RIG);
  for (FishOperatorProc* fish : *m_vectFishOperatorProc) {
    if (fish == nullptr) continue;
    // A fish pushes the lure only when it takes part in contacts and is
    // shown: a hidden fish must not move the lure.
    if (!fish->IsEnableHitOtherFish() || !fish->IsEnable()) continue;
    const float fishRadius = fish->GetHitOtherFishRadius();
    fish->SetHitbyLure(false);
    POINT3D placed;
    if (pushOut(LurePos(), fish->t, m_fHitFishbyLureRadius + fishRadius, &placed)) {
      SetLurePos(placed);
      m_bHitOtherFish = 1;
      fish->SetHitbyLure(true);
    }
    // The sinker is tested every frame, not only after the lure's first
    // contact with some fish.
    if (sinkerMeetsFish &&
        pushOut(m_smpRigMeshFrame->t, fish->t, m_fHitFishbySinkerRadius + fishRadius, &placed)) {
      m_smpRigMeshFrame->t = placed;
      m_bHitOtherFish = 1;
      fish->SetHitbyLure(true);
    }
  }
}

void LureOperatorProc::SetFishVomitLurePos(POINT3D& FishPos, POINT3D& FishVect) {
  LureOutline* outline = m_smpLureOutline;
  if (outline == nullptr) return;
  outline->SetGlobalPos(FishPos);
  POINT3D target = Add(FishPos, Scale(FishVect, 0.5f));
  const POINT3D d = Normalized(Sub(target, FishPos));
  outline->SetGlobalPos(Sub(FishPos, Scale(d, kBackOff)));
  float rot[4][4];
  LureRotation(rot);
  Topography* piece = GetObstacleAtariInfo(target, rot);
  POINT3D placed = FishPos;
  Colobstacle hit;
  while (piece != nullptr && piece->LetCollisionInfo(&hit)) {
    if (hit.m_Poly == nullptr) continue;
    const POINT3D n = hit.m_Poly->normal.Point();
    if (Dot(Normalized(Sub(hit.m_PostPos, hit.m_PrePos)), n) >= 0.0f) continue;
    // In front of the obstacle, just off its surface.
    placed = Add(Add(hit.m_CrossPos, hit.m_Offset), Scale(Normalized(n), kReboundStep));
    break;
  }
  SetLurePos(placed);
  m_LureTargetPos = placed;
  outline->SetGlobalPos(placed);
}

void LureOperatorProc::SetHookRotToFishMouth(POINT3D ToHookPos, unsigned char byHookNo) {
  if (m_nLureHookNum == 0 || byHookNo >= m_nLureHookNum || byHookNo >= 3) return;
  RotMatrixMeshFrame* hook = m_asmpHookMeshFrame[byHookNo];
  if (hook == nullptr) return;
  POINT3D look = Sub(hook->t, ToHookPos);
  const bool tiny = std::fabs(look.x) < 0.0001f && std::fabs(look.y) < 0.0001f && std::fabs(look.z) < 0.0001f;
  look = tiny ? POINT3D(0.0f, 1.0f, 0.0f, 1.0f) : Normalized(look);
  const bool alongZ =
      std::fabs(look.x) < 0.0001f && std::fabs(look.y) < 0.0001f && std::fabs(std::fabs(look.z) - 1.0f) < 0.0001f;
  const POINT3D up = alongZ ? POINT3D(0.0f, 1.0f, 0.0f, 1.0f) : POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  const POINT3D wing = Normalized(Cross(look, up));
  const POINT3D up2 = Normalized(Cross(wing, look));
  Matrix m;
  const POINT3D rows[3] = {wing, look, up2};
  for (int i = 0; i < 3; ++i) {
    m.m_element[i][0] = rows[i].x;
    m.m_element[i][1] = rows[i].y;
    m.m_element[i][2] = rows[i].z;
  }
  hook->SetMatrix(&m);
}

// ---- fog and sound

void LureOperatorProc::SetLureAboveGroundFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                                    unsigned char uchG, unsigned char uchB) {
  m_AboveGroundFogValue = FOGVALUE{fMin, fMax, fNear, fFar, uchR, uchG, uchB};
}

void LureOperatorProc::SetLureUnderWaterFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                                   unsigned char uchG, unsigned char uchB) {
  m_UnderWaterFogValue = FOGVALUE{fMin, fMax, fNear, fFar, uchR, uchG, uchB};
}

void LureOperatorProc::ControlLureFog() {
  const float surface = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  const FOGVALUE& fog = LurePos().y <= surface ? m_UnderWaterFogValue : m_AboveGroundFogValue;
  if (m_smpLureModelCreator != nullptr) m_smpLureModelCreator->SetLureFogValue(fog);
  if (m_smpLureAppendModelCreator != nullptr) m_smpLureAppendModelCreator->SetLureAppendFogValue(fog);
}

void LureOperatorProc::LureSdSet(int nCode) {
  switch (m_LurePlayerInfo) {
    case LURE_PLAYER_SINGLE: s_pfnSdSet(nCode); break;
    case LURE_PLAYER_VS_1P: s_pfnSdSetPos(nCode, 1); break;
    case LURE_PLAYER_VS_2P: s_pfnSdSetPos(nCode, 255); break;
    default: break;
  }
}

void LureOperatorProc::FadeoutSerialLureSE() {
  const unsigned int kind = static_cast<unsigned int>(m_nLureKind);
  int code = 0;
  if (kind >= LK_VIBRATION_N && kind <= LK_DEEP_CRANK_A) {
    code = static_cast<int>(0x80001016u);
  } else if (kind == LK_DOUBLE_SWISHER_N || kind == LK_DOUBLE_SWISHER_A ||
             (kind >= LK_BUZZ_BAIT_N && kind <= LK_SPINNER_BAIT_A)) {
    code = static_cast<int>(0x8000101Eu);
  }
  if (code == 0 || m_bLureRetreiveSE == 0) return;
  LureSdSet(code);
  m_bLureRetreiveSE = 0;
}

void LureOperatorProc::FadeoutSerialLureSE2() {
  if ((m_nLureKind != LK_SPINNER_BAIT_N && m_nLureKind != LK_SPINNER_BAIT_A) || m_bLureRetreiveSE2 == 0) return;
  LureSdSet(static_cast<int>(0x80001017u));
  m_bLureRetreiveSE2 = 0;
}

// The body's side of the lure: where the lure is, taking it into the mouth,
// and the calls the older parts of the body make on it. Every call is
// skipped without a lure.
#include <cfloat>
#include <cmath>

#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/process/fishlurecalls.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/calc.h"
#include "system/orientationmeshframe.h"

void FishOperatorProc::LureEnableLineUpdate(bool b) {
  if (m_lpLureOperatorProc != nullptr) m_lpLureOperatorProc->EnableLineUpdate(b);
}

void FishOperatorProc::LureSetFishBiteLureFlag(bool b) {
  if (m_lpLureOperatorProc != nullptr) m_lpLureOperatorProc->SetFishBiteLureFlag(b);
}

void FishOperatorProc::LureEnable(bool b) {
  if (m_lpLureOperatorProc != nullptr) fishlure::EnableLure(m_lpLureOperatorProc, b);
}

void FishOperatorProc::LureFadeoutSerialSE() {
  if (m_lpLureOperatorProc == nullptr) return;
  m_lpLureOperatorProc->FadeoutSerialLureSE();
  m_lpLureOperatorProc->FadeoutSerialLureSE2();
}

void FishOperatorProc::LureSetHookRotToFishMouth(const POINT3D& pos, unsigned char byHookNo) {
  if (m_lpLureOperatorProc != nullptr) m_lpLureOperatorProc->SetHookRotToFishMouth(pos, byHookNo);
}

LURE_KIND FishOperatorProc::GetNowLureKind() const {
  // Without a lure: kind 0, a hard lure.
  return m_lpLureOperatorProc != nullptr ? m_lpLureOperatorProc->GetLureKind() : static_cast<LURE_KIND>(0);
}

// Lure kinds below LK_SOFTBAIT_START are the hard ones, so the enum's order matters. With no lure
// the kind is 0 and the answer is true.
bool FishOperatorProc::HardLure() const { return static_cast<unsigned int>(GetNowLureKind()) < LK_SOFTBAIT_START; }

// On false *lpPos is left unwritten, so callers must test the result before using it. A lure whose
// frame is missing counts as no position.
bool FishOperatorProc::LurePosition(POINT3D* lpPos) const {
  LureOperatorProc* l = m_lpLureOperatorProc;
  if (l == nullptr || l->m_smpMeshFrame == nullptr) return false;
  *lpPos = l->m_smpMeshFrame->t;
  return true;
}

// Either all three points are written or, without a lure, none.
bool FishOperatorProc::LurePoints(POINT3D* lpFront, POINT3D* lpCenter, POINT3D* lpBack) const {
  LureOperatorProc* l = m_lpLureOperatorProc;
  if (l == nullptr) return false;
  *lpFront = fishlure::GetLurePoint(l, fishlure::LurePoint::kFront);
  *lpCenter = fishlure::GetLurePoint(l, fishlure::LurePoint::kCenter);
  *lpBack = fishlure::GetLurePoint(l, fishlure::LurePoint::kBack);
  return true;
}

// Without a lure it is out of every range.
float FishOperatorProc::GetToLureDistance() const {
  POINT3D L;
  if (!LurePosition(&L)) return FLT_MAX;
  const float d = Distance(GetFishPosition(), L);
  // NaN would make range comparisons false in unexpected ways, so a distance that is not finite
  // counts as out of range.
  return std::isfinite(d) ? d : FLT_MAX;
}

// Measures from the centre of the bite judge sphere, not from the body's position as
// GetToLureDistance does.
float FishOperatorProc::GetFishMouthToLureCenterDistance() const {
  POINT3D front, center, back;
  if (!LurePoints(&front, &center, &back)) return FLT_MAX;
  const float d = Distance(CalcFishBiteJudgeSphereCenterPos(), center);
  return std::isfinite(d) ? d : FLT_MAX;
}

Matrix FishOperatorProc::BodyMatrix() {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (frame == nullptr) return Matrix();
  // Update comes first so that m_mtx reflects the frame's present place and rotation and not those
  // of an earlier update.
  frame->Update();
  return frame->m_mtx;
}

// Hands the lure over to the fish: it stops moving, its sounds fade, and it is marked as bitten
// and disabled. Without a lure the body's own flags are still set. ActiveFish gives the lure back.
void FishOperatorProc::TakeLure() {
  m_bBiteLure = 1;
  LureOperatorProc* l = m_lpLureOperatorProc;
  if (l != nullptr) {
    l->SetLureTransState(LureOperatorProc::LTRANS_IDLE);
    l->FadeoutSerialLureSE();
    l->FadeoutSerialLureSE2();
    l->SetFishBiteLureFlag(true);
    l->SetLureEnableSoundEffect(false);
    fishlure::EnableLure(l, false);
    // Fetched only when the body holds none yet, so one already held is kept.
    if (m_lpLineUpdateProc == nullptr) m_lpLineUpdateProc = fishlure::GetLineUpdateProc(l);
  }
  m_bEnableLineUpdate = 1;
  // The line now follows the fish, not the lure.
  if (l != nullptr) l->EnableLineUpdate(false);
}

// The bite: while the bite motion plays, the lure is drawn toward the fish
// and taken when one of its three points passes through the mouth plane
// inside the mouth's judge sphere. A taken lure keeps its place in the head
// joint's space every frame; setting the hook moves it to a hold point in
// the jaw.
//
// Matrices here are row-vector transforms (a point times the matrix, the
// translation in row 3), so "A then B" is A · B.
#include <cmath>

#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/process/fishlurecalls.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishoperatorvec.h"
#include "system/calc.h"
#include "system/orientationmeshframe.h"
#include "system/random.h"

namespace {

using fishop::kEps;
constexpr int32_t kBiteJustBegun = 1000;
constexpr int32_t kSuctionFrames = 8;
constexpr float kSuctionReach = 2.0f;
constexpr float kAboveFish = 0.95f;  // a lure this steeply above is not sucked in
constexpr float kTestFrom = 6.0f, kTestUntil = 12.0f;

float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
POINT3D Sub(const POINT3D& a, const POINT3D& b) { return POINT3D(a.x - b.x, a.y - b.y, a.z - b.z, 1.0f); }
POINT3D Add(const POINT3D& a, const POINT3D& b) { return POINT3D(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
POINT3D Mul(const POINT3D& a, float s) { return POINT3D(a.x * s, a.y * s, a.z * s, 1.0f); }
using fishop::NearZero;

Matrix Translation(const POINT3D& p) {
  Matrix m;
  const float v[3] = {p.x, p.y, p.z};
  m.CreateTransposedTranslateMatrix(v);
  return m;
}
POINT3D TranslationOf(const Matrix& m) {
  return POINT3D(m.m_element[3][0], m.m_element[3][1], m.m_element[3][2], 1.0f);
}
void ClearTranslation(Matrix* m) {
  m->m_element[3][0] = m->m_element[3][1] = m->m_element[3][2] = 0.0f;
}
// The inverse, or the identity for a matrix that has none (a fish of scale
// 0): the lure then keeps its world offset instead of turning into NaN.
Matrix Inverse(const Matrix& m) {
  Matrix inv = m;
  if (!inv.InverseMatrix()) inv.InitMatrix();
  return inv;
}

}  // namespace

POINT3D FishOperatorProc::CalcFishBiteJudgeSphereCenterPos() const {
  const POINT3D F = GetFishPosition();
  if (m_lpFishModelCreator == nullptr) return F;
  const POINT3D c = m_lpFishModelCreator->GetFishBiteLureJudgeSphereCenter();
  const POINT3D S = m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->s : s;
  const POINT3D v(c.x * S.x, c.y * S.y, c.z * S.z, 1.0f);
  const auto& r = m_RotationMatrix.m_element;
  return POINT3D(F.x + v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0],
                 F.y + v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
                 F.z + v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2], 1.0f);
}

bool FishOperatorProc::CheckBaitLureSuccess() const {
  if (m_lpFishModelCreator == nullptr) return false;
  POINT3D P[3];
  if (!LurePoints(&P[0], &P[1], &P[2])) return false;
  const POINT3D Q = CalcFishBiteJudgeSphereCenterPos();
  const float R = m_lpFishModelCreator->GetFishBiteLureJudgeSphereRadius() * GetScale();
  for (const POINT3D& p : P) {
    const POINT3D d = Sub(p, Q);
    if (Dot(d, d) < R * R && Dot(m_FishDirection, d) >= 0.0f) return true;
  }
  return false;
}

void FishOperatorProc::JudgeFishBiteLure() {
  if (m_nFishState != FISH_STATE_TOLURE || m_nFishToLureTransStep != FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT ||
      m_nFishMotionKind != FMK_BAIT_LURE)
    return;
  LureOperatorProc* l = m_lpLureOperatorProc;
  FishMotion* fm = m_smpFishMotion.get();
  const POINT3D F = GetFishPosition();
  POINT3D L;
  const bool haveLure = LurePosition(&L);

  // 1. The bite begins: the suction is aimed once.
  if (m_nBiteStartTimer == kBiteJustBegun) {
    const POINT3D v = haveLure ? Sub(L, F) : POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
    // A lure on the fish's origin has no direction to be drawn along.
    if (!haveLure || NearZero(v)) {
      m_fBiteStartToLureDist = 0.0f;
      m_nBiteStartTimer = 0;
    } else {
      m_BiteStartToLureVect = v;
      Normalize(&m_BiteStartToLureVect);
      m_BiteStartToLureVect.w = 1.0f;
      if (m_BiteStartToLureVect.y > kAboveFish) {
        m_fBiteStartToLureDist = 0.0f;
        m_nBiteStartTimer = 0;
      } else {
        m_fBiteStartToLureDist = GetToLureDistance();
        l->SetLureEnableSoundEffect(false);
        m_nBiteStartTimer = kSuctionFrames;
        l->SetLureTransState(LureOperatorProc::LTRANS_IDLE);
        fishlure::SetLureMotionState(l, LureOperatorProc::LMOTION_REPEAT);
      }
    }
  }
  // 2. Suction: the lure is drawn in while it stays within reach. The
  // quotient is whole: from the second frame on the reach is only 2 units.
  if (m_fBiteStartToLureDist != 0.0f) {
    const float d = haveLure ? Distance(F, L) : 0.0f;
    const int32_t q = m_nBiteStartTimer > 0 ? m_nBiteStartTimer / kSuctionFrames : 0;
    if (haveLure && d < m_fBiteStartToLureDist * static_cast<float>(q) + kSuctionReach && m_nBiteStartTimer >= 0) {
      const float t = static_cast<float>(m_nBiteStartTimer);
      LureSetPositionByFishBite(Add(F, Mul(m_BiteStartToLureVect, m_fBiteStartToLureDist * t / 8.0f)), false);
    } else {
      m_fBiteStartToLureDist = 0.0f;
      if (l != nullptr) {
        l->SetLureRetrieveMode();
        l->SetLureEnableSoundEffect(false);
      }
    }
    m_nBiteStartTimer -= 2;
  }
  // 3. The mouth closes between frames 6 and 12 of the motion.
  const float f = fm != nullptr ? fm->GetMotionFrameCtr() : 0.0f;
  if (f >= kTestFrom && f < kTestUntil) {
    if (!m_bBiteLure) MouthPlaneTest();
  } else if (f >= kTestUntil) {
    bool taken = m_bBiteLure != 0;
    if (!taken && CheckBaitLureSuccess()) {
      TakeLure();
      taken = true;
    }
    if (taken) {
      m_nFishHookState = FISH_HOOK_WAIT;
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_WAIT_HOOKING;
      m_FishBaitLure = FISH_BAIT_LURE_SUCCESS;
      m_ushHookingWaitTimer = 0;
    } else {
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_BAIT_MOTION_WAIT;
      m_fBiteStartToLureDist = 0.0f;
      if (l != nullptr) l->SetLureRetrieveMode();
      m_FishBaitLure = FISH_BAIT_LURE_MISS;
    }
  }
  // 4. Where lure and mouth were, for the next frame's crossing test.
  if (m_nFishToLureTransStep == FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT && m_nFishMotionKind == FMK_BAIT_LURE) {
    LurePoints(&m_PrevLureFrontPos, &m_PrevLureCenterPos, &m_PrevLureBackPos);
    m_PrevFishBiteLureJudgeCenter = CalcFishBiteJudgeSphereCenterPos();
  }
}

void FishOperatorProc::MouthPlaneTest() {
  POINT3D N[3];
  if (m_lpFishModelCreator == nullptr || !LurePoints(&N[0], &N[1], &N[2])) return;
  const POINT3D P[3] = {m_PrevLureFrontPos, m_PrevLureCenterPos, m_PrevLureBackPos};
  const POINT3D Q = CalcFishBiteJudgeSphereCenterPos();
  const POINT3D Q0 = m_PrevFishBiteLureJudgeCenter;
  const float R = m_lpFishModelCreator->GetFishBiteLureJudgeSphereRadius() * GetScale();
  const POINT3D& D = m_FishDirection;
  const auto crossing = [&D, &Q](const POINT3D& from, const POINT3D& to, POINT3D* X) {
    const float denom = Dot(D, Sub(to, from));
    if (std::fabs(denom) < kEps * kEps) return false;
    const float t = std::fabs(Dot(D, Sub(Q, from)) / denom);
    *X = Add(from, Mul(Sub(to, from), t));
    return std::isfinite(X->x) && std::isfinite(X->y) && std::isfinite(X->z);
  };
  for (int i = 0; i < 3; ++i) {
    if (!(Dot(D, Sub(N[i], Q)) < 0.0f)) continue;  // still in front of the mouth
    POINT3D X;
    if (Dot(D, Sub(P[i], Q)) > 0.0f) {
      if (!crossing(P[i], N[i], &X)) continue;
    } else if (Dot(D, Sub(P[i], Q0)) > 0.0f) {
      // The point crossed only because the fish swam onto it: its previous
      // place is carried along with the mouth's own move.
      const POINT3D carried = Add(P[i], Sub(Q, Q0));
      if (!crossing(carried, N[i], &X)) continue;
    } else {
      continue;
    }
    const POINT3D off = Sub(X, Q);
    if (!(Dot(off, off) < R * R)) continue;
    RotMatrixMeshFrame* lf = m_lpLureOperatorProc->m_smpMeshFrame.get();
    if (lf != nullptr) lf->t = Add(lf->t, Sub(X, N[i]));
    SetBiteLurePos();
    TakeLure();
    return;
  }
}

void FishOperatorProc::SetBiteLurePos() {
  LureOperatorProc* l = m_lpLureOperatorProc;
  POINT3D L;
  if (l == nullptr || !LurePosition(&L)) return;
  l->SetLureTransState(LureOperatorProc::LTRANS_IDLE);
  fishlure::SetLureMotionState(l, LureOperatorProc::LMOTION_REPEAT);
  Matrix body = BodyMatrix();
  ClearTranslation(&body);
  Matrix m = Translation(Sub(L, GetFishPosition()));
  const Matrix bodyInv = Inverse(body), headInv = Inverse(HeadJointMatrix());
  m.MulMatrixFromRight(&bodyInv);
  m.MulMatrixFromRight(&headInv);
  m_BiteLurePos = TranslationOf(m);
}

void FishOperatorProc::ControlBiteLurePosition() {
  if (!m_bBiteLure) return;
  const Matrix body = BodyMatrix();
  const Matrix head = HeadJointMatrix();
  // 1. Where the lure sits: its head-joint offset carried by head and body.
  Matrix m = Translation(m_BiteLurePos);
  m.MulMatrixFromRight(&head);
  m.MulMatrixFromRight(&body);
  const POINT3D W = TranslationOf(m);
  LureOperatorProc* l = m_lpLureOperatorProc;
  if (l == nullptr) return;
  // 2. How it is turned, with the fish's own scale taken out.
  Matrix rot = m_BiteLureRotationMatrix;
  rot.MulMatrixFromRight(&head);
  rot.MulMatrixFromRight(&body);
  ClearTranslation(&rot);
  const POINT3D S = m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->s : s;
  if (std::fabs(S.x) >= kEps && std::fabs(S.y) >= kEps && std::fabs(S.z) >= kEps) {
    Matrix unscale;
    const float inv[3] = {1.0f / S.x, 1.0f / S.y, 1.0f / S.z};
    unscale.CreateScaleMatrix(inv);
    rot.MulMatrixMatrix(&unscale);
  }
  fishlure::SetLureRotationMatrix(l, rot);
  // 3-5.
  LureSetPositionByFishBite(W, m_nFishState == FISH_STATE_LANDING);
  if (m_nFishState == FISH_STATE_TOLURE) l->SetLureNowLineLengthByFishBite();
  m_PrevLurePos = W;
}

void FishOperatorProc::ChangeLurePosbyHookOn() {
  LureOperatorProc* l = m_lpLureOperatorProc;
  LureEnableLineUpdate(true);
  m_bEnableLineUpdate = 0;
  const Matrix headInv = Inverse(m_DefaultHeadJointMatrix);
  if (m_lpFishModelCreator != nullptr) {
    POINT3D point[2];
    FANGLE angle[2];
    const LURE_KIND kind = GetNowLureKind();
    m_lpFishModelCreator->GetFishBiteLurePoint(kind, point);
    m_lpFishModelCreator->GetFishBiteLureAngle(kind, angle);
    const unsigned int k = MaxRand(2);
    const float a[3] = {angle[k].x, angle[k].y, angle[k].z};
    m_BiteLureRotationMatrix.CreateTransposedXYZMatrix(a);
    m_BiteLureRotationMatrix.MulMatrixFromRight(&headInv);
    Matrix m = Translation(point[k]);
    m.MulMatrixFromRight(&headInv);
    m_BiteLurePos = TranslationOf(m);
  }
  if (l == nullptr) return;
  fishlure::SetLureRotationState(l, LureOperatorProc::LROT_IDLE);
  fishlure::SetLureMotionState(l, LureOperatorProc::LMOTION_REPEAT);
  fishlure::SetSaveLureMotionState(l, LureOperatorProc::LMOTION_REPEAT);
  if (LureMotion* lm = fishlure::GetLureMotion(l)) {
    lm->ChangeMotion(LureMotion::LMK_NORMAL_STAY, false, true, 0.0f, false, false);
    lm->SetLureMotionKindState(LureMotion::LMK_NORMAL_STAY, false);
  }
  if (l->GetRigKind() == RK_TEXAS_RIG) l->SetDefaultLureToSinkerLineLength();
  l->SetFightingFlag(true);
  fishlure::EnableLure(l, true);
}

void FishOperatorProc::LureSetPositionByFishBite(const POINT3D& pos, bool bLanding) {
  if (m_lpLureOperatorProc != nullptr) m_lpLureOperatorProc->SetLurePositionByFishBite(pos, bLanding);
}

// The lake frames the operator places every frame besides the lure: the
// hooks hang from their eyes and swing with the lure's speed, the
// vibration lure's split ring turns towards the line, and the double
// swisher's propellers spin with the speed.
#include <algorithm>
#include <cmath>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"
#include "system/calc.h"

using namespace lurevec;

namespace {

constexpr float kHalfTurn = 3.14159265358979f;
constexpr float kDegToRad = kHalfTurn / 180.0f;
// Horizontal speed at which hooks and propellers reach their full swing.
constexpr float kFullSwingSpeed = 0.6f;

float SwingRate(const POINT3D& move) {
  const float h = std::sqrt(move.x * move.x + move.z * move.z);
  return std::min(h / kFullSwingSpeed, 1.0f);
}

}  // namespace

void LureOperatorProc::CalcHookPosition() {
  if (m_smpLureModelCreator == nullptr) return;
  const unsigned int hooks = std::min<uint32_t>(m_nLureHookNum, 3);
  for (unsigned int n = 0; n < hooks; ++n) {
    if (m_asmpHookMeshFrame[n] != nullptr) {
      m_asmpHookMeshFrame[n]->t = CalcPositionbyLureMatrix(m_smpLureModelCreator->GetHookPos(n));
    }
  }
  if (m_smpSplitRingMeshFrame == nullptr || (m_nLureKind != LK_VIBRATION_N && m_nLureKind != LK_VIBRATION_A)) return;
  const POINT3D eye = CalcPositionbyLureMatrix(POINT3D(0.0f, 1.18f, -0.06f, 1.0f));
  m_smpSplitRingMeshFrame->t = eye;
  const POINT3D toRod = Sub(m_RodEdgePos, eye);
  const float d = Length(toRod);
  // A tight line pulls the ring towards the rod; a slack one lets it lie
  // level along the lure.
  const POINT3D target = d >= m_fNowLineLength ? Normalized(toRod)
                                               : POINT3D(m_LureDirection.x, 0.0f, m_LureDirection.z, 1.0f);
  m_SplitRingDirection = Add(m_SplitRingDirection, Scale(Sub(target, m_SplitRingDirection), 0.2f));
  const POINT3D look = Normalized(m_SplitRingDirection);
  const POINT3D wing = Normalized(Cross(POINT3D(0.0f, 1.0f, 0.0f, 1.0f), look));
  const POINT3D up = Normalized(Cross(look, wing));
  // A ring aimed straight up or down (or at nothing) keeps its last turn.
  if (Length(look) == 0.0f || Length(wing) == 0.0f) return;
  Matrix ring;
  float(*e)[4] = ring.m_element;
  const POINT3D rows[3] = {wing, up, look};
  for (int i = 0; i < 3; ++i) e[i][0] = rows[i].x, e[i][1] = rows[i].y, e[i][2] = rows[i].z, e[i][3] = 0.0f;
  m_smpSplitRingMeshFrame->SetMatrix(&ring);
  const float offset[3] = {0.0f, 0.0f, 0.33f * m_smpSplitRingMeshFrame->s.z};
  Matrix tie;
  tie.CreateTransposedTranslateMatrix(offset);
  tie.MulMatrixFromRight(&ring);
  m_SplitRingLineEyePos = Add(eye, POINT3D(tie.m_element[3][0], tie.m_element[3][1], tie.m_element[3][2], 1.0f));
}

void LureOperatorProc::CalcHookRotation() {
  const unsigned int hooks = std::min<uint32_t>(m_nLureHookNum, 3);
  if (hooks == 0 || m_bFightingFlag != 0 || m_smpLureModelCreator == nullptr || m_smpLureMotion == nullptr) return;
  const LureMotion::LURE_MOTION_KIND kind = m_smpLureMotion->GetLureMotionKind();
  const float yaw = GetVectorGlobalRotationY(m_LureDirection);
  for (unsigned int n = 0; n < hooks; ++n) {
    RotMatrixMeshFrame* hook = m_asmpHookMeshFrame[n];
    if (hook == nullptr) continue;
    float& pitch = hook->r.x;
    float& roll = hook->r.z;
    switch (kind) {
      case LureMotion::LMK_NORMAL:
        // A fast lure swings its hooks back towards a quarter turn.
        pitch += 0.1f * (SwingRate(m_LureMoveValue) * kHalfTurn / 2.0f - pitch);
        roll += 0.2f * (0.0f - roll);
        break;
      case LureMotion::LMK_NORMAL_STAY:
      case LureMotion::LMK_FALLING: {
        const float target = m_bLureUnderSlope != 0 ? 0.0f : m_smpLureModelCreator->GetHookFallingSlopeMaxDegree(n) * kDegToRad;
        roll += 0.05f * (target - roll);
        pitch += 0.2f * (0.0f - pitch);
        break;
      }
      case LureMotion::LMK_LANDING:
      case LureMotion::LMK_TO_LANDING:
        roll += 0.05f * (m_smpLureModelCreator->GetHookLandingSlopeDegree(n) * kDegToRad - roll);
        break;
      default:
        break;
    }
    hook->r.y = yaw;
    Matrix m, rollM, pitchM;
    m.CreateTransposedYawMatrix(yaw);
    rollM.CreateTransposedRollMatrix(roll);
    pitchM.CreateTransposedPitchMatrix(pitch);
    m.MulMatrixMatrix(&rollM);
    m.MulMatrixMatrix(&pitchM);
    hook->SetMatrix(&m);
  }
}

void LureOperatorProc::CalcDoubleSwisherPropellerRotation() {
  if ((m_nLureKind != LK_DOUBLE_SWISHER_N && m_nLureKind != LK_DOUBLE_SWISHER_A) || m_bFightingFlag != 0) return;
  const float step = kHalfTurn * 60.0f * SwingRate(m_LureMoveValue) / 180.0f;
  // The two turn in opposite senses.
  if (m_smpDoubleSwisherFrontPropellerMeshFrame != nullptr) {
    m_smpDoubleSwisherFrontPropellerMeshFrame->r.z += step;
    RoundAngleElement(&m_smpDoubleSwisherFrontPropellerMeshFrame->r.z);
  }
  if (m_smpDoubleSwisherBackPropellerMeshFrame != nullptr) {
    m_smpDoubleSwisherBackPropellerMeshFrame->r.z -= step;
    RoundAngleElement(&m_smpDoubleSwisherBackPropellerMeshFrame->r.z);
  }
}

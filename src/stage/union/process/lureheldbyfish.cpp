// The lure in a fish's mouth: the fish gives the lure's place, and the rig
// follows it. Rigs without a sinker move only the lure, its hooks and the
// line's end; a sinker on the line ahead of the lure is dragged after it
// and hangs toward the rod tip once the line is taut; a drop-shot sinker
// keeps sinking below the lure on its leader.
//
// Directions are normalised only when they have a length (0.0001 in some
// component): a lure on the rod tip or a sinker on the lure keeps the last
// direction instead of turning into NaN.
#include <cmath>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/fishlurecalls.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"

using namespace lurevec;

namespace {

constexpr float kCarolinaLeaderShortening = 0.51f;
constexpr float kTautSlack = 0.1f;  // the line counts as taut within this much of its length
constexpr float kBeadsBehindSinker = 0.27f;
constexpr float kSwivelBehindSinker = 0.35f;

bool HasLength(const POINT3D& v) {
  return std::fabs(v.x) >= LureOperatorProc::kZeroVector || std::fabs(v.y) >= LureOperatorProc::kZeroVector ||
         std::fabs(v.z) >= LureOperatorProc::kZeroVector;
}

Vector ToVector(const POINT3D& p) { return Vector(p, 1.0f); }

}  // namespace

void LureOperatorProc::SetLurePositionByFishBite(POINT3D Pos, bool bLanding) {
  RotMatrixMeshFrame* lure = m_smpMeshFrame.get();
  if (lure == nullptr) return;
  const unsigned int kind = static_cast<unsigned int>(m_nLureKind);
  // 1. A soft bait leaves its action at once: the fish holds it now.
  LureMotion* motion = fishlure::GetLureMotion(this);
  if (motion != nullptr && motion->GetLureMotionKind() == LureMotion::LMK_ACTION && kind >= LK_SOFTBAIT_START) {
    motion->ChangeMotion(LureMotion::LMK_NORMAL, false, true, 0.0f, false, false);
    motion->SetConstrainLureMotionKindState(LureMotion::LMK_NORMAL);
  }
  // 2. The operator's own position goes with the frame at once: what reads
  // it later in the frame sees the fish's mouth, not last frame's place.
  lure->t = POINT3D(Pos.x, Pos.y, Pos.z, 1.0f);
  t = lure->t;
  const POINT3D L = lure->t;
  // 3.
  const unsigned int rig = static_cast<unsigned int>(m_nRigKind);
  const float falling = rig < RK_MAXNUM ? LureModelCreator::GetRigInfo(m_nRigKind).m_fFallingValue : 0.0f;
  const float leader = m_fLureToSinkerLineLength;
  MeshFrame* sinker = m_smpRigMeshFrame.get();
  // 4. The rig.
  if ((rig == RK_TEXAS_RIG || rig == RK_CAROLINA_RIG || rig == RK_SPRIT_SHOT_RIG) && sinker != nullptr) {
    POINT3D r = Sub(m_RodEdgePos, L);
    if (HasLength(r)) r = Normalized(r);
    else r = Normalized(Scale(m_SinkerDirection, -1.0f));
    if (!bLanding) {
      const POINT3D v = Sub(sinker->t, m_RodEdgePos);
      const float dv = Length(v);
      const bool taut = dv + kTautSlack > m_fNowLineLength;
      if (taut) sinker->t.y += falling;
      const POINT3D fromLure = Sub(sinker->t, L);
      if (Length(fromLure) > leader && HasLength(fromLure)) sinker->t = Add(L, Scale(Normalized(fromLure), leader));
      if (taut) sinker->t = Add(L, Scale(r, leader));
      CheckSinkerAtari();
      if (HasLength(v)) m_SinkerDirection = Normalized(Scale(v, -1.0f));
      CorrectSinkerDirection();
    } else {
      sinker->t = Add(L, Scale(r, leader));
      m_SinkerDirection = r;
      CorrectSinkerDirection();
      if (HasLength(m_SinkerDirection)) m_SinkerDirection = Normalized(m_SinkerDirection);
    }
    if (m_smpBeadsMeshFrame != nullptr) {
      m_BeadsDirection = m_SinkerDirection;
      m_smpBeadsMeshFrame->t = Sub(sinker->t, Scale(m_SinkerDirection, kBeadsBehindSinker));
    }
    if (m_smpSwivelMeshFrame != nullptr) {
      m_SwivelDirection = m_SinkerDirection;
      m_smpSwivelMeshFrame->t = Sub(sinker->t, Scale(m_SinkerDirection, kSwivelBehindSinker));
    }
  } else if (rig == RK_DROP_SHOT_RIG && sinker != nullptr) {
    sinker->t.y += falling;
    const POINT3D v = Sub(sinker->t, L);
    if (Length(v) > leader && HasLength(v)) sinker->t = Add(L, Scale(Normalized(v), leader));
    CheckSinkerAtari();
    if (HasLength(v)) m_SinkerDirection = Normalized(Scale(v, -1.0f));
    CorrectSinkerDirection();
  }
  if (sinker != nullptr) sinker->t.w = 1.0f;
  // 5.
  fishlure::CalcHookPosition(this);
  // 6-7. The line's points: the main line's end only while the lure drives
  // the line; the short line also while a fish drives it.
  LineUpdateProc* line = m_lpLineUpdateProc;
  if (line == nullptr || !(m_bEnableLineUpdate || m_bFishBiteLureFlag)) return;
  const POINT3D S = sinker != nullptr ? sinker->t : L;
  POINT3D shortStart, shortEnd;
  switch (rig) {
    case RK_TEXAS_RIG:
    case RK_SPRIT_SHOT_RIG:
      shortStart = S;
      shortEnd = L;
      break;
    case RK_CAROLINA_RIG:
      shortStart = GetSwivelAnotherEyePos();
      shortEnd = L;
      break;
    case RK_DROP_SHOT_RIG:
      shortStart = L;
      shortEnd = S;
      break;
    case RK_UNWEIGHTED_RIG:
    case RK_JIGHEAD_RIG:
      break;
    default:
      return;
  }
  const bool hasShortLine = rig >= RK_TEXAS_RIG;
  if (m_bEnableLineUpdate) {
    if (!hasShortLine) {
      POINT3D eye = L;
      if (kind == LK_VIBRATION_N || kind == LK_VIBRATION_A) {
        eye = m_SplitRingLineEyePos;
      } else if (m_smpLureModelCreator != nullptr) {
        eye = CalcPositionbyLureMatrix(m_smpLureModelCreator->GetEyePos());
      }
      line->m_vLurePos = ToVector(eye);
    } else {
      line->m_vLurePos = ToVector(rig == RK_DROP_SHOT_RIG ? L : S);
    }
  } else if (!hasShortLine) {
    return;
  }
  if (hasShortLine) {
    line->m_vLine1PosStart = ToVector(shortStart);
    line->m_vLine1PosEnd = ToVector(shortEnd);
  }
  line->m_fCastingLine1 = rig == RK_CAROLINA_RIG ? leader - kCarolinaLeaderShortening : leader;
}

void LureOperatorProc::SetLureNowLineLengthByFishBite() {
  if (m_smpMeshFrame == nullptr) return;
  const float d = Length(Sub(m_RodEdgePos, m_smpMeshFrame->t));
  if (!std::isfinite(d)) return;
  const bool sinkerAhead = m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG || m_nRigKind == RK_SPRIT_SHOT_RIG;
  const float have = sinkerAhead ? m_fNowLineLength + m_fLureToSinkerLineLength : m_fNowLineLength;
  if (have < d) m_fNowLineLength = d;
}

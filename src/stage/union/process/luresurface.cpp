// The lure at the water surface and its effects and sounds: a floating
// lure or sinker is held on the surface while the line is slack enough;
// surface lures start their splashes by family; a touch of the bottom
// raises smoke; contacts and retrieves play their sounds.
#include <cmath>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframescenescontrollerproc.h"
#include "system/motion.h"
#include "system/random.h"

using namespace lurevec;

namespace {

// Half the height of the band about the surface in which surface lures
// make their effects and sounds.
constexpr float kSurfaceBand = 0.1f;
// Movement per frame above which a lure counts as moving.
constexpr float kMovingValue = 0.2f;
// Frames between contact sounds and between smokes, and the distance from
// the ground beyond which they may come again at once.
constexpr uint16_t kContactWait = 15;
constexpr float kContactClear = 0.4f;
constexpr uint16_t kLargeEffectWait = 10;

bool IsPopper(unsigned int k) { return k <= 3; }
bool IsPencil(unsigned int k) { return k >= 4 && k <= 7; }
bool IsSwisher(unsigned int k) { return k == 8 || k == 9; }
bool IsCrank(unsigned int k) { return k >= 22 && k <= 29; }
bool IsBuzz(unsigned int k) { return k == 30 || k == 31; }
bool IsSpinner(unsigned int k) { return k == 32 || k == 33; }

// The world position of a frame's origin, its matrix brought up to date.
POINT3D WorldPos(MeshFrame* f) {
  if (f == nullptr) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  MeshFrame* top = f;
  while (top->GetParent() != nullptr && top->GetParent() != MeshFrame::GetRoot()) top = top->GetParent();
  top->Update();
  return POINT3D(f->m_mtx.m_element[3][0], f->m_mtx.m_element[3][1], f->m_mtx.m_element[3][2], 1.0f);
}

// The two points where the line through p along v meets the sphere of
// radius r about c; false (answers untouched) when it misses or v is zero.
bool CrossSphereLine(const POINT3D& c, float r, POINT3D v, const POINT3D& p, POINT3D* a1, POINT3D* a2) {
  v = Normalized(v);
  if (Length(v) == 0.0f) return false;
  const POINT3D q = Sub(p, c);
  const float b = Dot(q, v);
  const float disc = b * b - (Dot(q, q) - r * r);
  if (!(disc >= 0.0f)) return false;
  const float root = std::sqrt(disc);
  *a1 = Add(p, Scale(v, -b + root));
  *a2 = Add(p, Scale(v, -b - root));
  return true;
}

POINT3D Nearer(const POINT3D& target, const POINT3D& p1, const POINT3D& p2) {
  const POINT3D d1 = Sub(p1, target), d2 = Sub(p2, target);
  return Dot(d1, d1) < Dot(d2, d2) ? p1 : p2;
}

}  // namespace

void LureOperatorProc::CheckLureOverWaterSurface() {
  if (m_nLureTransState != LTRANS_NORMAL) return;
  const bool sinker = m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG || m_nRigKind == RK_SPRIT_SHOT_RIG;
  MeshFrame* part = sinker ? m_smpRigMeshFrame.get() : static_cast<MeshFrame*>(m_smpMeshFrame.get());
  POINT3D* target = sinker ? &m_SinkerTargetPos : &m_LureTargetPos;
  if (part == nullptr) return;
  const float s = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  if (!(part->t.y > s)) return;
  // With the rod tip more than a line length above the surface the line
  // lifts the lure: nothing holds it down.
  if (!(m_RodEdgePos.y - s < m_fNowLineLength)) return;
  part->t.y = s;
  POINT3D v = Sub(part->t, m_RodEdgePos);
  const float d = Length(v);
  v = Normalized(v);
  v.y = 0.0f;
  if (d <= m_fNowLineLength) return;
  POINT3D a1(0.0f, 0.0f, 0.0f, 1.0f), a2(0.0f, 0.0f, 0.0f, 1.0f);
  // A miss (the part straight above the tip) keeps the target: the origin
  // the answers start at is no place for a lure.
  if (!CrossSphereLine(m_RodEdgePos, m_fNowLineLength, v, *target, &a1, &a2)) return;
  *target = Nearer(*target, a1, a2);
}

void LureOperatorProc::SetLureEffect() {
  if (m_smpMeshFrame == nullptr || m_smpLureModelCreator == nullptr) return;
  const unsigned int kind = m_nLureKind;
  RotMatrixMeshFrame* lure = m_smpMeshFrame;
  const POINT3D eye = CalcPositionbyLureMatrix(m_smpLureModelCreator->GetEyePos());
  float heading = GetVectorGlobalRotationY(m_LureDirection);
  if (IsPencil(kind)) {
    // A stick bait walks its body from side to side: the splash follows the
    // body bone's forward axis, not the line's heading.
    lure->Update();
    Matrix body = lure->m_mtx;
    const Motion* motion = lure->GetMotion();
    const Matrix* joint = motion != nullptr ? motion->GetJointMatrix(1) : nullptr;
    if (joint != nullptr) {
      Matrix j = *joint;
      j.MulMatrixFromRight(&body);
      body = j;
    }
    const POINT3D fwd = Normalized(POINT3D(body.m_element[2][0], body.m_element[2][1], body.m_element[2][2], 1.0f));
    heading = GetVectorGlobalRotationY(POINT3D(-fwd.x, fwd.y, -fwd.z, 1.0f));
  }
  const FANGLE angle(0.0f, heading, 0.0f);
  const POINT3D scale = lure->s;
  const POINT3D scale8 = Scale(scale, 8.0f);
  const COLOR colour(128, 128, 128, 128);
  const float s = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  const float y = lure->t.y;
  const bool moving = m_fLureMoveValue > kMovingValue;
  auto play = [&](unsigned int slot, const POINT3D& at, const POINT3D& sc, const COLOR& c) {
    if (m_lpEffectManagerProc[slot] != nullptr) m_lpEffectManagerProc[slot]->PlayEffect(1.0f, at, angle, sc, c);
  };
  // The small effect every frame, the large one whenever its wait has run
  // out.
  auto surface = [&](unsigned int small, unsigned int large, uint16_t* wait, const POINT3D& at) {
    play(small, at, scale, colour);
    if (*wait == 0) {
      play(large, at, scale8, colour);
      *wait = kLargeEffectWait;
    } else {
      --*wait;
    }
  };
  auto atSurface = [&](MeshFrame* f) {
    POINT3D p = WorldPos(f);
    p.y = m_fWaterSurface_Y;
    return p;
  };

  if (s - kSurfaceBand <= y && y <= s + kSurfaceBand) {
    if (IsPopper(kind)) {
      if (moving) play(0, eye, scale, colour);
      if (m_bRodAction != 0) {
        play(6, eye, scale8, colour);
        static const int kPop[3] = {0x101A, 0x1019, 0x1018};
        LureSdSet(kPop[MaxRand(3)]);
      }
    } else if (IsSwisher(kind)) {
      if (moving) {
        surface(1, 7, &m_ushEffectWaitTimer[0], WorldPos(m_smpDoubleSwisherFrontPropellerMeshFrame));
        surface(2, 8, &m_ushEffectWaitTimer[1], WorldPos(m_smpDoubleSwisherBackPropellerMeshFrame));
      }
    } else if (IsBuzz(kind)) {
      if (moving) surface(1, 7, &m_ushEffectWaitTimer[0], atSurface(m_smpBuzzBaitPropellerMeshFrame));
    } else if (IsSpinner(kind)) {
      if (moving) surface(1, 7, &m_ushEffectWaitTimer[0], atSurface(m_smpSpinnerBaitBladeMeshFrame2));
    } else if (IsPencil(kind)) {
      if (moving) play(3, eye, Scale(scale, 2.0f), colour);
    }
  } else {
    m_ushEffectWaitTimer[0] = 0;
    m_ushEffectWaitTimer[1] = 0;
  }

  // Smoke where the lure, then the sinker, has just touched soft ground.
  auto smoke = [&](bool hit, bool prevHit, uint16_t id, const POINT3D& at, uint16_t* wait, float above) {
    if (hit && !prevHit && (id == 0 || id == 5 || id == 8) && m_lpEffectManagerProc[5] != nullptr && *wait == 0) {
      play(5, at, scale, COLOR(128, 80, 50, 128));
      *wait = kContactWait;
    } else if (*wait > 0 && m_bLureMoved != 0) {
      --*wait;
    }
    if (above > kContactClear) *wait = 0;
  };
  smoke(m_bHitAtari != 0, m_bPrevHitAtari != 0, m_wAtariID, m_CrossPos, &m_ushSmokeEffectWaitTimer, m_fUnderHitDistance);
  smoke(m_bSinkerHitAtari != 0, m_bPrevSinkerHitAtari != 0, m_wSinkerAtariID, m_SinkerCrossPos,
        &m_ushSinkerSmokeEffectWaitTimer, m_fUnderHitSinkerDistance);

  // Running effects follow the lure every frame, wherever it is.
  auto follow = [&](unsigned int slot, unsigned int instance, const POINT3D& at, bool faint) {
    EffectManagerProc* m = m_lpEffectManagerProc[slot];
    if (m == nullptr) return;
    MeshFrameScenesControllerProc* c = m->GetMFSCP(instance);
    if (c != nullptr) {
      c->SetBaseTrans(at.x, at.y, at.z);
      c->SetBaseRotate(angle.x, angle.y, angle.z);
    }
    if (!faint) return;
    MeshFrame* f = m->GetParentMeshFrame(instance);
    Material* mat = f != nullptr && f->m_lpMesh != nullptr ? f->m_lpMesh->GetMaterial() : nullptr;
    if (mat != nullptr) {
      mat->m_color.a = 64;
      mat->m_bModifiedDL = 1;
    }
  };
  if (IsPopper(kind)) {
    follow(0, 0, eye, false);
    follow(6, 0, eye, false);
  } else if (IsPencil(kind)) {
    follow(3, 0, eye, false);
  } else if (IsSwisher(kind) || IsBuzz(kind) || IsSpinner(kind)) {
    MeshFrame* front = IsSwisher(kind) ? static_cast<MeshFrame*>(m_smpDoubleSwisherFrontPropellerMeshFrame.get())
                       : IsBuzz(kind)  ? static_cast<MeshFrame*>(m_smpBuzzBaitPropellerMeshFrame.get())
                                       : static_cast<MeshFrame*>(m_smpSpinnerBaitBladeMeshFrame2.get());
    const POINT3D frontPos = atSurface(front);
    follow(1, 0, frontPos, false);
    follow(7, 0, frontPos, true);
    follow(7, 1, frontPos, true);
    if (IsSwisher(kind)) {
      const POINT3D backPos = atSurface(m_smpDoubleSwisherBackPropellerMeshFrame);
      follow(2, 0, backPos, false);
      follow(8, 0, backPos, true);
      follow(8, 1, backPos, true);
    }
  }
}

void LureOperatorProc::SetLureHitObstacleSE() {
  const unsigned int kind = m_nLureKind;
  const bool sounding = kind < LK_SOFTBAIT_START || m_nRigKind == RK_JIGHEAD_RIG || m_nRigKind == RK_TEXAS_RIG;
  if (m_bHitAtari != 0 && m_bPrevHitAtari == 0 && sounding && m_ushLureHitObstacleTimer == 0) {
    const LureMotion::LURE_MOTION_KIND motion =
        m_smpLureMotion != nullptr ? m_smpLureMotion->GetLureMotionKind() : LureMotion::LMK_NORMAL_STAY;
    int code = 0x1015;
    if (motion == LureMotion::LMK_STRUCTURE_CONTACT) {
      code = 0x1014;
    } else if (IsSpinner(kind) && (motion == LureMotion::LMK_FALLING || motion == LureMotion::LMK_TO_LANDING)) {
      code = 0x104D;
    }
    LureSdSet(code);
    m_ushLureHitObstacleTimer = kContactWait;
  } else if (m_ushLureHitObstacleTimer > 0 && m_bLureMoved != 0) {
    --m_ushLureHitObstacleTimer;
  }
  if (m_fUnderHitDistance > kContactClear) m_ushLureHitObstacleTimer = 0;
}

void LureOperatorProc::SetLureSoundEffect() {
  const unsigned int kind = m_nLureKind;
  const bool moving = m_fLureMoveValue > kMovingValue;
  if (IsCrank(kind)) {
    if (moving && m_bLureMoved != 0) {
      if (m_bLureRetreiveSE == 0 && m_bEnableSetLureSoundEffect != 0) {
        LureSdSet(0x1016);
        m_bLureRetreiveSE = 1;
      }
    } else {
      FadeoutSerialLureSE();
    }
    return;
  }
  if (!IsSwisher(kind) && !IsBuzz(kind) && !IsSpinner(kind)) return;
  const float s = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  const float y = m_smpMeshFrame != nullptr ? m_smpMeshFrame->t.y : 0.0f;
  if (s - kSurfaceBand <= y && y <= s + kSurfaceBand && moving) {
    if (m_bLureRetreiveSE == 0 && m_bEnableSetLureSoundEffect != 0) {
      LureSdSet(0x101E);
      m_bLureRetreiveSE = 1;
    }
  } else {
    FadeoutSerialLureSE();
  }
  if (!IsSpinner(kind)) return;
  if (moving && m_bLureMoved != 0) {
    if (m_bLureRetreiveSE2 == 0 && m_bEnableSetLureSoundEffect != 0) {
      LureSdSet(0x1017);
      m_bLureRetreiveSE2 = 1;
    }
  } else {
    FadeoutSerialLureSE2();
  }
}

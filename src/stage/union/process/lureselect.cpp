// The lure-select preview: the chosen lure with its rig on the preview
// camera, playing its motion, hooks hanging from their eyes, propellers
// turning, and short lines joining rod side, sinker, beads, swivel and hook
// the way the rig is tied. Its frames and motions are its own, apart from
// the lure in the water.
//
// Ours: the preview lure's motion is the one its frame carries (the frame
// is where the lure's motion is attached); without one the lure's body
// frame stands for joint 1. The far eyes of swivel and bullet sinker are
// the given position plus the frame's local offset turned into the world
// (no translation): the line then ends at the far end of the part.
#include <cmath>

#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/calc.h"
#include "system/motion.h"
#include "system/motionex.h"

namespace {

constexpr float kHalfTurn = 3.14159265358979f;
// The preview's propellers turn 12° a frame: a full turn in 30 frames.
constexpr float kPreviewPropellerStep = 0.20943952f;
constexpr float kPreviewLineLength = 0.1f;

POINT3D Translation(const MeshFrame* f) {
  if (f == nullptr) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  return POINT3D(f->m_mtx.m_element[3][0], f->m_mtx.m_element[3][1], f->m_mtx.m_element[3][2], 1.0f);
}

// The world matrices of a preview frame's tree: its top frame below the
// scene root is updated.
void UpdateTree(MeshFrame* f) {
  if (f == nullptr) return;
  MeshFrame* top = f;
  while (top->GetParent() != nullptr && top->GetParent() != MeshFrame::GetRoot()) top = top->GetParent();
  top->Update();
}

// The local offset carried into the world by the frame's rotation and
// scale, added to pos.
POINT3D FarEye(const MeshFrame* f, const POINT3D& pos, float offsetY) {
  if (f == nullptr) return pos;
  float v[4] = {0.0f, offsetY, 0.0f, 0.0f};
  Matrix m = f->m_mtx;
  m.m_element[3][0] = m.m_element[3][1] = m.m_element[3][2] = 0.0f;
  m.MulMatrixVect(v);
  return POINT3D(pos.x + v[0], pos.y + v[1], pos.z + v[2], 1.0f);
}

}  // namespace

POINT3D LureOperatorProc::CalcSelectLurePositionbyLureMatrix(POINT3D Trans) {
  MeshFrame* lure = m_smpSelectLureMeshFrame;
  if (lure == nullptr) return Trans;
  const unsigned int kind = m_nLureKind;
  const bool sideways = kind == LK_JIGGING_BAIT_N || kind == LK_JIGGING_BAIT_A || kind >= LK_SOFTBAIT_START;
  Matrix joint;
  const Motion* motion = lure->GetMotion();
  const Matrix* j1 = motion != nullptr ? motion->GetJointMatrix(1) : nullptr;
  if (j1 != nullptr) joint = *j1;
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(sideways ? -kHalfTurn / 2.0f : -kHalfTurn);
  joint.MulMatrixMatrix(&yaw);
  UpdateTree(lure);
  Matrix m;
  m.DuplicateMatrix(&lure->m_mtx);
  m.MulMatrixMatrix(&joint);
  const float t[3] = {Trans.x, Trans.y, Trans.z};
  Matrix tr;
  tr.CreateTransposedTranslateMatrix(t);
  m.MulMatrixMatrix(&tr);
  return POINT3D(m.m_element[3][0], m.m_element[3][1], m.m_element[3][2], 1.0f);
}

void LureOperatorProc::CalcSelectLureHookPosition() {
  if (m_smpLureModelCreator == nullptr) return;
  for (unsigned int n = 0; n < m_nLureHookNum && n < 3; ++n) {
    if (m_asmpSelectLureHookMeshFrame[n] != nullptr) {
      m_asmpSelectLureHookMeshFrame[n]->t = CalcSelectLurePositionbyLureMatrix(m_smpLureModelCreator->GetHookPos(n));
    }
  }
}

void LureOperatorProc::CalcSelectLureHookRotation() {
  for (unsigned int n = 0; n < m_nLureHookNum && n < 3; ++n) {
    MeshFrame* hook = m_asmpSelectLureHookMeshFrame[n];
    if (hook == nullptr) continue;
    if (m_bSelectLureSpecialFlag != 0) {
      hook->r = m_SpecialHookRotation[n];
    } else if (m_smpSelectLureMeshFrame != nullptr) {
      hook->r.y = m_smpSelectLureMeshFrame->r.y;
    }
  }
}

POINT3D LureOperatorProc::GetSelectLureSwivelAnotherEyePos(POINT3D SwivelPos) {
  return FarEye(m_smpSelectLureSwivelMeshFrame, SwivelPos, 0.16f);
}

POINT3D LureOperatorProc::GetSelectLureBulletSinkerAnotherEyePos(POINT3D SinkerPos) {
  return FarEye(m_smpSelectLureRigMeshFrame, SinkerPos, 0.21f);
}

void LureOperatorProc::ControlLureSelect() {
  MeshFrame* lure = m_smpSelectLureMeshFrame;
  if (m_bSelectLureMotionStop == 0) {
    if (lure != nullptr) {
      auto* motion = dynamic_cast<MotionEx*>(lure->GetMotion());
      // A rig in the shop or tackle box rests: its motion only starts over
      // from its first frame.
      if (motion != nullptr && (m_bShopOrTackleBoxRigFlag == 0 || motion->GetFrameCtr() == 0.0f)) {
        motion->Repeat(false, true);
      }
    }
    for (auto& m : m_asmpSelectLureHookMotion) {
      if (m != nullptr) m->PlayMotion(true, false);
    }
    for (LureAppendMotion* m : {m_smpSelectLureBuzzBaitPropellerMotion.get(), m_smpSelectLureSpinnerBaitBlade1Motion.get(),
                                m_smpSelectLureSpinnerBaitBlade2Motion.get()}) {
      if (m != nullptr) m->PlayMotion(true, false);
    }
    if (m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame != nullptr) {
      m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame->r.z += kPreviewPropellerStep;
      RoundAngleElement(&m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame->r.z);
    }
    if (m_smpSelectLureDoubleSwisherBackPropellerMeshFrame != nullptr) {
      m_smpSelectLureDoubleSwisherBackPropellerMeshFrame->r.z -= kPreviewPropellerStep;
      RoundAngleElement(&m_smpSelectLureDoubleSwisherBackPropellerMeshFrame->r.z);
    }
  }
  CalcSelectLureHookPosition();
  CalcSelectLureHookRotation();
  for (unsigned int n = 0; n < m_nLureHookNum && n < 3; ++n) {
    MeshFrame* hook = m_asmpSelectLureHookMeshFrame[n];
    if (hook != nullptr && lure != nullptr) {
      hook->s = POINT3D(m_HookScale.x * lure->s.x, m_HookScale.y * lure->s.y, m_HookScale.z * lure->s.z, 1.0f);
    }
  }
  UpdateTree(lure);
  for (MeshFrame* f : {m_smpSelectLureRigMeshFrame.get(), m_smpSelectLureBeadsMeshFrame.get(),
                       m_smpSelectLureSwivelMeshFrame.get(), static_cast<MeshFrame*>(m_smpSelectLureSoftLureHookMeshFrame.get())}) {
    UpdateTree(f);
  }

  // Where the rod-side line starts: a fixed point up and ahead of the
  // preview lure, turned with it.
  POINT3D base(0.0f, 0.0f, 0.0f, 1.0f);
  if (lure != nullptr) {
    Matrix rot = lure->m_mtx;
    rot.m_element[3][0] = rot.m_element[3][1] = rot.m_element[3][2] = 0.0f;
    rot.TransposeMatrix();
    float v[4] = {0.0f, 3.0f, 20.0f, 1.0f};
    rot.MulVectMatrix(v);
    base = POINT3D(v[0], v[1], v[2], 1.0f);
  }
  const POINT3D lurePos = Translation(lure);
  const POINT3D sinkerPos = Translation(m_smpSelectLureRigMeshFrame);
  const POINT3D beadsPos = Translation(m_smpSelectLureBeadsMeshFrame);
  const POINT3D swivelPos = Translation(m_smpSelectLureSwivelMeshFrame);
  POINT3D hookEye = Translation(m_smpSelectLureSoftLureHookMeshFrame);
  if ((m_nLureKind == LK_TUBE_N || m_nLureKind == LK_TUBE_A) && m_smpLureModelCreator != nullptr) {
    hookEye = CalcSelectLurePositionbyLureMatrix(m_smpLureModelCreator->GetTubeStraightHookEyePos());
  }

  Line* lines[4] = {m_smpSelectLureLine1, m_smpSelectLureLine2, m_smpSelectLureLine3, m_smpSelectLureLine4};
  auto show = [&](unsigned int i, const POINT3D& a, const POINT3D& b) {
    if (lines[i] == nullptr) return;
    lines[i]->SetStartEndPoint(a, b);
    lines[i]->SetLineLength(kPreviewLineLength);
  };
  auto off = [&](unsigned int i) {
    if (lines[i] != nullptr) lines[i]->Enable(false);
  };
  if (m_bEnableSelectLureLine == 0) {
    for (unsigned int i = 0; i < 4; ++i) off(i);
    return;
  }
  const bool hasRig = m_smpSelectLureRigMeshFrame != nullptr;
  switch (m_nRigKind) {
    case RK_UNWEIGHTED_RIG:
      if (m_nLureKind >= LK_SOFTBAIT_START) {
        show(0, base, hookEye);
      } else {
        off(0);
      }
      off(1), off(2), off(3);
      break;
    case RK_JIGHEAD_RIG: {
      const POINT3D eye = m_smpLureModelCreator != nullptr
                              ? CalcSelectLurePositionbyLureMatrix(m_smpLureModelCreator->GetJigHeadHookEyePos())
                              : lurePos;
      show(0, base, eye);
      off(1), off(2), off(3);
      break;
    }
    case RK_TEXAS_RIG:
      show(0, beadsPos, hookEye);
      show(1, GetSelectLureBulletSinkerAnotherEyePos(sinkerPos), beadsPos);
      if (hasRig) show(2, base, sinkerPos);
      off(3);
      break;
    case RK_CAROLINA_RIG:
      show(0, GetSelectLureSwivelAnotherEyePos(swivelPos), hookEye);
      show(1, swivelPos, beadsPos);
      show(2, GetSelectLureBulletSinkerAnotherEyePos(sinkerPos), beadsPos);
      if (hasRig) show(3, base, sinkerPos);
      break;
    case RK_SPRIT_SHOT_RIG:
      show(0, sinkerPos, hookEye);
      if (hasRig) show(1, base, sinkerPos);
      off(2), off(3);
      break;
    case RK_DROP_SHOT_RIG:
      show(0, sinkerPos, hookEye);
      if (lure != nullptr) show(1, base, hookEye);
      off(2), off(3);
      break;
    default:
      for (unsigned int i = 0; i < 4; ++i) off(i);
      break;
  }
}

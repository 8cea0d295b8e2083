// The motion pass: during a soft bait's or rubber jig's action the lure
// (or, on the Texas, Carolina and split-shot rigs, the sinker ahead of it)
// is placed by the action's root path, laid out in the orientation and
// from the position the lure had when the action began.
#include <cmath>

#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

bool SinkerAhead(RIG_KIND rig) { return rig == RK_TEXAS_RIG || rig == RK_CAROLINA_RIG || rig == RK_SPRIT_SHOT_RIG; }

}  // namespace

void LureOperatorProc::CalcMotionPassParmInit() {
  m_BeginRotMatrix = m_RotationMatrix;
  MeshFrame* moved = SinkerAhead(m_nRigKind) ? m_smpRigMeshFrame.get() : m_smpMeshFrame.get();
  if (moved != nullptr) m_BeginTrans = moved->t;
}

void LureOperatorProc::CalcTransRotMotionPass(float fCtr) {
  const int num = m_nMotionPassFrameNum > 0 ? m_nMotionPassFrameNum : 1;
  const float last = static_cast<float>(num - 1);
  // A counter before the start (or not a number) holds the first frame: the
  // root path has no frame −1. The fraction comes from the counter as given,
  // so a counter past the end holds the last frame's pose.
  if (!(fCtr >= 0.0f)) fCtr = 0.0f;
  const float f = fCtr - std::trunc(fCtr);
  if (!(fCtr < last)) fCtr = last;
  const int i0 = static_cast<int>(std::trunc(fCtr));
  int i1 = static_cast<int>(std::trunc(fCtr + 1.0f));
  if (i1 > num - 1) i1 = num - 1;

  const POINT3D r0 = LureMotion::GetLureMotionPass(false, i0), r1 = LureMotion::GetLureMotionPass(false, i1);
  const POINT3D t0 = LureMotion::GetLureMotionPass(true, i0), t1 = LureMotion::GetLureMotionPass(true, i1);
  const float rot[3] = {(r0.x + f * (r1.x - r0.x)) * kDegToRad, (r0.y + f * (r1.y - r0.y)) * kDegToRad,
                        (r0.z + f * (r1.z - r0.z)) * kDegToRad};
  float tra[3] = {t0.x + f * (t1.x - t0.x), t0.y + f * (t1.y - t0.y), t0.z + f * (t1.z - t0.z)};

  MeshFrame* moved = SinkerAhead(m_nRigKind) ? m_smpRigMeshFrame.get() : m_smpMeshFrame.get();
  if (moved != nullptr) {
    tra[0] *= moved->s.x, tra[1] *= moved->s.y, tra[2] *= moved->s.z;
    Matrix path;
    path.CreateTransposedTranslateMatrix(tra);
    path.MulMatrixFromRight(&m_BeginRotMatrix);
    const float(*e)[4] = path.m_element;
    moved->t = POINT3D(m_BeginTrans.x + e[3][0], m_BeginTrans.y + e[3][1], m_BeginTrans.z + e[3][2], 1.0f);
  }
  if (m_smpMeshFrame != nullptr) {
    Matrix turn;
    turn.CreateTransposedXYZMatrix(rot);
    turn.MulMatrixFromRight(&m_BeginRotMatrix);
    m_smpMeshFrame->SetMatrix(&turn);
  }
}

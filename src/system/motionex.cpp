/*
 * Steps a motion's frame counter and poses it, in one call per frame, and can mix a second
 * motion's joint matrices into its own. The play calls share one order: move the counter, bring it
 * into range, decode the pose, build the matrices. An object owns up to four further motions, so
 * copying clones that whole tree and destruction deletes it.
 */
#include "system/motionex.h"

MotionEx* MotionEx::Create(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize) {
  if (!CheckPair(ji, jiSize, md, mdSize)) return nullptr;
  return new MotionEx(ji, md);
}

MotionEx::MotionEx(JOINTINFO* ji, MOTION_DATA* md)
    : Motion(ji, md),
      m_fFrameRate(1.0f),
      m_nState(0),
      m_lpInterMotion(nullptr),
      m_fInterFrameCtr(0.0f),
      m_fInterRate(0.0f),
      m_lpBlendMotion(nullptr),
      m_fBlendFrameCtr(0.0f),
      m_fBlendRate(0.0f),
      m_nAdjustFramePosState(0),
      m_adjustFramePosSvTrans(0.0f, 0.0f, 0.0f, 1.0f),
      m_adjustVect(0.0f, 0.0f, 0.0f, 1.0f),
      m_fAdjustFramePosCtr(0.0f),
      m_lpMorphMotion(nullptr),
      m_fMorphFrameCtr(0.0f),
      m_fMorphRate(0.0f),
      m_lpQuatPlayMotion(nullptr) {}

// Delegating first leaves the four owned pointers null, so the DeleteOwned inside the assignment
// has nothing stale to delete.
MotionEx::MotionEx(const MotionEx& other) : MotionEx(other.m_lpJointInfo, other.m_lpMD) { *this = other; }

MotionEx::~MotionEx() { DeleteOwned(); }

// The pointers are cleared because the object may live on after an assignment.
void MotionEx::DeleteOwned() {
  delete m_lpInterMotion;
  delete m_lpBlendMotion;
  delete m_lpMorphMotion;
  delete m_lpQuatPlayMotion;
  m_lpInterMotion = nullptr;
  m_lpBlendMotion = nullptr;
  m_lpMorphMotion = nullptr;
  m_lpQuatPlayMotion = nullptr;
}

MotionEx& MotionEx::operator=(const MotionEx& other) {
  if (this == &other) return *this;
  Motion::operator=(other);
  m_fFrameRate = other.m_fFrameRate;
  m_nState = other.m_nState;
  m_fInterFrameCtr = other.m_fInterFrameCtr;
  m_fInterRate = other.m_fInterRate;
  m_fBlendFrameCtr = other.m_fBlendFrameCtr;
  m_fBlendRate = other.m_fBlendRate;
  m_nAdjustFramePosState = other.m_nAdjustFramePosState;
  m_adjustFramePosSvTrans = other.m_adjustFramePosSvTrans;
  m_adjustVect = other.m_adjustVect;
  m_fAdjustFramePosCtr = other.m_fAdjustFramePosCtr;
  m_fMorphFrameCtr = other.m_fMorphFrameCtr;
  m_fMorphRate = other.m_fMorphRate;
  // Deep copies, made before ours go: the source's motions may hang below ours.
  Motion* inter = other.m_lpInterMotion != nullptr ? new Motion(*other.m_lpInterMotion) : nullptr;
  Motion* blend = other.m_lpBlendMotion != nullptr ? new Motion(*other.m_lpBlendMotion) : nullptr;
  MotionEx* morph = other.m_lpMorphMotion != nullptr ? new MotionEx(*other.m_lpMorphMotion) : nullptr;
  MotionEx* quat = other.m_lpQuatPlayMotion != nullptr ? new MotionEx(*other.m_lpQuatPlayMotion) : nullptr;
  // If other is our own morph motion, this deletes it, so nothing may read other from here on.
  DeleteOwned();
  m_lpInterMotion = inter;
  m_lpBlendMotion = blend;
  m_lpMorphMotion = morph;
  m_lpQuatPlayMotion = quat;
  return *this;
}

// Returns true when the counter had to be clamped; the matrices then keep the previous call's
// pose. AddFrameCtr doubles the step: with 31 frames and rate 1, counter 28 goes to 30 and is
// posed, and the next call reaches 32, is clamped to 30 and returns true.
bool MotionEx::Play(bool bEnableTrans, bool bEnableAddFrame) {
  if (bEnableAddFrame) AddFrameCtr(m_fFrameRate);
  if (SaturateFrameCtr(&m_fFrameCtr)) return true;
  CalcCurrentMotion(bEnableTrans);
  UpdateJoint();
  return false;
}

bool MotionEx::Reverse(bool bEnableTrans, bool bEnableAddFrame) {
  if (bEnableAddFrame) AddFrameCtr(-m_fFrameRate);
  if (SaturateFrameCtr(&m_fFrameCtr)) return true;
  CalcCurrentMotion(bEnableTrans);
  UpdateJoint();
  return false;
}

// Unlike Play, a wrap still builds a pose, so a loop has no call without fresh matrices.
bool MotionEx::Repeat(bool bEnableTrans, bool bEnableAddFrame) {
  if (bEnableAddFrame) AddFrameCtr(m_fFrameRate);
  const bool wrapped = RapAroundFrameCtr(&m_fFrameCtr);
  CalcCurrentMotion(bEnableTrans);
  UpdateJoint();
  return wrapped;
}

// Neither counter is moved here. The result goes into this motion's matrices only; its decoded
// pose stays unblended.
void MotionEx::QuatBlendPlay(bool bEnableTransA, Motion* lpBlendMotion, bool bEnableTransB, float fRate) {
  CalcCurrentMotion(bEnableTransA);
  UpdateJoint();
  if (lpBlendMotion == nullptr || lpBlendMotion == this) return;
  lpBlendMotion->CalcCurrentMotion(bEnableTransB);
  lpBlendMotion->UpdateJoint();
  unsigned int n = GetNumJoint();
  if (lpBlendMotion->GetNumJoint() < n) n = lpBlendMotion->GetNumJoint();
  // The ends are exact: a joint matrix built from an interpolated (not
  // quite unit) quaternion does not survive the trip through a quaternion
  // unchanged.
  if (!(fRate > 0.0f)) return;
  if (fRate >= 1.0f) {
    for (unsigned int i = 0; i < n; ++i) GetJointMatrix(i)->DuplicateMatrix(lpBlendMotion->GetJointMatrix(i));
    return;
  }
  const float keep = 1.0f - fRate;
  for (unsigned int i = 0; i < n; ++i) {
    Matrix* own = GetJointMatrix(i);
    const Matrix* other = lpBlendMotion->GetJointMatrix(i);
    Quaternion qa;
    Quaternion qb;
    qa.FromMatrix(own);
    qb.FromMatrix(other);
    float t[3];
    // Taken before ToMatrix writes over own. At rate 0.25, 4 and 8 give 4 * 0.75 + 8 * 0.25 = 5.
    for (int c = 0; c < 3; ++c) t[c] = own->m_element[3][c] * keep + other->m_element[3][c] * fRate;
    Quaternion q;
    q.Slerp(&qa, &qb, fRate);
    q.ToMatrix(own);
    own->m_element[3][0] = t[0];
    own->m_element[3][1] = t[1];
    own->m_element[3][2] = t[2];
  }
}

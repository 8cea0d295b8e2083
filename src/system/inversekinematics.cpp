/*
 * Solves a joint chain by rewriting the local rotations of a motion's current pose. Execute brings
 * the target into model space, then hands joint pairs to ExecuteParts, or a lone joint to
 * ExecuteOnePart; both finish in AimAt, which turns a joint so that the effector faces the target.
 * Carry and RotationBetween supply positions and orientations by walking up the parents, so each
 * step sees the rotations written by the one before. Blending toward the animated pose happens in
 * Execute, from copies taken before solving.
 */
#include "system/inversekinematics.h"

#include <cmath>

#include "system/calc.h"
#include "system/motion.h"

namespace {

// Below this a length counts as zero: the direction it would give is noise.
constexpr float kTinyLength = 1.0e-6f;
constexpr float kNormaliseLimit = 1.0e-9f;

float Length(const POINT3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The negated test also catches a NaN length, so such a quaternion is left as it is.
void NormaliseInPlace(Quaternion* q) {
  const float len = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  if (!(len >= kNormaliseLimit)) return;
  q->x /= len;
  q->y /= len;
  q->z /= len;
  q->w /= len;
}

bool Finite(const POINT3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A direction perpendicular to v (v not zero).
POINT3D Perpendicular(const POINT3D& v) {
  POINT3D out;
  CalcCrossProduct(&out, v, POINT3D(1.0f, 0.0f, 0.0f));
  // The x axis gives no cross product when v lies along it: for v = (2, 0, 0) the first result is
  // 0, below 2e-6, and the y axis yields a vector along z.
  if (Length(out) < kTinyLength * Length(v)) CalcCrossProduct(&out, v, POINT3D(0.0f, 1.0f, 0.0f));
  return out;
}

}  // namespace

// Starts out invalid and becomes valid only after the last check, so an early return leaves an
// empty chain and a world target. The solver keeps pointers into the motion's joint info and pose,
// and is usable only while those stay in place.
InverseKinematics::InverseKinematics(Motion* motion, const unsigned int* chain, unsigned int numChain,
                                     unsigned int effector, const POINT3D& posEffector, unsigned int jntTarget,
                                     const POINT3D& posTarget, float rateBlend)
    : m_mtxModel(),
      m_pJointInfo(motion != nullptr ? motion->GetJointInfo() : nullptr),
      m_aQuaternion(motion != nullptr ? motion->GetCurrentFrameData()->m_quatArray : nullptr),
      m_aTranslate(motion != nullptr ? motion->GetCurrentFrameData()->m_fTransArray : nullptr),
      m_numChain(0),
      m_aChain{},
      m_effector(effector),
      m_posEffector(posEffector),
      m_jntTarget(kWorldTarget),
      m_posTarget(posTarget),
      m_fRateBlend(0.0f),
      m_vecLocalTarget(),
      m_bValid(false) {
  for (POINT3D& axis : m_aAxis) axis = POINT3D(0.0f, 0.0f, 1.0f);
  SetRateBlend(rateBlend);
  if (motion == nullptr || chain == nullptr || numChain < 1 || numChain > kMaxChain) return;
  const uint32_t n = NumBone();
  for (unsigned int i = 0; i < numChain; ++i) {
    if (chain[i] >= n) return;
    // Bones may lie between two chain joints. A repeated joint is refused, because a bone is not
    // its own ancestor.
    if (i > 0 && !IsAncestor(chain[i - 1], chain[i])) return;
  }
  if (effector >= n) return;
  if (effector != chain[numChain - 1] && !IsAncestor(chain[numChain - 1], effector)) return;
  if (jntTarget != kWorldTarget && jntTarget >= n) return;
  m_jntTarget = jntTarget;
  for (unsigned int i = 0; i < numChain; ++i) m_aChain[i] = chain[i];
  m_numChain = numChain;
  m_bValid = true;
}

// A joint target is stored as joint and offset, and Execute resolves it against the pose of that
// moment, so it follows the joint.
bool InverseKinematics::SetTarget(unsigned int jntTarget, const POINT3D& posTarget) {
  if (m_pJointInfo == nullptr || (jntTarget != kWorldTarget && jntTarget >= NumBone())) return false;
  m_jntTarget = jntTarget;
  m_posTarget = posTarget;
  return true;
}

void InverseKinematics::SetAxis(unsigned int i, const POINT3D& axis) {
  if (i < kMaxChain - 1) m_aAxis[i] = axis;
}

void InverseKinematics::SetRateBlend(float rate) {
  // NaN fails both comparisons and becomes 0, which makes Execute leave the pose alone.
  m_fRateBlend = rate > 1.0f ? 1.0f : (rate >= 0.0f ? rate : 0.0f);
}

uint32_t InverseKinematics::NumBone() const { return static_cast<uint32_t>(m_pJointInfo->numBone); }

uint32_t InverseKinematics::Parent(uint32_t b) const { return Motion::ParentOf(m_pJointInfo, b); }

bool InverseKinematics::IsAncestor(uint32_t ancestor, uint32_t b) const {
  // Parents precede their children, so the walk ends.
  for (uint32_t p = Parent(b); p != Motion::kNoParent; p = Parent(p)) {
    if (p == ancestor) return true;
  }
  return false;
}

// Each pass moves p from b's frame to its parent's. With b equal to stop, p comes back unchanged;
// given the origin, the result is the position of b itself.
POINT3D InverseKinematics::Carry(POINT3D p, uint32_t b, uint32_t stop) const {
  while (b != stop && b != Motion::kNoParent) {
    p = m_aQuaternion[b].Transform(p);
    p.x += m_aTranslate[b][0];
    p.y += m_aTranslate[b][1];
    p.z += m_aTranslate[b][2];
    b = Parent(b);
  }
  return p;
}

Quaternion InverseKinematics::ParentRotation(uint32_t b) const {
  return RotationBetween(b, Motion::kNoParent);
}

Quaternion InverseKinematics::RotationBetween(uint32_t from, uint32_t to) const {
  Quaternion q;
  // Starts at the parent, so the rotation of `from` is left out, and so is that of `to`. Each
  // further parent multiplies on the right, because it applies later.
  for (uint32_t p = Parent(from); p != to && p != Motion::kNoParent; p = Parent(p)) q = q * m_aQuaternion[p];
  return q;
}

bool InverseKinematics::Execute() {
  if (!m_bValid || m_numChain == 0 || m_fRateBlend == 0.0f) return false;
  if (m_jntTarget == kWorldTarget) {
    // Carry yields model-space positions, so a world target goes through the inverse model matrix.
    // A singular matrix ends the solve before any rotation is written.
    Matrix inverse = m_mtxModel;
    if (!inverse.InverseMatrix()) return false;
    float v[4] = {m_posTarget.x, m_posTarget.y, m_posTarget.z, 1.0f};
    inverse.MulMatrixVect(v);
    m_vecLocalTarget = POINT3D(v[0], v[1], v[2], 1.0f);
  } else {
    m_vecLocalTarget = Carry(m_posTarget, m_jntTarget, Motion::kNoParent);
  }
  if (!Finite(m_vecLocalTarget)) return false;
  const bool blend = m_fRateBlend < 1.0f;

  if (m_numChain == 1) {
    const uint32_t j = m_aChain[0];
    // Copied first, because the solve overwrites the rotation in place.
    const Quaternion animated = m_aQuaternion[j];
    const bool result = ExecuteOnePart(j);
    if (blend) {
      const Quaternion solved = m_aQuaternion[j];
      m_aQuaternion[j].Slerp(&animated, &solved, m_fRateBlend);
    }
    return result;
  }

  // A chain of four tries joints (2, 3), then (1, 2), then (0, 1), stopping at the first pair that
  // reaches.
  unsigned int i = m_numChain - 2;
  Quaternion animatedNear = m_aQuaternion[m_aChain[i]];
  Quaternion animatedFar = m_aQuaternion[m_aChain[i + 1]];
  bool reachable = false;
  for (;;) {
    reachable = ExecuteParts(m_aChain[i], m_aChain[i + 1], m_aAxis[i]);
    if (reachable || i == 0) break;
    // The far joint of a failed pair is finished and gets its blend now. The near one waits, since
    // it is the far joint of the next pair.
    if (blend) {
      const Quaternion solved = m_aQuaternion[m_aChain[i + 1]];
      m_aQuaternion[m_aChain[i + 1]].Slerp(&animatedFar, &solved, m_fRateBlend);
    }
    --i;
    // Reuses the saved copy: the pose already holds the solved rotation for this joint, and
    // blending from that would lose the animated one.
    animatedFar = animatedNear;
    animatedNear = m_aQuaternion[m_aChain[i]];
  }
  if (blend) {
    const Quaternion solvedNear = m_aQuaternion[m_aChain[i]];
    const Quaternion solvedFar = m_aQuaternion[m_aChain[i + 1]];
    m_aQuaternion[m_aChain[i]].Slerp(&animatedNear, &solvedNear, m_fRateBlend);
    m_aQuaternion[m_aChain[i + 1]].Slerp(&animatedFar, &solvedFar, m_fRateBlend);
  }
  return reachable;
}

bool InverseKinematics::ExecuteOnePart(unsigned int jnt) {
  if (!m_bValid || jnt >= NumBone() || (m_effector != jnt && !IsAncestor(jnt, m_effector))) return false;
  const POINT3D position = Carry(POINT3D(), jnt, Motion::kNoParent);
  const Quaternion parent = ParentRotation(jnt);
  // The conjugate undoes the parents' rotation, giving the target in the orientation AimAt
  // expects.
  const POINT3D target = parent.Conjugate().Transform(SubPoint3D(m_vecLocalTarget, position));
  AimAt(jnt, target);
  return false;
}

void InverseKinematics::AimAt(uint32_t jnt, const POINT3D& target) {
  // The effector relative to the joint, in the parent frame's orientation.
  const POINT3D effector = m_aQuaternion[jnt].Transform(Carry(m_posEffector, m_effector, jnt));
  if (Length(effector) < kTinyLength || Length(target) < kTinyLength) return;
  Quaternion arc;
  arc.RotationArc(effector, target);
  Quaternion q = m_aQuaternion[jnt] * arc;
  // Keeps the stored rotation at unit length, which the conjugates used as inverses depend on.
  NormaliseInPlace(&q);
  m_aQuaternion[jnt] = q;
}

// Sets the bend at jnt1 first, which fixes the effector's distance from jnt0, and then swings
// jnt0. Even an unreachable target is aimed at.
bool InverseKinematics::ExecuteParts(unsigned int jnt0, unsigned int jnt1, const POINT3D& axis1) {
  if (!m_bValid || jnt0 >= NumBone() || jnt1 >= NumBone() || !IsAncestor(jnt0, jnt1) ||
      (m_effector != jnt1 && !IsAncestor(jnt1, m_effector))) {
    return false;
  }
  const POINT3D root = Carry(POINT3D(), jnt0, Motion::kNoParent);
  const Quaternion quatChain0 = ParentRotation(jnt0);
  // jnt1 seen from jnt0, and the effector seen from jnt1, each in the
  // nearer joint's own frame.
  const POINT3D vecChain0 = Carry(POINT3D(), jnt1, jnt0);
  const POINT3D vecChain1 = Carry(m_posEffector, m_effector, jnt1);
  const POINT3D vecTarget = quatChain0.Conjugate().Transform(SubPoint3D(m_vecLocalTarget, root));

  const float a = Length(vecChain0);
  const float b = Length(vecChain1);
  const float target2 = vecTarget.x * vecTarget.x + vecTarget.y * vecTarget.y + vecTarget.z * vecTarget.z;
  bool reachable = true;
  float cosChain1 = 1.0f;
  if (a < kTinyLength || b < kTinyLength) {
    // A link of no length has no direction to bend: the far joint stays.
    reachable = false;
  } else {
    // Cosine of the bend away from straight. With a = 3 and b = 4, a target at distance 5 gives 0,
    // a right angle; distance 7 gives 1, straight; distance 8 gives 39 / 24, out of reach.
    cosChain1 = (target2 - a * a - b * b) / (2.0f * a * b);
    if (cosChain1 < -1.0f) {
      cosChain1 = -1.0f;
      reachable = false;
    } else if (cosChain1 > 1.0f) {
      cosChain1 = 1.0f;
      reachable = false;
    } else if (!(cosChain1 >= -1.0f)) {  // NaN
      cosChain1 = 1.0f;
      reachable = false;
    }
    Quaternion quatChain1New;
    // Lines the second link up with the first: the straight pose, kept when the target is out of
    // reach.
    quatChain1New.RotationArc(vecChain1, vecChain0);
    if (reachable) {
      POINT3D side;
      // The two cross products keep the part of axis1 perpendicular to the link. The result grows
      // with b squared, hence the scaled threshold; an axis along the link is replaced by some
      // perpendicular one.
      CalcCrossProduct(&side, vecChain1, axis1);
      POINT3D axis;
      CalcCrossProduct(&axis, side, vecChain1);
      if (Length(axis) < kTinyLength * b * b) axis = Perpendicular(vecChain1);
      Quaternion bend;
      bend.FromAxisRadian(axis, std::acos(cosChain1));
      quatChain1New = bend * quatChain1New;
    }
    // quatChain1New takes jnt1's frame to jnt0's; the bones between them
    // (if any) take their share after jnt1's own rotation.
    Quaternion q1 = quatChain1New * RotationBetween(jnt1, jnt0).Conjugate();
    NormaliseInPlace(&q1);
    m_aQuaternion[jnt1] = q1;
  }

  // With jnt1's new rotation, jnt0 turns the effector onto the target.
  AimAt(jnt0, vecTarget);
  return reachable;
}

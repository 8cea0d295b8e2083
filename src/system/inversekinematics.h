#pragma once
// Inverse kinematics: bends a chain of up to five joints of a motion's
// skeleton so that an effector point (fixed in one bone) reaches a target.
// A Motion owns its solvers (AttachIK) and, with its solvers on, runs them
// in order at the start of UpdateJoint, after the pose was interpolated and
// before the joint matrices are built. A solver edits the local rotations of
// the motion's current pose in place; translations never change.
//
// Frames chain as in the joint update: a point p in bone b's frame is
// b's rotation applied to p, plus b's translation, in b's parent's frame.
// Rotations compose in row-vector order (Quaternion: a * b applies a first),
// so the rotation from a bone's frame to the model is its own rotation times
// its parent's, and so on up to the root.
//
// Longer chains are solved pair by pair from the tip toward the root: each
// pair is bent by the law of cosines about its preferred axis so that the
// effector lies at the target's distance, then its first joint turns the
// effector onto the target. A pair that cannot reach (the target beyond
// a + b or nearer than |a - b|) is left straight, pointing at the target,
// and the next pair toward the root is tried. Zero-length links, an
// effector on its joint and a target on a joint leave the rotations they
// cannot aim unchanged instead of producing NaN.
#include <cstdint>

#include "system/heap.h"
#include "system/matrix.h"
#include "system/quaternion.h"
#include "system/type.h"

class Motion;
struct JOINTINFO;

class InverseKinematics : public HeapObject {
 public:
  static constexpr unsigned int kMaxChain = 5;
  static constexpr unsigned int kWorldTarget = 0xFFFFFFFFu;

  // A solver on motion's skeleton and current pose. The chain (root first)
  // must have 1 to 5 joints, each a proper ancestor of the next; the
  // effector bone must be the last chain joint or one of its descendants;
  // the target joint must be a bone or kWorldTarget. A bad chain makes an
  // invalid solver (IsValid false, no chain) that Motion::AttachIK refuses.
  // The bend axes start as (0, 0, 1), the model matrix as the identity and
  // the blend rate is clamped to 0..1.
  InverseKinematics(Motion* motion, const unsigned int* chain, unsigned int numChain, unsigned int effector,
                    const POINT3D& posEffector, unsigned int jntTarget, const POINT3D& posTarget,
                    float rateBlend = 1.0f);
  virtual ~InverseKinematics() = default;
  InverseKinematics(const InverseKinematics&) = delete;
  InverseKinematics& operator=(const InverseKinematics&) = delete;

  bool IsValid() const { return m_bValid; }
  // False (nothing changed) for a joint that is neither a bone nor kWorldTarget.
  bool SetTarget(unsigned int jntTarget, const POINT3D& posTarget);
  void SetModelMatrix(const Matrix& model) { m_mtxModel = model; }
  // The preferred bend axis of pair i (i < 4), in the frame of the pair's
  // second joint.
  void SetAxis(unsigned int i, const POINT3D& axis);
  void SetRateBlend(float rate);

  // Solves; true when the target was reachable. Nothing changes with no
  // chain or a blend rate of 0.
  bool Execute();
  // Turns joint jnt so that the effector points at the target; always false.
  bool ExecuteOnePart(unsigned int jnt);
  // Solves the pair (jnt0, jnt1); true when the target was reachable.
  bool ExecuteParts(unsigned int jnt0, unsigned int jnt1, const POINT3D& axis1);

  Matrix m_mtxModel;
  const JOINTINFO* m_pJointInfo;
  Quaternion* m_aQuaternion;
  float (*m_aTranslate)[3];
  unsigned int m_numChain;
  unsigned int m_aChain[kMaxChain];
  POINT3D m_aAxis[kMaxChain - 1];
  unsigned int m_effector;
  POINT3D m_posEffector;
  unsigned int m_jntTarget;
  POINT3D m_posTarget;
  float m_fRateBlend;
  POINT3D m_vecLocalTarget;

 private:
  uint32_t NumBone() const;
  uint32_t Parent(uint32_t b) const;
  bool IsAncestor(uint32_t ancestor, uint32_t b) const;
  // p, given in bone b's frame, carried up to the frame of bone `stop`
  // (kWorldTarget: the model).
  POINT3D Carry(POINT3D p, uint32_t b, uint32_t stop) const;
  // Turns joint jnt (composing an arc after its rotation) so that the
  // effector points along target, given relative to the joint in its
  // parent frame's orientation; nothing when either has no length.
  void AimAt(uint32_t jnt, const POINT3D& target);
  // The rotation from b's parent's frame to the model.
  Quaternion ParentRotation(uint32_t b) const;
  // The rotation from `from`'s parent's frame to `to`'s frame (to an ancestor of from).
  Quaternion RotationBetween(uint32_t from, uint32_t to) const;

  bool m_bValid;
};

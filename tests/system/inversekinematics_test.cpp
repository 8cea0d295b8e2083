// Inverse kinematics on a straight five-bone leg (base, hip, knee, ankle,
// toe along +x below a raised hip): reachable targets are met, targets
// beyond reach or too near leave the pair straight and hand over to the
// next pair, the blend rate slerps, degenerate links stay finite, and bad
// chains are refused.
#include "system/inversekinematics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/motionwriter.h"
#include "system/motion_testutil.h"

namespace {

using motiontest::ExpectQuatEq;
using motiontest::MotionTest;
using motiontest::OwnedBlock;

// These are positions in the list that Leg() returns, with the base at 0. Reordering that list
// means changing these too.
constexpr unsigned kHip = 1, kKnee = 2, kAnkle = 3, kToe = 4;

// Each offset is relative to the parent bone, so the default rest pose puts the hip at (0,1,0),
// the knee at (1,1,0), the ankle at (3,1,0) and the toe at (4,1,0). kneeLength is the hip-to-knee
// distance; with the knee-to-ankle length of 2 it gives a hip-knee pair a = 1 and b = 2.
std::vector<tools::BoneSpec> Leg(float kneeLength = 1.0f) {
  return {
      {"base", -1, -1, {0, 0, 0}},        {"hip", 0, -1, {0, 1, 0}},  {"knee", 1, -1, {kneeLength, 0, 0}},
      {"ankle", 2, -1, {2, 0, 0}},        {"toe", 3, -1, {1, 0, 0}},
  };
}

// A leg and a one-key rest pose (identity rotations), played at frame 0.
struct LegMotion {
  // Members are destroyed in reverse order of declaration, so motion goes before the two blocks it
  // was created from. Keep skel and md declared above it.
  explicit LegMotion(float kneeLength = 1.0f) : skel(tools::WriteJointInfo("leg", Leg(kneeLength))) {
    tools::MotionSpec spec;
    spec.label = "rest";
    spec.keys = {0};
    // One rotation for each of the five bones; an angle of 0 about x is the identity. A bone added
    // to Leg() needs an entry here.
    spec.rotations = {std::vector<tools::AxisAngle>(5, tools::AxisAngle{1, 0, 0, 0})};
    md = OwnedBlock(tools::WriteMotionData(spec));
    motion.reset(MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()));
    motion->CalcCurrentMotion(false);
  }
  // The matrices are for row vectors, so the position sits in row 3. Tests call UpdateJoint()
  // between Execute() and this read, so that the matrices follow the solved quaternions.
  POINT3D Joint(unsigned i) const {
    const float (*e)[4] = motion->GetJointMatrix(i)->m_element;
    return POINT3D(e[3][0], e[3][1], e[3][2]);
  }
  // Points into the live pose: writes through it change what the solver starts from, and Execute()
  // changes what it shows.
  Quaternion* Pose() { return motion->GetCurrentFrameData()->m_quatArray; }
  OwnedBlock skel;
  OwnedBlock md;
  std::unique_ptr<MotionEx> motion;
};

float Dist(const POINT3D& a, const POINT3D& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Whether b lies on the ray from a through c.
void ExpectOnRay(const POINT3D& a, const POINT3D& b, const POINT3D& c, const std::string& what) {
  // Comparing unit vectors rather than testing for collinearity makes a point behind a fail. If b
  // or c coincides with a, the division yields NaN and the expectation fails, so callers need
  // distinct points.
  const float ab = Dist(a, b), ac = Dist(a, c);
  EXPECT_NEAR((b.x - a.x) / ab, (c.x - a.x) / ac, 1e-4f) << what;
  EXPECT_NEAR((b.y - a.y) / ab, (c.y - a.y) / ac, 1e-4f) << what;
  EXPECT_NEAR((b.z - a.z) / ab, (c.z - a.z) / ac, 1e-4f) << what;
}

TEST_F(MotionTest, ReachableTargetsAreMet) {
  const unsigned chain[] = {kHip, kKnee};
  const POINT3D hip(0, 1, 0);
  // Targets from the hip at distances between |a - b| = 1 and a + b = 3.
  const POINT3D offsets[] = {{0, 0, 2},      {1, 1, 1},      {-1, 2, 0.5f}, {0.5f, -1.5f, 1},
                             {2.9f, 0, 0.1f}, {1.1f, 0, 0},   {0, -2.5f, 0}, {-0.3f, 0.4f, -2.6f}};
  // The offsets run from 1.1 to about 2.902 long, close to both limits. (1.1, 0, 0) lies along the
  // straight leg itself, so hip, knee and target give no bend plane. The leg is rebuilt for each
  // target because solving overwrites its pose.
  for (const POINT3D& o : offsets) {
    LegMotion leg;
    const POINT3D target(hip.x + o.x, hip.y + o.y, hip.z + o.z);
    InverseKinematics ik(leg.motion.get(), chain, 2, kAnkle, POINT3D(0, 0, 0), InverseKinematics::kWorldTarget, target);
    ASSERT_TRUE(ik.IsValid());
    EXPECT_TRUE(ik.Execute()) << o.x << "," << o.y << "," << o.z;
    leg.motion->UpdateJoint();
    EXPECT_LT(Dist(leg.Joint(kAnkle), target), 1e-4f) << o.x << "," << o.y << "," << o.z;
    EXPECT_NEAR(Dist(leg.Joint(kHip), leg.Joint(kKnee)), 1.0f, 1e-5f);  // bones keep their lengths
  }
}

TEST_F(MotionTest, TargetsAtOrBeyondReachOrTooNearLeaveThePairStraight) {
  const unsigned chain[] = {kHip, kKnee};
  const POINT3D hip(0, 1, 0);
  struct Case {
    const char* what;
    POINT3D target;
    bool reachable;
    POINT3D ankle;  // where the straight pair puts the effector
  };
  // Lengths 1 and 2 reach 3 at most and 1 at least. A distance of exactly 3 counts as met. At 0.5
  // or 0.6 the target is too near, and the pair still stretches its full 3 toward it: from y = 1
  // straight up, the ankle lands at y = 4.
  const Case cases[] = {
      {"exactly at reach", {0, 1, 3}, true, {0, 1, 3}},
      {"beyond reach", {0, 1, 5}, false, {0, 1, 3}},
      {"nearer than |a - b|", {0.5f, 1, 0}, false, {3, 1, 0}},
      {"nearer, aside", {0, 1.6f, 0}, false, {0, 4, 0}},
  };
  for (const Case& c : cases) {
    LegMotion leg;
    InverseKinematics ik(leg.motion.get(), chain, 2, kAnkle, POINT3D(0, 0, 0), InverseKinematics::kWorldTarget,
                         c.target);
    // The result tells whether the target was met, not whether the pose changed: a false return
    // still leaves the pair turned toward the target.
    EXPECT_EQ(ik.Execute(), c.reachable) << c.what;
    leg.motion->UpdateJoint();
    EXPECT_LT(Dist(leg.Joint(kAnkle), c.ankle), 1e-4f) << c.what;
    ExpectOnRay(hip, leg.Joint(kKnee), c.target, c.what);  // straight, pointing at the target
    ExpectOnRay(hip, leg.Joint(kAnkle), c.target, c.what);
  }
}

TEST_F(MotionTest, AnUnreachablePairHandsOverToTheNextPairTowardTheRoot) {
  LegMotion leg;
  const unsigned chain[] = {kHip, kKnee, kAnkle};
  // 3.64 from the knee (the knee-ankle-toe pair reaches 3), 3.5 from the hip.
  const POINT3D target(0, 1, 3.5f);
  // Three joints form two overlapping pairs, and the one nearest the effector is tried first. Once
  // knee-ankle-toe is straight it acts as a single link of 2 + 1 = 3, so the hip-knee pair covers
  // distances from |1 - 3| = 2 to 1 + 3 = 4, which includes 3.5.
  InverseKinematics ik(leg.motion.get(), chain, 3, kToe, POINT3D(0, 0, 0), InverseKinematics::kWorldTarget, target);
  ASSERT_TRUE(ik.IsValid());
  EXPECT_TRUE(ik.Execute());
  leg.motion->UpdateJoint();
  EXPECT_LT(Dist(leg.Joint(kToe), target), 1e-4f);
  // The far pair was left straight: knee, ankle and toe in one line.
  ExpectOnRay(leg.Joint(kKnee), leg.Joint(kAnkle), leg.Joint(kToe), "far pair straight");
}

TEST_F(MotionTest, TargetsCanBeGivenInWorldSpaceOrRelativeToAJoint) {
  const unsigned chain[] = {kHip, kKnee};
  // Both blocks describe this same model-space point: world (5, 1, 2.5) less the model's x of 5,
  // and the hip at (0, 1, 0) plus (0, 0, 2.5). It is 2.5 from the hip, within reach.
  const POINT3D model(0, 1, 2.5f);
  {
    LegMotion leg;
    InverseKinematics ik(leg.motion.get(), chain, 2, kAnkle, POINT3D(0, 0, 0), InverseKinematics::kWorldTarget,
                         POINT3D(5, 1, 2.5f));
    Matrix world;
    world.m_element[3][0] = 5.0f;  // the model stands at x = 5
    // The matrix arrives after the constructor has taken the target, so the conversion from world
    // space has to use the matrix held when Execute() runs.
    ik.SetModelMatrix(world);
    EXPECT_TRUE(ik.Execute());
    leg.motion->UpdateJoint();
    EXPECT_LT(Dist(leg.Joint(kAnkle), model), 1e-4f);
  }
  {
    LegMotion leg;
    InverseKinematics ik(leg.motion.get(), chain, 2, kAnkle, POINT3D(0, 0, 0), kHip, POINT3D(0, 0, 2.5f));
    EXPECT_TRUE(ik.Execute());
    leg.motion->UpdateJoint();
    EXPECT_LT(Dist(leg.Joint(kAnkle), model), 1e-4f);
    // Bones run from 0 to 4, so 5 is the first bad index. A refused call must keep the earlier
    // target joint, as the next check confirms.
    EXPECT_FALSE(ik.SetTarget(5, POINT3D()));  // not a bone
    EXPECT_EQ(ik.m_jntTarget, kHip);
  }
}

TEST_F(MotionTest, ABlendRateLeavesSolvedJointsPartWayBySlerp) {
  struct Case {
    std::vector<unsigned> chain;
    unsigned effector;
  };
  // One case takes the two-joint solution, the other the single-joint one, which can only aim its
  // joint.
  const Case cases[] = {{{kHip, kKnee}, kAnkle}, {{kKnee}, kToe}};
  for (const Case& c : cases) {
    const POINT3D target(1, 2, 1.5f);
    LegMotion full, half;
    // A non-trivial animated pose to blend from.
    for (LegMotion* leg : {&full, &half}) {
      // w is chosen to keep the quaternion at unit length: 0.2 squared is 0.04.
      leg->Pose()[kHip] = Quaternion(0, 0.2f, 0, std::sqrt(1 - 0.04f));
      leg->Pose()[kKnee] = Quaternion(0.1f, 0, 0, std::sqrt(1 - 0.01f));
    }
    // Copied before solving, since Execute() overwrites the pose in place and the slerp needs the
    // animated start.
    const Quaternion animatedHip = half.Pose()[kHip];
    const Quaternion animatedKnee = half.Pose()[kKnee];
    const unsigned n = unsigned(c.chain.size());
    InverseKinematics solve(full.motion.get(), c.chain.data(), n, c.effector, POINT3D(), InverseKinematics::kWorldTarget,
                            target, 1.0f);
    InverseKinematics blend(half.motion.get(), c.chain.data(), n, c.effector, POINT3D(), InverseKinematics::kWorldTarget,
                            target, 0.5f);
    solve.Execute();
    blend.Execute();
    for (unsigned j : c.chain) {
      Quaternion want;
      // Each joint is blended on its own between its animated and its fully solved rotation. The
      // knee is not solved again for the half-turned hip, so the effector is not expected to meet
      // the target at rate 0.5.
      want.Slerp(j == kHip ? &animatedHip : &animatedKnee, &full.Pose()[j], 0.5f);
      ExpectQuatEq(half.Pose()[j], want, "joint " + std::to_string(j));
    }
  }
}

TEST_F(MotionTest, NoChainOrRateZeroChangesNothing) {
  const unsigned chain[] = {kHip, kKnee};
  for (float rate : {0.0f, -1.0f}) {
    LegMotion leg;
    InverseKinematics ik(leg.motion.get(), chain, 2, kAnkle, POINT3D(), InverseKinematics::kWorldTarget,
                         POINT3D(0, 1, 2), rate);
    // A negative rate is clamped to zero.
    EXPECT_EQ(ik.m_fRateBlend, 0.0f);
    // A copy by value; a pointer would follow the live pose and compare it with itself.
    const Motion::FRAME_DATA before = *leg.motion->GetCurrentFrameData();
    // The target is 2 from the hip and could be met, so the false result comes from the rate
    // alone.
    EXPECT_FALSE(ik.Execute());
    for (unsigned i = 0; i < 5; ++i) ExpectQuatEq(leg.Pose()[i], before.m_quatArray[i]);
  }
  LegMotion leg;
  InverseKinematics none(leg.motion.get(), chain, 0, kAnkle, POINT3D(), InverseKinematics::kWorldTarget, POINT3D(0, 1, 2));
  EXPECT_FALSE(none.IsValid());
  EXPECT_EQ(none.m_numChain, 0u);
  EXPECT_FALSE(none.Execute());
  for (unsigned i = 0; i < 5; ++i) ExpectQuatEq(leg.Pose()[i], Quaternion());
}

TEST_F(MotionTest, DegenerateLinksAndTargetsGiveNoNaN) {
  struct Case {
    const char* what;
    float kneeLength;
    std::vector<unsigned> chain;
    unsigned effector;
    POINT3D target;
  };
  // Each row makes some length or direction vanish. With a zero-length link, a = 0 and b = 2, so a
  // distance of 1.5 is also too near. A target on its joint gives no direction to aim along.
  const Case cases[] = {
      {"zero-length link", 0.0f, {kHip, kKnee}, kAnkle, {0, 1, 1.5f}},
      {"effector on its joint", 1.0f, {kHip, kKnee}, kKnee, {0, 2, 1}},
      {"one joint, effector on it", 1.0f, {kKnee}, kKnee, {0, 2, 1}},
      {"target on the first joint", 1.0f, {kHip, kKnee}, kAnkle, {0, 1, 0}},
      {"target on the single joint", 1.0f, {kKnee}, kToe, {1, 1, 0}},
      {"bend axis along the link", 1.0f, {kHip, kKnee}, kAnkle, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    LegMotion leg(c.kneeLength);
    InverseKinematics ik(leg.motion.get(), c.chain.data(), unsigned(c.chain.size()), c.effector, POINT3D(),
                         InverseKinematics::kWorldTarget, c.target);
    ASSERT_TRUE(ik.IsValid()) << c.what;
    // The label selects this step and the reach check below, so its text must stay the same in all
    // three places; otherwise both are skipped silently.
    if (std::string(c.what) == "bend axis along the link") ik.SetAxis(0, POINT3D(1, 0, 0));
    // The result is ignored because some rows cannot be met; what matters is that the pose stays
    // finite.
    ik.Execute();
    leg.motion->UpdateJoint();
    for (unsigned i = 0; i < 5; ++i) {
      const Quaternion& q = leg.Pose()[i];
      EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w))
          << c.what << " joint " << i;
      for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(leg.motion->GetJointMatrix(i)->m_element[r][k])) << c.what;
    }
    if (std::string(c.what) == "bend axis along the link") {
      EXPECT_LT(Dist(leg.Joint(kAnkle), c.target), 1e-4f);
    }
  }
}

TEST_F(MotionTest, BadChainsAreRefusedAndAttachedSolversRunInTheJointUpdate) {
  struct Case {
    const char* what;
    std::vector<unsigned> chain;
    unsigned effector;
    unsigned target;
  };
  // Chains must run from the root outward without repeats, and the effector may not lie above the
  // last joint.
  const Case bad[] = {
      {"six joints", {0, 1, 2, 3, 4, 4}, kToe, InverseKinematics::kWorldTarget},
      {"a joint past the bones", {kHip, 7}, kToe, InverseKinematics::kWorldTarget},
      {"root last", {kKnee, kHip}, kToe, InverseKinematics::kWorldTarget},
      {"a joint twice", {kHip, kHip}, kToe, InverseKinematics::kWorldTarget},
      {"effector above the tip", {kKnee, kAnkle}, kHip, InverseKinematics::kWorldTarget},
      {"effector past the bones", {kHip, kKnee}, 5, InverseKinematics::kWorldTarget},
      {"target joint past the bones", {kHip, kKnee}, kToe, 5},
  };
  LegMotion leg;
  for (const Case& c : bad) {
    // Allocated with new because AttachIK() takes ownership even when it refuses. IsValid() must
    // be read first, and ik must not be used afterwards.
    auto* ik = new InverseKinematics(leg.motion.get(), c.chain.data(), unsigned(c.chain.size()), c.effector, POINT3D(),
                                     c.target, POINT3D());
    EXPECT_FALSE(ik->IsValid()) << c.what;
    EXPECT_FALSE(leg.motion->AttachIK(ik)) << c.what;  // refused and deleted
  }
  EXPECT_FALSE(leg.motion->m_bEnableIK);
  EXPECT_FALSE(InverseKinematics(nullptr, bad[0].chain.data(), 2, kToe, POINT3D(), 0, POINT3D()).IsValid());

  // A solver made for another motion is refused too.
  LegMotion other;
  const unsigned chain[] = {kHip, kKnee};
  // This solver is valid for its own motion, so the mismatch is what gets it refused.
  EXPECT_FALSE(leg.motion->AttachIK(
      new InverseKinematics(other.motion.get(), chain, 2, kAnkle, POINT3D(), InverseKinematics::kWorldTarget, POINT3D(0, 1, 2))));

  // Attached, the solver runs in every joint update on the played pose.
  const POINT3D target(0, 2, 2);
  ASSERT_TRUE(leg.motion->AttachIK(
      new InverseKinematics(leg.motion.get(), chain, 2, kAnkle, POINT3D(), InverseKinematics::kWorldTarget, target)));
  EXPECT_TRUE(leg.motion->m_bEnableIK);
  // No UpdateJoint() follows: Play() updates the joints itself and runs the attached solver on the
  // way.
  EXPECT_FALSE(leg.motion->Play(false, false));
  EXPECT_LT(Dist(leg.Joint(kAnkle), target), 1e-4f);
  leg.motion->DetachIKAll();
  EXPECT_TRUE(leg.motion->m_listpIK.empty());
  leg.motion->Play(false, false);
  // Playing again rebuilds the pose from the keys, so nothing of the solved pose remains and the
  // ankle is back at its rest position.
  EXPECT_LT(Dist(leg.Joint(kAnkle), POINT3D(3, 1, 0)), 1e-6f);
}

}  // namespace

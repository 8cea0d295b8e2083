// The motion player: play once, loop, backwards and rewind with their
// results at the ends, the whole-pose blend with a second motion, and deep
// copies of the motions a player owns.
#include "system/motionex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/motionsamples.h"
#include "lib/motionwriter.h"
#include "system/motion_testutil.h"

namespace {

using motiontest::ExpectMatrixNear;
using motiontest::ExpectQuatEq;
using motiontest::MotionTest;
using motiontest::OwnedBlock;
using motiontest::SampleChunk;

// Copies the matrices by value, so the snapshot stays fixed when the player moves on. The player
// must have at least seven joints: GetJointMatrix returns null past its count, and that result is
// dereferenced here.
std::array<Matrix, 7> Joints(const Motion& m) {
  std::array<Matrix, 7> out;
  for (unsigned i = 0; i < 7; ++i) out[i] = *m.GetJointMatrix(i);
  return out;
}

// The tolerance is zero, so a pose that was merely recomputed close to the snapshot fails. The
// snapshot is the expected side, and m is read as it stands at the call.
void ExpectSameJoints(const std::array<Matrix, 7>& a, const Motion& m, const std::string& what) {
  for (unsigned i = 0; i < 7; ++i) ExpectMatrixNear(a[i], *m.GetJointMatrix(i), 0.0f, what + " joint " + std::to_string(i));
}

TEST_F(MotionTest, PlayPastTheEndKeepsThePreviousPoseAndHoldsTheLastFrame) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));  // 31 frames
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetFrameRate(), 1.0f);
  // A step is twice the frame rate, so rate 1 goes from 27 to 29 and then to 31. With 31 frames
  // the last one is 30, so only the second step overshoots.
  m->SetFrameCtr(27.0f);
  EXPECT_FALSE(m->Play(true, true));  // 29
  EXPECT_EQ(m->GetFrameCtr(), 29.0f);
  const auto at29 = Joints(*m);
  EXPECT_TRUE(m->Play(true, true));  // 31: past the end
  EXPECT_EQ(m->GetFrameCtr(), 30.0f);
  // The counter is clamped to 30 but no pose is computed on the overshooting step, so the joints
  // are still those of frame 29.
  ExpectSameJoints(at29, *m, "past the end");
  EXPECT_TRUE(m->Play(true, true));  // holds
  EXPECT_EQ(m->GetFrameCtr(), 30.0f);

  // Without adding, the pose at the counter is computed.
  m->SetFrameCtr(10.0f);
  EXPECT_FALSE(m->Play(true, false));
  EXPECT_EQ(m->GetFrameCtr(), 10.0f);
  Motion::FRAME_DATA key1;
  // The expected pose is read straight from key 1. The exact comparison works because frame 10
  // falls on that key, leaving nothing to interpolate.
  Motion::CalcFrameDataFromKey(key1.m_quatArray, key1.m_fTransArray, m->GetMotionData(), m->GetJointInfo(), 1, false, true);
  ExpectQuatEq(m->GetCurrentFrameData()->m_quatArray[4], key1.m_quatArray[4]);
  EXPECT_EQ(m->GetJointMatrix(0)->m_element[3][2], key1.m_fTransArray[0][2]);
}

TEST_F(MotionTest, RepeatWrapsByTheLastFrameAndReverseStopsAtTheStart) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> ref(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  m->SetFrameCtr(29.0f);
  // The wrap subtracts the last frame, 30, and not the count of 31: 29 + 2 - 30 = 1.
  EXPECT_TRUE(m->Repeat(true, true));  // 31 wraps to 1
  EXPECT_EQ(m->GetFrameCtr(), 1.0f);
  // The reference is posed at frame 1 without advancing. Unlike Play at its end, Repeat must
  // compute the pose for the wrapped counter.
  ref->SetFrameCtr(1.0f);
  ref->Play(true, false);
  ExpectSameJoints(Joints(*ref), *m, "wrapped to 1");
  EXPECT_FALSE(m->Repeat(true, true));
  EXPECT_EQ(m->GetFrameCtr(), 3.0f);

  // At rate 0.25 a step is half a frame. These values are exact in binary, so the counter lands on
  // 0 itself and can be compared for equality.
  m->SetFrameRate(0.25f);
  m->SetFrameCtr(1.0f);
  EXPECT_FALSE(m->Reverse(true, true));  // 0.5
  EXPECT_EQ(m->GetFrameCtr(), 0.5f);
  EXPECT_FALSE(m->Reverse(true, true));  // 0: on the start, not past it
  const auto atStart = Joints(*m);
  m->SetFrameCtr(0.25f);
  EXPECT_TRUE(m->Reverse(true, true));  // -0.25: past the start
  EXPECT_EQ(m->GetFrameCtr(), 0.0f);
  ExpectSameJoints(atStart, *m, "past the start");

  m->SetFrameCtr(17.0f);
  m->Rewind();
  EXPECT_EQ(m->GetFrameCtr(), 0.0f);
  ExpectSameJoints(atStart, *m, "rewind leaves the pose");
}

TEST_F(MotionTest, QuatBlendPlayGoesFromItsOwnJointsToThePartners) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> a(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> b(chunk.Make(tools::kMotionSampleTwoKey));
  std::unique_ptr<MotionEx> plainA(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> plainB(chunk.Make(tools::kMotionSampleTwoKey));
  ASSERT_NE(a, nullptr);
  // The plain players give the expected poses at frames 7 and 9, using the same flags the blend
  // receives for itself and for its partner. Nothing plays b directly, so the blend has to pose it
  // from b's own counter. The later checks all compare with frame 7, so blending must not advance
  // a.
  a->SetFrameCtr(7.0f);
  b->SetFrameCtr(9.0f);
  plainA->SetFrameCtr(7.0f);
  plainB->SetFrameCtr(9.0f);
  plainA->Play(true, false);
  plainB->Play(false, false);

  // No partner: a plain update.
  a->QuatBlendPlay(true, nullptr, false, 0.5f);
  ExpectSameJoints(Joints(*plainA), *a, "no partner");
  // Rate 0 keeps its joints, 1 takes the partner's.
  a->QuatBlendPlay(true, b.get(), false, 0.0f);
  ExpectSameJoints(Joints(*plainA), *a, "rate 0");
  a->QuatBlendPlay(true, b.get(), false, 1.0f);
  ExpectSameJoints(Joints(*plainB), *a, "rate 1");
  // Halfway: translations halfway.
  a->QuatBlendPlay(true, b.get(), false, 0.5f);
  for (unsigned i = 0; i < 7; ++i) {
    // Only the translation row is compared. Averaging two rotation matrices element by element
    // does not generally give a rotation, so the other rows have no such simple expected value.
    for (int c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(a->GetJointMatrix(i)->m_element[3][c],
                      plainA->GetJointMatrix(i)->m_element[3][c] * 0.5f + plainB->GetJointMatrix(i)->m_element[3][c] * 0.5f);
    }
  }
}

// The sample skeleton's first three joints and the two-key motion cut to
// them, for copies and blends between players of other sizes.
struct ThreeJoints {
  static tools::Bytes Skeleton() {
    std::vector<tools::BoneSpec> three = tools::SampleSkeletonSpec();
    three.resize(3);
    return tools::WriteJointInfo("three", three);
  }
  static tools::Bytes TwoKey() {
    tools::MotionSpec small = tools::SampleTwoKeySpec();
    // Each row has to shrink with the skeleton, so that the motion data and the joint info agree
    // on three joints.
    for (auto& row : small.rotations) row.resize(3);
    return tools::WriteMotionData(small);
  }
  // The caller owns the returned player. The tests declare this object before the player's
  // unique_ptr, so the player is destroyed before the blocks it was made from.
  MotionEx* Make() const { return MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()); }
  OwnedBlock skel{Skeleton()};
  OwnedBlock md{TwoKey()};
};

TEST_F(MotionTest, ABlendPartnerWithFewerJointsBlendsOnlyTheSharedOnes) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> a(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> plainA(chunk.Make(tools::kMotionSampleLoop));
  const ThreeJoints three;
  std::unique_ptr<MotionEx> b(three.Make());
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->GetNumJoint(), 3u);
  b->SetFrameCtr(12.0f);
  a->SetFrameCtr(4.0f);
  plainA->SetFrameCtr(4.0f);
  plainA->Play(true, false);
  a->QuatBlendPlay(true, b.get(), false, 1.0f);
  // Even at rate 1 only joints 0 to 2 come from the partner; joints 3 to 6 keep a's own pose at
  // frame 4.
  for (unsigned i = 0; i < 3; ++i) ExpectMatrixNear(*a->GetJointMatrix(i), *b->GetJointMatrix(i), 0.0f, "shared");
  for (unsigned i = 3; i < 7; ++i) ExpectMatrixNear(*a->GetJointMatrix(i), *plainA->GetJointMatrix(i), 0.0f, "own only");
  // The other way round only the partner's three are read.
  b->QuatBlendPlay(false, a.get(), true, 0.5f);
  EXPECT_EQ(b->GetNumJoint(), 3u);
}

TEST_F(MotionTest, CopiesBetweenSkeletonsOfOtherSizesTakeTheSourcesJoints) {
  SampleChunk chunk;
  const ThreeJoints three;
  std::unique_ptr<MotionEx> seven(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> other(chunk.Make(tools::kMotionSampleTwoKey));
  std::unique_ptr<MotionEx> small3(three.Make());
  ASSERT_NE(seven, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(small3, nullptr);
  seven->SetFrameCtr(6.0f);
  seven->Play(true, false);
  small3->SetFrameCtr(12.0f);
  small3->Play(true, false);
  std::unique_ptr<MotionEx> copy(chunk.Make(tools::kMotionSampleTwoKey));
  // Seven joints into seven, seven to three, three to seven, and again
  // seven into seven after a pose of its own: every time the source's
  // count and matrices.
  *copy = *seven;
  ExpectSameJoints(Joints(*seven), *copy, "same size");
  *copy = *small3;
  ASSERT_EQ(copy->GetNumJoint(), 3u);
  // Joints() would dereference null on a three-joint player, so this comparison stops at the
  // smaller count.
  for (unsigned i = 0; i < 3; ++i) {
    ExpectMatrixNear(*small3->GetJointMatrix(i), *copy->GetJointMatrix(i), 0.0f, "three " + std::to_string(i));
  }
  EXPECT_EQ(copy->GetJointMatrix(3), nullptr);
  *copy = *seven;
  ASSERT_EQ(copy->GetNumJoint(), 7u);
  ExpectSameJoints(Joints(*seven), *copy, "seven again");
  other->SetFrameCtr(1.0f);
  other->Play(true, false);
  // Plays at the counter taken over from seven, frame 6, so the copy has computed joints itself
  // before the next assignment replaces them.
  copy->Play(true, false);
  *copy = *other;
  ExpectSameJoints(Joints(*other), *copy, "after a pose of its own");
}

TEST_F(MotionTest, CopiesCopyTheOwnedMotionsDeeply) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> a(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(a, nullptr);
  a->m_lpBlendMotion = chunk.Make(tools::kMotionSampleTwoKey);
  a->m_lpQuatPlayMotion = chunk.Make(tools::kMotionSampleOneKey);
  // The nested rate differs from the owner's 2.0, so a copy that mixed up the two players' state
  // would show.
  a->m_lpQuatPlayMotion->SetFrameRate(0.5f);
  a->SetFrameRate(2.0f);
  a->m_nState = 3;
  a->m_fBlendRate = 0.25f;
  a->m_bLeftRightChange = 1;
  a->SetFrameCtr(5.0f);
  a->Play(true, false);

  std::unique_ptr<MotionEx> b(chunk.Make(tools::kMotionSampleTwoKey));
  b->m_lpMorphMotion = chunk.Make(tools::kMotionSampleTwoKey);  // the target's own goes
  *b = *a;
  // The motion data is shared by pointer, while the nested players checked below must be separate
  // objects; otherwise two owners would hold the same one.
  EXPECT_EQ(b->GetMotionData(), a->GetMotionData());
  EXPECT_EQ(b->GetFrameRate(), 2.0f);
  EXPECT_EQ(b->m_nState, 3);
  EXPECT_EQ(b->m_fBlendRate, 0.25f);
  EXPECT_EQ(b->m_bLeftRightChange, 1);
  EXPECT_EQ(b->GetFrameCtr(), 5.0f);
  // A null in the source also replaces the target's player, so nothing of b's earlier set remains.
  EXPECT_EQ(b->m_lpMorphMotion, nullptr);
  ASSERT_NE(b->m_lpBlendMotion, nullptr);
  ASSERT_NE(b->m_lpQuatPlayMotion, nullptr);
  EXPECT_NE(b->m_lpBlendMotion, a->m_lpBlendMotion);
  EXPECT_NE(b->m_lpQuatPlayMotion, a->m_lpQuatPlayMotion);
  EXPECT_EQ(b->m_lpQuatPlayMotion->GetFrameRate(), 0.5f);
  ExpectSameJoints(Joints(*a), *b, "copied joints");

  // A copy made by construction; then the original goes and the copies stay usable.
  std::unique_ptr<MotionEx> c(new MotionEx(*a));
  // a, b and c each hold one reference to the loop data. The nested players use other samples and
  // do not count here, so destroying a leaves 2.
  EXPECT_EQ(a->GetMotionData()->refCnt, 3);
  a.reset();
  EXPECT_EQ(b->GetMotionData()->refCnt, 2);
  b->m_lpQuatPlayMotion->Play(true, true);
  c->m_lpBlendMotion->CalcCurrentMotion(false);
  c->m_lpBlendMotion->UpdateJoint();
  // The copied counter 5 and rate 2 give 5 + 4 = 9, well before frame 30, so there is no wrap.
  EXPECT_FALSE(c->Repeat(true, true));
}

}  // namespace

// The lure's frame step drives its appended parts: in the played states
// the hooks play with the body (not while a fish fights on the line), and
// under motion control the hooks and the buzz bait's propeller follow the
// kind the body plays.
#include <gtest/gtest.h>

#include "lureparts_fixture.h"
#include "system/motionex.h"

namespace {

using namespace lureparts_test;

class LureHookDriveTest : public LurePartsFixture {
 protected:
  void SetUp() override {
    LurePartsFixture::SetUp();
    InsertLureFiles();
  }
  // Model m's lure with its parts from its file, ready for the frame step
  // (no lure change pending, placed and turned by nobody).
  void Ready(unsigned int m) {
    ChunkLoad* load = Load(m);
    MakeLure(LureOf(m), RigOf(m), load, false);
    // The body's model tells how many hooks the lure carries: the parts
    // again with it.
    m_lure->m_smpLureModelCreator =
        LureModelCreator::Create(LureOf(m), RigOf(m), load, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
    ASSERT_NE(m_lure->m_smpLureModelCreator, nullptr);
    m_lure->SetSoftLureAppendSetting();
    m_lure->SetHardLureAppendSetting();
    // The parts' motions from the lure's own file (the operator reads them
    // from the file it loaded itself).
    const auto attach = [&](orvane::auto_shared_ptr<LureAppendMotion>& motion, LURE_APPEND_KIND part,
                            MeshFrame* frame) {
      if (frame == nullptr) return;
      motion = LureAppendMotion::Create(load, LureOf(m), RigOf(m), part);
      if (motion != nullptr) motion->AttachLureAppendMotion(frame);
    };
    // A popper's second hook is its dressed tail, with the tail's motion.
    for (unsigned int i = 0; i < m_lure->m_nLureHookNum; ++i) {
      const bool tail = LureOf(m) <= LK_POPPER_LARGE_A && i == 1;
      attach(m_lure->m_asmpLureHookMotion[i], tail ? LURE_APPEND_KIND_POPPER_TAIL : LURE_APPEND_KIND_FRONT_HOOK,
             m_lure->m_asmpHookMeshFrame[i]);
    }
    if (m_lure->m_bExistBuzzBaitPropeller != 0) {
      attach(m_lure->m_smpBuzzBaitPropellerMotion, LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER,
             m_lure->m_smpBuzzBaitPropellerMeshFrame);
    }
    m_lure->m_SetLureState = LureOperatorProc::SET_LURE_IDLE;
    m_lure->m_nLureTransState = LureOperatorProc::LTRANS_IDLE;
    m_lure->m_nLureRotationState = LureOperatorProc::LROT_IDLE;
  }
  // Reeled under motion control for n frames: the body swims.
  void Reel(int n) {
    for (int i = 0; i < n; ++i) {
      m_lure->m_bLureMoved = 1;
      m_lure->m_LureMoveValue = POINT3D(0.0f, 0.0f, -0.3f, 1.0f);
      m_lure->m_fLureMoveValue = 0.3f;
      m_lure->Entry();
    }
  }
  float HookFrame(int i) const {
    const LureAppendMotion* h = m_lure->m_asmpLureHookMotion[i];
    return h != nullptr && h->GetMotionEx() != nullptr ? h->GetMotionEx()->GetFrameCtr() : -1.0f;
  }
};

TEST_F(LureHookDriveTest, HooksPlayWithTheBodyButNotThroughAFight) {
  Ready(5);  // the floating minnow, two trebles
  ASSERT_NE(m_lure->m_smpLureMotion, nullptr);
  ASSERT_NE(HookFrame(0), -1.0f);
  ASSERT_NE(HookFrame(1), -1.0f);
  struct Case {
    LureOperatorProc::LURE_MOTION_STATE state;
    bool fighting;
    bool moves;
  };
  const Case cases[] = {
      {LureOperatorProc::LMOTION_REPEAT, false, true},
      {LureOperatorProc::LMOTION_PLAY, false, true},
      {LureOperatorProc::LMOTION_REPEAT, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " fighting " << c.fighting);
    m_lure->m_nLureMotionState = c.state;
    m_lure->m_bFightingFlag = c.fighting ? 1 : 0;
    const float front = HookFrame(0), back = HookFrame(1);
    for (int i = 0; i < 3; ++i) m_lure->Entry();
    EXPECT_EQ(HookFrame(0) != front, c.moves);
    EXPECT_EQ(HookFrame(1) != back, c.moves);
  }
}

TEST_F(LureHookDriveTest, UnderControlThePropellerFollowsTheBodysKind) {
  Ready(15);  // the buzz bait
  ASSERT_NE(m_lure->m_smpLureMotion, nullptr);
  ASSERT_TRUE(m_lure->m_bExistBuzzBaitPropeller != 0 && m_lure->m_smpBuzzBaitPropellerMotion != nullptr);
  m_lure->m_nLureMotionState = LureOperatorProc::LMOTION_CONTROL;
  // Reeled: the body swims, and the propeller takes its kind and speed.
  Reel(12);
  const LureAppendMotion* prop = m_lure->m_smpBuzzBaitPropellerMotion;
  EXPECT_EQ(static_cast<int>(prop->GetLureAppendMotionState()),
            static_cast<int>(m_lure->m_smpLureMotion->GetLureMotionKind()));
  EXPECT_FLOAT_EQ(prop->GetMotionSpeed(), m_lure->m_smpLureMotion->GetMotionSpeed());
  const float before = prop->GetMotionEx() != nullptr ? prop->GetMotionEx()->GetFrameCtr() : -1.0f;
  m_lure->Entry();
  ASSERT_NE(prop->GetMotionEx(), nullptr);
  EXPECT_NE(prop->GetMotionEx()->GetFrameCtr(), before) << "the propeller turns";
}

// Under motion control a popper's front treble follows the body's kind and
// speed, but its dressed tail (hook 1) is left to itself: neither its
// state nor its frame moves with the body.
TEST_F(LureHookDriveTest, UnderControlThePoppersTailIsNotDriven) {
  Ready(0);  // the popper: its treble and its tail
  ASSERT_NE(m_lure->m_smpLureMotion, nullptr);
  const LureAppendMotion* front = m_lure->m_asmpLureHookMotion[0];
  const LureAppendMotion* tail = m_lure->m_asmpLureHookMotion[1];
  ASSERT_TRUE(front != nullptr && tail != nullptr);
  ASSERT_EQ(tail->GetLureAppendObjKind(), LURE_APPEND_KIND_POPPER_TAIL);
  const LURE_APPEND_MOTION_KIND tailState = tail->GetLureAppendMotionState();
  const float tailFrame = HookFrame(1);
  m_lure->m_nLureMotionState = LureOperatorProc::LMOTION_CONTROL;
  Reel(12);
  EXPECT_EQ(static_cast<int>(front->GetLureAppendMotionState()),
            static_cast<int>(m_lure->m_smpLureMotion->GetLureMotionKind()));
  EXPECT_FLOAT_EQ(front->GetMotionSpeed(), m_lure->m_smpLureMotion->GetMotionSpeed());
  EXPECT_EQ(tail->GetLureAppendMotionState(), tailState);
  EXPECT_EQ(HookFrame(1), tailFrame) << "the tail hangs as it is";
}

}  // namespace

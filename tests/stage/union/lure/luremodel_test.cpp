// The lure tables, the outline, and the motion-kind rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "system/heap.h"

namespace {

// Checks the lure tables, the outline geometry and the motion-kind rules without loading a lure
// file: creators and motions are made on null chunk data, so the answers come from tables and
// arithmetic alone. Each test makes its own object, drives it through the calls in order and
// destroys it at the end. The heap is cleared on both sides of a test, so allocations do not carry
// over into the next one.
class LureModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Heap::Clear(); }
  void TearDown() override { Heap::Clear(); }
  // Takes plain ints so that a test can also pass kinds past the end of the enums. A non-null
  // result belongs to the caller, who hands it to Destroy.
  static LureModelCreator* Make(int lure, int rig) {
    return LureModelCreator::Create(static_cast<LURE_KIND>(lure), static_cast<RIG_KIND>(rig), nullptr, ~0u, ~0u, ~0u,
                                    ~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
  }
};

TEST_F(LureModelTest, EveryModelHasItsFileAndLabelCount) {
  // Typed again from the model list, in model order.
  const char* hard[19] = {"POP", "LPOP", "PEN", "LPEN", "SWI", "FMIN", "LFMI", "SUSM", "LSUS", "SMIN",
                          "LSMI", "VIB",  "SCRA", "MCRA", "DCRA", "BUZ", "SPIN", "METL", "RUBJ"};
  const char* bait[5] = {"SW", "GR", "PD", "CR", "TU"};
  const char* rigs[6] = {"NS", "JH", "TX", "CA", "SP", "DS"};
  // Indexed by model: 0 to 18 are the hard baits, then come five soft baits for each rig in turn,
  // so 19 to 23 are rig 0 and 44 to 48 are rig 5.
  const unsigned int labels[49] = {17, 19, 19, 21, 18, 22, 29, 25, 27, 25, 27, 26, 20, 23, 25, 24, 36,
                                   20, 13, 13, 13, 13, 13, 13, 15, 14, 15, 14, 14, 16, 16, 16, 16, 16,
                                   17, 16, 17, 16, 16, 15, 14, 15, 14, 14, 17, 16, 17, 16, 16};
  int seen = 0;
  for (int lure = 0; lure < LK_MAXNUM; ++lure) {
    for (int rig = 0; rig < RK_MAXNUM; ++rig) {
      const auto l = static_cast<LURE_KIND>(lure);
      const auto r = static_cast<RIG_KIND>(rig);
      const int model = LureModelCreator::GetLureModelIndex(l, r);
      if (lure < LK_SOFTBAIT_START && rig != 0) {
        // A hard bait on a rig has no file of its own (it would have opened
        // a soft bait's).
        EXPECT_EQ(model, -1);
        EXPECT_EQ(LureModelCreator::GetLureChunkFileName(l, r), nullptr);
        continue;
      }
      // Two neighbouring lure kinds share a model, and each rig moves a soft bait on by five. Lure
      // 46 on rig 5 gives 23 + 25 = 48, file LURJTUDS.CHK with 16 labels.
      ASSERT_EQ(model, lure / 2 + 5 * rig);
      const std::string want = model < 19 ? std::string("LURJ") + hard[model] + ".CHK"
                                          : std::string("LURJ") + bait[(lure - 38) / 2] + rigs[rig] + ".CHK";
      EXPECT_EQ(LureModelCreator::GetLureChunkFileName(l, r), want);
      EXPECT_EQ(LureModelCreator::GetLureChunkLabelNum(l, r), labels[model]);
      ++seen;
    }
  }
  // Hard baits count once and soft baits once per rig, 38 + 60 = 98. The total shows that the skip
  // above did not swallow pairs that have a file.
  EXPECT_EQ(seen, 19 * 2 + 5 * 2 * 6);
}

TEST_F(LureModelTest, KindsOutsideTheTablesAreRefused) {
  // One past the last lure kind; the next line is one past the last rig, on a soft bait so that
  // only the rig is at fault.
  EXPECT_EQ(Make(48, 0), nullptr);
  EXPECT_EQ(Make(38, 6), nullptr);
  EXPECT_EQ(Make(22, 2), nullptr);  // a hard bait with a rig
  // This lookup returns a count, so an unknown kind answers zero labels.
  EXPECT_EQ(LureModelCreator::GetLureChunkLabelNum(static_cast<LURE_KIND>(255), RK_UNWEIGHTED_RIG), 0u);
  LureModelCreator* ok = Make(LK_TUBE_N, RK_DROP_SHOT_RIG);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->GetModelIndex(), 48u);
  LureModelCreator::Destroy(ok);
}

TEST_F(LureModelTest, GettersAnswerTheirRows) {
  struct Case {
    int lure, rig;
    unsigned int hooks;
    float scale, sinkerLine, voice, landingDeg, hookLanding;
    POINT3D outlineFront;
  };
  const Case cases[] = {
      {LK_POPPER_A, 0, 2, 0.1f, 0.0f, 0.7f, 0.0f, 0.0f, {0, 0, 1.1f}},
      {LK_FLOATING_MINNOW_LARGE_N, 0, 2, 0.24f, 0.0f, 0.0f, 0.0f, 0.0f, {0, 0, 3.4f}},
      {LK_VIBRATION_A, 0, 2, 0.1f, 0.0f, 1.0f, -20.0f, 100.0f, {0, 0, 2.2f}},
      {LK_BUZZ_BAIT_N, 0, 0, 0.1f, 0.0f, 0.6f, 0.0f, 0.0f, {0, 0, 5.3f}},
      {LK_JIGGING_BAIT_N, 0, 1, 0.1f, 0.0f, 0.0f, 0.0f, 120.0f, {0, 0, 2.2f}},
      {LK_GRUB_A, RK_TEXAS_RIG, 0, 0.1f, 0.1f, 0.2f, -25.0f, 0.0f, {0, 0, 0.15f}},
      {LK_TUBE_N, RK_CAROLINA_RIG, 0, 0.1f, 2.5f, 0.2f, -25.0f, 0.0f, {0, 0, 0.18f}},
      {LK_CRAW_A, RK_DROP_SHOT_RIG, 0, 0.1f, 3.0f, 0.0f, -10.0f, 0.0f, {0, 0, 0.2f}},
  };
  // The rows mix hard baits with soft baits on different rigs, since the sinker line, voice and
  // landing angle vary with the rig as well as the lure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lure);
    LureModelCreator* m = Make(c.lure, c.rig);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetHookNum(), c.hooks);
    EXPECT_FLOAT_EQ(m->GetLureModelScale(), c.scale);
    EXPECT_FLOAT_EQ(m->GetSinkerToLureLineLength(), c.sinkerLine);
    EXPECT_FLOAT_EQ(m->GetLureVoiceValue(static_cast<RIG_KIND>(c.rig)), c.voice);
    // The expected angle is written in degrees and the getter answers radians: -20 becomes about
    // -0.349.
    EXPECT_NEAR(m->GetLureLandingRad(static_cast<RIG_KIND>(c.rig)), c.landingDeg * 3.14159265f / 180.0f, 1e-6f);
    // Hook 0 is asked for even on rows without hooks, where the answer is 0.
    EXPECT_FLOAT_EQ(m->GetHookLandingSlopeDegree(0), c.hookLanding);
    const POINT3D f = m->GetLureOutlinePoint().m_front_point;
    EXPECT_FLOAT_EQ(f.z, c.outlineFront.z);
    EXPECT_EQ(f.w, 1.0f);
    // No row has more than two hooks, so index 2 is past the last one and must still read as zero.
    EXPECT_EQ(m->GetHookPos(2).z, 0.0f);
    LureModelCreator::Destroy(m);
  }
  LureModelCreator* tube = Make(LK_TUBE_A, RK_JIGHEAD_RIG);
  EXPECT_FLOAT_EQ(tube->GetJigHeadHookEyePos().x, 0.84f);
  LureModelCreator::Destroy(tube);
}

TEST_F(LureModelTest, OutlineWalksFrontBackThenTheFootOnlyAfterARestart) {
  LureOutline* o = LureOutline::Create();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_FootPoint.m_IsFoot, 0);  // before the first SetRectangular
  o->SetRectangular(POINT3D(0, 0, 1), POINT3D(0, -1, -1), POINT3D(0, -2, 0));
  EXPECT_EQ(o->m_FootPoint.m_IsFoot, 1);
  o->BeginIterator();
  EXPECT_EQ(o->GetNextOutlinePoint(), &o->m_OutlinePoint[0]);
  EXPECT_EQ(o->GetNextOutlinePoint(), &o->m_OutlinePoint[1]);
  EXPECT_EQ(o->GetNextOutlinePoint(), nullptr);
  // The foot is not handed out at the tail of a finished walk; it needs a fresh BeginIterator, and
  // then comes once.
  EXPECT_EQ(o->GetNextFootOutlinePoint(), nullptr);
  o->BeginIterator();
  EXPECT_EQ(o->GetNextFootOutlinePoint(), &o->m_FootPoint);
  EXPECT_EQ(o->GetNextFootOutlinePoint(), nullptr);

  // A quarter turn about y (transposed XZY): the front (0, 0, 1) goes to x.
  o->SetAngle(FANGLE(0, 3.14159265f / 2, 0));
  // The position is set after the angle, and the global points read below reflect both.
  o->SetGlobalPos(POINT3D(5, 0, 0));
  const POINT3D f = o->m_OutlinePoint[0].GetGlobalPos();
  // The front lies one unit from the centre at x = 5, so it lands on 4 or 6. The absolute value
  // accepts either direction of turn.
  EXPECT_NEAR(std::fabs(f.x - 5.0f), 1.0f, 1e-5f);
  EXPECT_NEAR(f.z, 0.0f, 1e-5f);
  // After Pass, setting the same position again must leave previous and current equal on all three
  // points, so a lure at rest shows no movement.
  o->Pass();
  o->SetGlobalPos(POINT3D(5, 0, 0));
  for (const OutlinePoint* p : {&o->m_OutlinePoint[0], &o->m_OutlinePoint[1], &o->m_FootPoint}) {
    EXPECT_EQ(p->GetGlobalPrePos().x, p->GetGlobalPos().x);
    EXPECT_EQ(p->GetGlobalPrePos().y, p->GetGlobalPos().y);
    EXPECT_EQ(p->GetGlobalPrePos().z, p->GetGlobalPos().z);
  }
  LureOutline::Destroy(o);
}

TEST_F(LureModelTest, MotionKindsFollowTheModelsTablesAndTheChangeRules) {
  LureMotion* m = LureMotion::Create(nullptr, nullptr);
  ASSERT_NE(m, nullptr);
  using K = LureMotion;
  // Pick-up only for the buzz and spinner baits (models 15, 16).
  for (int lure = 0; lure < LK_MAXNUM; lure += 2) {
    m->SetLureKind(static_cast<LURE_KIND>(lure), RK_UNWEIGHTED_RIG);
    // Forces the same starting kind for each lure; otherwise a pick-up accepted for model 15 would
    // still be set when model 16 is tried.
    m->SetConstrainLureMotionKindState(K::LMK_LANDING);
    const bool want = lure / 2 == 15 || lure / 2 == 16;
    EXPECT_EQ(m->SetLureMotionKindState(K::LMK_PICK_UP, false), want) << lure;
  }
  m->SetLureKind(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG);
  struct Step {
    K::LURE_MOTION_KIND from, to;
    bool constrain, accepted;
  };
  // Each row is a starting kind, a requested kind, whether the request is constrained, and the
  // outcome. Action to normal appears twice: refused as a plain request, accepted when
  // constrained.
  const Step steps[] = {
      {K::LMK_NORMAL, K::LMK_FALLING, false, true},       {K::LMK_LANDING, K::LMK_FALLING, false, false},
      {K::LMK_NORMAL, K::LMK_BOTTOM_CONTACT, false, true}, {K::LMK_FALLING, K::LMK_LANDING, false, false},
      {K::LMK_ACTION, K::LMK_NORMAL, false, false},       {K::LMK_ACTION, K::LMK_NORMAL, true, true},
      {K::LMK_FALLING, K::LMK_ACTION, false, true},       {K::LMK_NORMAL, K::LMK_ZURUBIKI, false, false},
  };
  for (const Step& s : steps) {
    m->SetConstrainLureMotionKindState(s.from);
    EXPECT_EQ(m->SetLureMotionKindState(s.to, s.constrain), s.accepted) << int(s.from) << "->" << int(s.to);
    // A refused request must leave the earlier kind in place.
    EXPECT_EQ(m->GetLureMotionKindState(), s.accepted ? s.to : s.from);
  }
  // A stick bait finishing its action refuses a plain change to swimming.
  m->SetLureKind(LK_STICK_BAIT_N, RK_UNWEIGHTED_RIG);
  // The kind being played and the kind requested are held apart: this call concerns the played
  // one, the next line sets the requested one.
  m->ChangeMotion(K::LMK_ACTION, false, false, 0.0f, false, true);
  m->SetConstrainLureMotionKindState(K::LMK_NORMAL_STAY);
  EXPECT_FALSE(m->SetLureMotionKindState(K::LMK_NORMAL, false));
  EXPECT_TRUE(m->SetLureMotionKindState(K::LMK_NORMAL, true));
  LureMotion::Destroy(m);
}

TEST_F(LureModelTest, SwimmingSpeedFollowsTheMovementAndTheMotionPassRisesAndDips) {
  LureMotion* m = LureMotion::Create(nullptr, nullptr);
  m->SetLureKind(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG);  // model 5: maximum 3
  m->SetConstrainLureMotionKindState(LureMotion::LMK_NORMAL);
  struct Case {
    float move, speed;
  };
  // The expected speeds lie on a line from 0.2 at a movement of 0.1 to the maximum 3 at 0.4, and
  // stay at 3 beyond it. For 0.25, halfway along, that is 0.2 + 0.5 * 2.8 = 1.6.
  for (const Case c : {Case{0.4f, 3.0f}, Case{0.9f, 3.0f}, Case{0.1f, 0.2f}, Case{0.25f, 1.6f}}) {
    m->ControlLureMotion(POINT3D(0, 0, c.move), true, false, false, false, false);
    EXPECT_NEAR(m->GetMotionSpeed(), c.speed, 1e-5f) << c.move;
  }
  m->ControlLureMotion(POINT3D(0, 0, 0.05f), true, false, false, false, false);
  EXPECT_LT(m->GetMotionSpeed(), 0.2f);
  m->ControlLureMotion(POINT3D(0, 0, 0.4f), true, false, false, false, false);
  // At 0.4 the speed is at its maximum, so the rate is 1.
  EXPECT_NEAR(m->GetLureNormalMotionSpeedRate(), 1.0f, 1e-6f);
  LureMotion::Destroy(m);

  struct Key {
    int frame;
    float y, tol;
  };
  // Zero tolerance demands exactly 0 at the start, at frame 43 between the rise and the dip, and
  // from frame 60 on. The pass is a static function of the frame, so it can be asked after the
  // motion is destroyed.
  for (const Key k : {Key{0, 0.0f, 0.0f}, Key{14, 9.62f, 1e-4f}, Key{43, 0.0f, 0.0f}, Key{49, -0.156f, 1e-4f},
                      Key{60, 0.0f, 0.0f}, Key{99, 0.0f, 0.0f}}) {
    EXPECT_NEAR(LureMotion::GetLureMotionPass(true, k.frame).y, k.y, k.tol) << k.frame;
  }
  float lowest = 0.0f;
  // Scans whole frames for the lowest point, which must match the depth checked at frame 49. With
  // the flag false the pass is flat throughout.
  for (int f = 0; f <= 60; ++f) {
    lowest = std::fmin(lowest, LureMotion::GetLureMotionPass(true, f).y);
    EXPECT_EQ(LureMotion::GetLureMotionPass(false, f).y, 0.0f);
  }
  EXPECT_NEAR(lowest, -0.156f, 1e-4f);
}

}  // namespace

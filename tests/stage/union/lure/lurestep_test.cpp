// The lure operator as a process: creation by a walk, the frame step's
// order (lure change first, preview-only operators, the splash, the sound
// flag, the line hand-over), the scene's inputs and what the fish read.
#include <gtest/gtest.h>

#include <cmath>

#include "lure_fixture.h"
#include "stage/union/classes/line.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lurevector.h"
#include "system/cameraex.h"
#include "system/process.h"

using lure_test::LureWorld;
using namespace lurevec;

namespace {

class LureStepTest : public LureWorld {
 protected:
  void SetUp() override {
    LureWorld::SetUp();
    Process::Init();
    m_game = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    m_select = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    LureOperatorProc::SetDefaultTopographies(nullptr);
    LureWorld::TearDown();
  }
  // The fixture's operator with a game camera, the lure set (tables only)
  // and in the water on its line.
  void InWater(LURE_KIND kind, RIG_KIND rig, const POINT3D& pos) {
    m_lure->m_lpCameraEx = m_game;
    m_lure->m_smpLureMotion = nullptr;  // a fresh motion, at rest
    m_lure->m_bLureStayUnderWater = 0;
    m_lure->m_bRodActionLateFlag = 0;
    m_lure->m_bLureMoved = 0;
    MakeLure(kind, rig, pos);
    if (rig >= RK_TEXAS_RIG) {
      m_lure->m_smpRigMeshFrame = MakeFrame(pos);
      m_lure->m_bExistRig = 1;
    }
    m_lure->SetLureRetrieveMode();
  }
  CameraEx* m_game = nullptr;
  CameraEx* m_select = nullptr;
};

TEST_F(LureStepTest, OneWalkCreatesTheBufferAHiddenLureAndFourPreviewLines) {
  lure_test::OnePieceSet def(nullptr);
  LureOperatorProc::SetDefaultTopographies(&def);
  LureOperatorProc* p = LureOperatorProc::CreateLureOperatorProc(nullptr, m_game, m_select, nullptr);
  ASSERT_NE(p, nullptr);
  Process::TranslateMessage();
  ASSERT_NE(p->m_lpLureChunkDataAddress, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p->m_lpLureChunkDataAddress) % 2048, 0u);
  EXPECT_EQ(LureOperatorProc::kLureChunkBufferSize, 315392u);
  // The whole buffer is writable (the sanitizer build checks the bounds).
  p->m_lpLureChunkDataAddress[LureOperatorProc::kLureChunkBufferSize - 1] = 0xA5;
  ASSERT_NE(p->m_smpMeshFrame, nullptr);
  EXPECT_FALSE(p->m_smpMeshFrame->IsEnabled());
  EXPECT_EQ(p->m_smpMeshFrame->m_bWorldCull, 0);
  ASSERT_NE(p->m_smpSelectLureMeshFrame, nullptr);
  EXPECT_FALSE(p->m_smpSelectLureMeshFrame->IsEnabled());
  EXPECT_NE(p->m_smpSelectLureLine1, nullptr);
  EXPECT_NE(p->m_smpSelectLureLine2, nullptr);
  EXPECT_NE(p->m_smpSelectLureLine3, nullptr);
  EXPECT_NE(p->m_smpSelectLureLine4, nullptr);
  EXPECT_NE(p->m_smpLureOutline, nullptr);
  EXPECT_EQ(p->m_lpTopographies, &def);
  EXPECT_EQ(p->m_SetLureState, LureOperatorProc::SET_LURE_WAIT);
  // Waiting for a lure: walks do nothing but the preview lines.
  const POINT3D before = p->m_smpMeshFrame->t;
  p->t = POINT3D(5, 5, 5, 1);
  Process::TranslateMessage();
  EXPECT_EQ(p->m_smpMeshFrame->t.x, before.x);
}

TEST_F(LureStepTest, WithoutASelectCameraNoPreviewLinesAndTheStepStillRuns) {
  LureOperatorProc* p = LureOperatorProc::CreateLureOperatorProc(nullptr, m_game, nullptr, nullptr);
  Process::TranslateMessage();
  EXPECT_EQ(p->m_smpSelectLureLine1, nullptr);
  EXPECT_EQ(p->m_smpSelectLureLine4, nullptr);
  EXPECT_EQ(p->m_smpSelectLureMeshFrame, nullptr);
  p->EnableSelectLureLine(true);
  ASSERT_TRUE(p->SetLureKind(LK_POPPER_N, RK_UNWEIGHTED_RIG));
  for (int i = 0; i < 3; ++i) Process::TranslateMessage();
  EXPECT_TRUE(p->Entry());
}

// Two operators on the class default topography end in either order: the
// default survives both (it is the scene's), and the heap is back where it
// was.
TEST_F(LureStepTest, EndingOperatorsNeverFreeTheSharedDefaultTopography) {
  topo_test::LonePiece floor(lure_test::Floor());
  lure_test::OnePieceSet def(&floor.piece);
  LureOperatorProc::SetDefaultTopographies(&def);
  for (bool firstEndsFirst : {true, false}) {
    const std::size_t baseline = Heap::InUse();
    LureOperatorProc* a = LureOperatorProc::CreateLureOperatorProc(nullptr, m_game, nullptr, nullptr);
    LureOperatorProc* b = LureOperatorProc::CreateLureOperatorProc(nullptr, m_game, nullptr, nullptr);
    Process::TranslateMessage();
    EXPECT_EQ(a->m_lpTopographies, &def);
    EXPECT_EQ(b->m_lpTopographies, &def);
    LureOperatorProc* first = firstEndsFirst ? a : b;
    LureOperatorProc* second = firstEndsFirst ? b : a;
    first->DestroyProcess();  // OnDestroy, as an ending scene's shut-down runs it
    delete first;
    EXPECT_EQ(LureOperatorProc::GetDefaultTopographies(), &def);
    EXPECT_EQ(second->m_lpTopographies, &def);
    second->DestroyProcess();
    delete second;
    EXPECT_EQ(def.GetCurrentTopography(static_cast<const POINT3D*>(nullptr)), &floor.piece);
    EXPECT_EQ(Heap::InUse(), baseline);
  }
}

TEST_F(LureStepTest, HeldActionButtonStartsOneActionOnlyInTheWater) {
  struct Case {
    float height;
    int actions;
  };
  for (const Case c : {Case{100.0f, 1}, Case{100.1f, 1}, Case{100.2f, 0}}) {
    MakeLure(LK_STICK_BAIT_N, RK_UNWEIGHTED_RIG, POINT3D(0, c.height, 0));
    m_lure->m_bRodAction = 0;
    m_lure->m_bRodAction_buf = 0;
    int actions = 0;
    for (int frame = 0; frame < 10; ++frame) {
      m_lure->SetActionFlag(true);
      actions += m_lure->m_bRodAction;
      m_lure->m_bRodAction = 0;  // the step clears it every frame
    }
    EXPECT_EQ(actions, c.actions) << c.height;
    EXPECT_EQ(m_lure->m_bLureLRActionFlag, c.actions > 0 ? 1 : 0) << c.height;
    // Released and pressed again in the water: the next action.
    m_lure->m_smpMeshFrame->t.y = 90.0f;
    m_lure->SetActionFlag(false);
    m_lure->SetActionFlag(true);
    EXPECT_EQ(m_lure->m_bRodAction, 1) << c.height;
    m_lure->m_bLureLRActionFlag = 0;
  }
}

TEST_F(LureStepTest, VoiceAppealFromSplashWeightAndSpeed) {
  // A popper's splash at 7.6: b = 1, weight 4 → 0.1 + 0.9 × 1/22.
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG, POINT3D(0, 100, 0));
  m_lure->m_fLureLandingWaterVoiceAppealValue = 7.6f;
  EXPECT_NEAR(m_lure->GetLureVoiceAppeal(), 0.1f + 0.9f / 22.0f, 1e-5f);
  EXPECT_NEAR(m_lure->GetLureVoiceAppeal(), 0.1409f, 1e-4f);
  // A slow splash of a worm on the Texas rig (3 + 7): b = 0.1 + 0.9 × 0.3.
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, POINT3D(0, 100, 0));
  m_lure->m_fLureLandingWaterVoiceAppealValue = 4.52f;
  EXPECT_NEAR(m_lure->GetLureVoiceAppeal(), (0.1f + 0.9f * 0.3f) * (0.1f + 0.9f * 7.0f / 22.0f), 1e-5f);
  // No splash: a popper sounds only in its sound frames, whatever its speed.
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG, POINT3D(0, 100, 0));
  m_lure->m_fLureLandingWaterVoiceAppealValue = 0.0f;
  m_lure->m_bLureMoved = 1;
  m_lure->m_fLureMoveValue = 0.5f;
  m_lure->m_bLureVoiceAppealSetFlag = 0;
  EXPECT_EQ(m_lure->GetLureVoiceAppeal(), 0.0f);
  m_lure->m_bLureVoiceAppealSetFlag = 1;
  EXPECT_NEAR(m_lure->GetLureVoiceAppeal(), 0.7f, 1e-6f);
  // A buzz bait under the surface is silent; at it, its speed counts.
  MakeLure(LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG, POINT3D(0, 99.8f, 0));
  m_lure->m_bLureMoved = 1;
  m_lure->m_fLureMoveValue = 0.2f;
  EXPECT_EQ(m_lure->GetLureVoiceAppeal(), 0.0f);
  m_lure->m_smpMeshFrame->t.y = 100.0f;
  EXPECT_NEAR(m_lure->GetLureVoiceAppeal(), 0.5f * 0.6f, 1e-6f);
}

TEST_F(LureStepTest, TopographiesByAreaAndNoneOutsideThem) {
  lure_test::OnePieceSet lake(nullptr), area(nullptr);
  m_lure->SetTopographies(&lake);
  EXPECT_EQ(m_lure->GetTopographies(POINT3D(-5000, 0, -5000)), &lake);
  m_lure->SetLureTopographies(&area, 3);
  m_lure->SetLureTopographiesAreaNo(12, 3);  // x 0..1500, z 0..2000 on the first lake
  EXPECT_EQ(m_lure->GetTopographies(POINT3D(10, 0, 10)), &area);
  EXPECT_EQ(m_lure->GetTopographies(POINT3D(-5000, 0, -5000)), nullptr);
}

TEST_F(LureStepTest, BadInputsAreRefused) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  m_lure->m_RodEdgePos = POINT3D(1, 2, 3, 1);
  m_lure->m_fNowLineLength = 7.0f;
  EXPECT_FALSE(m_lure->SetLureParm(POINT3D(nan, 0, 0), POINT3D(0, 0, 0), 5.0f));
  EXPECT_FALSE(m_lure->SetLureParm(POINT3D(0, 0, 0), POINT3D(0, inf, 0), 5.0f));
  EXPECT_FALSE(m_lure->SetLureParm(POINT3D(0, 0, 0), POINT3D(0, 0, 0), nan));
  EXPECT_FALSE(m_lure->SetLureParm(POINT3D(0, 0, 0), POINT3D(0, 0, 0), -1.0f));
  EXPECT_EQ(m_lure->m_RodEdgePos.y, 2.0f);
  EXPECT_EQ(m_lure->m_fNowLineLength, 7.0f);
  EXPECT_TRUE(m_lure->SetLureParm(POINT3D(0, 0, 0), POINT3D(0, 0, 0), 5.0f));
  EXPECT_EQ(m_lure->m_bLureParmSetFlag, 1);
  // Effect slots: nine of them.
  int dummy = 0;
  auto* mgr = reinterpret_cast<EffectManagerProc*>(&dummy);
  EXPECT_TRUE(m_lure->SetLureEffectManagerProc(mgr, 8));
  EXPECT_EQ(m_lure->GetLureEffectManagerProc(8), mgr);
  EXPECT_FALSE(m_lure->SetLureEffectManagerProc(mgr, 9));
  EXPECT_EQ(m_lure->GetLureEffectManagerProc(9), nullptr);
  // Lure kinds and rigs beyond the tables.
  const LureOperatorProc::SET_LURE_STATE state = m_lure->m_SetLureState;
  EXPECT_FALSE(m_lure->SetLure(static_cast<LURE_KIND>(48), RK_UNWEIGHTED_RIG));
  EXPECT_FALSE(m_lure->SetLure(LK_GRUB_N, static_cast<RIG_KIND>(6)));
  EXPECT_EQ(m_lure->m_SetLureState, state);
  EXPECT_EQ(m_lure->m_wLureChangeWaitTimer, 0u);
}

// In the casting state the splash is measured only in the frame the lure
// reaches the water: the speed it came in with.
TEST_F(LureStepTest, SplashOnlyInTheFrameTheLureReachesTheWater) {
  InWater(LK_POPPER_N, RK_UNWEIGHTED_RIG, POINT3D(0, 110, 0));
  m_lure->SetLureTransState(LureOperatorProc::LTRANS_CASTING);
  m_lure->m_nLureMotionState = LureOperatorProc::LMOTION_IDLE;
  const float heights[] = {108, 105, 101, 99.5f, 98, 97};
  const float expected[] = {0, 0, 0, 4.0f, 0, 0};  // 105 → 101 before the landing frame
  for (int i = 0; i < 6; ++i) {
    m_lure->SetLurePosition(POINT3D(0, heights[i], 0, 1));
    ASSERT_TRUE(m_lure->Entry());
    EXPECT_NEAR(m_lure->GetLureLandingWaterVoiceAppealValue(), expected[i], 1e-5f) << i;
    EXPECT_EQ(Pos().y, heights[i]);
  }
  // Out of the casting state the value is kept.
  m_lure->m_fLureLandingWaterVoiceAppealValue = 3.0f;
  m_lure->SetLureRetrieveMode();
  m_lure->Entry();
  EXPECT_EQ(m_lure->GetLureLandingWaterVoiceAppealValue(), 3.0f);
}

// After LureUpdate the process's own run of the frame does nothing.
TEST_F(LureStepTest, LureUpdateRunsTheStepOnceAFrame) {
  InWater(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, 90, 0));
  m_lure->SetLureParm(POINT3D(), POINT3D(0, 110, -10), 100.0f);
  m_lure->LureUpdate();
  const POINT3D afterUpdate = Pos();
  const POINT3D target = m_lure->m_LureTargetPos;
  EXPECT_NE(afterUpdate.y, 90.0f);
  m_lure->OnIdle();
  EXPECT_EQ(Pos().y, afterUpdate.y);
  EXPECT_EQ(m_lure->m_LureTargetPos.y, target.y);
  EXPECT_EQ(m_lure->m_bEntryCalled, 0);
  m_lure->OnIdle();  // the next frame runs again
  EXPECT_NE(Pos().y, afterUpdate.y);
}

// An operator without a game camera never moves its lure.
TEST_F(LureStepTest, PreviewOnlyOperatorNeverTranslates) {
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 90, 0));
  m_lure->SetLureRetrieveMode();
  m_lure->SetLureParm(POINT3D(1, 0, 0), POINT3D(0, 110, -10), 100.0f);
  for (int i = 0; i < 5; ++i) m_lure->Entry();
  EXPECT_EQ(Pos().y, 90.0f);
  EXPECT_EQ(Pos().x, 0.0f);
}

// The Texas and Carolina rigs sound on the first pull after rest; a steady
// pull keeps the flag clear. The line then gets the rig's ends, the short
// line as long as the leader (0.1 for the Texas rig).
TEST_F(LureStepTest, TexasSoundsOnTheFirstPullAndHandsTheLineOver) {
  InWater(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, POINT3D(0, 90, 0));
  m_lure->m_smpBeadsMeshFrame = MakeFrame(POINT3D(0, 90, 0));
  LineUpdateProc line;
  m_lure->SetLineUpdateProc(&line);
  const POINT3D tip(0, 110, -30);
  const float pulls[] = {0, 0, 0.3f, 0.3f, 0.3f, 0, 0.3f};
  const uint8_t flags[] = {0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 7; ++i) {
    const float L = Length(Sub(tip, m_lure->m_SinkerTargetPos));
    m_lure->SetLureParm(POINT3D(0, 0, -pulls[i]), tip, L);
    m_lure->Entry();
    EXPECT_EQ(m_lure->m_bLureVoiceAppealSetFlag, flags[i]) << i;
    EXPECT_EQ(m_lure->m_LureMoveVector.z, 0.0f) << i;  // the pull is consumed
  }
  EXPECT_FLOAT_EQ(line.m_fCastingLine1, 0.1f);
  EXPECT_EQ(line.m_vLurePos.y, m_lure->m_smpRigMeshFrame->t.y);
  EXPECT_EQ(line.m_vLine1PosStart.y, m_lure->m_smpBeadsMeshFrame->t.y);
  EXPECT_EQ(line.m_vLine1PosEnd.y, Pos().y);
  EXPECT_EQ(m_lure->m_PrevCastingPos.y, m_lure->m_smpRigMeshFrame->t.y);
}

// The motion kind chain: what the frame's situation requests.
TEST_F(LureStepTest, MotionKindFollowsTheSituation) {
  using LM = LureMotion;
  struct Case {
    const char* what;
    LURE_KIND kind;
    float height;        // of the lure, water at 100
    bool rodAction;
    float slack;         // line length beyond the distance to the tip
    LM::LURE_MOTION_KIND expected;
  };
  const Case cases[] = {
      {"a sinking minnow at rest sinks", LK_SINKING_MINNOW_N, 90, false, 100.0f, LM::LMK_FALLING},
      {"a rod action on a taut line acts", LK_SINKING_MINNOW_N, 90, true, -1.0f, LM::LMK_ACTION},
      {"a rod action on a slack line waits", LK_SINKING_MINNOW_N, 90, true, 100.0f, LM::LMK_FALLING},
      {"a popper at rest stays", LK_POPPER_N, 100, false, 100.0f, LM::LMK_NORMAL_STAY},
  };
  for (const Case& c : cases) {
    InWater(c.kind, RK_UNWEIGHTED_RIG, POINT3D(0, c.height, 0));
    m_lure->m_bRodAction = c.rodAction ? 1 : 0;
    const POINT3D tip(0, 110, -5);
    m_lure->SetLureParm(POINT3D(), tip, Length(Sub(tip, Pos())) + c.slack);
    m_lure->Entry();
    EXPECT_EQ(int(m_lure->GetLureMotion()->GetLureMotionKindState()), int(c.expected)) << c.what;
  }
  // A pulled lure swims.
  InWater(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 90, 0));
  for (int i = 0; i < 3; ++i) {
    const POINT3D tip(0, 110, -30);
    m_lure->SetLureParm(POINT3D(0, 0, -0.3f), tip, Length(Sub(tip, m_lure->m_LureTargetPos)));
    m_lure->Entry();
  }
  EXPECT_EQ(int(m_lure->GetLureMotion()->GetLureMotionKindState()), int(LM::LMK_NORMAL));
}

// A frame's scale comes from s; the frame after the step knows its place.
TEST_F(LureStepTest, BookkeepingKeepsTheLastTwoFrames) {
  InWater(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 90, 0));
  m_lure->s = POINT3D(0.2f, 0.2f, 0.2f, 1.0f);
  const POINT3D tip(0, 110, -30);
  POINT3D seen[3];
  for (int i = 0; i < 3; ++i) {
    m_lure->SetLureParm(POINT3D(), tip, 1000.0f);
    m_lure->Entry();
    seen[i] = Pos();
  }
  EXPECT_EQ(m_lure->m_smpMeshFrame->s.x, 0.2f);
  EXPECT_EQ(m_lure->t.y, seen[2].y);
  EXPECT_EQ(m_lure->m_PrevFrameLurePos.y, seen[2].y);
  EXPECT_EQ(m_lure->m_Prev2FrameLurePos.y, seen[1].y);
  EXPECT_EQ(m_lure->m_PrevCastingPos.y, seen[2].y);
}

// The shop and tackle box show the rig without the lure body; showing and
// hiding waits out a change.
TEST_F(LureStepTest, ShopPreviewShowsTheRigWithoutTheBody) {
  LureOperatorProc* p = LureOperatorProc::CreateLureOperatorProc(nullptr, m_game, m_select, nullptr);
  Process::TranslateMessage();
  ASSERT_TRUE(p->SetLureKind(LK_GRUB_N, RK_TEXAS_RIG));
  p->m_smpSelectLureRigMeshFrame = MakeFrame(POINT3D());
  p->m_smpSelectLureRigMeshFrame->Enable(false);
  p->m_bExistRig = 1;
  p->SetShopOrTackleBoxRigFlag(true);
  p->EnableSelectLure(true);
  EXPECT_FALSE(p->IsEnableSelectLure());
  EXPECT_TRUE(p->m_smpSelectLureRigMeshFrame->IsEnabled());
  EXPECT_TRUE(p->m_smpSelectLureLine1->IsEnabled());
  p->SetShopOrTackleBoxRigFlag(false);
  p->EnableSelectLure(true);
  EXPECT_TRUE(p->IsEnableSelectLure());
  // During a change nothing is shown or hidden.
  p->m_SetLureState = LureOperatorProc::SET_LURE_DESTROY;
  p->EnableSelectLure(false);
  p->EnableLure(false);
  EXPECT_TRUE(p->IsEnableSelectLure());
  p->m_SetLureState = LureOperatorProc::SET_LURE_IDLE;
}

// The state setters the scenes call.
TEST_F(LureStepTest, StateSettersKeepWhatTheStepReads) {
  using LOP = LureOperatorProc;
  m_lure->m_smpLureMotion = nullptr;
  m_lure->SetLureMotionState(LOP::LMOTION_PLAY);
  EXPECT_EQ(m_lure->m_nLureMotionState, LOP::LMOTION_PLAY);
  EXPECT_EQ(m_lure->m_nSaveLureMotionState, LOP::LMOTION_IDLE);
  MakeLure(LK_STICK_BAIT_N, RK_UNWEIGHTED_RIG, POINT3D(0, 90, 0));
  m_lure->SetLureMotionState(LOP::LMOTION_CONTROL);
  EXPECT_EQ(m_lure->m_nLureMotionState, LOP::LMOTION_CONTROL);
  EXPECT_EQ(m_lure->m_nSaveLureMotionState, LOP::LMOTION_CONTROL);
  m_lure->SetLureSelectSetting();
  EXPECT_EQ(m_lure->m_nLureTransState, LOP::LTRANS_REMAIN);
  EXPECT_EQ(m_lure->m_nLureRotationState, LOP::LROT_NORMAL);
  EXPECT_EQ(m_lure->m_nLureMotionState, LOP::LMOTION_REPEAT);
  // Entering the water: the targets start where the models are.
  m_lure->m_smpRigMeshFrame = MakeFrame(POINT3D(1, 2, 3));
  m_lure->SetLureTransState(LOP::LTRANS_NORMAL);
  EXPECT_EQ(m_lure->m_LureTargetPos.y, 90.0f);
  EXPECT_EQ(m_lure->m_SinkerTargetPos.z, 3.0f);
  // Reeling drops a pending side turn unless an action or a drag plays.
  m_lure->m_bLureLRActionRot = 1;
  m_lure->GetLureMotion()->ChangeMotion(LureMotion::LMK_ACTION, false, false, 0.0f, false, true);
  m_lure->SetLureRetrieve();
  EXPECT_EQ(m_lure->m_bLureLRActionRot, 1);
  m_lure->GetLureMotion()->ChangeMotion(LureMotion::LMK_NORMAL, false, false, 0.0f, false, true);
  m_lure->SetLureRetrieve();
  EXPECT_EQ(m_lure->m_bLureLRActionRot, 0);
  // The rotation matrix reaches the lure frame.
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(1.0f);
  m_lure->SetLureRotationMatrix(yaw);
  EXPECT_NEAR(m_lure->GetRotMatrix().m_element[0][2], yaw.m_element[0][2], 1e-6f);
  EXPECT_EQ(m_lure->m_RotationMatrix.m_element[2][0], yaw.m_element[2][0]);
  EXPECT_EQ(m_lure->GetLureMeshFrame(false), static_cast<MeshFrame*>(m_lure->m_smpMeshFrame));
  EXPECT_EQ(m_lure->GetLureMeshFrame(true), nullptr);
  // The lure's points in the world follow its frame.
  const POINT3D centre = m_lure->GetLureCenterPos();
  m_lure->m_smpMeshFrame->t.x += 5.0f;
  EXPECT_NEAR(m_lure->GetLureCenterPos().x, centre.x + 5.0f, 1e-4f);
}

}  // namespace

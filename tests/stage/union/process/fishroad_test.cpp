// The road of a lure to a bite, for one seed: a fish in the generated lake
// with its mind, a far boat, the scene's director, and a lure the test
// reels along a fixed path in front of the fish. The frames at which the
// fish notices, is ordered, rushes, bites and takes the lure are golden
// numbers: the same on every run and in every build.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "fishbite_fixture.h"
#include "fishmind_director.h"
#include "platform/timer.h"
#include "system/random.h"
#include "system_davi/gamework.h"

namespace {

using fish_test::MindDirector;
using FOP = FishOperatorProc;
using Mind = FishParticularMindProc;

struct Road {
  std::vector<MindDirector::Seen> record;
  int notice = -1;     // the mind turns to the lure: TO_NOTICE, body TOLURE/LOOK
  int tobait = -1;     // the rush
  int biteMotion = -1;  // the mouth within six frames of travel: the bite motion starts
  int take = -1;       // the lure is in the mouth
  float takeFrame = -1.0f;  // the bite motion's frame at the take
  int success = -1;    // SUCCESS and WAIT_HOOKING
};

class FishRoad : public fish_test::FishBiteFixture {
 protected:
  void SetUp() override {
    FishBiteFixture::SetUp();
    if (HasFatalFailure()) return;
    // A camera over the fish, so it stays in view and plays its motions.
    m_roadCam = CameraEx::CreateHandle(POINT3D(300, 0, 380, 1), POINT3D(300, -30, 300, 1), POINT3D(0, 1, 0, 1),
                                       m_view, nullptr);
  }

  Road Run(unsigned int seed, bool easy) {
    Road road;
    GameWork* gw = GameWork::Instance();
    gw->Reset();
    if (easy) {
      gw->SetGameMode(VARIETY_MODE);
      gw->m_nRule = RACE;
    }
    platform::SetHardwareTimer(seed);
    InitRand();
    FOP::ResetMoveCounts();
    NewLure();
    FOP* f = FOP::CreateFishOperatorProc(nullptr, m_roadCam, FK_NORTHAN_LARGEMOUTH_DAVI, m_load);
    f->SetWaterSurfaceY(0.0f);
    EXPECT_TRUE(f->DevelopFish(POINT3D(300, -30, 300, 1), FK_NORTHAN_LARGEMOUTH_DAVI,
                               FOP::FISHSIZE(450.0f, 1500.0f, 0.0f, 0.0f), 0));
    f->SetTopographies(m_lake);
    f->EnableAtari(true);
    f->SetFishNormalTraceBasePointRange(POINT3D(300, -30, 300, 1), 10.0f, 5.0f);
    f->ActiveFish();
    f->SetLureOperatorProc(m_lure);
    f->m_FishDirection = POINT3D(0, 0, 1, 1);
    f->m_nPointStayTimer = 0;
    BoatOperatorProc boat;
    boat.SetBoatPos(POINT3D(300, 0, 650, 1));
    MindDirector director(&boat);
    FishStatus fs;
    fs.m_fHunger = 0.9f;
    fs.m_fActivity = 0.9f;
    fs.m_fRelaxation = 0.9f;
    director.Add(f, fs);
    director.Cast();
    MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(292, -27, 330, 1));
    m_lure->m_RodEdgePos = POINT3D(300, 5, 640, 1);
    m_lure->m_fNowLineLength = 320.0f;
    m_lure->m_fLureAppealValue = 0.8f;
    director.Frame(0);
    director.Retrieve();
    for (int frame = 1; frame <= 900 && road.success < 0; ++frame) {
      // The reel: the lure crosses in front of the fish and back, slowly,
      // until a fish holds it.
      if (!m_lure->m_bFishBiteLureFlag) {
        const POINT3D p = LurePos();
        const float dx = (frame / 200) % 2 == 0 ? 0.08f : -0.08f;
        PlaceLure(POINT3D(p.x + dx, p.y, p.z - 0.01f, 1));
      }
      m_roadCam->Update();
      Process::TranslateMessage();
      director.Frame(frame);
      if (road.take < 0 && f->IsBiteLure()) {
        road.take = frame;
        road.takeFrame = f->GetFishMotion()->GetMotionFrameCtr();
      }
      if (road.success < 0 && f->GetFishBaitLureState() == FOP::FISH_BAIT_LURE_SUCCESS &&
          f->GetFishToLureTransState() == FOP::FISH_TOLURE_TRANS_WAIT_HOOKING)
        road.success = frame;
      EXPECT_TRUE(fish_test::Finite(f->GetFishPosition())) << frame;
    }
    road.record = director.Record();
    road.notice = director.FirstFrame([](const MindDirector::Seen& s) {
      return s.thought == Mind::FTS2_TO_NOTICE && s.state == FOP::FISH_STATE_TOLURE &&
             s.step == FOP::FISH_TOLURE_TRANS_LOOK;
    });
    road.tobait = director.FirstFrame(
        [](const MindDirector::Seen& s) { return s.step == FOP::FISH_TOLURE_TRANS_TOBAIT; });
    road.biteMotion = director.FirstFrame(
        [](const MindDirector::Seen& s) { return s.step == FOP::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT; });
    // The next run brings a lure of its own: this fish and its mind let go.
    f->FreezeFish();
    f->SetLureOperatorProc(nullptr);
    director.End();
    Process::TranslateMessage();
    return road;
  }

  void Lake() { m_lake = FishFixture::Lake(); }

  CameraEx* m_roadCam = nullptr;
  Topographies* m_lake = nullptr;
};

TEST_F(FishRoad, ALureReeledPastTheFishIsNoticedChasedAndBitten) {
  Lake();
  ASSERT_NE(m_lake, nullptr);
  const Road a = Run(0x2BEEu, false);
  // Every change the director saw: thought step, order, body state, step,
  // bite outcome.
  const MindDirector::Seen golden[] = {
      {0, 0, Mind::FTS2_CASTING, FOK_FREE_SWIM, FOP::FISH_STATE_NORMAL, FOP::FISH_TOLURE_TRANS_LOOK,
       FOP::FISH_BAIT_LURE_IDLE},
      {1, 0, Mind::FTS2_RETRIEVE, FOK_FREE_SWIM, FOP::FISH_STATE_NORMAL, FOP::FISH_TOLURE_TRANS_LOOK,
       FOP::FISH_BAIT_LURE_IDLE},
      // Noticed: the mind thinks about it, the body turns to look.
      {4, 0, Mind::FTS2_TO_NOTICE, FOK_FREE_SWIM, FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_LOOK,
       FOP::FISH_BAIT_LURE_IDLE},
      // Thirty judged frames later it wants to bite; the scene grants it.
      {34, 0, Mind::FTS2_TO_NOTICE, FOK_BAIT_LURE, FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_TOBAIT,
       FOP::FISH_BAIT_LURE_WAIT},
      // The mouth within six frames of travel: the bite motion.
      {107, 0, Mind::FTS2_TO_NOTICE, FOK_BAIT_LURE, FOP::FISH_STATE_TOLURE,
       FOP::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT, FOP::FISH_BAIT_LURE_WAIT},
      // Frame 12 of the motion with the lure taken: the hooking window.
      {115, 0, Mind::FTS2_NOW_HOOKING, FOK_BAIT_SUCCESS, FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_WAIT_HOOKING,
       FOP::FISH_BAIT_LURE_SUCCESS},
  };
  ASSERT_EQ(a.record.size(), std::size(golden));
  for (std::size_t i = 0; i < a.record.size(); ++i) EXPECT_EQ(a.record[i], golden[i]) << "change " << i;
  EXPECT_EQ(a.notice, 4);
  EXPECT_EQ(a.tobait, 34);
  EXPECT_EQ(a.biteMotion, 107);
  EXPECT_EQ(a.take, 112);
  EXPECT_GE(a.takeFrame, 6.0f);
  EXPECT_LT(a.takeFrame, 12.0f);
  EXPECT_EQ(a.success, 115);

  // The same seed, the same road.
  const Road b = Run(0x2BEEu, false);
  EXPECT_EQ(b.record, a.record);
  EXPECT_EQ(b.take, a.take);
  EXPECT_EQ(b.takeFrame, a.takeFrame);
}

TEST_F(FishRoad, InEasyModeTheFirstJudgedFrameAsksToBite) {
  Lake();
  ASSERT_NE(m_lake, nullptr);
  const Road r = Run(0x2BEEu, true);
  ASSERT_GT(r.notice, 0);
  EXPECT_EQ(r.tobait, r.notice + 1);
  bool found = false;
  for (const auto& s : r.record) {
    if (s.frame == r.notice + 1) {
      found = true;
      EXPECT_EQ(s.order, FOK_BAIT_LURE);
    }
  }
  EXPECT_TRUE(found);
  EXPECT_GT(r.success, r.tobait);
}

}  // namespace

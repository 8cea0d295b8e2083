// The fish mind's own rules: its outer step machine, noticing by sight and
// hearing, the boat cylinder, the status record the scene exchanges with it,
// and a mind left without a body or lure.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stage/stage/stage.h"
#include "stage/union/process/boatoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "system_davi/gamework.h"

namespace {

using FPM = FishParticularMindProc;

// Drives fish minds by calling Entry() by hand, one call per frame, with no body, lure or scene
// behind them, and reads back their thought step, judgement and status record. Sight, hearing and
// the boat cylinder are checked through static functions that need no mind. The tests share two
// globals, the stage number and GameWork, and a mind's starting step depends on the stage when it
// is built, so a test sets these before constructing the mind. The fixture resets GameWork and
// puts the stage number back around every test.
class FishMind : public testing::Test {
 protected:
  void SetUp() override {
    GameWork::Instance()->Reset();
    m_savedStage = Stage::m_stageNo;
    Stage::m_stageNo = STAGE_NO(0);
  }
  void TearDown() override {
    Stage::m_stageNo = m_savedStage;
    GameWork::Instance()->Reset();
  }
  STAGE_NO m_savedStage{};
};

TEST_F(FishMind, ThinksFromTheThirdFrameAndEndsWhenTheSceneSaysSo) {
  FPM mind(nullptr, 7);
  ASSERT_EQ(mind.GetThoughtStep(), FPM::FTS2_CASTING);
  EXPECT_TRUE(mind.Entry());
  EXPECT_TRUE(mind.Entry());
  // The boat limit distance serves as the probe: it stays 0 until the mind has thought once, which
  // happens in the third Entry().
  EXPECT_EQ(mind.GetJudge().m_fToApproachBoatLimitDist, 0.0f) << "no thought in frames 1 and 2";
  EXPECT_TRUE(mind.Entry());
  EXPECT_EQ(mind.GetJudge().m_fToApproachBoatLimitDist, 90.0f) << "a 400 mm fish keeps 90 from the boat";
  EXPECT_EQ(mind.GetFishStatus().m_wAbsNumber, 7u);
  mind.SetMindStep(FPM::FPMS1_STEP_ROOP);
  EXPECT_TRUE(mind.Entry());
  mind.SetMindStep(FPM::FPMS1_STEP_OUT);
  EXPECT_FALSE(mind.Entry());

  // The stage must change before the mind is built, since the starting step is checked before any
  // Entry(). Five frames then go past the two idle ones, so an unchanged step is not just the
  // startup wait.
  Stage::m_stageNo = TOURNAMENT_STAGE;
  FPM onBoat(nullptr, 0);
  EXPECT_EQ(onBoat.GetThoughtStep(), FPM::FTS2_ON_BOAT);
  for (int f = 0; f < 5; ++f) onBoat.Entry();
  EXPECT_EQ(onBoat.GetThoughtStep(), FPM::FTS2_ON_BOAT);
}

TEST_F(FishMind, SeesAheadStrictlyAndHearsWhatItDoesNotSee) {
  const POINT3D fish(0, -30, 0), dir(0, 0, -1, 0), up(0, 1, 0, 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Sight range is 60 and hearing range 80 times the voice. The offset (0, 36, -48) is exactly 60
  // long and is not seen, so the limit is strict. The lure behind is about 51 away, while a voice
  // of 0.5 carries only 40. NaN is refused even for a guardian with a sounding lure.
  const struct {
    const char* name;
    POINT3D lure;
    float voice;
    bool guardian, notices;
  } cases[] = {
      {"ahead and above, in sight", POINT3D(0, -20, -30), 0.0f, false, true},
      {"ahead, at exactly the sight range", POINT3D(0, -30 + 36, -48), 0.0f, false, false},
      {"straight beside, silent", POINT3D(30, -30, 0), 0.0f, false, false},
      {"straight beside, heard", POINT3D(30, -30, 0), 1.0f, false, true},
      {"behind, beyond a quiet lure's reach", POINT3D(0, -20, 50), 0.5f, false, false},
      {"behind, a guardian sees all round", POINT3D(0, -20, 50), 0.0f, true, true},
      {"ahead but below the belly plane", POINT3D(0, -40, -30), 0.0f, false, false},
      {"on the fish, silent", POINT3D(0, -30, 0), 0.0f, false, false},
      {"on the fish, sounding", POINT3D(0, -30, 0), 1.0f, false, true},
      {"at NaN", POINT3D(nan, 0, 0), 1.0f, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FPM::SeesOrHearsLure(fish, dir, up, c.lure, 60.0f, 80.0f, c.voice, c.guardian), c.notices) << c.name;
}

TEST_F(FishMind, BoatCylinderKeepsDeepFishAwayAndNoBoatPasses) {
  BoatOperatorProc boat;
  boat.SetBoatPos(POINT3D(100, 0, 100));
  // A fish fails only when it is both deeper than y -50 and within 80 of the boat measured in x
  // and z. 180 - 100 = 80 still fails, 181 - 100 = 81 passes.
  const struct {
    const char* name;
    POINT3D fish;
    const BoatOperatorProc* boat;
    bool passes;
  } cases[] = {
      {"at y -50 right under the boat", POINT3D(100, -50, 100), &boat, true},
      {"just deeper right under it", POINT3D(100, -50.01f, 100), &boat, false},
      {"deep, exactly 80 across", POINT3D(180, -90, 100), &boat, false},
      {"deep, 81 across", POINT3D(100, -90, 181), &boat, true},
      {"deep without a boat", POINT3D(0, -90, 0), nullptr, true},
  };
  for (const auto& c : cases) EXPECT_EQ(FPM::OutsideBoatCylinder(c.fish, c.boat), c.passes) << c.name;
}

TEST_F(FishMind, StatusRecordRangesAndEasyModeComeFromTheSceneAndGameWork) {
  FPM mind(nullptr, 0);
  EXPECT_EQ(mind.GetLureSearchRangeEye(), 60.0f);
  EXPECT_EQ(mind.GetLureSearchRangeEar(), 80.0f);
  EXPECT_EQ(mind.IsEasyMode(), 0);

  // Mode and rule are set before the second mind is built; it then sees 80 instead of 60.
  GameWork::Instance()->m_nGameMode = VARIETY_MODE;
  GameWork::Instance()->m_nRule = RACE;
  FPM variety(nullptr, 0);
  EXPECT_EQ(variety.GetLureSearchRangeEye(), 80.0f);
  EXPECT_EQ(variety.IsEasyMode(), 1);
  FPM::FishStatus fs;
  fs.m_bGuardianFlg = 1;
  fs.m_fRelaxation = 0.25f;
  fs.m_bSetDataFlg = 1;
  ASSERT_TRUE(variety.SetFishStatus(fs));
  // The guardian flag in the record overrides both ranges, even the 80 of the easy mode.
  EXPECT_EQ(variety.GetLureSearchRangeEye(), 300.0f);
  EXPECT_EQ(variety.GetLureSearchRangeEar(), 300.0f);
  EXPECT_EQ(variety.GetFishStatus().m_fRelaxation, 0.25f);

  // Out-of-range enums in the record are refused and nothing is copied.
  FPM::FishStatus bad = fs;
  // The changed relaxation is a marker: had a refused record been partly copied, the mind would
  // read 0.75 instead of 0.25.
  bad.m_fRelaxation = 0.75f;
  bad.m_NowStatus = FISH_ORDER_KIND(12);
  EXPECT_FALSE(variety.SetFishStatus(bad));
  // The order is made valid again so that the fish kind alone causes the second refusal.
  bad.m_NowStatus = FOK_FREE_SWIM;
  bad.m_nFishKind = FISH_KIND(7);
  EXPECT_FALSE(variety.SetFishStatus(bad));
  EXPECT_EQ(variety.GetFishStatus().m_fRelaxation, 0.25f);
  EXPECT_FALSE(variety.SetLineThickness(REEL_KIND(10)));
  EXPECT_TRUE(variety.SetLineThickness(REEL_KIND(9)));
}

TEST_F(FishMind, WithoutBodyOrLureNothingIsNoticedOrJudged) {
  FPM mind(nullptr, 0);
  FPM::FishStatus fs;
  fs.m_bSetDataFlg = 1;
  ASSERT_TRUE(mind.SetFishStatus(fs));
  // Gets the mind past its idle first frames, so the retrieve step below is really thought
  // through.
  for (int f = 0; f < 3; ++f) mind.Entry();
  mind.SetThoughtStep(FPM::FTS2_RETRIEVE);
  for (int f = 0; f < 5; ++f) mind.Entry();
  EXPECT_EQ(mind.GetThoughtStep(), FPM::FTS2_RETRIEVE);
  EXPECT_EQ(mind.GetFishStatus().m_nToNoticeLure, TNL_DONT_NOTICE);
  EXPECT_EQ(mind.GetFishStatus().m_fDistanceLure, 9999.0f);
  EXPECT_EQ(mind.GetLastBodyOrder(), FMA_NONE);
  // Pushed into judging anyway, a lure 9999 away only disappoints.
  mind.SetThoughtStep(FPM::FTS2_TO_NOTICE);
  for (int f = 0; f < 30; ++f) mind.Entry();
  EXPECT_EQ(mind.GetLastBodyOrder(), FMA_DISAPPOINTED);
  EXPECT_EQ(mind.GetThoughtStep(), FPM::FTS2_WAIT_FOR_ORDERS);
}

TEST_F(FishMind, MealTimeFollowsTheGameClock) {
  FPM mind(nullptr, 0);
  // A reference to the shared clock, so the mind built earlier sees each new time when asked.
  // 7:00:59 still counts and 7:01:00 does not.
  GameTime& t = GameWork::Instance()->m_gametime;
  t.SetTime(7, 0, 59);
  EXPECT_TRUE(mind.IsItMealsTimeNow());
  t.SetTime(7, 1, 0);
  EXPECT_FALSE(mind.IsItMealsTimeNow());
  t.SetTime(15, 0, 0);
  EXPECT_TRUE(mind.IsItMealsTimeNow());
}

}  // namespace

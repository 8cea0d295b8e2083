// The fish's judgement of a noticed lure: one frame's scores against hand-worked
// numbers, the paths that end a frame early, and the results that turn 30
// counts of reactions into an order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stage/union/process/fishmindjudge.h"

namespace {

// A 450 mm fish (no size excess) level with a lure 40 away (D = 110/150,
// bottom-up colour 0.498667, so a colour of 0.598667 or 0.498667 after the
// 0.1 step, well clear of the excess steps at 0.3 and 0.5), the boat 1000 away (pressure 0.002), in clear
// September weather at noon: a straight tail worm of appeal 0.5 on no rig.
struct Base {
  FishJudge j;
  FishJudgeInput in;
  Base() {
    j.m_fLength = 450.0f;
    j.m_DaviPosi.y = -30.0f;
    j.m_fDistanceLure = 40.0f;
    j.m_fDistanceBoat = 1000.0f;
    in.hour = 12;
    in.lureKind = LURE_KIND(38);
    in.appealRate = 0.5f;
    in.lureY = -30.0f;
    in.bodyY = -30.0f;
  }
};

struct ScoreCase {
  const char* name;
  void (*setup)(Base&);
  float bonus, bite, gone;
  NERVE react;
};

// Worked by hand from the base: bite = D × (0.5 K + 0.4 I) + 0.1 phone for the
// active fish (pattern A high, H low), gone = (1 − X) × D with
// X = 0.5 − 0.002 − colour excess + 0.3 × (v − 0.4).
const ScoreCase kScoreCases[] = {
    {"clear nature lure", [](Base&) {}, 0.6f, 0.403333f, 0.279917f, NERVE_CHASE_LURE},
    {"rain nature lure", [](Base& b) { b.in.weather = WEATHER_RAIN; }, 0.0f, 0.183333f, 0.279917f, NERVE_STAY},
    // A bright lure level with the fish loses 0.1 colour (0.4: excess 0.01).
    {"cloudy appeal lure", [](Base& b) { b.in.weather = WEATHER_CLOUDY; b.in.lureKind = LURE_KIND(39); }, 0.3f,
     0.293333f, 0.274426f, NERVE_CHASE_LURE},
    {"rain appeal lure", [](Base& b) { b.in.weather = WEATHER_RAIN; b.in.lureKind = LURE_KIND(39); }, 0.6f,
     0.403333f, 0.274426f, NERVE_CHASE_LURE},
    {"popper at 07:00", [](Base& b) { b.in.lureKind = LURE_KIND(0); b.in.hour = 7; }, 1.1f, 0.586667f, 0.279917f,
     NERVE_CHASE_LURE},
    {"popper at 07:01", [](Base& b) { b.in.lureKind = LURE_KIND(0); b.in.hour = 7; b.in.minute = 1; }, 0.3f,
     0.293333f, 0.279917f, NERVE_CHASE_LURE},
    {"popper at 15:00", [](Base& b) { b.in.lureKind = LURE_KIND(0); b.in.hour = 15; }, 1.1f, 0.586667f, 0.279917f,
     NERVE_CHASE_LURE},
    // The fish 10 above a minnow at meal time: no level bonus, colour 0.4.
    {"minnow below at meal", [](Base& b) { b.in.lureKind = LURE_KIND(10); b.in.hour = 6; b.in.lureY = -40.0f; },
     -0.3f, 0.073333f, 0.274426f, NERVE_STAY},
    {"minnow level", [](Base& b) { b.in.lureKind = LURE_KIND(10); }, 0.9f, 0.513333f, 0.279917f, NERVE_CHASE_LURE},
    {"worm in March", [](Base& b) { b.in.month = MONTH_MARCH; }, 0.9f, 0.513333f, 0.279917f, NERVE_CHASE_LURE},
    {"worm in November", [](Base& b) { b.in.month = MONTH_NOVEMBER; }, 0.9f, 0.513333f, 0.279917f,
     NERVE_CHASE_LURE},
    {"craw in May", [](Base& b) { b.in.lureKind = LURE_KIND(44); b.in.month = MONTH_MAY; }, 1.1f, 0.586667f,
     0.279917f, NERVE_CHASE_LURE},
    {"craw in June", [](Base& b) { b.in.lureKind = LURE_KIND(44); b.in.month = MONTH_JUNE; }, 1.1f, 0.586667f,
     0.279917f, NERVE_CHASE_LURE},
    {"craw in April", [](Base& b) { b.in.lureKind = LURE_KIND(44); b.in.month = MONTH_APRIL; }, 0.6f, 0.403333f,
     0.279917f, NERVE_CHASE_LURE},
    {"fish above a nature lure", [](Base& b) { b.in.lureY = -40.0f; }, 0.6f, 0.403333f, 0.274426f,
     NERVE_CHASE_LURE},
    {"fish above an appeal lure", [](Base& b) { b.in.lureKind = LURE_KIND(39); b.in.lureY = -40.0f; }, 0.0f,
     0.183333f, 0.279917f, NERVE_STAY},
    // Charm 0.9 lowers the fish's urge term: v = 0.99 × 0.55 + 0.1 × 1.45.
    {"charm 0.9", [](Base& b) { b.in.appealRate = 0.9f; }, 0.6f, 0.55f, 0.319077f, NERVE_CHASE_LURE},
    // At 100 D is 1/3 and the lure gives no bottom-up colour; the colour kept
    // from earlier frames (0.9) fills to 1.0 (excess 0.1).
    {"lure 100 away", [](Base& b) { b.j.m_fDistanceLure = 100.0f; b.j.m_fColor = 0.9f; }, 0.6f, 0.183333f,
     0.153917f, NERVE_CHASE_LURE},
    // A calm fish always bites at 2.0: gone = (1 − 0.968046) × D; its low
    // activity earns the unweighted rig 0.6 + (0.3 − A).
    {"relaxed above 0.95", [](Base& b) { b.j.m_fRelaxation = 0.99f; b.j.m_fActivity = 0.1f; b.j.m_fHunger = 0.1f; },
     1.4f, 2.0f, 0.023434f, NERVE_BITE_LURE},
    // The boat right over the fish: the pressure is huge but finite.
    {"boat at distance 0", [](Base& b) { b.j.m_fDistanceBoat = 0.0f; }, 0.6f, 0.403333f, 1.466667e11f,
     NERVE_ITS_GONE},
};

TEST(FishMindJudge, OneFrameScoresBonusBiteGoneAndReaction) {
  for (const ScoreCase& c : kScoreCases) {
    Base b;
    c.setup(b);
    ASSERT_TRUE(b.j.FishMindJudgement(b.in)) << c.name;
    EXPECT_NEAR(b.j.m_fCharmBonus, c.bonus, 1e-5f) << c.name;
    EXPECT_NEAR(b.j.m_fBite, c.bite, 1e-5f) << c.name;
    EXPECT_NEAR(b.j.m_fGone, c.gone, std::abs(c.gone) * 1e-4f + 1e-5f) << c.name;
    EXPECT_EQ(b.j.m_wReactLure, c.react) << c.name;
    EXPECT_EQ(b.j.m_chTotalCount, 1) << c.name;
    EXPECT_EQ(b.j.m_nPMStep, PM_JUDGE) << c.name;
  }
}

TEST(FishMindJudge, ReactionMovesCountersMoodsAndIcon) {
  struct Case {
    const char* name;
    void (*setup)(Base&);
    signed char bite, chase, question, escape;
    float R, A;
    FISH_MIND_ICON_KIND icon;
  };
  const Case cases[] = {
      // Chase, pattern A high H low: R += 0.002 B.
      {"chase", [](Base&) {}, 0, 1, 0, 0, 0.5f + 0.002f * 0.403333f, 0.99f, FMIK_SURPRISE},
      // Stay on a minnow: A -= 0.001 × F (0.4).
      {"stay", [](Base& b) { b.in.lureKind = LURE_KIND(10); b.in.hour = 6; b.in.lureY = -40.0f; }, 0, 0, 1, 0, 0.5f,
       0.99f - 0.0004f, FMIK_STRANGE},
      // Bite: both grow by 0.002 B and cap at 1.0 above the 0.99 clamp.
      {"bite", [](Base& b) { b.j.m_fRelaxation = 0.99f; b.j.m_fActivity = 0.1f; b.j.m_fHunger = 0.1f; }, 1, 0, 0, 0,
       0.994f, 0.104f, FMIK_SO_HAPPY},
      // Gone with the plain pattern (A + H ≤ 0.6) grows the moods by 1/700 of
      // B = D × (0.7 × 1.1 + 0.2 × 0.598667) = 0.652471.
      {"gone", [](Base& b) { b.j.m_fDistanceBoat = 0.0f; b.j.m_fActivity = 0.3f; b.j.m_fHunger = 0.2f; }, 0, 0, 0,
       1, 0.5f + 0.5f / 700.0f * 0.652471f, 0.3f + 0.3f / 700.0f * 0.652471f, FMIK_NO_INTEREST},
  };
  for (const Case& c : cases) {
    Base b;
    c.setup(b);
    ASSERT_TRUE(b.j.FishMindJudgement(b.in)) << c.name;
    EXPECT_EQ(b.j.m_chBiteCount, c.bite) << c.name;
    EXPECT_EQ(b.j.m_chChaseCount, c.chase) << c.name;
    EXPECT_EQ(b.j.m_chQuestionCount, c.question) << c.name;
    EXPECT_EQ(b.j.m_chEscapeCount, c.escape) << c.name;
    EXPECT_NEAR(b.j.m_fRelaxation, c.R, 1e-5f) << c.name;
    EXPECT_NEAR(b.j.m_fActivity, c.A, 1e-5f) << c.name;
    EXPECT_EQ(b.j.m_wFishMindIcon, c.icon) << c.name;
  }
}

TEST(FishMindJudge, BiteMinusGoneThresholdsFallToTheCalmerReaction) {
  struct Case {
    float bite, gone;
    NERVE react;
  };
  const Case cases[] = {{0.5f, 0.0f, NERVE_BITE_LURE}, {0.4f, 0.0f, NERVE_CHASE_LURE}, {0.1f, 0.0f, NERVE_CHASE_LURE},
                        {0.0f, 0.0f, NERVE_STAY},      {0.0f, 0.4f, NERVE_ITS_GONE},  {0.0f, 0.3f, NERVE_STAY}};
  for (const Case& c : cases) {
    FishJudge j;
    j.m_fBite = c.bite;
    j.m_fGone = c.gone;
    j.CompareBiteGone();
    EXPECT_EQ(j.m_wReactLure, c.react) << c.bite << " " << c.gone;
  }
}

TEST(FishMindJudge, FramesThatEndBeforeScoring) {
  struct Case {
    const char* name;
    void (*setup)(Base&);
    signed char escape, disappointed, bite, noReaction, total;
  };
  const Case cases[] = {
      {"exactly 100 away is judged", [](Base& b) { b.j.m_fDistanceLure = 100.0f; }, 0, 0, 0, 0, 1},
      {"100.01 away is not", [](Base& b) { b.j.m_fDistanceLure = 100.01f; }, 0, 1, 0, 0, 1},
      {"inside the boat limit", [](Base& b) { b.j.m_fToApproachBoatLimitDist = 1001.0f; }, 15, 0, 0, 0, 15},
      {"deep under the boat", [](Base& b) { b.in.boatCylinderOk = false; }, 15, 0, 0, 0, 15},
      {"boat flight at low calm", [](Base& b) { b.in.boatCylinderOk = false; b.j.m_fRelaxation = 0.05f; }, 30, 0, 0,
       0, 30},
      {"sold out", [](Base& b) { b.j.m_bSoldOutFlg = 1; }, 0, 0, 0, 30, 30},
      {"wanting to move away", [](Base& b) { b.j.m_NowStatus = FOK_WANT_TO_MOVING_LURE2; }, 0, 30, 0, 0, 30},
      {"escaping", [](Base& b) { b.j.m_NowStatus = FOK_ESCAPE; }, 0, 0, 0, 0, 0},
      {"guardian", [](Base& b) { b.j.m_bGuardianFlg = 1; }, 0, 0, 30, 0, 30},
      {"easy mode", [](Base& b) { b.j.m_bEasyMode = 1; }, 0, 0, 30, 0, 30},
      // A small fish flees a large stick bait; one a millimetre longer judges it.
      {"300 mm fish, large stick bait", [](Base& b) { b.j.m_fLength = 300.0f; b.in.lureKind = LURE_KIND(6); }, 5, 0,
       0, 0, 7},
      {"301 mm fish, large stick bait", [](Base& b) { b.j.m_fLength = 301.0f; b.in.lureKind = LURE_KIND(6); }, 0, 0,
       0, 0, 1},
      // A loud lure near a fish that is not calm: 3 × R below the sound.
      {"noisy", [](Base& b) { b.in.voiceAppeal = 4.0f; b.in.lureKind = LURE_KIND(39); b.j.m_fDistanceLure = 90.0f; },
       15, 0, 0, 0, 16},
  };
  for (const Case& c : cases) {
    Base b;
    c.setup(b);
    ASSERT_TRUE(b.j.FishMindJudgement(b.in)) << c.name;
    EXPECT_EQ(b.j.m_chEscapeCount, c.escape) << c.name;
    EXPECT_EQ(b.j.m_chDisappointedCount, c.disappointed) << c.name;
    EXPECT_EQ(b.j.m_chBiteCount, c.bite) << c.name;
    EXPECT_EQ(b.j.m_chNoReactionCount, c.noReaction) << c.name;
    EXPECT_EQ(b.j.m_chTotalCount, c.total) << c.name;
  }
  // Easy mode asks to bite on its first judged frame.
  Base easy;
  easy.j.m_bEasyMode = 1;
  ASSERT_TRUE(easy.j.FishMindJudgement(easy.in));
  EXPECT_EQ(easy.j.m_NowStatus, FOK_WANT_TO_BAIT_LURE);
  EXPECT_EQ(easy.j.m_nToNoticeLure, TNL_NOTICE);
}

TEST(FishMindJudge, ResultTurnsCountersIntoOrdersWithTiesToTheKeener) {
  FishJudgeInput in;
  {  // bite and chase tie: bite, the body is asked to move and the next cycle starts with 10 chases
    FishJudge j;
    j.m_chBiteCount = j.m_chChaseCount = 15;
    j.m_chTotalCount = 30;
    EXPECT_EQ(j.ResultJudge(in), FMA_MOVE_TO_LURE);
    EXPECT_EQ(j.m_NowStatus, FOK_WANT_TO_BAIT_LURE);
    EXPECT_EQ(j.m_chChaseCount, 10);
    EXPECT_EQ(j.m_chTotalCount, 0);
  }
  {  // a body that cannot bite keeps the order it had
    FishJudge j;
    j.m_NowStatus = FOK_TO_TURN_AROUND_LURE;
    j.m_chBiteCount = j.m_chTotalCount = 30;
    in.canBait = false;
    EXPECT_EQ(j.ResultJudge(in), FMA_TURN_AROUND_LURE);
    EXPECT_EQ(j.m_NowStatus, FOK_TO_TURN_AROUND_LURE);
    in.canBait = true;
  }
  {  // below 30 nothing happens
    FishJudge j;
    j.m_chBiteCount = j.m_chTotalCount = 29;
    EXPECT_EQ(j.ResultJudge(in), FMA_NONE);
    EXPECT_EQ(j.m_chBiteCount, 29);
  }
  {  // disappointed: rest and forget the lure
    FishJudge j;
    j.m_nToNoticeLure = TNL_NOTICE;
    j.m_chDisappointedCount = j.m_chTotalCount = 30;
    EXPECT_EQ(j.ResultJudge(in), FMA_DISAPPOINTED);
    EXPECT_EQ(j.m_bTempInterval, 1);
    EXPECT_EQ(j.m_nToNoticeLure, TNL_DONT_NOTICE);
  }
  {  // escape and no reaction tie: escape, which flees only at the third result
    FishJudge j;
    j.m_fRelaxation = 0.5f;
    for (int k = 1; k <= 3; ++k) {
      j.m_chEscapeCount = j.m_chNoReactionCount = 15;
      j.m_chTotalCount = 30;
      const FISH_MIND_ACTION a = j.ResultJudge(in);
      if (k < 3) {
        EXPECT_EQ(a, FMA_TURN_AROUND_LURE) << k;
        EXPECT_EQ(j.m_chExecuteEscapeCount, k) << k;
      } else {
        EXPECT_EQ(a, FMA_ESCAPE);
        EXPECT_EQ(j.m_NowStatus, FOK_ESCAPE);
        EXPECT_EQ(j.m_chExecuteEscapeCount, 0);
        EXPECT_NEAR(j.m_fTempRelax, 0.35f, 1e-6f);
      }
    }
  }
  {  // a guardian's first judged frame fills the cycle with bites
    Base b;
    b.j.m_bGuardianFlg = 1;
    ASSERT_TRUE(b.j.FishMindJudgement(b.in));
    EXPECT_EQ(b.j.ResultJudge(b.in), FMA_MOVE_TO_LURE);
    EXPECT_EQ(b.j.m_NowStatus, FOK_WANT_TO_BAIT_LURE);
  }
  {  // a granted bite order runs the bite and starts the next cycle with 10 bites
    FishJudge j;
    j.m_NowStatus = FOK_BAIT_LURE;
    j.m_chBiteCount = j.m_chTotalCount = 30;
    EXPECT_EQ(j.ResultJudge(in), FMA_BAIT_LURE);
    EXPECT_EQ(j.m_NowStatus, FOK_BAIT_LURE);
    EXPECT_EQ(j.m_chBiteCount, 10);
  }
}

TEST(FishMindJudge, OutOfRangeInputIsRefusedAndChangesNothing) {
  const struct {
    const char* name;
    void (*spoil)(FishJudgeInput&);
  } cases[] = {
      {"lure kind 48", [](FishJudgeInput& in) { in.lureKind = LURE_KIND(48); }},
      {"rig 6", [](FishJudgeInput& in) { in.rigKind = RIG_KIND(6); }},
      {"reel 10", [](FishJudgeInput& in) { in.reel = REEL_KIND(10); }},
      {"weather 3", [](FishJudgeInput& in) { in.weather = WEATHER_KIND(3); }},
      {"month 9", [](FishJudgeInput& in) { in.month = MONTH_KIND(9); }},
      {"hour 24", [](FishJudgeInput& in) { in.hour = 24; }},
      {"sound NaN", [](FishJudgeInput& in) { in.voiceAppeal = std::numeric_limits<float>::quiet_NaN(); }},
      {"irritation infinite", [](FishJudgeInput& in) { in.irritate = std::numeric_limits<float>::infinity(); }},
  };
  for (const auto& c : cases) {
    Base b;
    c.spoil(b.in);
    EXPECT_FALSE(b.j.FishMindJudgement(b.in)) << c.name;
    EXPECT_EQ(b.j.m_chTotalCount, 0) << c.name;
    EXPECT_EQ(b.j.m_nPMStep, PM_INIT) << c.name;
  }
}

TEST(FishMindJudge, MealTimeIncludesBothEndsOfEachHour) {
  const struct {
    std::uint8_t h, m;
    bool meal;
  } cases[] = {{5, 59, false}, {6, 0, true}, {7, 0, true}, {7, 1, false},
               {14, 59, false}, {15, 0, true}, {16, 0, true}, {16, 1, false}};
  FishJudge j;
  for (const auto& c : cases) {
    FishJudgeInput in;
    in.hour = c.h;
    in.minute = c.m;
    EXPECT_EQ(j.IsItMealsTimeNow(in), c.meal) << int(c.h) << ":" << int(c.m);
  }
}

}  // namespace

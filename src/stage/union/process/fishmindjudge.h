#pragma once
// A fish's judgement of the lure while it has noticed it.
//
// The judgement is kept apart from the mind process so that it is a pure
// function of what the fish sees this frame: the world (weather, month, clock),
// the lure (kind, rig, appeal, sound, height) and the fish's own moods and
// counters. The mind fills a `FishJudgeInput` from the lure, `GameWork` and
// its body each frame, runs `FishMindJudgement()` and `ResultJudge()`, and
// carries out on the body the `FISH_MIND_ACTION` the result asks for. Nothing
// here touches a process, so every rule can be checked with hand-worked cases.
//
// Scores: R, A, H are the fish's relaxation, activity and hunger (0..0.99
// after each clamp, reaction updates may lift them to 1.0 in between);
// D falls from 1.0 at the lure to 10/150 at 140 units and beyond; the bite
// will B against the will to leave ("gone") decides the frame's reaction, and
// every 30 counts of reactions the largest counter becomes an order.

#include <cstdint>

#include "system/type.h"
#include "system_davi/gamekind.h"

// The mind's current order, exchanged with the fishing scene.
enum FISH_ORDER_KIND : std::uint8_t {
  FOK_FREE_SWIM = 0,
  FOK_TO_TURN_AROUND_LURE,
  FOK_MOVE_TO_LURE,
  FOK_WANT_TO_MOVING_LURE,
  FOK_WANT_TO_MOVING_LURE2,
  FOK_DISAPPOINTED,
  FOK_WANT_TO_BAIT_LURE,
  FOK_BAIT_LURE,
  FOK_ESCAPE,
  FOK_BAIT_SUCCESS,
  FOK_BAIT_MISS,
  FOK_THOUGHT,
  FOK_NUM,
};
enum FISH_MIND_ICON_KIND : std::uint8_t { FMIK_NO_INTEREST = 0, FMIK_SO_HAPPY, FMIK_SURPRISE, FMIK_STRANGE, FMIK_NUM };
enum TO_NOTICE_LURE : std::uint8_t { TNL_DONT_NOTICE = 0, TNL_NOTICE, TNL_NUM };
enum NATURE_OR_APPEAL : std::uint8_t { LURE_NATURE = 0, LURE_APPEAL };
enum NERVE : std::uint8_t { NERVE_BITE_LURE = 0, NERVE_CHASE_LURE, NERVE_STAY, NERVE_ITS_GONE };
enum PARTICULAR_MIND_STEP : std::uint8_t { PM_INIT = 0, PM_JUDGE, PM_MAX, PM_NUM };
enum BITE_PATTERN : std::uint8_t {
  BS_AHIGH_HHIGH = 0,
  BS_AHIGH_HLOW,
  BS_ALOW_HHIGH,
  BS_ALOW_HLOW,
  BS_ONLY_BOSS_PATERN,
  BS_CRANK_PATERN,
  BS_OTHERWISE,
};

// What the mind asks its body (and itself) to do after a result.
enum FISH_MIND_ACTION : std::uint8_t {
  FMA_NONE = 0,
  FMA_FREE_SWIM,        // nothing moves
  FMA_TURN_AROUND_LURE, // body SetFishToTurnAroundLure
  FMA_MOVE_TO_LURE,     // body SetFishMoveToLure
  FMA_BAIT_LURE,        // body SetFishBaitLure
  FMA_DISAPPOINTED,     // rest, forget the lure, wait for orders; body SetFishDisappointed
  FMA_ESCAPE,           // body SetFishDisappointed2 (the flight)
};

// Everything the judgement reads from outside the mind in one frame.
struct FishJudgeInput {
  // world
  WEATHER_KIND weather = WEATHER_CLEAR;
  MONTH_KIND month = MONTH_SEPTEMBER;
  std::uint8_t hour = 6, minute = 0, second = 0;
  REEL_KIND reel = REEL_SPINING_4LB;
  // lure
  LURE_KIND lureKind = LURE_KIND(0);
  RIG_KIND rigKind = RIG_KIND(0);
  float irritate = 0.0f;     // the lure's irritation value
  float appealRate = 0.0f;   // the lure's appeal this frame
  float voiceAppeal = 0.0f;  // the lure's sound appeal this frame
  float lureY = 0.0f;
  bool lureFalling = false;
  // body
  float bodyY = 0.0f;
  bool boatCylinderOk = true;  // false: the fish is deep inside the cylinder under the boat
  // the body's order tests, asked by the result
  bool canBait = true, canMove = true, canTurn = true, canDisappoint = true, canDisappoint2 = true;
};

// Refuses inputs whose enums lie outside their tables.
bool FishJudgeInputValid(const FishJudgeInput& in);

// The fish's status record, exchanged with the fishing scene.
struct FishStatus {
  std::uint32_t m_wAbsNumber = 0;
  FISH_KIND m_nFishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
  float m_fLength = 400.0f;
  float m_fWeight = 2000.0f;
  float m_fRatioWidth = 0.0f, m_fRatioHeight = 0.0f;
  std::uint32_t m_wTextureKind = 0;
  POINT3D m_DaviPosi{0.0f, -30.0f, -100.0f, 1.0f};
  float m_fDistanceLure = 9999.0f;  // 9999 while the lure is not noticed
  float m_fDistanceBoat = 9999.0f;
  std::uint8_t m_byFishGroupAreaID = 255, m_byFishGroupID = 255, m_byNumberInGroup = 255;
  TO_NOTICE_LURE m_nToNoticeLure = TNL_DONT_NOTICE;
  float m_fRelaxation = 0.5f;
  float m_fActivity = 0.99f;
  float m_fHunger = 0.1f;
  FISH_MIND_ICON_KIND m_wFishMindIcon = FMIK_NO_INTEREST;
  FISH_ORDER_KIND m_NowStatus = FOK_FREE_SWIM;
  std::uint8_t m_bTempInterval = 0;  // the fish rests from the lure
  std::uint8_t m_bGuardianFlg = 0;
  std::uint8_t m_bSetDataFlg = 0;  // the scene has filled the record
};

// The status record with the mind's judgement members.
struct FishJudge : FishStatus {
  // mind
  PARTICULAR_MIND_STEP m_nPMStep = PM_INIT;
  float m_fColor = 0.0f, m_fPhone = 0.0f, m_fCharm = 0.0f, m_fLine = 0.0f;
  float m_fBite = 0.0f, m_fGone = 0.0f, m_fCharmBonus = 0.0f, m_fIrritBonus = 0.0f;
  LURE_KIND m_nLureKind = LURE_KIND(0);
  NATURE_OR_APPEAL m_nLureNorA = LURE_NATURE;
  RIG_KIND m_nRigKind = RIG_KIND(0);
  float m_fIrritateValue = 0.0f;  // from the lure's record, copied at the start of a cycle
  float m_fDiffBiteGone = 0.0f;
  NERVE m_wReactLure = NERVE_STAY;
  WEATHER_KIND m_nNowWeather = WEATHER_CLEAR;
  std::uint8_t m_byHour = 6, m_byMinute = 0, m_bySecond = 0;
  float m_fDistance = 0.0f;
  float m_fTempRelax = 0.0f;
  std::uint8_t m_byEscapeTimer = 0;
  std::uint8_t m_bEasyMode = 0;
  signed char m_chEscapeCount = 0, m_chDisappointedCount = 0, m_chChaseCount = 0, m_chBiteCount = 0,
              m_chQuestionCount = 0, m_chNoReactionCount = 0, m_chTotalCount = 0;
  signed char m_chExecuteEscapeCount = 0, m_chExecuteDisappointedCount = 0;
  std::uint8_t m_bSoldOutFlg = 0;
  std::uint8_t m_bySunRiseHour = 6, m_bySunRiseMinute = 0, m_bySunSetHour = 16, m_bySunSetMinute = 0;
  float m_fExtentFallRelax = 0.0f;
  float m_fToApproachBoatLimitDist = 0.0f;
  float m_fNowRelaxationPrice = 0.0f, m_fNowActivityPrice = 0.0f, m_fNowHungerPrice = 0.0f;
  BITE_PATTERN m_nBitePattern = BS_OTHERWISE;  // pattern of the last scored frame

  // One frame's judgement; refused (false, nothing changed) on invalid input.
  bool FishMindJudgement(const FishJudgeInput& in);
  // Every 30 counts, the counters become an order; returns what to carry out.
  FISH_MIND_ACTION ResultJudge(const FishJudgeInput& in);

  void MindJudgeInit(const FishJudgeInput& in);
  void Store3Parameter();
  void Adjust3Parameter();
  void Recognition(const FishJudgeInput& in);
  float BottomUpColorByDistance() const;
  bool EscapeByNoisy() const;
  bool EscapeByLookingLure() const;
  BITE_PATTERN WhichIsBitePattern() const;
  void LureBonus(const FishJudgeInput& in);
  float SetAnglersPressure() const;
  float SetExcessColor() const;
  float SetExcessPhone() const;
  float SetExcessSize() const;
  float SetExcessActAndHun() const;
  void CompareBiteGone();
  void EscapeReactionFromBoat();
  bool IsItMealsTimeNow(const FishJudgeInput& in) const;
  void InitOrderCount();

 private:
  float BiteByPattern(BITE_PATTERN p) const;
  void ReactionUpdate(BITE_PATTERN p);
  void Grow(float n);
};

// Line visibility by reel.
extern const float kLineDetectionRate[10];
// Large lure models, which small fish flee.
bool IsLargeLureModel(LURE_KIND k);

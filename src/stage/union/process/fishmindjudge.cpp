/*
 * Scores a fish's reaction to a lure frame by frame and turns the tally into an order.
 * FishMindJudgement first handles the states that need no scoring, then perceives the lure, weighs
 * the will to bite against the will to leave, and lets the outcome nudge the moods and the
 * counters. ResultJudge belongs after it in each frame: once the total reaches a full cycle it
 * makes the largest counter an order, clears the counters and names the action. Moods, counters
 * and m_NowStatus carry over between frames and link the two halves.
 */
#include "stage/union/process/fishmindjudge.h"

#include <algorithm>
#include <cmath>

const float kLineDetectionRate[10] = {0.0f, 0.0f, 0.01f, 0.05f, 0.07f, 0.07f, 0.10f, 0.13f, 0.16f, 0.30f};

namespace {

// Paths that need no scoring add a whole cycle at once, so ResultJudge decides in the same frame.
// The counters are signed chars: a fifth such addition without a reset would pass 127.
constexpr signed char kCycle = 30;  // counts of one judgement cycle

float Cap1(float v) { return std::min(v, 1.0f); }
float Floor0(float v) { return std::max(v, 0.0f); }
// Kinds come in colour pairs, so 38 to 47 are models 19 to 23 of the switch in LureBonus.
bool IsSoftBait(LURE_KIND k) { return k >= 38 && k <= 47; }

}  // namespace

bool IsLargeLureModel(LURE_KIND k) {
  switch (k) {
    case 2: case 3: case 6: case 7: case 12: case 13: case 16: case 17: case 20: case 21:
      return true;
    default:
      return false;
  }
}

bool FishJudgeInputValid(const FishJudgeInput& in) {
  // Every enum indexes a table or a switch; one out of range would read past
  // a table or silently score as some other lure, so the frame is refused.
  // A sound or irritation that is not a number would carry NaN into the
  // moods for good.
  return in.weather < WEATHER_KIND_MAX && in.month < MONTH_KIND_MAX && in.reel < 10 && in.lureKind < LK_MAXNUM &&
         in.rigKind < RK_MAXNUM && in.hour < 24 && in.minute < 60 && std::isfinite(in.voiceAppeal) &&
         std::isfinite(in.irritate);
}

// The will to leave is worked out on the relaxation copy, so boat, colour and line pressure leave
// the mood itself alone.
void FishJudge::Store3Parameter() {
  m_fNowRelaxationPrice = m_fRelaxation;
  m_fNowActivityPrice = m_fActivity;
  m_fNowHungerPrice = m_fHunger;
}

void FishJudge::Adjust3Parameter() {
  m_fRelaxation = std::clamp(m_fRelaxation, 0.0f, 0.99f);
  m_fActivity = std::clamp(m_fActivity, 0.0f, 0.99f);
  m_fHunger = std::clamp(m_fHunger, 0.0f, 0.99f);
}

void FishJudge::MindJudgeInit(const FishJudgeInput& in) {
  Adjust3Parameter();
  Store3Parameter();
  m_fIrritateValue = in.irritate;
  m_nLureKind = in.lureKind;
  m_nRigKind = in.rigKind;
  // Odd kinds are the bright colour family of each model.
  m_nLureNorA = (in.lureKind & 1) ? LURE_APPEAL : LURE_NATURE;
  m_nNowWeather = in.weather;
  m_fTempRelax = m_fNowRelaxationPrice;
  // The index is not checked here; FishMindJudgement has validated the input before it calls this.
  m_fLine = kLineDetectionRate[in.reel];
}

float FishJudge::BottomUpColorByDistance() const {
  const float d = m_fDistanceLure;
  if (d > 80.0f) return 0.0f;
  // Falls from 1.0 at the lure through 0.4 at 50 to about 0.17 at 80, then drops to 0. The curve
  // would only turn upward near 137, outside the range used.
  return 1.0f - 0.014666665f * d + 0.000053333333f * d * d;
}

void FishJudge::Recognition(const FishJudgeInput& in) {
  // Seen from above, a natural colour fades into the bottom and a bright one
  // stands out; seen from below against the sky it is the other way round.
  const bool above = m_DaviPosi.y > in.lureY;
  const bool nature = m_nLureNorA == LURE_NATURE;
  // The colour builds up over frames. Within 80 units the distance term outweighs even the -0.1,
  // so it still rises: at 50 units a fading 0.2 becomes 0.1, then 0.5. Farther off a fading lure
  // sinks to 0.
  m_fColor += (above == nature) ? -0.1f : 0.1f;
  m_fColor = std::clamp(m_fColor, 0.0f, 1.0f);
  m_fColor = std::clamp(m_fColor + BottomUpColorByDistance(), 0.0f, 1.0f);
  m_fPhone = in.voiceAppeal * m_fDistance;
  m_fCharm = in.appealRate * 1.0f;  // no bonus by the fish's weight
  // LureBonus only adds to this, so it must start from zero each frame or the bonuses would pile
  // up.
  m_fCharmBonus = 0.0f;
  m_fIrritBonus = 0.0f;
}

bool FishJudge::EscapeByNoisy() const {
  const float R = m_fRelaxation, A = m_fActivity, H = m_fHunger;
  // A nervous fish needs more drive to stay: at R 0.5 it flees when A + H is under 0.1 or the
  // sound is above 1.5.
  return R < 0.05f || A + H < 0.2f * (1.0f - R) || m_fPhone > 3.0f * R;
}

bool FishJudge::EscapeByLookingLure() const {
  const float R = m_fRelaxation, A = m_fActivity, H = m_fHunger;
  // Three times as strict on drive as the noise test: at R 0.5 the fish flees when A + H is under
  // 0.3.
  return R < 0.05f || A + H < 0.6f * (1.0f - R);
}

// The order of the tests is the priority. R 0.6, A 0.9, H 0.6 sums to 2.1 and gives
// BS_AHIGH_HHIGH; with R 0.4 the same fish fails that test and gets BS_AHIGH_HLOW. Equal A and H
// fall through to BS_OTHERWISE unless a test above caught them.
BITE_PATTERN FishJudge::WhichIsBitePattern() const {
  const float R = m_fRelaxation, A = m_fActivity, H = m_fHunger;
  if (m_bGuardianFlg) return BS_ONLY_BOSS_PATERN;
  if (m_nLureKind == LK_SHALLOW_CRANK_N) return BS_CRANK_PATERN;
  if (R > 0.5f && R + A + H > 2.0f) return BS_AHIGH_HHIGH;
  if (R > 0.95f) return BS_AHIGH_HHIGH;
  if (A > H && A + H > 0.6f) return BS_AHIGH_HLOW;
  if (A < H && A + H > 0.6f) return BS_ALOW_HHIGH;
  return BS_OTHERWISE;
}

// Meal times are the hour after sunrise and the hour before sunset, both ends included: with the
// default times, 06:00 to 07:00 and 15:00 to 16:00.
bool FishJudge::IsItMealsTimeNow(const FishJudgeInput& in) const {
  // Whole minutes are compared so that 07:00 sits exactly on the window's end.
  const int now = in.hour * 60 + in.minute;
  const int rise = m_bySunRiseHour * 60 + m_bySunRiseMinute;
  const int set = m_bySunSetHour * 60 + m_bySunSetMinute;
  return (rise <= now && now <= rise + 60) || (set - 60 <= now && now <= set);
}

// Collects the charm bonus and sets m_fExtentFallRelax, the factor by which ReactionUpdate lowers
// a mood when the fish hesitates or leaves. It must therefore run before both BiteByPattern and
// ReactionUpdate.
void FishJudge::LureBonus(const FishJudgeInput& in) {
  const float R = m_fRelaxation, H = m_fHunger;
  const bool nature = m_nLureNorA == LURE_NATURE;
  if (m_nNowWeather == WEATHER_CLEAR) m_fCharmBonus += nature ? 0.3f : -0.3f;
  if (m_nNowWeather == WEATHER_RAIN) m_fCharmBonus += nature ? -0.3f : 0.3f;

  const bool meal = IsItMealsTimeNow(in);
  const bool level = std::abs(in.bodyY - in.lureY) <= 5.0f;
  const bool trout = m_nFishKind == FK_RAINBOW_TROUT;
  const bool catfish = m_nFishKind == FK_CHANNEL_CATFISH;
  // Dropping the low bit removes the colour family: kinds 38 and 39 are both model 19.
  const int model = m_nLureKind >> 1;

  // Big fish favour large models: a length of 850 adds 250 / 500 = 0.5.
  if (IsLargeLureModel(m_nLureKind) && m_fLength >= 600.0f) m_fCharmBonus += (m_fLength - 600.0f) / 500.0f;

  switch (model) {
    case 0: case 1:  // popper, large popper
      if (meal) m_fCharmBonus += 0.8f;
      m_fExtentFallRelax = 0.4f;
      break;
    case 2: case 3:  // stick baits
      if (meal) m_fCharmBonus += 0.8f;
      m_fExtentFallRelax = 0.2f;
      break;
    case 4:  // double swisher
      if (meal) m_fCharmBonus += 0.6f;
      m_fExtentFallRelax = 0.6f;
      break;
    case 5: case 6: case 7: case 8: case 9: case 10:  // minnows and their large models
      if (meal) m_fCharmBonus -= 0.6f;
      if (H > 0.2f) m_fCharmBonus += H - 0.2f;
      if (level) m_fCharmBonus += 0.6f;
      if (trout) m_fCharmBonus += 0.1f;
      m_fExtentFallRelax = 0.4f;
      break;
    case 11:  // vibration
      if (meal) m_fCharmBonus -= 0.3f;
      if (m_fLength > 380.0f) m_fCharmBonus -= 0.1f;
      m_fExtentFallRelax = 1.0f;
      break;
    case 12: case 13: case 14:  // cranks
      if (level) m_fCharmBonus += 0.3f;
      m_fExtentFallRelax = 0.2f;
      break;
    case 15:  // buzz bait
      if (meal) m_fCharmBonus -= 0.6f;
      if (H > 0.2f) {
        m_fCharmBonus += H - 0.2f;
        // This changes the mood itself, not just this frame's bonus, so it adds up over the scored
        // frames.
        m_fActivity += 0.0001f;
      }
      m_fExtentFallRelax = 1.0f;
      break;
    case 16:  // spinner bait
      m_fCharmBonus += 0.1f;
      m_fExtentFallRelax = 1.0f;
      break;
    case 17:  // jigging bait
      if (m_fActivity <= 0.3f) m_fCharmBonus += 0.3f;
      if (in.lureFalling) m_fCharmBonus += m_fActivity;
      if (trout) m_fCharmBonus += 0.4f;
      m_fExtentFallRelax = 0.5f;
      break;
    case 18:  // rubber jig
      if (in.lureFalling) m_fCharmBonus += m_fLength < 600.0f ? 0.3f : 0.6f;
      m_fExtentFallRelax = 0.6f;
      break;
    case 19:  // straight tail worm
      m_fCharmBonus += (in.month == MONTH_MARCH || in.month == MONTH_NOVEMBER) ? 0.6f : 0.3f;
      if (catfish) m_fCharmBonus += 0.1f;
      break;
    case 20: case 23:  // grub, tube
      if (catfish) m_fCharmBonus += 0.1f;
      m_fCharmBonus += 0.3f;
      break;
    case 21:  // paddle tail worm
      if (m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_SPRIT_SHOT_RIG) m_fCharmBonus += 0.1f;
      if (catfish) m_fCharmBonus += 0.1f;
      m_fCharmBonus += 0.3f;
      break;
    case 22:  // craw
      if (m_nRigKind == RK_TEXAS_RIG) m_fCharmBonus += 0.1f;
      if (in.month == MONTH_MAY || in.month == MONTH_JUNE) m_fCharmBonus += 0.5f;
      if (catfish) m_fCharmBonus += 0.1f;
      m_fCharmBonus += 0.3f;
      break;
    default:
      break;
  }

  // Rigs count for soft baits only; a hard bait keeps the fall factor its model set above.
  if (!IsSoftBait(m_nLureKind)) return;
  const float A = m_fActivity;
  switch (m_nRigKind) {
    case RK_UNWEIGHTED_RIG:
      m_fExtentFallRelax = 0.0f;
      // The rig bonuses grow as a mood weakens, so a rig can win over a nervous or sluggish fish.
      // Here R 0.2 adds 0.4 + 0.2 = 0.6 and A 0.1 adds 0.6 + 0.2 = 0.8, while a mood of 0.3 or
      // more adds nothing.
      if (R < 0.3f) m_fCharmBonus += 0.4f + 2.0f * (0.3f - R);
      if (A < 0.3f) m_fCharmBonus += 0.6f + (0.3f - A);
      break;
    case RK_JIGHEAD_RIG:
      m_fExtentFallRelax = 0.4f;
      if (A < 0.6f) m_fCharmBonus += 0.1f + (0.6f - A) / 2.0f;
      break;
    case RK_TEXAS_RIG:
      if (A < 0.5f) m_fCharmBonus += (0.5f - A) / 2.0f;
      break;
    case RK_CAROLINA_RIG:
      m_fExtentFallRelax = 0.1f;
      if (A < 0.5f) m_fCharmBonus += (0.5f - A) / 2.0f;
      break;
    case RK_SPRIT_SHOT_RIG:
      m_fExtentFallRelax = 0.2f;
      if (R < 0.3f) m_fCharmBonus += 2.0f * (0.3f - R);
      if (A < 0.4f) m_fCharmBonus += (0.4f - A) / 2.0f;
      break;
    case RK_DROP_SHOT_RIG:
      m_fExtentFallRelax = 0.0f;
      if (R < 0.3f) m_fCharmBonus += 0.2f + 2.0f * (0.3f - R);
      if (A < 0.3f) m_fCharmBonus += 0.15f + (0.3f - A);
      break;
    default:
      break;
  }
}

float FishJudge::BiteByPattern(BITE_PATTERN p) const {
  const float D = m_fDistance, K = m_fCharm + m_fCharmBonus, I = m_fIrritateValue;
  switch (p) {
    case BS_AHIGH_HHIGH:
    case BS_ONLY_BOSS_PATERN:
      return 2.0f;
    case BS_AHIGH_HLOW:
      // The sound stands outside D because Recognition has already scaled it by distance. With D
      // 1, K 0.8, I 0.5 and sound 0.2 the will is 0.4 + 0.2 + 0.02 = 0.62.
      return D * (0.5f * K + 0.4f * I) + 0.1f * m_fPhone;
    case BS_ALOW_HHIGH:
      // Irritation works against the bite here, whereas it feeds the bite in the pattern above.
      return D * (0.7f * K + 0.2f * m_fColor + 0.1f * (1.0f - I));
    case BS_CRANK_PATERN:
      return D * K;
    case BS_ALOW_HLOW:
    case BS_OTHERWISE:
    default:
      return D * (0.7f * K + 0.2f * m_fColor) + 0.1f * m_fPhone;
  }
}

float FishJudge::SetAnglersPressure() const {
  // A fish right under the boat would divide by zero; it feels the pressure
  // of a boat 0.0001 away instead.
  const float d = std::max(m_fDistanceBoat, 0.0001f);
  // Comes to 2000 / d²: 0.05 at 200 units, 0.2 at 100 and 0.8 at 50.
  return 200000.0f / (d * d) / 100.0f;
}

float FishJudge::SetExcessColor() const {
  const float c = m_fColor;
  if (c > 0.9f) return c / 10.0f;
  if (c > 0.7f) return c / 20.0f;
  if (c > 0.5f) return c / 30.0f;
  if (c > 0.3f) return c / 40.0f;
  return 0.0f;
}

float FishJudge::SetExcessPhone() const {
  const float e = m_fPhone - m_fRelaxation;
  if (e <= 0.5f) return 0.0f;
  // m_fDistance starts as 0, so FishMindJudgement must have set it before this divides. A sound
  // 0.7 above relaxation costs 7 right at the lure, enough to swamp the other terms.
  return 10.0f * e / m_fDistance;
}

// Zero at a length of 450. A fish of 600 loses 0.2625, while one of 400 gets -0.0875, which the
// caller's subtraction turns into extra calm.
float FishJudge::SetExcessSize() const { return 0.00175f * m_fLength - 0.7875f; }

float FishJudge::SetExcessActAndHun() const {
  const float c = m_fCharm, A = m_fActivity, H = m_fHunger;
  // Charm shifts the weight to activity when the lure irritates and to hunger when it does not.
  // With c 0.4, A 0.8 and H 0.5 the sums are 1.36 and 1.24, giving 0.288 and 0.252.
  const float v = m_fIrritateValue > 0.1f ? A * (1.0f + c / 2.0f) + H * (1.0f - c / 2.0f)
                                          : A * (1.0f - c / 2.0f) + H * (1.0f + c / 2.0f);
  return std::max(0.3f * (v - 0.4f), 0.0f);
}

void FishJudge::CompareBiteGone() {
  m_fDiffBiteGone = m_fBite - m_fGone;
  // The bounds belong to the weaker reaction: exactly 0.4 is a chase, 0 is a stay and -0.4 is
  // leaving.
  if (m_fDiffBiteGone > 0.4f)
    m_wReactLure = NERVE_BITE_LURE;
  else if (m_fDiffBiteGone > 0.0f)
    m_wReactLure = NERVE_CHASE_LURE;
  else if (m_fDiffBiteGone > -0.4f)
    m_wReactLure = NERVE_STAY;
  else
    m_wReactLure = NERVE_ITS_GONE;
}

// Growth is in proportion to the mood, so a mood of 0 stays 0. A larger n is slower: 0.5 with n
// 500 and a bite of 1 gains 0.001.
void FishJudge::Grow(float n) {
  m_fRelaxation = Cap1(m_fRelaxation + m_fRelaxation / n * m_fBite);
  m_fActivity = Cap1(m_fActivity + m_fActivity / n * m_fBite);
}

// Adds one count to the winning reaction; the caller has already counted the frame in the total.
// Only the two patterns led by activity or hunger lose mood on a stay or a departure. The others
// go on growing, more slowly the weaker the reaction.
void FishJudge::ReactionUpdate(BITE_PATTERN p) {
  const float B = m_fBite, F = m_fExtentFallRelax;
  switch (m_wReactLure) {
    case NERVE_BITE_LURE:
      m_chBiteCount++;
      m_fRelaxation = Cap1(m_fRelaxation + 0.002f * B);
      m_fActivity = Cap1(m_fActivity + 0.002f * B);
      m_wFishMindIcon = FMIK_SO_HAPPY;
      break;
    case NERVE_CHASE_LURE:
      m_chChaseCount++;
      if (p == BS_AHIGH_HLOW) {
        m_fRelaxation = Cap1(m_fRelaxation + 0.002f * B);
      } else if (p == BS_ALOW_HHIGH) {
        // A soft bait calms the fish more than it excites it; a hard bait does the reverse.
        const bool soft = IsSoftBait(m_nLureKind);
        m_fRelaxation = Cap1(m_fRelaxation + (soft ? 0.002f : 0.001f) * B);
        m_fActivity = Cap1(m_fActivity + (soft ? 0.001f : 0.002f) * B);
      } else {
        Grow(p == BS_ONLY_BOSS_PATERN ? 400.0f : 500.0f);
      }
      m_wFishMindIcon = FMIK_SURPRISE;
      break;
    case NERVE_STAY:
      m_chQuestionCount++;
      if (p == BS_AHIGH_HLOW)
        m_fActivity = Floor0(m_fActivity - 0.001f * F);
      else if (p == BS_ALOW_HHIGH)
        m_fRelaxation = Floor0(m_fRelaxation - 0.001f * F);
      else
        Grow(p == BS_ONLY_BOSS_PATERN ? 500.0f : 600.0f);
      m_wFishMindIcon = FMIK_STRANGE;
      break;
    case NERVE_ITS_GONE:
      m_chEscapeCount++;
      m_wFishMindIcon = FMIK_NO_INTEREST;
      if (p == BS_AHIGH_HLOW) {
        m_fActivity = Floor0(m_fActivity - 0.002f * F);
      } else if (p == BS_ALOW_HHIGH) {
        m_fRelaxation = Floor0(m_fRelaxation - 0.002f * F);
      } else if (p == BS_ONLY_BOSS_PATERN) {
        // A guardian does not give up: the leaving turns into a question.
        Grow(600.0f);
        m_chEscapeCount--;
        m_chQuestionCount++;
        m_wFishMindIcon = FMIK_STRANGE;
      } else {
        Grow(700.0f);
      }
      break;
  }
}

void FishJudge::EscapeReactionFromBoat() {
  // Two frames of this fill an empty cycle.
  m_chEscapeCount += 15;
  m_chTotalCount += 15;
  m_fRelaxation -= 0.05f;
  m_wFishMindIcon = FMIK_SURPRISE;
  // A fish with no calm left does not wait for the second frame: the cycle is filled at once.
  if (m_fRelaxation < 0.01f) {
    m_fRelaxation = 0.01f;
    m_chEscapeCount = kCycle;
    m_chTotalCount = kCycle;
    // ResultJudge flees from a count of 3 and otherwise only turns the fish round, so this makes
    // an escape result an immediate flight.
    m_chExecuteEscapeCount = 3;
  }
  if (m_chTotalCount >= kCycle) {
    m_chExecuteEscapeCount = 3;
    m_wFishMindIcon = FMIK_SURPRISE;
  }
}

bool FishJudge::FishMindJudgement(const FishJudgeInput& in) {
  if (!FishJudgeInputValid(in)) return false;

  // A fleeing fish is not judged and its total stands still, so the flight goes on. With
  // m_bSoldOutFlg set, the full cycle of no reaction lets ResultJudge return it to free swimming.
  if (m_NowStatus == FOK_ESCAPE) {
    if (m_bSoldOutFlg) {
      m_chNoReactionCount += kCycle;
      m_chTotalCount += kCycle;
    }
    return true;
  }
  if (m_NowStatus == FOK_WANT_TO_MOVING_LURE2) {
    m_chDisappointedCount += kCycle;
    m_chTotalCount += kCycle;
    m_wFishMindIcon = FMIK_NO_INTEREST;
    return true;
  }
  if (m_bSoldOutFlg) {
    m_chNoReactionCount += kCycle;
    m_chTotalCount += kCycle;
    return true;
  }

  // Too far to judge: from empty counters, 30 such frames make the fish give up.
  if (m_fDistanceLure > 100.0f) {
    m_chDisappointedCount += 1;
    m_chTotalCount += 1;
    m_wFishMindIcon = FMIK_NO_INTEREST;
    return true;
  }
  if (m_fDistanceBoat < m_fToApproachBoatLimitDist || !in.boatCylinderOk) {
    EscapeReactionFromBoat();
    return true;
  }
  // These fish skip the scoring: the order is set here, and a full cycle of bites makes
  // ResultJudge act on it in the same frame.
  if (m_bEasyMode || m_bGuardianFlg) {
    m_nToNoticeLure = TNL_NOTICE;
    if (m_NowStatus != FOK_BAIT_LURE) m_NowStatus = FOK_WANT_TO_BAIT_LURE;
    m_chBiteCount += kCycle;
    m_chTotalCount += kCycle;
    return true;
  }

  m_chTotalCount += 1;
  switch (m_nPMStep) {
    case PM_INIT:
      MindJudgeInit(in);
      m_nPMStep = PM_JUDGE;
      Store3Parameter();
      break;
    case PM_JUDGE:
      Store3Parameter();
      break;
    default:
      return true;
  }
  m_byHour = in.hour;
  m_byMinute = in.minute;
  m_bySecond = in.second;
  // Must come before Recognition, which scales the sound by it. The lure is at most 100 away at
  // this point, so the value is at least a third.
  m_fDistance = std::max(150.0f - m_fDistanceLure, 10.0f) / 150.0f;
  Recognition(in);
  // The last frame's reaction may have lifted a mood to 1.0; the tests below expect the clamped
  // range.
  Adjust3Parameter();

  // References, so the changes below reach the moods themselves.
  float& R = m_fRelaxation;
  float& A = m_fActivity;
  const float H = m_fHunger;
  // The lure is barely visible, so sound and mood alone decide. This path returns before the
  // scoring and leaves m_fBite, m_fGone and m_nBitePattern as the last scored frame set them.
  if (m_fColor < 0.35f) {
    if (EscapeByNoisy()) {
      m_chEscapeCount += 15;
      m_chTotalCount += 15;
      m_chExecuteEscapeCount = 3;
      m_wFishMindIcon = FMIK_SURPRISE;
    } else if (A >= 0.5f) {
      if (A + H + R > 1.6f) {
        m_chChaseCount++;
        m_wFishMindIcon = FMIK_STRANGE;
      } else {
        m_chQuestionCount++;
        // The sound strengthens whichever of the two moods is weaker.
        if (A < R)
          A = Cap1(A + 0.002f * m_fPhone);
        else
          R = Cap1(R + 0.001f * m_fPhone);
        m_wFishMindIcon = FMIK_NO_INTEREST;
      }
    } else if (R > m_fPhone) {
      m_chQuestionCount++;
      m_wFishMindIcon = FMIK_STRANGE;
    } else {
      m_chDisappointedCount++;
      m_wFishMindIcon = FMIK_NO_INTEREST;
    }
    return true;
  }

  if (EscapeByLookingLure() || (IsLargeLureModel(m_nLureKind) && m_fLength <= 300.0f)) {
    m_chEscapeCount += 5;
    // With the one counted above, each such frame adds 7 to the total, so the fifth fills an empty
    // cycle.
    m_chTotalCount += 6;
    if (!(R <= 0.02f)) R -= 0.02f;
    if (m_chTotalCount >= kCycle) m_chExecuteEscapeCount = 3;
    m_wFishMindIcon = FMIK_SURPRISE;
    return true;
  }

  // Chosen before LureBonus, which may raise activity, so the pattern rests on the moods as the
  // frame found them.
  const BITE_PATTERN p = WhichIsBitePattern();
  m_nBitePattern = p;
  LureBonus(in);
  m_fBite = BiteByPattern(p);

  // X is the calm left after every pressure. Relaxation 0.6, less 0.2 for a boat at 100, 0.02 for
  // colour 0.6 and 0.05 for the line, plus 0.1 for drive, leaves 0.43. At D 1 the will to leave is
  // 0.57, and a bite of 0.62 then gives a chase.
  float X = m_fNowRelaxationPrice;
  X -= SetAnglersPressure();
  m_fNowRelaxationPrice = X;
  X -= SetExcessColor();
  m_fNowRelaxationPrice = X;
  X -= SetExcessPhone();
  m_fNowRelaxationPrice = X;
  X -= SetExcessSize();
  m_fNowRelaxationPrice = X;
  X -= m_fLine;
  m_fNowRelaxationPrice = X;
  X += SetExcessActAndHun();
  m_fNowRelaxationPrice = X;
  m_fGone = (1.0f - X) * m_fDistance;

  CompareBiteGone();
  ReactionUpdate(p);
  return true;
}

// Leaves m_chExecuteEscapeCount alone, so escape results add up across cycles until a flight
// clears them.
void FishJudge::InitOrderCount() {
  m_chEscapeCount = m_chDisappointedCount = m_chChaseCount = m_chBiteCount = 0;
  m_chQuestionCount = m_chNoReactionCount = m_chTotalCount = 0;
}

FISH_MIND_ACTION FishJudge::ResultJudge(const FishJudgeInput& in) {
  Adjust3Parameter();
  if (m_chTotalCount < kCycle) return FMA_NONE;

  const signed char m = std::max({m_chChaseCount, m_chBiteCount, m_chQuestionCount, m_chDisappointedCount,
                                  m_chEscapeCount, m_chNoReactionCount});
  // Ties resolve in this order: the keener reaction wins, and escape before
  // doing nothing.
  if (m_chBiteCount == m) {
    // If the body refuses, the old order stands; the counters are still cleared and that order is
    // carried out again below.
    if (in.canBait && m_NowStatus != FOK_BAIT_LURE) m_NowStatus = FOK_WANT_TO_BAIT_LURE;
  } else if (m_chChaseCount == m) {
    if (in.canMove && m_NowStatus != FOK_MOVE_TO_LURE) m_NowStatus = FOK_WANT_TO_MOVING_LURE;
  } else if (m_chQuestionCount == m) {
    if (in.canTurn) m_NowStatus = FOK_TO_TURN_AROUND_LURE;
  } else if (m_chDisappointedCount == m) {
    if (in.canDisappoint) m_NowStatus = FOK_DISAPPOINTED;
  } else if (m_chEscapeCount == m) {
    m_chExecuteEscapeCount++;
    if (m_chExecuteEscapeCount >= 3) {
      if (in.canDisappoint2) m_NowStatus = FOK_ESCAPE;
    } else {
      m_NowStatus = FOK_TO_TURN_AROUND_LURE;
    }
  } else {
    m_NowStatus = FOK_FREE_SWIM;
  }
  InitOrderCount();

  switch (m_NowStatus) {
    case FOK_FREE_SWIM:
      return FMA_FREE_SWIM;
    case FOK_TO_TURN_AROUND_LURE:
    case FOK_WANT_TO_MOVING_LURE:
      return FMA_TURN_AROUND_LURE;
    case FOK_MOVE_TO_LURE:
    case FOK_WANT_TO_BAIT_LURE:
      // Set after the reset on purpose: the next cycle starts with a lead of 10, so hesitation or
      // escape must pass 10 counts to change the order.
      m_chChaseCount = 10;
      return FMA_MOVE_TO_LURE;
    case FOK_BAIT_LURE:
      m_chBiteCount = 10;
      return FMA_BAIT_LURE;
    case FOK_DISAPPOINTED:
      m_bTempInterval = 1;
      m_nToNoticeLure = TNL_DONT_NOTICE;
      return FMA_DISAPPOINTED;
    case FOK_ESCAPE:
      m_chExecuteDisappointedCount = 0;
      m_chExecuteEscapeCount = 0;
      m_byEscapeTimer = 0;
      m_bTempInterval = 1;
      m_wFishMindIcon = FMIK_SURPRISE;
      m_fTempRelax = m_fRelaxation - 0.15f;
      return FMA_ESCAPE;
    // Other orders ask nothing of the body, though their counters have been cleared as well.
    default:
      return FMA_NONE;
  }
}

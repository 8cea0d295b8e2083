/*
 * Invents the tournament catches of the computer anglers from their profiles and random draws,
 * then ranks them with the player. CalculateRankingThisMonth draws the weather first, computes a
 * morning and a whole-day result for the anglers of each class, and sorts. While the player
 * fishes, CalculateNowRanking scales those finished results by the clock, using the list that
 * InitializeNowRanking prepared. SetTournamentData selects the tournament in m_lpTD, which the
 * later calculations share and which may be null.
 */
#include "rankingcalculation.h"

#include <cmath>

#include "anglertable.h"
#include "system/random.h"
#include "gamework.h"
#include "tournament.h"

const RankingCalculation::MonthData RankingCalculation::s_aMonthData[MONTH_KIND_MAX] = {
    {{60, 20, 20}, 25.0f, {4760, 2230, 110}},   // September
    {{30, 40, 30}, 23.0f, {4570, 2980, 1400}},  // October
    {{30, 50, 20}, 7.0f, {6560, 3230, 620}},    // November
    {{40, 30, 30}, 8.0f, {5590, 3300, 1200}},   // March
    {{50, 30, 20}, 20.0f, {5430, 1300, 110}},   // April
    {{40, 30, 30}, 15.0f, {4110, 2740, 1490}},  // May
    {{20, 30, 50}, 16.0f, {4500, 1460, 120}},   // June
    {{60, 30, 10}, 17.5f, {4640, 1670, 120}},   // July
    {{70, 20, 10}, 10.0f, {6900, 2400, 100}},   // August
};

// The row is chosen by the morning's weather, the column gives the afternoon's percentages in the
// order clear, cloudy, rain.
const std::uint8_t RankingCalculation::s_abyAfternoonWeather[WEATHER_KIND_MAX][3] = {
    {60, 30, 10}, {30, 40, 30}, {20, 30, 50}};

// NPCLivewell -------------------------------------------------------------

void RankingCalculation::NPCLivewell::Init() {
  for (Weights& w : m_weights) w.SetGram(0);
  m_weightsTotal.SetGram(0);
}

// Keeps the five heaviest fish in falling order, so that m_weights[0] is the best one. Adding 35
// to 50, 40, 30, 20, 10 leaves 50, 40, 35, 30, 20; a fish no heavier than the last of five is
// dropped.
void RankingCalculation::NPCLivewell::SetWeights(const Weights& w) {
  for (int i = 0; i < 5; ++i) {
    if (m_weights[i].GetBase() < w.GetBase()) {
      // Shifting starts at the back so that no entry is overwritten before it has moved.
      for (int j = 4; j > i; --j) m_weights[j] = m_weights[j - 1];
      m_weights[i] = w;
      return;
    }
  }
}

const Weights& RankingCalculation::NPCLivewell::GetTotalWeights() {
  // Five 32-bit weights can exceed 32 bits, so the sum is taken in 64 and held at the maximum
  // instead of wrapping.
  std::uint64_t sum = 0;
  for (const Weights& w : m_weights) sum += w.GetBase();
  m_weightsTotal.SetBase(sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum));
  return m_weightsTotal;
}

// RankingCalculation --------------------------------------------------------

RankingCalculation::RankingCalculation(GameWork& gw)
    : m_inGW(gw),
      m_lpHomeData(&gw.m_homeCache),
      m_lpATT(&gw.m_anglerTournamentTable),
      m_lpAT(&gw.m_anglerTableCache) {
  // ANGLER_PC_MAX stands for an empty place in the list.
  for (ANGLER_KIND& k : m_anNowRanking) k = ANGLER_PC_MAX;
  m_npclivewell.Init();
  InitRand();
}

RankingCalculation* RankingCalculation::CreateRankingCalculation() {
  return new RankingCalculation(*GameWork::Instance());
}

bool RankingCalculation::Destroy(RankingCalculation* rc) {
  delete rc;
  return true;
}

bool RankingCalculation::SetTournamentData(ANGLER_CLASS cls, MONTH_KIND month) {
  m_nTournamentKind = TournamentDataTable::Instance()->GetTournamentKind(cls, month);
  m_lpTD = TournamentDataTable::Instance()->GetTournamentData(m_nTournamentKind);
  return m_lpTD != nullptr;
}

// The three shares are scaled by their own sum. With 60, 20, 20 a draw of 0.7 gives 70.5, cut to
// 70: not below 60 but below 80, so cloudy.
WEATHER_KIND RankingCalculation::DrawWeather(const std::uint8_t pct[3]) {
  const unsigned c = pct[0], k = pct[1], r = pct[2];
  const std::uint32_t x = TruncToU32(static_cast<float>(c + k + r) * URand() + 0.5f);
  if (x < c) return WEATHER_CLEAR;
  if (x < c + k) return WEATHER_CLOUDY;
  return WEATHER_RAIN;
}

void RankingCalculation::CalculateWeather(MONTH_KIND month) {
  // An invalid month falls back to September, which keeps the table index in range.
  if (month >= MONTH_KIND_MAX) month = MONTH_SEPTEMBER;
  const WEATHER_KIND morning = DrawWeather(s_aMonthData[month].m_abyWeather);
  m_lpATT->SetWeather(morning, RT_MORNING);
  const WEATHER_KIND afternoon = DrawWeather(s_abyAfternoonWeather[morning]);
  m_lpATT->SetWeather(afternoon, RT_AFTERNOON);
  m_inGW.m_nWeather = morning;
}

void RankingCalculation::CalculateRankingThisMonth() {
  m_lpATT->Init2();
  const MONTH_KIND month = m_lpHomeData->m_nMonth;
  // The weather has to be set before any catch is calculated, because each angler's result reads
  // both halves of the day from the table.
  CalculateWeather(month);
  for (int c = NOVICE; c <= PRO; ++c) CalculateAllNPCFishingResult(static_cast<ANGLER_CLASS>(c), month);
  m_lpATT->SortRankingAll();
}

bool RankingCalculation::CalculateAllNPCFishingResult(ANGLER_CLASS cls, MONTH_KIND month) {
  if (!SetTournamentData(cls, month)) return false;
  // Take the class's anglers first: the walk writes results but never
  // re-sorts, so the places stay put.
  ANGLER_KIND anglers[ANGLER_NUM_OF_CLASS];
  int n = 0;
  for (int p = 0; p < ANGLER_NUM_OF_CLASS; ++p) {
    const ANGLER_KIND k = m_lpATT->GetAnglerKind(cls, static_cast<std::uint8_t>(p), RT_TOTAL);
    if (k < ANGLER_PC_MAX) anglers[n++] = k;
  }
  // An angler who is refused, for instance for too few points, is passed over and the rest still
  // get their results.
  for (int i = 0; i < n; ++i) CalculateNPCFishingResult(anglers[i]);
  if (m_lpTD->m_nFallOff == FALL_OFF_VALID) m_lpATT->CheckFallOff(cls);
  return true;
}

// A goodAtRain of 80 gives 0.8 in rain, 0.2 in clear weather and 0.7 under cloud; cloud suits an
// even 50 best, with 1.0.
float RankingCalculation::CalculateGoodAtWeather(std::uint8_t goodAtRain, WEATHER_KIND weather) {
  const float g = static_cast<float>(goodAtRain) / 100.0f;
  switch (weather) {
    case WEATHER_RAIN: return g;
    case WEATHER_CLOUDY: return 1.0f - std::fabs(g - 0.5f);
    case WEATHER_CLEAR: return 1.0f - g;
    default: return 1.0f;
  }
}

namespace {
// Only the low eight bits are kept, so v has to stay below 256 for the count to hold.
std::uint8_t CountToU8(float v) {
  const std::uint32_t n = TruncToU32(v);
  return static_cast<std::uint8_t>(n & 0xFFu);
}
}  // namespace

bool RankingCalculation::CalculateNPCFishingResult(ANGLER_KIND kind) {
  if (kind >= ANGLER_PLAYER || m_lpTD == nullptr) return false;
  const NPCBaseData* npc = NPCBaseDataTable::Instance()->GetNPCBaseData(kind);
  if (npc == nullptr) return false;
  if (m_lpAT->m_aAnglerData[kind].m_ushPts < m_lpTD->m_nPts) return false;

  const float wm = CalculateGoodAtWeather(npc->m_byRain, m_lpATT->GetWeather(RT_MORNING));
  const float wa = CalculateGoodAtWeather(npc->m_byRain, m_lpATT->GetWeather(RT_AFTERNOON));
  float lake = 0.5f;
  switch (m_lpTD->m_nLake) {
    case LAKE_A: lake = static_cast<float>(npc->m_byLakeA) / 100.0f; break;
    case LAKE_B: lake = static_cast<float>(npc->m_byLakeB) / 100.0f; break;
    case LAKE_C: lake = static_cast<float>(npc->m_byLakeC) / 100.0f; break;
    // This lake has no rating of its own here and takes the mean of two others: 60 and 80 give
    // 0.7.
    case LAKE_E: lake = static_cast<float>(npc->m_byLakeA + npc->m_byLakeC) / 200.0f; break;
    default: lake = 0.5f; break;
  }
  const float e = static_cast<float>(npc->m_byEvening) / 100.0f;
  const MONTH_KIND month = m_lpTD->m_nMonth < MONTH_KIND_MAX ? m_lpTD->m_nMonth : MONTH_SEPTEMBER;
  const float fish = s_aMonthData[month].m_fFishNum;
  // Separate variables fix the order of the draws, which the operands of one expression would not.
  // Averaging two draws per half day favours middling catches over extremes.
  const float u1 = URand(), u2 = URand(), u3 = URand(), u4 = URand();
  // With fish 20, draws summing to 1, e 0.4, and lake and wm both 0.6, m is 10 * 1.8 / 3 = 6. An
  // m_byMany of 50 leaves that unchanged; it then counts as 6 fish, or as 8 in a month the angler
  // is good at (1.5 + 6.6).
  float m = fish * (u1 + u2) / 2.0f * ((1.0f - e) + lake + wm) / 3.0f;
  float a = fish * (u3 + u4) / 2.0f * (e + lake + wa) / 3.0f;
  const float many = 0.5f + static_cast<float>(npc->m_byMany) / 100.0f;
  m *= many;
  a *= many;
  std::uint8_t nm = 0, na = 0;
  if (NPCBaseDataTable::Instance()->IsNPCGoodAtMonth(kind, month)) {
    nm = CountToU8(1.5f + 1.1f * m);
    na = CountToU8(1.5f + 1.1f * a);
  } else {
    nm = CountToU8(0.5f + m);
    na = CountToU8(0.5f + a);
  }
  const bool hard = m_inGW.m_bTournamentHardMode != 0;
  if (hard) {
    nm = static_cast<std::uint8_t>(nm + 1);
    na = static_cast<std::uint8_t>(na + 1);
  }
  // Under this rule an angler without a morning fish gets no afternoon either. The extra hard-mode
  // fish is already included in the test.
  if (m_lpTD->m_nFallOff == FALL_OFF_VALID && nm == 0) na = 0;
  const bool endingYet = m_inGW.m_trophyCache.IsTrophyHaven(HOLY_CUP);
  const bool best = m_lpTD->m_nRule == BEST_WEIGHT;

  m_npclivewell.Init();
  for (int i = 0; i < nm; ++i) m_npclivewell.SetWeights(CaluclateWeight(*npc, month, hard, endingYet));
  // A copy is needed, as the livewell's own weights change when the afternoon fish go in.
  Weights morning;
  morning = best ? m_npclivewell.GetBestWeights() : m_npclivewell.GetTotalWeights();
  // The livewell is not emptied between the halves, so the second result covers the whole day, as
  // does the count nm + na stored with it.
  for (int i = 0; i < na; ++i) m_npclivewell.SetWeights(CaluclateWeight(*npc, month, hard, endingYet));
  Weights day;
  day = best ? m_npclivewell.GetBestWeights() : m_npclivewell.GetTotalWeights();

  m_lpATT->SetMorningFishingResult(kind, morning, nm);
  m_lpATT->SetAfternoonFishingResult(kind, day, static_cast<std::uint8_t>(nm + na));
  return true;
}

// The result refers to m_weightsTmp and is overwritten by the next call, so it must be used or
// copied before then.
const Weights& RankingCalculation::CaluclateWeight(const NPCBaseData& npc, MONTH_KIND month, bool hardMode,
                                                   bool endingYet) {
  if (month >= MONTH_KIND_MAX) month = MONTH_SEPTEMBER;
  const float h = (hardMode ? 1.2f : 1.0f) + (endingYet ? 0.1f : 0.0f);
  const std::uint32_t* mw = s_aMonthData[month].m_awWeight;
  const std::int32_t max = static_cast<std::int32_t>(TruncToU32(h * static_cast<float>(mw[0])));
  const std::int32_t mid = static_cast<std::int32_t>(TruncToU32(h * static_cast<float>(mw[1])));
  const std::int32_t min = static_cast<std::int32_t>(TruncToU32(h * static_cast<float>(mw[2])));
  // The curve min + k1*x + k2*x*x passes through min at x = 0, mid at 0.5 and max at 1. For
  // September k1 is 3830 and k2 is 820, and x = 0.5 gives 110 + 1915 + 205 = 2230. The terms are
  // signed because k1 can be negative: in April it is -560.
  const std::int32_t k1 = 4 * mid - max - 3 * min;
  const std::int32_t k2 = max - k1 - min;
  const float u1 = URand(), u2 = URand(), u3 = URand();
  const float x = (0.5f + static_cast<float>(npc.m_byLacky) / 200.0f) *
                  (static_cast<float>(npc.m_byWeight) / 100.0f + u1 + u2 + u3) / 4.0f;
  float w = static_cast<float>(min) + static_cast<float>(k1) * x + static_cast<float>(k2) * x * x;
  // A negative k1 makes the curve dip below min for small x. The negated comparison catches NaN as
  // well.
  if (!(w >= static_cast<float>(min))) w = static_cast<float>(min);
  if (w > static_cast<float>(max)) w = static_cast<float>(max);
  m_weightsTmp.SetGram(TruncToU32(w));
  return m_weightsTmp;
}

void RankingCalculation::CalculateRankingPlayerEntry(RANKING_TIME rt) {
  const ANGLER_CLASS cls = m_lpATT->GetAnglerClass(ANGLER_PLAYER);
  if (!SetTournamentData(cls, m_lpHomeData->m_nMonth)) return;
  LiveWellTable* lw = &m_inGW.m_alivewell[PLAYER_1];
  const Weights* w = m_lpTD->m_nRule == BEST_WEIGHT ? lw->GetBestWeights() : lw->GetTotalWeights();
  // Only the weight is written here, not the number of fish; the mask keeps the index to 0 or 1.
  m_lpATT->m_aAnglerTournament[ANGLER_PLAYER][rt & 1].m_weight = *w;
  m_lpATT->SortRanking(rt);
}

void RankingCalculation::CalculateRankingPlayerNoEntry() {
  Weights zero;
  m_lpATT->SetMorningFishingResult(ANGLER_PLAYER, zero, 0);
  m_lpATT->SetAfternoonFishingResult(ANGLER_PLAYER, zero, 0);
  m_lpATT->SortRankingAll();
  CalculateRankingToYear();
}

// Prize money and points follow from the standings, so these must be sorted beforehand, as
// CalculateRankingPlayerNoEntry does.
void RankingCalculation::CalculateRankingToYear() {
  m_lpHomeData->AddMoney(m_lpATT->GetBAGForPlayer());
  m_lpATT->AddPtsFromRankingAll();
  CheckClassUp();
}

void RankingCalculation::CheckClassUp() {
  // Class finals are decided in August only, by whoever holds first place in the total ranking; an
  // empty place books no win.
  if (m_lpHomeData->m_nMonth != MONTH_AUGUST) return;
  for (int c = NOVICE; c <= PRO; ++c) {
    const ANGLER_KIND k = m_lpATT->GetAnglerKind(static_cast<ANGLER_CLASS>(c), 0, RT_TOTAL);
    if (k < ANGLER_PC_MAX) m_lpAT->SetFinalTournamentVictory(static_cast<ANGLER_CLASS>(c), k);
  }
}

void RankingCalculation::InitializeNowRanking() {
  const ANGLER_CLASS cls = m_lpATT->GetAnglerClass(ANGLER_PLAYER);
  m_byNowRankingNum = 0;
  for (ANGLER_KIND& k : m_anNowRanking) k = ANGLER_PC_MAX;
  for (int k = 0; k < ANGLER_PC_MAX && m_byNowRankingNum < ANGLER_NUM_OF_CLASS; ++k) {
    if (m_lpAT->m_aAnglerData[k].m_nAnglerClass == cls) {
      m_anNowRanking[m_byNowRankingNum++] = static_cast<ANGLER_KIND>(k);
    }
  }
  // The result may be a null m_lpTD, which CalculateNowRanking checks for.
  SetTournamentData(cls, m_lpHomeData->m_nMonth);
}

// Returns how many listed computer anglers are level with or ahead of the player, so 0 means first
// place.
int RankingCalculation::CalculateNowRanking(RANKING_TIME rt) {
  // Without a tournament there are no standings to estimate.
  if (m_lpTD == nullptr) return 0;
  LiveWellTable* lw = &m_inGW.m_alivewell[PLAYER_1];
  const std::uint32_t player =
      (m_lpTD->m_nRule == BEST_WEIGHT ? lw->GetBestWeights() : lw->GetTotalWeights())->GetBase();
  std::uint8_t hour = 0, minute = 0, second = 0;
  m_inGW.m_gametime.GetTime(&hour, &minute, &second);
  const float t = static_cast<float>(60 * hour + minute);
  // Minutes since midnight become the share of the session gone by, from 6:00 or 13:00 over 230
  // minutes: 7:55 in the morning is 475, giving 115 / 230 = 0.5.
  float r = (t - (rt == RT_MORNING ? 360.0f : 780.0f)) / 230.0f;
  if (r < 0.0f) r = 0.0f;
  if (r > 1.0f) r = 1.0f;

  int ahead = 0;
  for (int i = 0; i < m_byNowRankingNum; ++i) {
    const ANGLER_KIND k = m_anNowRanking[i];
    if (k >= ANGLER_PLAYER) continue;
    const AnglerTournamentData& mor = m_lpATT->m_aAnglerTournament[k][RT_MORNING];
    const AnglerTournamentData& day = m_lpATT->m_aAnglerTournament[k][RT_TOTAL];
    std::uint32_t now = 0;
    if (rt == RT_MORNING) {
      const std::uint8_t n = mor.m_byFishNum;
      // Weight grows in whole fish: with 4 fish at r = 0.5, 2.3 is cut to 2, and half the morning
      // weight counts. At r = 1 the full count is reached.
      const std::uint8_t got = CountToU8(0.3f + static_cast<float>(n) * r);
      const float q = n == 0 ? 0.0f : static_cast<float>(got) / static_cast<float>(n);
      now = TruncToU32(U32ToFloat(mor.m_weight.GetBase()) * q);
    } else {
      // The day's count includes the morning, so the difference is the afternoon's fish alone.
      const auto n = static_cast<std::uint8_t>(day.m_byFishNum - mor.m_byFishNum);
      const std::uint8_t got = CountToU8(0.5f + static_cast<float>(n) * r);
      const float q = n == 0 ? 0.0f : static_cast<float>(got) / static_cast<float>(n);
      const std::uint32_t gain =
          day.m_weight.GetBase() > mor.m_weight.GetBase() ? day.m_weight.GetBase() - mor.m_weight.GetBase() : 0;
      const std::uint64_t sum = static_cast<std::uint64_t>(mor.m_weight.GetBase()) + TruncToU32(U32ToFloat(gain) * q);
      now = sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
    }
    // A tie counts against the player, so with no fish yet every computer angler in the list is
    // ahead.
    if (now >= player) ++ahead;
  }
  return ahead;
}

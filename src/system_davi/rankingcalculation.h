#pragma once
// The results of the computer anglers in the career's tournaments, invented
// from their profiles instead of fished: the day's weather, each angler's
// morning and afternoon catch, the live standings while the player fishes,
// and the booking of prize money, points and class-final wins.

#include <cstdint>

#include "gamekind.h"
#include "system/heap.h"
#include "measure.h"

struct TournamentData;
struct NPCBaseData;
class GameWork;
class TournamentHomeData;
class AnglerTournamentTable;
class AnglerTable;

// A per-scene object on the engine heap.
class RankingCalculation : public HeapObject {
 public:
  struct NPCLivewell {
    void Init();
    void SetWeights(const Weights& w);
    const Weights& GetBestWeights() const { return m_weights[0]; }
    const Weights& GetTotalWeights();

    Weights m_weights[5];
    Weights m_weightsTotal;
  };

  // The random sequence is reseeded on creation.
  static RankingCalculation* CreateRankingCalculation();
  static bool Destroy(RankingCalculation* rc);

  virtual ~RankingCalculation() = default;

  void CalculateRankingThisMonth();
  void CalculateRankingPlayerEntry(RANKING_TIME rt);
  void CalculateRankingPlayerNoEntry();
  void CalculateRankingToYear();
  void InitializeNowRanking();
  int CalculateNowRanking(RANKING_TIME rt);

  bool SetTournamentData(ANGLER_CLASS cls, MONTH_KIND month);
  void CalculateWeather(MONTH_KIND month);
  bool CalculateAllNPCFishingResult(ANGLER_CLASS cls, MONTH_KIND month);
  bool CalculateNPCFishingResult(ANGLER_KIND kind);
  const Weights& CaluclateWeight(const NPCBaseData& npc, MONTH_KIND month, bool hardMode, bool endingYet);
  static float CalculateGoodAtWeather(std::uint8_t goodAtRain, WEATHER_KIND weather);
  void CheckClassUp();

  const TournamentData* m_lpTD = nullptr;
  GameWork& m_inGW;
  TOURNAMENT_KIND m_nTournamentKind = TOURNAMENT_NOTHING;
  NPCLivewell m_npclivewell;
  Weights m_weightsTmp;
  TournamentHomeData* m_lpHomeData = nullptr;
  AnglerTournamentTable* m_lpATT = nullptr;
  AnglerTable* m_lpAT = nullptr;
  ANGLER_KIND m_anNowRanking[ANGLER_NUM_OF_CLASS];
  std::uint8_t m_byNowRankingNum = 0;

  // The month tables, indexed by MONTH_KIND.
  struct MonthData {
    std::uint8_t m_abyWeather[3];  // clear, cloudy, rain percent
    float m_fFishNum;              // fish per half day
    std::uint32_t m_awWeight[3];   // max, mid, min grams
  };
  static const MonthData s_aMonthData[MONTH_KIND_MAX];
  static const std::uint8_t s_abyAfternoonWeather[WEATHER_KIND_MAX][3];

 private:
  explicit RankingCalculation(GameWork& gw);
  static WEATHER_KIND DrawWeather(const std::uint8_t pct[3]);
};

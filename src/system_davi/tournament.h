#pragma once
// The career's tournaments: their fixed definitions, the standings of the
// running tournament for all 91 anglers, and the player's home data.

#include <cstdint>

#include "gamekind.h"
#include "measure.h"
#include "packdata.h"

struct TournamentData {
  TOURNAMENT_KIND m_nTournamnetKind;
  ANGLER_CLASS m_nClass;
  MONTH_KIND m_nMonth;
  LAKE_KIND m_nLake;
  std::uint32_t m_nPts;
  FISHING_RULE m_nRule;
  FALL_OFF m_nFallOff;
  TACKLE_TYPE m_nPrizeType;
  std::uint32_t m_nPrize;
  GETPRIZE_KIND m_nGetPrize;
};
static_assert(sizeof(TournamentData) == 20);

class TournamentDataTable {
 public:
  static TournamentDataTable* Instance();
  // Null for a kind without a row (free fishing, no tournament).
  const TournamentData* GetTournamentData(TOURNAMENT_KIND kind) const;
  TOURNAMENT_KIND GetTournamentKind(ANGLER_CLASS cls, MONTH_KIND month) const;
  // Prize money of a place (0 = first) in a tournament; 0 outside the table.
  static std::uint16_t GetPrizeMoney(TOURNAMENT_KIND kind, unsigned place);

  static const TournamentData s_aTournamentData[TOURNAMENT_KIND_MAX];
  static const std::uint16_t s_aushPrizeMoney[TOURNAMENT_KIND_MAX][10];

 private:
  TournamentDataTable() = default;
};

class GameWork;

// The tournament of the player's class in the working home month;
// TOURNAMENT_NOTHING when there is none (or the player is outside the
// classes).
TOURNAMENT_KIND PlayerMonthTournament(const GameWork& gw);
// The player enters that tournament: one entry more in the working trophy
// table. False, and nothing counted, when the month has none for him.
bool EntryPlayerTournament(GameWork* gw);

struct AnglerTournamentData {
  Weights m_weight;
  std::uint8_t m_byFishNum = 0;
};

class AnglerTournamentTable {
 public:
  static constexpr std::uint8_t kNoStart = 255;

  AnglerTournamentTable() { Init(); }

  void Init();
  void Init2();
  void ResetAllPtsAndWeights();
  void ResetAllRanking();
  void SetMorningFishingResult(ANGLER_KIND kind, const Weights& w, std::uint8_t fish);
  void SetAfternoonFishingResult(ANGLER_KIND kind, const Weights& w, std::uint8_t fish);
  WEATHER_KIND GetWeather(RANKING_TIME rt) const { return m_aweather[rt & 1]; }
  void SetWeather(WEATHER_KIND w, RANKING_TIME rt) { m_aweather[rt & 1] = w; }
  ANGLER_CLASS GetAnglerClass(ANGLER_KIND kind) const;
  // ANGLER_PC_MAX when the class has nobody at that place.
  ANGLER_KIND GetAnglerKind(ANGLER_CLASS cls, std::uint8_t place, RANKING_TIME rt) const;
  std::uint8_t GetRanking(ANGLER_KIND kind, RANKING_TIME rt) const;
  void SortRanking(RANKING_TIME rt);
  void SortRankingAll();
  void CheckFallOff(ANGLER_CLASS cls);
  bool CheckFallOffPlayer();
  std::uint16_t GetPtsFromRanking(ANGLER_KIND kind) const;
  void AddPtsFromRanking(ANGLER_CLASS cls);
  void AddPtsFromRankingAll();
  std::uint32_t GetBAGForPlayer() const;
  void CheckClassAnglerNum(RANKING_TIME) {}

  AnglerTournamentData m_aAnglerTournament[ANGLER_PC_MAX][2];
  ANGLER_KIND m_anRanking[2][ANGLER_PC_MAX];
  std::uint8_t m_abFallOff[ANGLER_PC_MAX];
  std::uint8_t m_abyClassStart[2][4];
  WEATHER_KIND m_aweather[2];
};

class TournamentFishData {
 public:
  static constexpr std::size_t kPackSize = 8;
  static constexpr std::uint32_t kMaxCount = 999999;

  void Init() {
    m_wFishNum = 0;
    m_weightMax.SetGram(0);
  }
  bool CountUp();
  bool SetWeight(const Weights& w);
  // The fish count, then the heaviest weight, four bytes each.
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  // Takes the record over only when the count is in range; `index` names the
  // species in a fault.
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1);
  bool operator==(const TournamentFishData& o) const {
    return m_wFishNum == o.m_wFishNum && m_weightMax == o.m_weightMax;
  }

  std::uint32_t m_wFishNum = 0;
  Weights m_weightMax;
};

class TournamentHomeData {
 public:
  static constexpr std::size_t kPackSize = 71;
  static constexpr std::uint32_t kMaxMoney = 9999999;
  static constexpr std::uint16_t kMaxYear = 9999;
  static constexpr std::size_t kNameLength = 8;  // characters, before the terminator

  TournamentHomeData();

  void Init();
  // At most eight characters are kept, always followed by a zero.
  void SetPlayerName(const char* name);
  void SetCharactor(CHARACTOR_KIND c) { m_nCharactor = c; }
  bool AddMoney(std::uint32_t amount);
  bool SubMoney(std::uint32_t amount);
  void SetMonth(MONTH_KIND month);
  bool CountUpMonth();
  bool CountUpYear();
  bool SetFishData(FISH_KIND kind, const Weights& w);
  const class AnglerData* GetPlayerAnglerData() const;

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const TournamentHomeData& o) const;

  std::uint32_t m_wMoney = 0;
  std::uint16_t m_ushYear = 0;
  MONTH_KIND m_nMonth = MONTH_SEPTEMBER;
  CHARACTOR_KIND m_nCharactor = CHAR_01;
  char m_szPlayerName[9] = {};
  std::uint8_t m_bIsTournamentNoPlay = 0;
  TournamentFishData m_afishData[FK_MAXNUM];
};

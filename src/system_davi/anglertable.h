#pragma once
// The year table of the 91 anglers of a career (90 computer anglers and the
// player), kept ranked per class, and the fixed profiles of the computer
// anglers.

#include <cstdint>

#include "gamekind.h"
#include "measure.h"
#include "packdata.h"

class AnglerData {
 public:
  static constexpr std::size_t kPackSize = 9;
  static constexpr std::uint16_t kMaxCount = 999;

  void Init();
  void AddFishNum(std::uint16_t n);
  void AddPts(std::uint16_t n);
  bool ClassUp();
  bool ClassDown(bool isPlayer);

  // The ranking order: class (no class last), then points, year weight and
  // fish, larger first.
  bool operator>(const AnglerData& o) const;
  bool operator>=(const AnglerData& o) const;
  bool operator<(const AnglerData& o) const { return !(*this >= o); }
  bool SameScore(const AnglerData& o) const;
  bool operator==(const AnglerData& o) const { return SameScore(o); }

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1);

  Weights m_weightsYear;
  ANGLER_CLASS m_nAnglerClass = NOVICE;
  std::uint16_t m_ushFishNum = 0;
  std::uint16_t m_ushPts = 0;
};

class AnglerTable {
 public:
  static constexpr std::size_t kPackSize = ANGLER_PC_MAX * AnglerData::kPackSize;
  // Class starts of an empty class.
  static constexpr std::uint8_t kNoStart = 255;
  // First and last places of an empty class.
  static constexpr ANGLER_KIND kNoAngler = ANGLER_PC_MAX;

  AnglerTable() { Init(); }

  void Init();
  void ResetAllPtsAndWeights();
  void ResetAllRanking();
  void SortRankingYearAll();
  void EndYear();
  std::uint8_t GetRanking(ANGLER_KIND kind) const;
  // kNoAngler when the class has nobody at that place.
  ANGLER_KIND GetAnglerKind(ANGLER_CLASS cls, std::uint8_t ranking) const;
  bool IsPlayerClassUp() const;
  bool IsPlayerClassDown() const;
  bool SetFinalTournamentVictory(ANGLER_CLASS cls, ANGLER_KIND kind);
  void CheckClassAnglerNum() {}

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  // The persistent part and everything rebuilt from it.
  void CopyFrom(const AnglerTable& o) { *this = o; }
  bool operator==(const AnglerTable& o) const;

  AnglerData m_aAnglerData[ANGLER_PC_MAX];
  ANGLER_KIND m_anRankingYear[ANGLER_PC_MAX];
  ANGLER_KIND m_anFirstPlace[4];
  ANGLER_KIND m_anLowestRank[4];
  std::uint8_t m_abyClassStart[4];

 private:
  // A table whose members Init's first call fills (BuildFresh).
  struct Unbuilt {};
  explicit AnglerTable(Unbuilt) {}
  void BuildFresh();
};

struct NPCBaseData {
  char m_szPlayerName[9];
  std::uint8_t m_byMany;
  std::uint8_t m_byWeight;
  std::uint8_t m_byRain;
  std::uint8_t m_byEvening;
  std::uint8_t m_byLacky;
  std::uint8_t m_byLakeA;
  std::uint8_t m_byLakeB;
  std::uint8_t m_byLakeC;
  std::uint16_t m_ushGoodAtMonth;
};

class NPCBaseDataTable {
 public:
  static NPCBaseDataTable* Instance();
  // Null beyond the computer anglers.
  const NPCBaseData* GetNPCBaseData(ANGLER_KIND kind) const;
  const char* GetNPCName(ANGLER_KIND kind) const;
  bool IsNPCGoodAtMonth(ANGLER_KIND kind, MONTH_KIND month) const;

  static const NPCBaseData s_aNPCBaseData[ANGLER_MAX];

 private:
  NPCBaseDataTable() = default;
};

#pragma once
// Per tournament: how often the player entered and won it, and the career
// year of the first win.

#include <cstdint>

#include "gamekind.h"
#include "packdata.h"

class TrophyData {
 public:
  void Init() { m_ushYear = m_ushVictoryNum = m_ushChallengeNum = 0; }
  void EntryTournament();
  bool SetTrophy();
  bool operator==(const TrophyData&) const = default;

  std::uint16_t m_ushYear = 0;
  std::uint16_t m_ushVictoryNum = 0;
  std::uint16_t m_ushChallengeNum = 0;
};

class TrophyTable {
 public:
  static constexpr std::size_t kPackSize = TOURNAMENT_KIND_MAX * 6;
  static constexpr std::uint16_t kMaxCount = 9999;

  TrophyTable() { Init(); }
  void Init();
  void EntryTournament(TOURNAMENT_KIND kind);
  bool SetTrophy(TOURNAMENT_KIND kind);
  bool IsTrophyHaven(TOURNAMENT_KIND kind) const;

  bool CompressPackData(char** cursor, char* end) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const TrophyTable& o) const;

  TrophyData m_aTrophy[TOURNAMENT_KIND_MAX];
};

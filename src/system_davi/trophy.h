#pragma once
// Per tournament: how often the player entered and won it, and the career
// year of the first win.

#include <cstdint>

#include "gamekind.h"
#include "packdata.h"

class TrophyData {
 public:
  static constexpr std::size_t kPackSize = 6;

  void Init() { m_ushYear = m_ushVictoryNum = m_ushChallengeNum = 0; }
  void EntryTournament();
  bool SetTrophy();
  // Year, wins and entries, two bytes each.
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  // Takes the record over only when every field is in range; `index` names
  // the tournament in a fault.
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1);
  bool operator==(const TrophyData&) const = default;

  std::uint16_t m_ushYear = 0;
  std::uint16_t m_ushVictoryNum = 0;
  std::uint16_t m_ushChallengeNum = 0;
};

class TrophyTable {
 public:
  static constexpr std::size_t kPackSize = TOURNAMENT_KIND_MAX * TrophyData::kPackSize;
  static constexpr std::uint16_t kMaxCount = 9999;

  TrophyTable() { Init(); }
  void Init();
  void EntryTournament(TOURNAMENT_KIND kind);
  bool SetTrophy(TOURNAMENT_KIND kind);
  bool IsTrophyHaven(TOURNAMENT_KIND kind) const;

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const TrophyTable& o) const;

  TrophyData m_aTrophy[TOURNAMENT_KIND_MAX];
};

/*
 * Counts the player's entries and wins per tournament and remembers the career year of the first
 * win. The table passes each call to the record whose index is the tournament kind and turns away
 * kinds out of range, since the records cannot check that themselves. Both counters stop at
 * kMaxCount, the same limit that reading packed data enforces.
 */
#include "trophy.h"

#include "gamework.h"

void TrophyData::EntryTournament() {
  if (m_ushChallengeNum < TrophyTable::kMaxCount) ++m_ushChallengeNum;
}

bool TrophyData::SetTrophy() {
  bool first = false;
  // The test comes before the count goes up, as a win count of 0 is what marks the first win.
  // Later wins leave the year alone.
  if (m_ushVictoryNum == 0) {
    m_ushYear = GameWork::Instance()->m_homeCache.m_ushYear;
    first = true;
  }
  if (m_ushVictoryNum < TrophyTable::kMaxCount) ++m_ushVictoryNum;
  return first;
}

void TrophyTable::Init() {
  for (TrophyData& t : m_aTrophy) t.Init();
}

void TrophyTable::EntryTournament(TOURNAMENT_KIND kind) {
  if (kind < TOURNAMENT_KIND_MAX) m_aTrophy[kind].EntryTournament();
}

bool TrophyTable::SetTrophy(TOURNAMENT_KIND kind) {
  // False means either a kind out of range or a win that was not the first.
  return kind < TOURNAMENT_KIND_MAX && m_aTrophy[kind].SetTrophy();
}

bool TrophyTable::IsTrophyHaven(TOURNAMENT_KIND kind) const {
  return kind < TOURNAMENT_KIND_MAX && m_aTrophy[kind].m_ushVictoryNum > 0;
}

bool TrophyTable::operator==(const TrophyTable& o) const {
  for (int i = 0; i < TOURNAMENT_KIND_MAX; ++i) {
    if (!(m_aTrophy[i] == o.m_aTrophy[i])) return false;
  }
  return true;
}

bool TrophyData::CompressPackData(char** cursor, char* end, PackError*) const {
  using namespace packdata;
  if (!Room(cursor, end, kPackSize)) return false;
  Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushYear, TrophyTable::kMaxCount)));
  Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushVictoryNum, TrophyTable::kMaxCount)));
  return Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushChallengeNum, TrophyTable::kMaxCount)));
}

bool TrophyData::DecompressPackData(char** cursor, char* end, PackError* err, int index) {
  using namespace packdata;
  const char* at = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "trophy", index, 0, 0, at);
    return false;
  }
  TrophyData t;
  Get16(cursor, end, &t.m_ushYear, err, "trophy");
  Get16(cursor, end, &t.m_ushVictoryNum, err, "trophy");
  Get16(cursor, end, &t.m_ushChallengeNum, err, "trophy");
  // Reading goes into t, so a field above 9999 leaves this record as it was. The offsets 0, 2 and
  // 4 point the fault at the field concerned.
  if (!Below(t.m_ushYear, TrophyTable::kMaxCount + 1u, err, "trophy year", index, at) ||
      !Below(t.m_ushVictoryNum, TrophyTable::kMaxCount + 1u, err, "trophy wins", index, at + 2) ||
      !Below(t.m_ushChallengeNum, TrophyTable::kMaxCount + 1u, err, "trophy entries", index, at + 4)) {
    return false;
  }
  *this = t;
  return true;
}

bool TrophyTable::CompressPackData(char** cursor, char* end, PackError* err) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  for (const TrophyData& t : m_aTrophy) {
    if (!t.CompressPackData(cursor, end, err)) return false;
  }
  return true;
}

bool TrophyTable::DecompressPackData(char** cursor, char* end, PackError* err) {
  if (!packdata::Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "trophy table", -1, 0, 0, *cursor);
    return false;
  }
  TrophyData read[TOURNAMENT_KIND_MAX];
  for (int i = 0; i < TOURNAMENT_KIND_MAX; ++i) {
    if (!read[i].DecompressPackData(cursor, end, err, i)) return false;
  }
  // Copied after every record has passed, so a fault in a late one does not leave a mix of old and
  // new.
  for (int i = 0; i < TOURNAMENT_KIND_MAX; ++i) m_aTrophy[i] = read[i];
  return true;
}

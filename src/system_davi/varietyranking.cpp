/*
 * Holds three lists of results, for total weight, increasing weight and race time, each entry with
 * a name and a character. Init fills them with built-in entries, and the pack methods write and
 * read the lists one after another in a fixed order. An entry's result is a single number whose
 * meaning depends on its list, and the packed record carries no sign of which. Reading builds a
 * complete second table and replaces this one once all records pass.
 */
#include "varietyranking.h"

#include <cstring>
#include <initializer_list>

// One name and character per place, used in all three lists.
const VarietyRankingTable::DefaultRecord VarietyRankingTable::s_aDefaultRecordTable[kEntries] = {
    {"Marlowe", CHAR_01}, {"Sedgwick", CHAR_02}, {"Tamsin", CHAR_03}, {"Oswin", CHAR_04},
    {"Bellamy", CHAR_05}, {"Corliss", CHAR_05},  {"Ferrand", CHAR_01},
};
// In grams, from the heaviest down, so entry 0 is the best.
const std::uint32_t VarietyRankingTable::s_awDefaultRecordTotalWeight[kEntries] = {15000, 12000, 9000, 8000,
                                                                                    7000,  6000,  5000};
const std::uint32_t VarietyRankingTable::s_awDefaultRecordIcreasingWeight[kEntries] = {10000, 8000, 6000, 5500,
                                                                                       5000,  4500, 4000};
// Each row is handed to GameTime::SetTime in column order. The times rise from row to row where
// the weights fall.
const std::uint8_t VarietyRankingTable::s_abyDefaultRecordRace[kEntries][3] = {
    {0, 3, 0}, {0, 3, 15}, {0, 3, 30}, {0, 3, 45}, {0, 4, 0}, {0, 4, 15}, {0, 4, 30}};

void RecordTable::Init() {
  std::memset(m_szPlayerName, 0, sizeof m_szPlayerName);
  m_nCharactor = CHAR_01;
  m_wRecord = 0;
}

void RecordTable::SetName(const char* name) {
  // Clearing the whole buffer matters because operator== compares all of it, including the bytes
  // after the name.
  std::memset(m_szPlayerName, 0, sizeof m_szPlayerName);
  if (name == nullptr) return;
  for (std::size_t i = 0; i < kNameLength && name[i] != '\0'; ++i) m_szPlayerName[i] = name[i];
}

void RecordTable::SetRecordTime(const GameTime& t) {
  // Folds the time into seconds: 1 hour, 2 minutes and 3 seconds give 3 + 60 * (2 + 60) = 3723.
  m_wRecord = t.m_bySec + 60u * (t.m_byMin + 60u * t.m_byHour);
}

bool RecordTable::operator==(const RecordTable& o) const {
  return std::memcmp(m_szPlayerName, o.m_szPlayerName, sizeof m_szPlayerName) == 0 &&
         m_nCharactor == o.m_nCharactor && m_wRecord == o.m_wRecord;
}

bool RecordTable::CompressPackData(char** cursor, char* end, PackError* err, int index) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  // Checked before the first byte is written, so a refused record leaves nothing in the buffer.
  // Offset 12 is the character's byte, after 4 for the result and 8 for the name.
  if (!packdata::Below(m_nCharactor, MAX_NUM_CHARACTOR, err, "versus record character", index, *cursor + 12)) {
    return false;
  }
  packdata::Put32(cursor, end, m_wRecord);
  packdata::PutBytes(cursor, end, m_szPlayerName, kNameLength);
  return packdata::Put8(cursor, end, static_cast<std::uint8_t>(m_nCharactor & 7u));
}

bool RecordTable::DecompressPackData(char** cursor, char* end, PackError* err, int index) {
  using namespace packdata;
  const char* at = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "versus record", index, 0, 0, at);
    return false;
  }
  std::uint32_t record = 0;
  char name[9] = {};
  std::uint8_t chara = 0;
  Get32(cursor, end, &record, err, "versus record");
  GetBytes(cursor, end, name, kNameLength, err, "versus record");
  Get8(cursor, end, &chara, err, "versus record");
  // The character uses the low three bits, and the upper five must be zero. A byte of 9 is refused
  // and not read as 1 by masking.
  if (!ZeroBits(chara, 0xF8u, err, "versus record character", index, at + 12) ||
      !Below(chara, MAX_NUM_CHARACTOR, err, "versus record character", index, at + 12)) {
    return false;
  }
  m_wRecord = record;
  std::memcpy(m_szPlayerName, name, sizeof m_szPlayerName);
  m_szPlayerName[kNameLength] = '\0';
  m_nCharactor = static_cast<CHARACTOR_KIND>(chara);
  return true;
}

void VarietyRankingTable::Init() {
  for (int i = 0; i < kEntries; ++i) {
    RecordTable* lists[3] = {&m_aTotalWeight[i], &m_aIcreasingWeight[i], &m_aRace[i]};
    for (RecordTable* r : lists) {
      r->Init();
      r->SetName(s_aDefaultRecordTable[i].m_lpszName);
      r->m_nCharactor = s_aDefaultRecordTable[i].m_nCharactor;
    }
    Weights w;
    w.SetGram(s_awDefaultRecordTotalWeight[i]);
    m_aTotalWeight[i].SetRecordWeights(w);
    w.SetGram(s_awDefaultRecordIcreasingWeight[i]);
    m_aIcreasingWeight[i].SetRecordWeights(w);
    GameTime t;
    t.SetTime(s_abyDefaultRecordRace[i][0], s_abyDefaultRecordRace[i][1], s_abyDefaultRecordRace[i][2]);
    m_aRace[i].SetRecordTime(t);
  }
}

bool VarietyRankingTable::operator==(const VarietyRankingTable& o) const {
  for (int i = 0; i < kEntries; ++i) {
    if (!(m_aTotalWeight[i] == o.m_aTotalWeight[i]) || !(m_aIcreasingWeight[i] == o.m_aIcreasingWeight[i]) ||
        !(m_aRace[i] == o.m_aRace[i])) {
      return false;
    }
  }
  return true;
}

bool VarietyRankingTable::CompressPackData(char** cursor, char* end, PackError* err) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  // Runs on across the lists so that a fault names one record: with seven entries per list, 9 is
  // the third of the increasing weights.
  int index = 0;
  for (const RecordTable* list : {m_aTotalWeight, m_aIcreasingWeight, m_aRace}) {
    for (int i = 0; i < kEntries; ++i, ++index) {
      if (!list[i].CompressPackData(cursor, end, err, index)) return false;
    }
  }
  return true;
}

bool VarietyRankingTable::DecompressPackData(char** cursor, char* end, PackError* err) {
  if (!packdata::Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "versus records", -1, 0, 0, *cursor);
    return false;
  }
  VarietyRankingTable read;
  int index = 0;
  // The order of the lists must match CompressPackData, since nothing in the packed data tells
  // them apart.
  for (RecordTable* list : {read.m_aTotalWeight, read.m_aIcreasingWeight, read.m_aRace}) {
    for (int i = 0; i < kEntries; ++i, ++index) {
      if (!list[i].DecompressPackData(cursor, end, err, index)) return false;
    }
  }
  *this = read;
  return true;
}

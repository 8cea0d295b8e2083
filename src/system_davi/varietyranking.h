/*
 * Holds ranked results in memory and turns them into packed bytes and back. One record class
 * serves all three lists, so a list's array alone tells whether its numbers are weights or times.
 * Constructors run Init, so no table starts without it.
 */
#pragma once
// The three best-of lists of the versus mode: total weight, increasing
// weight and race time, seven entries each.

#include <cstdint>

#include "gamekind.h"
#include "gametime.h"
#include "measure.h"
#include "packdata.h"

class RecordTable {
 public:
  // Size of the packed form, not of the object, which also carries a virtual table pointer and a
  // ninth name byte; sizeof can't stand in for it.
  static constexpr std::size_t kPackSize = 13;
  static constexpr std::size_t kNameLength = 8;

  RecordTable() { Init(); }
  RecordTable(const RecordTable&) = default;
  RecordTable& operator=(const RecordTable&) = default;
  virtual ~RecordTable() = default;

  void Init();
  // At most eight characters are kept, always followed by a zero.
  void SetName(const char* name);
  void SetRecordWeights(const Weights& w) { m_wRecord = w.GetBase(); }
  void SetRecordTime(const GameTime& t);

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1);
  bool operator==(const RecordTable& o) const;

  // Must stay kNameLength + 1.
  char m_szPlayerName[9] = {};
  CHARACTOR_KIND m_nCharactor = CHAR_01;
  std::uint32_t m_wRecord = 0;
};

class VarietyRankingTable {
 public:
  static constexpr int kEntries = 7;
  // 3 * 7 * 13 = 273 bytes.
  static constexpr std::size_t kPackSize = 3 * kEntries * RecordTable::kPackSize;

  // The 21 member records have already run their own Init here.
  VarietyRankingTable() { Init(); }
  VarietyRankingTable(const VarietyRankingTable&) = default;
  VarietyRankingTable& operator=(const VarietyRankingTable&) = default;
  virtual ~VarietyRankingTable() = default;

  void Init();
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  bool operator==(const VarietyRankingTable& o) const;

  RecordTable m_aTotalWeight[kEntries];
  RecordTable m_aIcreasingWeight[kEntries];
  RecordTable m_aRace[kEntries];

  struct DefaultRecord {
    const char* m_lpszName;
    CHARACTOR_KIND m_nCharactor;
  };
  // Needs a row per entry: rows left out after raising kEntries would have null names.
  static const DefaultRecord s_aDefaultRecordTable[kEntries];
  static const std::uint32_t s_awDefaultRecordTotalWeight[kEntries];
  static const std::uint32_t s_awDefaultRecordIcreasingWeight[kEntries];
  static const std::uint8_t s_abyDefaultRecordRace[kEntries][3];
};

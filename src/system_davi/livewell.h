#pragma once
// The boat's live well of one player during an outing (five catches) and
// the aquarium at home (ten catches, kept in the save).

#include <cstdint>

#include "fishingresult.h"
#include "measure.h"
#include "packdata.h"

class LiveWellTable {
 public:
  static constexpr int kSize = 5;

  LiveWellTable() { Init(); }

  void Init();
  std::uint8_t GetFishNum();
  // Stores a copy in the first empty slot; false when all five hold a fish.
  bool PushBack(const FishingResult* fr);
  const Weights* GetBestWeights();
  const Weights* GetTotalWeights();
  void SortByLength(int startCnt, int endCnt);
  void SortByWeight(int startCnt, int endCnt);
  void SortByKind(int startCnt, int endCnt, int mode);

  FishingResult m_afish[kSize];
  Weights m_weightsTotal;
  Weights m_weightsBest;
  std::uint8_t m_abyOverTime[2] = {0, 0};
  std::uint8_t m_byFishNum = 0;

  static const int s_anFKind2Priority[1][FK_MAXNUM];

 private:
  std::uint32_t Penalty() const;
  bool ClampRange(int* startCnt, int* endCnt) const;
};

class WaterTankTable {
 public:
  static constexpr int kSize = 10;
  static constexpr std::size_t kPackSize = kSize * FishingResult::kPackSize;

  WaterTankTable() { Init(); }

  void Init();
  std::uint8_t GetFishNum();
  void SortByLength(int startCnt, int endCnt);
  void SortByWeight(int startCnt, int endCnt);
  void SortByKind(int startCnt, int endCnt);
  void SetFullFish();

  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr) const;
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr);
  // The persistent part: the ten records and the count.
  void CopyFrom(const WaterTankTable& o);
  bool operator==(const WaterTankTable& o) const;

  FishingResult m_afish[kSize];
  std::uint8_t m_uchFishNum = 0;

 private:
  bool ClampRange(int* startCnt, int* endCnt) const;
};

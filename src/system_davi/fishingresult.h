#pragma once
// One caught fish: its measures, shape, where and with what it was caught,
// and the conditions of the outing. Also the three in-place sorts that the
// live well and the water tank use.

#include <cstdint>

#include "gamekind.h"
#include "measure.h"
#include "packdata.h"
#include "system/type.h"


class FishingResult {
 public:
  static constexpr std::size_t kPackSize = 21;

  FishingResult() { Init(); }
  FishingResult(const FishingResult& o) { CopyFishingResult(this, &o); }
  FishingResult& operator=(const FishingResult& o) {
    CopyFishingResult(this, &o);
    return *this;
  }

  void Init();
  static void CopyFishingResult(FishingResult* dst, const FishingResult* src);
  bool IsFishDavi() const;
  bool IsEmpty() const { return m_weights.GetGram() == 0; }
  void SetPlaceData();

  static int FishKind2Priority(FISH_KIND kind, const int* table);
  static void SortByFishKind(FishingResult* begin, FishingResult* end, const int* table);
  static void SortByLength(FishingResult* begin, FishingResult* end);
  static void SortByWeight(FishingResult* begin, FishingResult* end);

  // Out-of-range measures are clamped to what the record can hold before
  // they are written.
  bool CompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1) const;
  // Reads into this record only when every field is in range.
  bool DecompressPackData(char** cursor, char* end, PackError* err = nullptr, int index = -1);

  bool operator==(const FishingResult& o) const;

  Weights m_weights;
  Lengthes m_lengthesMeasure;
  float m_fWidth_X = 0.0f;
  float m_fWidth_Y = 0.0f;
  POINT2DI m_p2diGPS;  // on the lake map, 0..999 on each axis
  FISH_KIND m_nFishKind = FK_BLUEGILL;
  LURE_KIND m_nLure = LK_POPPER_N;
  RIG_KIND m_nRig = RK_UNWEIGHTED_RIG;
  REEL_KIND m_nLine = REEL_SPINING_4LB;
  LAKE_KIND m_nLake = LAKE_BLOOM;
  MONTH_KIND m_nMonth = MONTH_SEPTEMBER;
  TOURNAMENT_KIND m_nTournament = TOURNAMENT_FREEFISHING;
  WEATHER_KIND m_nWeather = WEATHER_CLEAR;
  std::uint8_t m_byFishTexNum = 0;

  static const int s_anFKind2PriDefault[FK_MAXNUM];
};

bool IsFishDavi(FISH_KIND kind);

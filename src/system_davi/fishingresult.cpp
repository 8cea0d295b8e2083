/*
 * Resets, copies, compares, sorts and packs catch records. A record starts from fixed defaults,
 * takes its place and conditions from the running game, and is moved by field copies when a list
 * is sorted. Packing checks the enumerated fields, then writes one byte and five 32-bit words;
 * unpacking reads into locals and touches the record only after the checks pass. A new saved field
 * has to be added to Init, CopyFishingResult, operator==, both pack routines and kPackSize.
 */
#include "fishingresult.h"

#include <cmath>

#include "gamework.h"

const int FishingResult::s_anFKind2PriDefault[FK_MAXNUM] = {0, 1, 2, 3, 4, 5, 6};

bool IsFishDavi(FISH_KIND kind) { return kind < FK_BLUEGILL; }

void FishingResult::Init() {
  m_weights.SetGram(0);
  m_lengthesMeasure.SetCentiMeter(0.0f);
  m_fWidth_X = 0.0f;
  m_fWidth_Y = 0.0f;
  m_p2diGPS = POINT2DI(0, 0);
  m_nFishKind = FK_BLUEGILL;
  m_nLure = LK_POPPER_N;
  m_nRig = RK_UNWEIGHTED_RIG;
  m_nLine = REEL_SPINING_4LB;
  m_nLake = LAKE_BLOOM;
  m_nMonth = MONTH_SEPTEMBER;
  m_nTournament = TOURNAMENT_FREEFISHING;
  m_nWeather = WEATHER_CLEAR;
  m_byFishTexNum = 0;
}

// The copy constructor and the assignment operator both come through here, so a field left out
// would be lost whenever a record is copied or swapped by a sort.
void FishingResult::CopyFishingResult(FishingResult* dst, const FishingResult* src) {
  if (dst == src) return;
  dst->m_weights = src->m_weights;
  dst->m_lengthesMeasure = src->m_lengthesMeasure;
  dst->m_fWidth_X = src->m_fWidth_X;
  dst->m_fWidth_Y = src->m_fWidth_Y;
  dst->m_p2diGPS = src->m_p2diGPS;
  dst->m_nFishKind = src->m_nFishKind;
  dst->m_nLure = src->m_nLure;
  dst->m_nRig = src->m_nRig;
  dst->m_nLine = src->m_nLine;
  dst->m_nLake = src->m_nLake;
  dst->m_nMonth = src->m_nMonth;
  dst->m_nTournament = src->m_nTournament;
  dst->m_nWeather = src->m_nWeather;
  dst->m_byFishTexNum = src->m_byFishTexNum;
}

// Widths are compared exactly, so a record may differ from its own saved copy: 0.1234 packs as
// 1123 and reads back as 0.123.
bool FishingResult::operator==(const FishingResult& o) const {
  return m_weights == o.m_weights && m_lengthesMeasure == o.m_lengthesMeasure &&
         m_fWidth_X == o.m_fWidth_X && m_fWidth_Y == o.m_fWidth_Y && m_p2diGPS.x == o.m_p2diGPS.x &&
         m_p2diGPS.y == o.m_p2diGPS.y &&
         m_nFishKind == o.m_nFishKind && m_nLure == o.m_nLure && m_nRig == o.m_nRig &&
         m_nLine == o.m_nLine && m_nLake == o.m_nLake && m_nMonth == o.m_nMonth &&
         m_nTournament == o.m_nTournament && m_nWeather == o.m_nWeather &&
         m_byFishTexNum == o.m_byFishTexNum;
}

bool FishingResult::IsFishDavi() const { return ::IsFishDavi(m_nFishKind); }

// Takes a snapshot: later changes in GameWork do not reach the record. The map position is not set
// here.
void FishingResult::SetPlaceData() {
  const GameWork* gw = GameWork::Instance();
  m_nLake = gw->m_nLake;
  m_nMonth = gw->m_nMonth;
  m_nWeather = gw->m_nWeather;
  m_nTournament = gw->m_nTournament;
}

// The priority is the kind's position in the table, which must hold FK_MAXNUM entries. A kind that
// is not listed gets FK_MAXNUM, above every position.
int FishingResult::FishKind2Priority(FISH_KIND kind, const int* table) {
  for (int i = 0; i < FK_MAXNUM; ++i) {
    if (table[i] == kind) return i;
  }
  return FK_MAXNUM;
}

namespace {

// Sorts in place with the largest key first. Equal keys may change places: 1a, 1b, 2 becomes 2,
// 1b, 1a. Keys are worked out again for each comparison, and the comparisons grow with the square
// of the range.
template <typename Key>
void ExchangeSort(FishingResult* begin, FishingResult* end, Key key) {
  if (begin == nullptr || end == nullptr || end - begin < 2) return;
  for (FishingResult* i = begin; i + 1 < end; ++i) {
    for (FishingResult* j = i + 1; j < end; ++j) {
      if (key(*i) < key(*j)) {
        FishingResult tmp;
        FishingResult::CopyFishingResult(&tmp, i);
        FishingResult::CopyFishingResult(i, j);
        FishingResult::CopyFishingResult(j, &tmp);
      }
    }
  }
}

// The width factors are stored as 1000 x (1 + w), truncated, in 0..1999.
// A thousandth of slack before the truncation makes a factor that was read
// back from a save store the same value again: reading computes
// A / 1000 - 1 in floats, which can land a hair below the exact value.
std::uint32_t PackWidth(float w) {
  if (std::isnan(w)) w = 0.0f;
  const float scaled = 1000.0f * (1.0f + w) + 0.001f;
  if (!(scaled > 0.0f)) return 0;
  // The cap keeps each factor a single digit in base 2000, so the largest factor that can be
  // stored is 0.999.
  if (scaled >= 1999.0f) return 1999;
  return static_cast<std::uint32_t>(scaled);
}

// Clamps to 0..999 because x and y share one word in base 1000; a larger y would spill into x.
// 1200 is stored as 999 and -5 as 0.
std::uint32_t PackCoord(std::int32_t v) {
  if (v < 0) return 0;
  if (v > 999) return 999;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// A null table selects the default order. Since the largest key goes first, the species listed
// last leads, and one missing from the table comes ahead of them all.
void FishingResult::SortByFishKind(FishingResult* begin, FishingResult* end, const int* table) {
  const int* t = table != nullptr ? table : s_anFKind2PriDefault;
  ExchangeSort(begin, end, [t](const FishingResult& r) { return FishKind2Priority(r.m_nFishKind, t); });
}

void FishingResult::SortByLength(FishingResult* begin, FishingResult* end) {
  ExchangeSort(begin, end, [](const FishingResult& r) { return r.m_lengthesMeasure.GetBase(); });
}

void FishingResult::SortByWeight(FishingResult* begin, FishingResult* end) {
  ExchangeSort(begin, end, [](const FishingResult& r) { return r.m_weights.GetBase(); });
}

bool FishingResult::CompressPackData(char** cursor, char* end, PackError* err, int index) const {
  using namespace packdata;
  // The whole record must fit before the first byte goes out. A lack of room returns false without
  // an entry in err.
  if (!Room(cursor, end, kPackSize)) return false;
  const char* at = *cursor + 1;
  // A catch made outside any tournament (the running tournament still said
  // "none") is a free-fishing catch.
  const TOURNAMENT_KIND tournament = m_nTournament == TOURNAMENT_NOTHING ? TOURNAMENT_FREEFISHING : m_nTournament;
  // Checked before anything is written, so a refused value leaves the cursor and buffer as they
  // were. The masks below would otherwise turn a bad value into a plausible one: lure 64 would be
  // stored as 0.
  if (!Below(m_nFishKind, FK_MAXNUM, err, "catch record species", index, at) ||
      !Below(m_nLure, LK_MAXNUM, err, "catch record lure", index, at) ||
      !Below(m_nRig, RK_MAXNUM, err, "catch record rig", index, at) ||
      !Below(m_nLine, REEL_KIND_MAX, err, "catch record reel", index, at) ||
      !Below(m_nLake, LAKE_MAX, err, "catch record lake", index, at) ||
      !Below(m_nMonth, MONTH_KIND_MAX, err, "catch record month", index, at) ||
      !Below(tournament, TOURNAMENT_FREEFISHING + 1u, err, "catch record tournament", index, at) ||
      !Below(m_nWeather, WEATHER_KIND_MAX, err, "catch record weather", index, at)) {
    return false;
  }
  // From the top: two zero bits, species 3 bits, lure 6, rig 3, reel 4, lake 3, month 4,
  // tournament 5, weather 2. The shifts have to match those in DecompressPackData.
  const std::uint32_t bits = (static_cast<std::uint32_t>(m_nFishKind & 7u) << 27) |
                             (static_cast<std::uint32_t>(m_nLure & 0x3Fu) << 21) |
                             (static_cast<std::uint32_t>(m_nRig & 7u) << 18) |
                             (static_cast<std::uint32_t>(m_nLine & 0x0Fu) << 14) |
                             (static_cast<std::uint32_t>(m_nLake & 7u) << 11) |
                             (static_cast<std::uint32_t>(m_nMonth & 0x0Fu) << 7) |
                             (static_cast<std::uint32_t>(tournament & 0x1Fu) << 2) |
                             static_cast<std::uint32_t>(m_nWeather & 3u);
  // Position (123, 45) becomes 123045.
  const std::uint32_t gps = PackCoord(m_p2diGPS.x) * 1000u + PackCoord(m_p2diGPS.y);
  // Factors 0.25 and 0 pack as 1250 and 1000, giving 1250 * 2000 + 1000 = 2501000.
  const std::uint32_t width = PackWidth(m_fWidth_X) * 2000u + PackWidth(m_fWidth_Y);
  return packdata::Put8(cursor, end, m_byFishTexNum) && packdata::Put32(cursor, end, bits) &&
         packdata::Put32(cursor, end, gps) && m_weights.CompressPackData(cursor, end) &&
         m_lengthesMeasure.CompressPackData(cursor, end) && packdata::Put32(cursor, end, width);
}

// When a field is refused the record is unchanged, but *cursor has already moved past the data. A
// caller that must keep its position passes a copy, as GameWork does.
bool FishingResult::DecompressPackData(char** cursor, char* end, PackError* err, int index) {
  using namespace packdata;
  const char* start = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "catch record", index, 0, 0, start);
    return false;
  }
  std::uint8_t tex = 0;
  std::uint32_t bits = 0, gps = 0, weight = 0, length = 0, width = 0;
  // The results of these reads can be ignored because Room has already confirmed the full record.
  Get8(cursor, end, &tex, err, "catch record");
  const char* bitsAt = *cursor;
  Get32(cursor, end, &bits, err, "catch record");
  const char* gpsAt = *cursor;
  Get32(cursor, end, &gps, err, "catch record");
  Get32(cursor, end, &weight, err, "catch record");
  Get32(cursor, end, &length, err, "catch record");
  const char* widthAt = *cursor;
  Get32(cursor, end, &width, err, "catch record");

  const std::uint32_t kind = (bits >> 27) & 7u, lure = (bits >> 21) & 0x3Fu, rig = (bits >> 18) & 7u,
                      line = (bits >> 14) & 0x0Fu, lake = (bits >> 11) & 7u, month = (bits >> 7) & 0x0Fu,
                      tnm = (bits >> 2) & 0x1Fu, weather = bits & 3u;
  bool ok = ZeroBits(bits, 0xC0000000u, err, "catch record kind bits", index, bitsAt) &&
            Below(kind, FK_MAXNUM, err, "catch record species", index, bitsAt) &&
            Below(lure, LK_MAXNUM, err, "catch record lure", index, bitsAt) &&
            Below(rig, RK_MAXNUM, err, "catch record rig", index, bitsAt) &&
            Below(line, REEL_KIND_MAX, err, "catch record reel", index, bitsAt) &&
            Below(lake, LAKE_MAX, err, "catch record lake", index, bitsAt) &&
            Below(month, MONTH_KIND_MAX, err, "catch record month", index, bitsAt) &&
            Below(tnm, TOURNAMENT_FREEFISHING + 1u, err, "catch record tournament", index, bitsAt) &&
            Below(weather, WEATHER_KIND_MAX, err, "catch record weather", index, bitsAt) &&
            Below(gps, 1000u * 1000u, err, "catch record map position", index, gpsAt) &&
            Below(width, 2000u * 2000u, err, "catch record width factors", index, widthAt);
  if (!ok) return false;

  m_byFishTexNum = tex;
  m_nFishKind = static_cast<FISH_KIND>(kind);
  m_nLure = static_cast<LURE_KIND>(lure);
  m_nRig = static_cast<RIG_KIND>(rig);
  m_nLine = static_cast<REEL_KIND>(line);
  m_nLake = static_cast<LAKE_KIND>(lake);
  m_nMonth = static_cast<MONTH_KIND>(month);
  m_nTournament = static_cast<TOURNAMENT_KIND>(tnm);
  m_nWeather = static_cast<WEATHER_KIND>(weather);
  m_p2diGPS.x = static_cast<std::int32_t>(gps / 1000u);
  m_p2diGPS.y = static_cast<std::int32_t>(gps % 1000u);
  m_weights.SetBase(weight);
  m_lengthesMeasure.SetBase(length);
  // Undoes the base 2000 packing: 2501000 leaves remainder 1000, so Y is 0, and quotient 1250, so
  // X is 0.25.
  m_fWidth_Y = static_cast<float>(width % 2000u) / 1000.0f - 1.0f;
  m_fWidth_X = static_cast<float>(width / 2000u) / 1000.0f - 1.0f;
  return true;
}

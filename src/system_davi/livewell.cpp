/*
 * Keeps caught fish in two fixed-size tables, one of five slots and one of ten, where a slot is
 * free when its record says it is empty. The fish count is a cached value: GetFishNum recounts the
 * slots and stores it, and the sorts, PushBack and unpacking end with that call. The five-slot
 * table also derives its best and total weight, less an overtime penalty; the ten-slot one can be
 * packed, unpacked, copied and compared.
 */
#include "livewell.h"

#include "system/random.h"
#include "tournament.h"

const int LiveWellTable::s_anFKind2Priority[1][FK_MAXNUM] = {{0, 1, 2, 3, 4, 5, 6}};

namespace {
// Slot ranges come from scene code; keep them inside the table.
bool Clamp(int* s, int* e, int size) {
  if (*s < 0) *s = 0;
  if (*e > size) *e = size;
  // The range is half-open. For five slots, -2 to 9 becomes 0 to 5, while 3 to 3 or 6 to 9 gives
  // false and the caller skips its sort.
  return *s < *e;
}
}  // namespace

void LiveWellTable::Init() {
  m_byFishNum = 0;
  m_abyOverTime[0] = m_abyOverTime[1] = 0;
  m_weightsTotal.SetGram(0);
  m_weightsBest.SetGram(0);
  for (FishingResult& f : m_afish) f.Init();
}

std::uint8_t LiveWellTable::GetFishNum() {
  std::uint8_t n = 0;
  for (const FishingResult& f : m_afish) {
    if (!f.IsEmpty()) ++n;
  }
  m_byFishNum = n;
  return n;
}

bool LiveWellTable::PushBack(const FishingResult* fr) {
  if (fr == nullptr) return false;
  // The first empty slot, not the count: a hole left by a scene must not
  // make the new catch overwrite the fish behind it.
  for (FishingResult& f : m_afish) {
    if (f.IsEmpty()) {
      f = *fr;
      GetFishNum();
      return true;
    }
  }
  return false;
}

std::uint32_t LiveWellTable::Penalty() const {
  Weights p;
  // Three ounces for each unit in the two overtime counters together, converted to tenths of a
  // gram: counters of 2 and 1 make 9 ounces, which is 2551.
  p.SetOunce(3u * (static_cast<std::uint32_t>(m_abyOverTime[0]) + m_abyOverTime[1]));
  return p.GetBase();
}

const Weights* LiveWellTable::GetBestWeights() {
  std::uint32_t best = 0;
  for (const FishingResult& f : m_afish) {
    if (f.IsEmpty() || !f.IsFishDavi()) continue;
    if (f.m_weights.GetBase() > best) best = f.m_weights.GetBase();
  }
  const std::uint32_t pen = Penalty();
  // The test comes before the subtraction because the values are unsigned: a best fish of 2000
  // under a penalty of 2551 would wrap to a huge weight instead of 0. The result lives in the
  // table, and the next call overwrites it.
  m_weightsBest.SetBase(best > pen ? best - pen : 0);
  return &m_weightsBest;
}

const Weights* LiveWellTable::GetTotalWeights() {
  std::uint64_t total = 0;
  for (const FishingResult& f : m_afish) {
    if (f.IsEmpty() || !f.IsFishDavi()) continue;
    total += f.m_weights.GetBase();
  }
  // Five 32-bit weights fit the 64-bit sum easily; the cap keeps the cast below from dropping high
  // bits.
  if (total > 0xFFFFFFFFu) total = 0xFFFFFFFFu;
  const std::uint32_t pen = Penalty();
  const auto t = static_cast<std::uint32_t>(total);
  m_weightsTotal.SetBase(t > pen ? t - pen : 0);
  return &m_weightsTotal;
}

bool LiveWellTable::ClampRange(int* s, int* e) const { return Clamp(s, e, kSize); }

void LiveWellTable::SortByLength(int s, int e) {
  if (ClampRange(&s, &e)) FishingResult::SortByLength(m_afish + s, m_afish + e);
  GetFishNum();
}

void LiveWellTable::SortByWeight(int s, int e) {
  if (ClampRange(&s, &e)) FishingResult::SortByWeight(m_afish + s, m_afish + e);
  GetFishNum();
}

void LiveWellTable::SortByKind(int s, int e, int mode) {
  if (mode != 0) mode = 0;  // the table has one row
  if (ClampRange(&s, &e)) FishingResult::SortByFishKind(m_afish + s, m_afish + e, s_anFKind2Priority[mode]);
  GetFishNum();
}

// WaterTankTable ----------------------------------------------------------

void WaterTankTable::Init() {
  m_uchFishNum = 0;
  for (FishingResult& f : m_afish) f.Init();
}

std::uint8_t WaterTankTable::GetFishNum() {
  std::uint8_t n = 0;
  for (const FishingResult& f : m_afish) {
    if (!f.IsEmpty()) ++n;
  }
  m_uchFishNum = n;
  return n;
}

bool WaterTankTable::ClampRange(int* s, int* e) const { return Clamp(s, e, kSize); }

void WaterTankTable::SortByLength(int s, int e) {
  if (ClampRange(&s, &e)) FishingResult::SortByLength(m_afish + s, m_afish + e);
  GetFishNum();
}

void WaterTankTable::SortByWeight(int s, int e) {
  if (ClampRange(&s, &e)) FishingResult::SortByWeight(m_afish + s, m_afish + e);
  GetFishNum();
}

void WaterTankTable::SortByKind(int s, int e) {
  if (ClampRange(&s, &e)) FishingResult::SortByFishKind(m_afish + s, m_afish + e, nullptr);
  GetFishNum();
}

void WaterTankTable::SetFullFish() {
  InitRand();
  for (int i = 0; i < 7; ++i) {
    FishingResult& f = m_afish[i];
    f.m_nFishKind = static_cast<FISH_KIND>(i % FK_MAXNUM);
    f.m_nLure = static_cast<LURE_KIND>((2 * i) % LK_MAXNUM);
    f.m_nRig = static_cast<RIG_KIND>(i % RK_MAXNUM);
    f.m_nLine = static_cast<REEL_KIND>(i % REEL_KIND_MAX);
    f.m_nTournament = static_cast<TOURNAMENT_KIND>(i % (TOURNAMENT_NOTHING + 1));
    // Without tournament data the slot keeps the lake and month it already had.
    if (const TournamentData* td = TournamentDataTable::Instance()->GetTournamentData(f.m_nTournament)) {
      f.m_nLake = td->m_nLake;
      f.m_nMonth = td->m_nMonth;
    }
    float k = 2.0f;
    if (f.m_nFishKind == FK_CHANNEL_CATFISH) {
      k = 2.7f;
    } else if (f.m_nFishKind == FK_RAINBOW_TROUT) {
      k = 2.4f;
    } else if (f.m_nFishKind == FK_BLUEGILL) {
      k = 0.5f;
    }
    // One factor drives both sizes, so weight grows with the cube of length. With k at 2, a draw
    // of 0 gives 150 g and 20 cm, and a draw of 0.5 gives factor 2: 1200 g and 40 cm.
    const float factor = 1.0f + k * URand();
    f.m_weights.SetGram(TruncToU32(150.0f * factor * factor * factor));
    f.m_lengthesMeasure.SetCentiMeter(20.0f * factor);
    f.m_fWidth_X = 0.0f;
    f.m_fWidth_Y = 0.0f;
    f.m_p2diGPS.x = f.m_nLake == LAKE_PARADISE ? 500 : i + 200;
    f.m_p2diGPS.y = i + 400;
  }
  // The demonstration holds seven fish whatever the other slots hold; count
  // them instead of claiming ten.
  GetFishNum();
}

bool WaterTankTable::CompressPackData(char** cursor, char* end, PackError* err) const {
  // Room for all ten records is asked for at once, so a short buffer fails before any record is
  // written.
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  for (int i = 0; i < kSize; ++i) {
    if (!m_afish[i].CompressPackData(cursor, end, err, i)) return false;
  }
  return true;
}

bool WaterTankTable::DecompressPackData(char** cursor, char* end, PackError* err) {
  if (!packdata::Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "water tank", -1, 0, 0, *cursor);
    return false;
  }
  for (int i = 0; i < kSize; ++i) {
    // A bad record stops the loop with the earlier slots already replaced and the count not yet
    // renewed, so a caller that needs the old contents must unpack into another table.
    if (!m_afish[i].DecompressPackData(cursor, end, err, i)) return false;
  }
  GetFishNum();
  return true;
}

void WaterTankTable::CopyFrom(const WaterTankTable& o) {
  for (int i = 0; i < kSize; ++i) m_afish[i] = o.m_afish[i];
  m_uchFishNum = o.m_uchFishNum;
}

bool WaterTankTable::operator==(const WaterTankTable& o) const {
  for (int i = 0; i < kSize; ++i) {
    if (!(m_afish[i] == o.m_afish[i])) return false;
  }
  // The cached count takes part, so after slots are changed directly, GetFishNum must run before
  // two tables with equal records compare equal.
  return m_uchFishNum == o.m_uchFishNum;
}

/*
 * Keeps the fixed list of tournaments with their prize money, ranks the anglers of the running
 * tournament, and maintains the player's home data with its packed form. Fishing results enter
 * through the morning and afternoon setters; SortRanking then orders each standing and notes where
 * the classes begin. The place lookups read that stored order, and points and prize money build on
 * them, so a changed weight moves nobody until the next sort. Angler classes, the current
 * tournament and the year's totals are shared through GameWork.
 */
#include "tournament.h"

#include <cstring>

#include "anglertable.h"
#include "gamework.h"

// TournamentDataTable -------------------------------------------------------

const TournamentData TournamentDataTable::s_aTournamentData[TOURNAMENT_KIND_MAX] = {
    {PRIMULA_TOURNAMENT, NOVICE, MONTH_APRIL, LAKE_A, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_RIG, RK_SPRIT_SHOT_RIG, RIG_SPRITSHOT},
    {VIOLET_CUP, NOVICE, MONTH_JUNE, LAKE_C, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_PADDLE_TAIL_WORM_N, LURE_PADDLETAILWORM},
    {AZALEA_CLASSIC, NOVICE, MONTH_JULY, LAKE_A, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_POPPER_N, LURE_POPPER},
    {RAFFLESIA_CHALLENGE, NOVICE, MONTH_AUGUST, LAKE_E, 10, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_ROD, ROD_SPINING_CALEDWLDH, ROD_CALEDWLDH},
    {EAGLE_CUP, SEMIPRO, MONTH_SEPTEMBER, LAKE_B, 0, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_RUBBER_ZIG_N, LURE_RUBBERZIG},
    {FALCON_TOURNAMENT, SEMIPRO, MONTH_OCTOBER, LAKE_A, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_SUSPEND_MINNOW_N, LURE_SUSPENDMINNOW},
    {HAWK_TOURNAMENT, SEMIPRO, MONTH_MARCH, LAKE_B, 0, BEST_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_SINKING_MINNOW_N, LURE_SINKINGMINNOW},
    {KINGFISHER_CUP, SEMIPRO, MONTH_MAY, LAKE_C, 0, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_FLOATING_MINNOW_N, LURE_FLOATINGMINNOW},
    {PHOENIX_TOURNAMENT, SEMIPRO, MONTH_AUGUST, LAKE_B, 20, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_JIGGING_BAIT_N, LURE_JIGGINGBAIT},
    {GAWAIN_TOURNAMENT, PRO, MONTH_SEPTEMBER, LAKE_A, 0, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_STICK_BAIT_N, LURE_STICKBAIT},
    {TRISTAN_TOURNAMENT, PRO, MONTH_NOVEMBER, LAKE_B, 0, BEST_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_MEDIUM_CRANK_N, LURE_MEDIUMCRANK},
    {LANCELOT_TOURNAMENT, PRO, MONTH_OCTOBER, LAKE_C, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_SHALLOW_CRANK_N, LURE_SHALLOWCRANK},
    {MORDRED_TOURNAMENT, PRO, MONTH_MARCH, LAKE_C, 0, BEST_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_CRAW_N, LURE_CRAW},
    {ARTHUR_CLASSIC, PRO, MONTH_APRIL, LAKE_B, 20, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_ROD, ROD_BAITCASTING_LONGINUS, ROD_LONGINUS},
    {BORS_CUP, PRO, MONTH_MAY, LAKE_A, 0, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_SUSPEND_MINNOW_LARGE_N, LURE_SUSPENDMINNOW_LARGE},
    {PERCIVALE_CUP, PRO, MONTH_JUNE, LAKE_B, 0, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_LURE, LK_SINKING_MINNOW_LARGE_N, LURE_SINKINGMINNOW_LARGE},
    {GALAHAD_CUP, PRO, MONTH_JULY, LAKE_C, 0, TOTAL_WEIGHT, FALL_OFF_NONE, TACKLE_LURE, LK_FLOATING_MINNOW_LARGE_N, LURE_FLOATINGMINNOW_LARGE},
    {HOLY_CUP, PRO, MONTH_AUGUST, LAKE_E, 40, TOTAL_WEIGHT, FALL_OFF_VALID, TACKLE_NO_ITEM, 0, GETPRIZE_KIND_TNM_MAX},
};

// The row is the numeric value of the tournament kind and the column the place. Rows must
// therefore follow the enum's order, unlike those of s_aTournamentData, which are found by the
// kind stored in them.
const std::uint16_t TournamentDataTable::s_aushPrizeMoney[TOURNAMENT_KIND_MAX][10] = {
    {200, 170, 150, 100, 80, 60, 50, 30, 20, 10},
    {220, 180, 160, 110, 90, 65, 53, 33, 21, 11},
    {240, 190, 170, 120, 95, 70, 55, 35, 22, 12},
    {260, 200, 180, 130, 100, 80, 60, 40, 25, 15},
    {300, 250, 200, 150, 120, 100, 70, 50, 30, 20},
    {320, 260, 210, 160, 125, 105, 75, 55, 35, 22},
    {340, 270, 220, 170, 130, 110, 80, 60, 40, 24},
    {360, 280, 230, 180, 135, 115, 85, 65, 45, 26},
    {380, 300, 250, 200, 150, 120, 90, 70, 50, 30},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {500, 400, 350, 300, 250, 200, 150, 100, 80, 70},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {400, 350, 300, 250, 200, 150, 100, 80, 70, 50},
    {1000, 800, 700, 500, 400, 300, 250, 200, 150, 100},
};

TournamentDataTable* TournamentDataTable::Instance() {
  static TournamentDataTable s_instance;
  return &s_instance;
}

const TournamentData* TournamentDataTable::GetTournamentData(TOURNAMENT_KIND kind) const {
  for (const TournamentData& d : s_aTournamentData) {
    if (d.m_nTournamnetKind == kind) return &d;
  }
  return nullptr;
}

// Returns the first row that matches both class and month. Each pair occurs once in the table; a
// second row with the same pair would never be found. NOVICE in MONTH_MAY has no row and gives
// TOURNAMENT_NOTHING.
TOURNAMENT_KIND TournamentDataTable::GetTournamentKind(ANGLER_CLASS cls, MONTH_KIND month) const {
  for (const TournamentData& d : s_aTournamentData) {
    if (d.m_nClass == cls && d.m_nMonth == month) return d.m_nTournamnetKind;
  }
  return TOURNAMENT_NOTHING;
}

// Both indices are bounded here, so callers may pass the 255 that GetRanking gives for an unranked
// angler and get 0. Row 0 with place 1 gives 170.
std::uint16_t TournamentDataTable::GetPrizeMoney(TOURNAMENT_KIND kind, unsigned place) {
  if (kind >= TOURNAMENT_KIND_MAX || place >= 10) return 0;
  return s_aushPrizeMoney[kind][place];
}

// AnglerTournamentTable -----------------------------------------------------

void AnglerTournamentTable::ResetAllPtsAndWeights() {
  for (int k = 0; k < ANGLER_PC_MAX; ++k) {
    for (AnglerTournamentData& d : m_aAnglerTournament[k]) {
      d.m_weight.SetGram(0);
      d.m_byFishNum = 0;
    }
    // A mark left from an earlier tournament would withhold points and prize money in the next
    // one.
    m_abFallOff[k] = 0;
  }
}

// Puts a different angler into each slot, counting down from the player. SortRanking merely swaps
// slots, so the table must already hold everyone once. With the class starts at kNoStart,
// GetAnglerKind finds nobody until a sort has run.
void AnglerTournamentTable::ResetAllRanking() {
  for (int rt = 0; rt < 2; ++rt) {
    for (int p = 0; p < ANGLER_PC_MAX; ++p) m_anRanking[rt][p] = static_cast<ANGLER_KIND>(ANGLER_PLAYER - p);
    for (std::uint8_t& s : m_abyClassStart[rt]) s = kNoStart;
  }
}

void AnglerTournamentTable::Init() {
  ResetAllPtsAndWeights();
  ResetAllRanking();
  m_aweather[0] = m_aweather[1] = WEATHER_CLEAR;
}

// The sort reads the anglers' classes from GameWork, so the angler table must be filled before
// this call.
void AnglerTournamentTable::Init2() {
  Init();
  SortRankingAll();
}

// Fills the total entry as well, so the total standing is usable before an afternoon result
// arrives.
void AnglerTournamentTable::SetMorningFishingResult(ANGLER_KIND kind, const Weights& w, std::uint8_t fish) {
  if (kind >= ANGLER_PC_MAX) return;
  for (AnglerTournamentData& d : m_aAnglerTournament[kind]) {
    d.m_weight = w;
    d.m_byFishNum = fish;
  }
}

// Overwrites the total and adds nothing, so w and fish are exactly what the total standing will
// rank. The morning entry stays, because the fall-off checks read it.
void AnglerTournamentTable::SetAfternoonFishingResult(ANGLER_KIND kind, const Weights& w, std::uint8_t fish) {
  if (kind >= ANGLER_PC_MAX) return;
  m_aAnglerTournament[kind][RT_TOTAL].m_weight = w;
  m_aAnglerTournament[kind][RT_TOTAL].m_byFishNum = fish;
}

ANGLER_CLASS AnglerTournamentTable::GetAnglerClass(ANGLER_KIND kind) const {
  if (kind >= ANGLER_PC_MAX) return NO_CLASS;
  // The mask keeps the value between 0 and 3, so it fits as an index into the four class starts.
  return static_cast<ANGLER_CLASS>(GameWork::Instance()->m_anglerTableCache.m_aAnglerData[kind].m_nAnglerClass & 3);
}

// Turns a place inside a class into a slot by adding the class start. For NO_CLASS the given place
// is ignored and the first such angler is returned.
ANGLER_KIND AnglerTournamentTable::GetAnglerKind(ANGLER_CLASS cls, std::uint8_t place, RANKING_TIME rt) const {
  if (cls > NO_CLASS) return ANGLER_PC_MAX;
  const std::uint8_t start = m_abyClassStart[rt & 1][cls];
  if (start == kNoStart) return ANGLER_PC_MAX;
  const int pos = cls == NO_CLASS ? start : start + place;
  if (pos >= ANGLER_PC_MAX) return ANGLER_PC_MAX;
  const ANGLER_KIND k = m_anRanking[rt & 1][pos];
  // A place past the end of the class lands in the next one, which this test catches. If a class
  // starts at slot 31 and has 30 anglers, place 30 leads to slot 61, whose angler belongs
  // elsewhere, and the result is ANGLER_PC_MAX. It also rejects an angler whose class changed
  // after the sort.
  return GetAnglerClass(k) == cls ? k : ANGLER_PC_MAX;
}

// Searches the slots from the class start on, so the answer reflects the last sort. 255 means not
// ranked and lies beyond the limits that the points and prize code test. An angler of NO_CLASS
// gets 0 without a search.
std::uint8_t AnglerTournamentTable::GetRanking(ANGLER_KIND kind, RANKING_TIME rt) const {
  if (kind >= ANGLER_PC_MAX) return 255;
  const ANGLER_CLASS cls = GetAnglerClass(kind);
  if (cls == NO_CLASS) return 0;
  const std::uint8_t start = m_abyClassStart[rt & 1][cls];
  if (start == kNoStart) return 255;
  for (int p = 0; p < ANGLER_NUM_OF_CLASS && start + p < ANGLER_PC_MAX; ++p) {
    if (m_anRanking[rt & 1][start + p] == kind) return static_cast<std::uint8_t>(p);
  }
  return 255;
}

void AnglerTournamentTable::SortRanking(RANKING_TIME rt) {
  const int t = rt & 1;
  ANGLER_CLASS cls[ANGLER_PC_MAX];
  for (int k = 0; k < ANGLER_PC_MAX; ++k) cls[k] = GetAnglerClass(static_cast<ANGLER_KIND>(k));
  // One lexicographic key: class (waiting anglers first, then pro, semi-pro,
  // novice), heavier first, then fewer fish, then the lower angler number.
  // Being total, it gives one order whatever the table held before.
  auto above = [&](ANGLER_KIND a, ANGLER_KIND b) {
    // The class comes first because the lookups need each class to fill one unbroken run of slots.
    // Within a class, at equal weight, 3 fish rank above 5.
    if (cls[a] != cls[b]) return cls[a] > cls[b];
    const std::uint32_t wa = m_aAnglerTournament[a][t].m_weight.GetBase();
    const std::uint32_t wb = m_aAnglerTournament[b][t].m_weight.GetBase();
    if (wa != wb) return wa > wb;
    const std::uint8_t fa = m_aAnglerTournament[a][t].m_byFishNum;
    const std::uint8_t fb = m_aAnglerTournament[b][t].m_byFishNum;
    if (fa != fb) return fa < fb;
    return a < b;
  };
  ANGLER_KIND* r = m_anRanking[t];
  for (int i = 0; i + 1 < ANGLER_PC_MAX; ++i) {
    for (int j = i + 1; j < ANGLER_PC_MAX; ++j) {
      if (above(r[j], r[i])) {
        const ANGLER_KIND tmp = r[i];
        r[i] = r[j];
        r[j] = tmp;
      }
    }
  }
  for (std::uint8_t& s : m_abyClassStart[t]) s = kNoStart;
  // Walking from the top, the first slot seen for a class is its start. A class without anglers
  // keeps kNoStart, which the lookups treat as nobody there.
  for (int p = 0; p < ANGLER_PC_MAX; ++p) {
    const int c = cls[r[p]];
    if (m_abyClassStart[t][c] == kNoStart) m_abyClassStart[t][c] = static_cast<std::uint8_t>(p);
  }
  CheckClassAnglerNum(rt);
}

void AnglerTournamentTable::SortRankingAll() {
  SortRanking(RT_MORNING);
  SortRanking(RT_TOTAL);
}

// Works on the morning standing, so that must be sorted first. The tournament's fall-off setting
// is not looked at here; choosing the classes to check is left to the caller. Because the total
// entry is emptied, the total standing needs a new sort afterwards.
void AnglerTournamentTable::CheckFallOff(ANGLER_CLASS cls) {
  for (int p = 0; p < ANGLER_NUM_OF_CLASS; ++p) {
    const ANGLER_KIND k = GetAnglerKind(cls, static_cast<std::uint8_t>(p), RT_MORNING);
    if (k >= ANGLER_PLAYER) continue;  // nobody there, or the player
    if (m_aAnglerTournament[k][RT_MORNING].m_byFishNum == 0) {
      m_abFallOff[k] = 1;
      m_aAnglerTournament[k][RT_TOTAL].m_weight.SetGram(0);
      m_aAnglerTournament[k][RT_TOTAL].m_byFishNum = 0;
    }
  }
}

bool AnglerTournamentTable::CheckFallOffPlayer() {
  const TournamentData* td = TournamentDataTable::Instance()->GetTournamentData(GameWork::Instance()->m_nTournament);
  // Free fishing has no row, so td is null and the player is not marked.
  if (td != nullptr && td->m_nFallOff == FALL_OFF_VALID &&
      m_aAnglerTournament[ANGLER_PLAYER][RT_MORNING].m_byFishNum == 0) {
    m_abFallOff[ANGLER_PLAYER] = 1;
    m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.SetGram(0);
    m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_byFishNum = 0;
  }
  // Returns the stored mark, so once set it is reported until ResetAllPtsAndWeights clears it.
  return m_abFallOff[ANGLER_PLAYER] != 0;
}

// Gives 20 points for place 0 down to 1 for place 19. A fall-off or an empty catch gives 0
// whatever the place, since anglers without weight still occupy slots in the standing.
std::uint16_t AnglerTournamentTable::GetPtsFromRanking(ANGLER_KIND kind) const {
  if (kind >= ANGLER_PC_MAX) return 0;
  const std::uint8_t place = GetRanking(kind, RT_TOTAL);
  if (place >= 20 || m_abFallOff[kind] != 0 || m_aAnglerTournament[kind][RT_TOTAL].m_weight.GetBase() == 0) {
    return 0;
  }
  return static_cast<std::uint16_t>(20 - place);
}

// Books the day into the year's figures. Each call adds again, so it must run once per class and
// tournament, after the fall-off checks and the sort of the total standing.
void AnglerTournamentTable::AddPtsFromRanking(ANGLER_CLASS cls) {
  AnglerTable& at = GameWork::Instance()->m_anglerTableCache;
  for (int p = 0; p < ANGLER_NUM_OF_CLASS; ++p) {
    const ANGLER_KIND k = GetAnglerKind(cls, static_cast<std::uint8_t>(p), RT_TOTAL);
    if (k >= ANGLER_PC_MAX) continue;
    const AnglerTournamentData& day = m_aAnglerTournament[k][RT_TOTAL];
    AnglerData& year = at.m_aAnglerData[k];
    // The sum is formed in 64 bits so that it cannot wrap: 0xFFFFFFF0 plus 0x20 gives 0x100000010,
    // which is stored as 0xFFFFFFFF.
    const std::uint64_t sum = static_cast<std::uint64_t>(year.m_weightsYear.GetBase()) + day.m_weight.GetBase();
    year.m_weightsYear.SetBase(sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum));
    year.AddFishNum(day.m_byFishNum);
    if (p < 20 && m_abFallOff[k] == 0 && day.m_weight.GetBase() > 0) {
      year.AddPts(static_cast<std::uint16_t>(20 - p));
    }
  }
  at.SortRankingYearAll();
}

void AnglerTournamentTable::AddPtsFromRankingAll() {
  for (int c = NOVICE; c <= PRO; ++c) AddPtsFromRanking(static_cast<ANGLER_CLASS>(c));
}

// Pays the first ten places, matching the ten columns of the prize table. It only reports the sum
// and does not add it to the player's money.
std::uint32_t AnglerTournamentTable::GetBAGForPlayer() const {
  const std::uint8_t p = GetRanking(ANGLER_PLAYER, RT_TOTAL);
  if (p >= 10 || m_abFallOff[ANGLER_PLAYER] != 0 ||
      m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.GetBase() == 0) {
    return 0;
  }
  // Outside the eighteen tournaments (free fishing, none) there is no purse.
  return TournamentDataTable::GetPrizeMoney(GameWork::Instance()->m_nTournament, p);
}

// TournamentFishData / TournamentHomeData ----------------------------------

bool TournamentFishData::CountUp() {
  // At the limit the count stays put and the result is still true.
  if (m_wFishNum < kMaxCount) ++m_wFishNum;
  return true;
}

// The comparison is strict: a catch that equals the record returns false.
bool TournamentFishData::SetWeight(const Weights& w) {
  if (w.GetBase() <= m_weightMax.GetBase()) return false;
  m_weightMax = w;
  return true;
}

TournamentHomeData::TournamentHomeData() {
  // Character and name are set here because Init leaves them alone; a later Init restarts the
  // career but keeps both.
  m_nCharactor = CHAR_01;
  for (TournamentFishData& f : m_afishData) f.Init();
  SetPlayerName("player");
  Init();
}

void TournamentHomeData::Init() {
  m_wMoney = 300;
  m_ushYear = 1;
  m_nMonth = MONTH_SEPTEMBER;
  m_bIsTournamentNoPlay = 1;
  for (TournamentFishData& f : m_afishData) f.Init();
}

void TournamentHomeData::SetPlayerName(const char* name) {
  // All nine bytes are cleared because operator== compares the whole buffer. Without this, "Al"
  // set over "player" would read "Alayer". The name must not point into this buffer, which is
  // emptied before the copy.
  std::memset(m_szPlayerName, 0, sizeof m_szPlayerName);
  if (name == nullptr) return;
  for (std::size_t i = 0; i < kNameLength && name[i] != '\0'; ++i) m_szPlayerName[i] = name[i];
}

bool TournamentHomeData::AddMoney(std::uint32_t amount) {
  // The cap is tested on the true sum: 9999000 plus 5000 is 10004000 and becomes 9999999. The
  // excess is dropped and the result is still true.
  const std::uint64_t v = static_cast<std::uint64_t>(m_wMoney) + amount;
  m_wMoney = v > kMaxMoney ? kMaxMoney : static_cast<std::uint32_t>(v);
  return true;
}

// All or nothing: too small a balance is left untouched. Spending exactly what is there succeeds
// and leaves 0.
bool TournamentHomeData::SubMoney(std::uint32_t amount) {
  if (m_wMoney < amount) return false;
  m_wMoney -= amount;
  return true;
}

// The month is kept here and in GameWork; changing it through this method keeps the two equal.
void TournamentHomeData::SetMonth(MONTH_KIND month) {
  m_nMonth = month;
  GameWork::Instance()->m_nMonth = month;
}

bool TournamentHomeData::CountUpMonth() {
  // The career year runs from September to August. In August nothing changes, and the turn of the
  // year belongs to CountUpYear.
  if (m_nMonth >= MONTH_AUGUST) return false;
  SetMonth(static_cast<MONTH_KIND>(m_nMonth + 1));
  return true;
}

bool TournamentHomeData::CountUpYear() {
  // The angler table closes its year first, while month and year here still show the one that is
  // ending.
  GameWork::Instance()->m_anglerTableCache.EndYear();
  SetMonth(MONTH_SEPTEMBER);
  if (m_ushYear < kMaxYear) ++m_ushYear;
  return true;
}

// Counts the catch whether or not it is a record. The result tells if it is the new heaviest, so
// false can also mean a catch that was counted.
bool TournamentHomeData::SetFishData(FISH_KIND kind, const Weights& w) {
  if (kind >= FK_MAXNUM) return false;
  m_afishData[kind].CountUp();
  return m_afishData[kind].SetWeight(w);
}

const AnglerData* TournamentHomeData::GetPlayerAnglerData() const {
  return &GameWork::Instance()->m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER];
}

bool TournamentHomeData::operator==(const TournamentHomeData& o) const {
  if (m_wMoney != o.m_wMoney || m_ushYear != o.m_ushYear || m_nMonth != o.m_nMonth ||
      m_nCharactor != o.m_nCharactor || m_bIsTournamentNoPlay != o.m_bIsTournamentNoPlay ||
      std::memcmp(m_szPlayerName, o.m_szPlayerName, sizeof m_szPlayerName) != 0) {
    return false;
  }
  for (int i = 0; i < FK_MAXNUM; ++i) {
    if (!(m_afishData[i] == o.m_afishData[i])) return false;
  }
  return true;
}

bool TournamentFishData::CompressPackData(char** cursor, char* end, PackError*) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  packdata::Put32(cursor, end, packdata::Cap(m_wFishNum, kMaxCount));
  return m_weightMax.CompressPackData(cursor, end);
}

bool TournamentFishData::DecompressPackData(char** cursor, char* end, PackError* err, int index) {
  using namespace packdata;
  const char* at = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "species record", index, 0, 0, at);
    return false;
  }
  std::uint32_t count = 0;
  Weights weight;
  Get32(cursor, end, &count, err, "species record");
  weight.DecompressPackData(cursor, end, err);
  // Below excludes its bound, hence the added one: 999999 passes and 1000000 fails. Until this
  // test passes, the members keep their old values.
  if (!Below(count, kMaxCount + 1u, err, "species record fish count", index, at)) return false;
  m_wFishNum = count;
  m_weightMax = weight;
  return true;
}

bool TournamentHomeData::CompressPackData(char** cursor, char* end, PackError* err) const {
  using namespace packdata;
  if (!Room(cursor, end, kPackSize)) return false;
  const char* at = *cursor;
  // Month and character are refused when out of range and not capped. The masks below would
  // otherwise turn a wrong value into a valid-looking one, such as 17 into 1 for the month.
  if (!Below(m_nMonth, MONTH_KIND_MAX, err, "home month", -1, at + 6) ||
      !Below(m_nCharactor, MAX_NUM_CHARACTOR, err, "home character", -1, at + 6)) {
    return false;
  }
  packdata::Put32(cursor, end, Cap(m_wMoney, kMaxMoney));
  packdata::Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushYear, kMaxYear)));
  // Month takes the upper four bits, character the next three and the flag the lowest. Month 3,
  // character 2 and flag 1 give 48 + 4 + 1 = 53.
  packdata::Put8(cursor, end,
                 static_cast<std::uint8_t>(((m_nMonth & 0x0Fu) << 4) | ((m_nCharactor & 0x07u) << 1) |
                                           (m_bIsTournamentNoPlay & 1u)));
  packdata::PutBytes(cursor, end, m_szPlayerName, kNameLength);
  for (const TournamentFishData& f : m_afishData) {
    if (!f.CompressPackData(cursor, end, err)) return false;
  }
  return true;
}

bool TournamentHomeData::DecompressPackData(char** cursor, char* end, PackError* err) {
  using namespace packdata;
  const char* at = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "home data", -1, 0, 0, at);
    return false;
  }
  std::uint32_t money = 0;
  std::uint16_t year = 0;
  std::uint8_t bits = 0;
  char name[9] = {};
  // Room has already covered all 71 bytes, so the single reads are not tested. Money takes 4
  // bytes, the year 2, the shared byte 1 and the name 8; the remaining 56 are fish records of 8
  // bytes.
  Get32(cursor, end, &money, err, "home data");
  Get16(cursor, end, &year, err, "home data");
  Get8(cursor, end, &bits, err, "home data");
  GetBytes(cursor, end, name, kNameLength, err, "home data");
  const std::uint32_t month = bits >> 4, chara = (bits >> 1) & 7u;
  if (!Below(money, kMaxMoney + 1u, err, "money", -1, at) ||
      !Below(year, kMaxYear + 1u, err, "career year", -1, at + 4) ||
      !Below(month, MONTH_KIND_MAX, err, "home month", -1, at + 6) ||
      !Below(chara, MAX_NUM_CHARACTOR, err, "home character", -1, at + 6)) {
    return false;
  }
  // The fish records go into a local array first, since a fault in the last one must still leave
  // this object unchanged.
  TournamentFishData fish[FK_MAXNUM];
  for (int i = 0; i < FK_MAXNUM; ++i) {
    if (!fish[i].DecompressPackData(cursor, end, err, i)) return false;
  }
  m_wMoney = money;
  m_ushYear = year;
  m_nMonth = static_cast<MONTH_KIND>(month);
  m_nCharactor = static_cast<CHARACTOR_KIND>(chara);
  m_bIsTournamentNoPlay = bits & 1u;
  std::memcpy(m_szPlayerName, name, sizeof m_szPlayerName);
  m_szPlayerName[kNameLength] = '\0';
  for (int i = 0; i < FK_MAXNUM; ++i) m_afishData[i] = fish[i];
  return true;
}

// The player's month ------------------------------------------------------

TOURNAMENT_KIND PlayerMonthTournament(const GameWork& gw) {
  // The class is read unmasked here, so the next line must turn away values from NO_CLASS up.
  const ANGLER_CLASS cls = gw.m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass;
  if (cls >= NO_CLASS) return TOURNAMENT_NOTHING;
  return TournamentDataTable::Instance()->GetTournamentKind(cls, gw.m_homeCache.m_nMonth);
}

bool EntryPlayerTournament(GameWork* gw) {
  if (gw == nullptr) return false;
  const TOURNAMENT_KIND kind = PlayerMonthTournament(*gw);
  // Stops TOURNAMENT_NOTHING before it reaches the trophy table. A second call in the same month
  // counts a second entry.
  if (kind >= TOURNAMENT_KIND_MAX) return false;
  gw->m_trophyCache.EntryTournament(kind);
  return true;
}

/*
 * Keeps the yearly ranking of the anglers: an AnglerData holds one angler's weight, fish count,
 * points and class, and AnglerTable sorts a list of angler numbers by them. SortRankingYearAll
 * also derives each class's start, first place and last place, and the lookups and EndYear work
 * from these cached values, so a change of score or class needs a new sort before they are used. A
 * save holds only the records, and loading rebuilds the ranking. NPCBaseDataTable stands apart: a
 * constant table of names and skill values, indexed by angler number.
 */
#include "anglertable.h"

#include <algorithm>

namespace {
// The class's standing in the year ranking: no class lowest.
int ClassRank(ANGLER_CLASS c) { return c == NO_CLASS ? -1 : static_cast<int>(c); }
}  // namespace

// AnglerData --------------------------------------------------------------

void AnglerData::Init() {
  m_weightsYear.SetGram(0);
  m_nAnglerClass = NOVICE;
  m_ushFishNum = 0;
  m_ushPts = 0;
}

void AnglerData::AddFishNum(std::uint16_t n) {
  // Added in 32 bits, as a 16-bit sum could wrap to a small number before the cap is applied.
  const std::uint32_t v = static_cast<std::uint32_t>(m_ushFishNum) + n;
  m_ushFishNum = static_cast<std::uint16_t>(v > kMaxCount ? kMaxCount : v);
}

void AnglerData::AddPts(std::uint16_t n) {
  const std::uint32_t v = static_cast<std::uint32_t>(m_ushPts) + n;
  m_ushPts = static_cast<std::uint16_t>(v > kMaxCount ? kMaxCount : v);
}

// One step up the chain NO_CLASS, NOVICE, SEMIPRO, PRO; false when nothing changed, as for a PRO.
bool AnglerData::ClassUp() {
  switch (m_nAnglerClass) {
    case NO_CLASS: m_nAnglerClass = NOVICE; return true;
    case NOVICE: m_nAnglerClass = SEMIPRO; return true;
    case SEMIPRO: m_nAnglerClass = PRO; return true;
    default: return false;
  }
}

bool AnglerData::ClassDown(bool isPlayer) {
  switch (m_nAnglerClass) {
    case PRO: m_nAnglerClass = SEMIPRO; return true;
    case SEMIPRO: m_nAnglerClass = NOVICE; return true;
    case NOVICE:
      if (isPlayer) return false;
      m_nAnglerClass = NO_CLASS;
      return true;
    default: return false;
  }
}

bool AnglerData::SameScore(const AnglerData& o) const {
  return m_nAnglerClass == o.m_nAnglerClass && m_ushPts == o.m_ushPts &&
         m_weightsYear.GetBase() == o.m_weightsYear.GetBase() && m_ushFishNum == o.m_ushFishNum;
}

// A strict order on (class, points, weight, fish). Anglers waiting outside
// the classes are ordered among themselves by the same scores, so that the
// order never depends on where they stood before.
bool AnglerData::operator>(const AnglerData& o) const {
  // Class decides before any score: a PRO with 0 points stands above a NOVICE with 50. At equal
  // class and points the heavier yearly weight wins, then the larger fish count.
  const int a = ClassRank(m_nAnglerClass), b = ClassRank(o.m_nAnglerClass);
  if (a != b) return a > b;
  if (m_ushPts != o.m_ushPts) return m_ushPts > o.m_ushPts;
  if (m_weightsYear.GetBase() != o.m_weightsYear.GetBase()) return m_weightsYear.GetBase() > o.m_weightsYear.GetBase();
  return m_ushFishNum > o.m_ushFishNum;
}

bool AnglerData::operator>=(const AnglerData& o) const { return *this > o || SameScore(o); }

bool AnglerData::CompressPackData(char** cursor, char* end, PackError* err, int index) const {
  using namespace packdata;
  if (!Room(cursor, end, kPackSize)) return false;
  // Checked before the first byte is written, so a refusal leaves no half-written record. The
  // record is weight (4 bytes), fish (2), points (2), class (1), which puts the class at offset 8.
  if (!Below(m_nAnglerClass, ANGLER_CLASS_MAX + 1u, err, "angler record class", index, *cursor + 8)) return false;
  m_weightsYear.CompressPackData(cursor, end);
  packdata::Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushFishNum, kMaxCount)));
  packdata::Put16(cursor, end, static_cast<std::uint16_t>(Cap(m_ushPts, kMaxCount)));
  return packdata::Put8(cursor, end, static_cast<std::uint8_t>(m_nAnglerClass & 7u));
}

bool AnglerData::DecompressPackData(char** cursor, char* end, PackError* err, int index) {
  using namespace packdata;
  // The reads below move the cursor, so the start of the record is kept for the error positions.
  const char* at = *cursor;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "angler record", index, 0, 0, at);
    return false;
  }
  std::uint32_t weight = 0;
  std::uint16_t fish = 0, pts = 0;
  std::uint8_t cls = 0;
  // The return values can be ignored: Room has already confirmed space for the whole record.
  Get32(cursor, end, &weight, err, "angler record");
  Get16(cursor, end, &fish, err, "angler record");
  Get16(cursor, end, &pts, err, "angler record");
  Get8(cursor, end, &cls, err, "angler record");
  if (!Below(fish, kMaxCount + 1u, err, "angler record fish count", index, at + 4) ||
      !Below(pts, kMaxCount + 1u, err, "angler record points", index, at + 6) ||
      !Below(cls, ANGLER_CLASS_MAX + 1u, err, "angler record class", index, at + 8)) {
    return false;
  }
  // Members change only after every field has passed, so a refused record leaves the object as it
  // was, although the cursor has moved on.
  m_weightsYear.SetBase(weight);
  m_ushFishNum = fish;
  m_ushPts = pts;
  m_nAnglerClass = static_cast<ANGLER_CLASS>(cls);
  return true;
}

// AnglerTable -------------------------------------------------------------

void AnglerTable::Init() {
  // Every fresh table is the same table, and the game state resets six of
  // them at a time: the first is built and ranked, the rest copy it.
  static const AnglerTable fresh = [] {
    AnglerTable t{Unbuilt{}};
    // Built by BuildFresh, not Init: Init would re-enter the initialisation of this same static.
    t.BuildFresh();
    return t;
  }();
  *this = fresh;
}

void AnglerTable::BuildFresh() {
  ResetAllPtsAndWeights();
  for (int i = 0; i < ANGLER_PC_MAX; ++i) {
    // NOVICE is what the player and the numbers between ANGLER_NPC_00 and ANGLER_NPC_30 keep.
    // Classes have to be set before the ranking at the end, which sorts by them.
    ANGLER_CLASS c = NOVICE;
    if (i == ANGLER_NPC_00) {
      c = NO_CLASS;
    } else if (i >= ANGLER_NPC_60 && i < ANGLER_PLAYER) {
      c = PRO;
    } else if (i >= ANGLER_NPC_30 && i < ANGLER_NPC_60) {
      c = SEMIPRO;
    }
    m_aAnglerData[i].m_nAnglerClass = c;
  }
  ResetAllRanking();
}

// Classes are left alone, so EndYear can call this after its moves without undoing them.
void AnglerTable::ResetAllPtsAndWeights() {
  for (AnglerData& a : m_aAnglerData) {
    a.m_weightsYear.SetGram(0);
    a.m_ushPts = 0;
    a.m_ushFishNum = 0;
  }
}

void AnglerTable::ResetAllRanking() {
  // Writes each angler number once, the player first. The sort only rearranges what is there, so a
  // missing or doubled number would stay in the ranking.
  for (int p = 0; p < ANGLER_PC_MAX; ++p) m_anRankingYear[p] = static_cast<ANGLER_KIND>(ANGLER_PLAYER - p);
  SortRankingYearAll();
}

// On a fresh table, where all scores are 0, the result is the PROs from ANGLER_NPC_60 up, the
// SEMIPROs from ANGLER_NPC_30 up, the novices by number with the player last among them, and
// ANGLER_NPC_00 at the end.
void AnglerTable::SortRankingYearAll() {
  // Equal scores fall back to the angler number, lower first, so the key is
  // total and the result is the same whatever order the table held.
  auto above = [this](ANGLER_KIND a, ANGLER_KIND b) {
    const AnglerData& x = m_aAnglerData[a];
    const AnglerData& y = m_aAnglerData[b];
    if (x > y) return true;
    if (y > x) return false;
    return a < b;
  };
  // The key is a strict total order, so there is exactly one sorted order
  // and any sort finds it; the table is re-sorted on every reset of the game
  // state, so a quadratic exchange sort here was felt wherever that runs.
  std::sort(m_anRankingYear, m_anRankingYear + ANGLER_PC_MAX, above);
  // Sentinels first, since a class without anglers gets no visit in the loop below and must not
  // keep old values.
  for (int c = 0; c < 4; ++c) {
    m_abyClassStart[c] = kNoStart;
    m_anFirstPlace[c] = kNoAngler;
    m_anLowestRank[c] = kNoAngler;
  }
  for (int p = 0; p < ANGLER_PC_MAX; ++p) {
    const ANGLER_KIND k = m_anRankingYear[p];
    const int c = m_aAnglerData[k].m_nAnglerClass & 3;
    // The sort leaves each class as one unbroken run, so its first hit is the start and first
    // place, and the last write to m_anLowestRank is the bottom.
    if (m_abyClassStart[c] == kNoStart) {
      m_abyClassStart[c] = static_cast<std::uint8_t>(p);
      m_anFirstPlace[c] = k;
    }
    m_anLowestRank[c] = k;
  }
  CheckClassAnglerNum();
}

void AnglerTable::EndYear() {
  // All moves use places picked before the first move, so an angler who has just entered a class
  // is not moved a second time. The picks date from the last sort, or for a first place from
  // SetFinalTournamentVictory.
  ANGLER_KIND first[3], last[3];
  for (int c = 0; c < 3; ++c) {
    first[c] = m_anFirstPlace[c];
    last[c] = m_anLowestRank[c];
  }
  const ANGLER_KIND waiting = m_anFirstPlace[NO_CLASS];
  // With two or more anglers in each class and the player not last of NOVICE, the class sizes
  // hold. NOVICE sends one up and one out, and gets one from SEMIPRO and the waiting angler;
  // SEMIPRO trades one with each neighbour; PRO trades its last for the first of SEMIPRO, while
  // its own first stays.
  for (int c = NOVICE; c <= PRO; ++c) {
    // An empty class has no first or last place to move.
    if (first[c] < ANGLER_PC_MAX) m_aAnglerData[first[c]].ClassUp();
    if (last[c] < ANGLER_PC_MAX) m_aAnglerData[last[c]].ClassDown(last[c] == ANGLER_PLAYER);
  }
  // If the player is last of NOVICE nobody drops out, so the waiting angler gets no place.
  // Otherwise the one picked before the moves enters, not the one who has just left.
  if (last[NOVICE] != ANGLER_PLAYER && waiting < ANGLER_PC_MAX &&
      m_aAnglerData[waiting].m_nAnglerClass == NO_CLASS) {
    m_aAnglerData[waiting].m_nAnglerClass = NOVICE;
  }
  // Scores are cleared before the sort, so the new year starts ranked by class and angler number
  // alone.
  ResetAllPtsAndWeights();
  SortRankingYearAll();
}

std::uint8_t AnglerTable::GetRanking(ANGLER_KIND kind) const {
  if (kind >= ANGLER_PC_MAX) return 255;
  const int c = m_aAnglerData[kind].m_nAnglerClass & 3;
  // NO_CLASS has no places and reports 0, the same as a first place, so the caller has to tell
  // them apart by class.
  if (c == NO_CLASS) return 0;
  const std::uint8_t start = m_abyClassStart[c];
  if (start == kNoStart) return 255;
  // The place counts from 0 within the class: start 30 and position 34 give 4. An angler beyond
  // ANGLER_NUM_OF_CLASS places gets 255.
  for (int p = 0; p < ANGLER_NUM_OF_CLASS && start + p < ANGLER_PC_MAX; ++p) {
    if (m_anRankingYear[start + p] == kind) return static_cast<std::uint8_t>(p);
  }
  return 255;
}

ANGLER_KIND AnglerTable::GetAnglerKind(ANGLER_CLASS cls, std::uint8_t ranking) const {
  if (cls > NO_CLASS) return kNoAngler;
  const std::uint8_t start = m_abyClassStart[cls];
  if (start == kNoStart) return kNoAngler;
  // For NO_CLASS the ranking is ignored and the first waiting angler is looked up.
  const int pos = cls == NO_CLASS ? start : start + ranking;
  if (pos >= ANGLER_PC_MAX) return kNoAngler;
  const ANGLER_KIND k = m_anRankingYear[pos];
  // A ranking past the end of a class runs into the next one: with start 30 and 30 members,
  // ranking 30 gives position 60, whose angler has another class, so none is returned.
  return m_aAnglerData[k].m_nAnglerClass == cls ? k : kNoAngler;
}

// Being first among the PROs counts as well, although ClassUp has no step above PRO.
bool AnglerTable::IsPlayerClassUp() const {
  return m_anFirstPlace[NOVICE] == ANGLER_PLAYER || m_anFirstPlace[SEMIPRO] == ANGLER_PLAYER ||
         m_anFirstPlace[PRO] == ANGLER_PLAYER;
}

bool AnglerTable::IsPlayerClassDown() const {
  // NOVICE is not asked, since ClassDown keeps the player there.
  return m_anLowestRank[SEMIPRO] == ANGLER_PLAYER || m_anLowestRank[PRO] == ANGLER_PLAYER;
}

bool AnglerTable::SetFinalTournamentVictory(ANGLER_CLASS cls, ANGLER_KIND kind) {
  if (cls > NO_CLASS || kind >= ANGLER_PC_MAX || m_aAnglerData[kind].m_nAnglerClass != cls) return false;
  // Replaces only the first place that EndYear and IsPlayerClassUp read; the ranking order stays.
  // SortRankingYearAll overwrites it, so this belongs after the last sort and before EndYear.
  m_anFirstPlace[cls] = kind;
  return true;
}

bool AnglerTable::operator==(const AnglerTable& o) const {
  for (int i = 0; i < ANGLER_PC_MAX; ++i) {
    if (!(m_aAnglerData[i] == o.m_aAnglerData[i]) || m_anRankingYear[i] != o.m_anRankingYear[i]) return false;
  }
  for (int c = 0; c < 4; ++c) {
    if (m_anFirstPlace[c] != o.m_anFirstPlace[c] || m_anLowestRank[c] != o.m_anLowestRank[c] ||
        m_abyClassStart[c] != o.m_abyClassStart[c]) {
      return false;
    }
  }
  return true;
}

bool AnglerTable::CompressPackData(char** cursor, char* end, PackError* err) const {
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  // The player never leaves the classes, and the reader refuses a save that
  // says otherwise.
  if (m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass == NO_CLASS) {
    if (err) {
      err->Set(PackError::OUT_OF_RANGE, "player class", -1, NO_CLASS, NO_CLASS,
               *cursor + ANGLER_PLAYER * AnglerData::kPackSize + 8);
    }
    return false;
  }
  for (int i = 0; i < ANGLER_PC_MAX; ++i) {
    // A record refused here leaves the earlier ones in the buffer, so on false the output must be
    // discarded.
    if (!m_aAnglerData[i].CompressPackData(cursor, end, err, i)) return false;
  }
  return true;
}

bool AnglerTable::DecompressPackData(char** cursor, char* end, PackError* err) {
  if (!packdata::Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "angler table", -1, 0, 0, *cursor);
    return false;
  }
  // Read into a local copy, so that a failed load leaves the present table whole.
  AnglerData read[ANGLER_PC_MAX];
  for (int i = 0; i < ANGLER_PC_MAX; ++i) {
    if (!read[i].DecompressPackData(cursor, end, err, i)) return false;
  }
  // The player never leaves the classes; a save that says otherwise is damaged.
  if (read[ANGLER_PLAYER].m_nAnglerClass == NO_CLASS) {
    if (err) {
      // All records are read by now and the player's is the last, so its class byte lies one
      // record back plus 8.
      err->Set(PackError::OUT_OF_RANGE, "player class", -1, NO_CLASS, NO_CLASS,
               *cursor - static_cast<std::ptrdiff_t>(AnglerData::kPackSize) + 8);
    }
    return false;
  }
  for (int i = 0; i < ANGLER_PC_MAX; ++i) m_aAnglerData[i] = read[i];
  // The save holds no ranking, so it is rebuilt from the records. A first place set by
  // SetFinalTournamentVictory is therefore not carried through a save.
  ResetAllRanking();
  return true;
}

// NPCBaseDataTable ----------------------------------------------------------

NPCBaseDataTable* NPCBaseDataTable::Instance() {
  static NPCBaseDataTable s_instance;
  return &s_instance;
}

const NPCBaseData* NPCBaseDataTable::GetNPCBaseData(ANGLER_KIND kind) const {
  return kind < ANGLER_MAX ? &s_aNPCBaseData[kind] : nullptr;
}

const char* NPCBaseDataTable::GetNPCName(ANGLER_KIND kind) const {
  return kind < ANGLER_MAX ? s_aNPCBaseData[kind].m_szPlayerName : "";
}

bool NPCBaseDataTable::IsNPCGoodAtMonth(ANGLER_KIND kind, MONTH_KIND month) const {
  if (kind >= ANGLER_MAX || month >= MONTH_KIND_MAX) return false;
  // Bit n of the mask stands for month n: 0x038 has bits 3 to 5, so month 4 gives (0x038 >> 4) & 1
  // = 1 and month 6 gives 0.
  return ((s_aNPCBaseData[kind].m_ushGoodAtMonth >> month) & 1u) != 0;
}

// Name, then many, weight, rain, evening, luck, the three lake groups (all
// percent) and the mask of good months. Strength rises with the number.
const NPCBaseData NPCBaseDataTable::s_aNPCBaseData[ANGLER_MAX] = {
    {"Abbott", 0, 0, 0, 100, 0, 10, 0, 10, 0x038},  // 00
    {"Baird", 0, 0, 90, 70, 0, 30, 20, 10, 0x007},  // 01
    {"Calder", 0, 10, 70, 50, 10, 30, 0, 0, 0x038},  // 02
    {"Dorsey", 10, 10, 90, 30, 20, 0, 30, 20, 0x1c0},  // 03
    {"Ellery", 20, 0, 60, 10, 10, 0, 20, 30, 0x007},  // 04
    {"Finch", 0, 0, 20, 40, 10, 20, 30, 20, 0x1c0},  // 05
    {"Garvey", 10, 20, 0, 10, 20, 0, 20, 10, 0x038},  // 06
    {"Holloway", 20, 10, 80, 10, 10, 40, 40, 40, 0x038},  // 07
    {"Ingram", 10, 10, 40, 50, 10, 20, 30, 20, 0x007},  // 08
    {"Jessup", 20, 20, 70, 100, 20, 0, 20, 10, 0x038},  // 09
    {"Keating", 30, 20, 20, 10, 20, 30, 30, 30, 0x1c0},  // 10
    {"Lowell", 20, 20, 20, 30, 10, 40, 0, 30, 0x038},  // 11
    {"Mercer", 10, 10, 90, 90, 30, 10, 40, 40, 0x007},  // 12
    {"Nolan", 20, 20, 60, 20, 10, 0, 40, 10, 0x1c0},  // 13
    {"Orton", 10, 10, 30, 60, 10, 10, 40, 10, 0x038},  // 14
    {"Pruitt", 10, 20, 50, 40, 30, 10, 20, 40, 0x03f},  // 15
    {"Quimby", 30, 30, 40, 0, 20, 20, 30, 20, 0x1c7},  // 16
    {"Rowan", 30, 10, 40, 60, 20, 30, 40, 0, 0x03f},  // 17
    {"Sutter", 20, 20, 50, 10, 30, 30, 40, 20, 0x007},  // 18
    {"Tilley", 10, 40, 100, 10, 20, 30, 30, 10, 0x1f8},  // 19
    {"Upton", 10, 20, 30, 50, 30, 30, 30, 20, 0x1c7},  // 20
    {"Vance", 10, 40, 0, 80, 20, 20, 40, 20, 0x1c7},  // 21
    {"Waller", 20, 30, 80, 30, 30, 30, 30, 10, 0x1c0},  // 22
    {"Yardley", 20, 40, 10, 60, 30, 20, 10, 40, 0x1f8},  // 23
    {"Ashby", 20, 20, 40, 60, 40, 10, 10, 30, 0x1c7},  // 24
    {"Brandt", 20, 30, 50, 30, 30, 50, 40, 30, 0x1c7},  // 25
    {"Corbin", 40, 30, 60, 30, 40, 20, 30, 50, 0x007},  // 26
    {"Dunmore", 40, 40, 50, 90, 40, 10, 10, 20, 0x1f8},  // 27
    {"Eckert", 40, 40, 70, 50, 30, 50, 20, 30, 0x1c0},  // 28
    {"Fenwick", 50, 50, 50, 60, 50, 50, 50, 50, 0x1f8},  // 29
    {"Gaines", 20, 30, 30, 90, 40, 40, 60, 20, 0x03f},  // 30
    {"Hadley", 50, 40, 90, 90, 40, 50, 20, 40, 0x1c7},  // 31
    {"Irwin", 40, 50, 100, 60, 50, 50, 30, 20, 0x03f},  // 32
    {"Jarvis", 40, 60, 80, 90, 40, 40, 60, 60, 0x03f},  // 33
    {"Kendall", 40, 40, 80, 80, 40, 20, 20, 20, 0x007},  // 34
    {"Lachlan", 50, 30, 30, 40, 40, 30, 60, 30, 0x1c7},  // 35
    {"Morrow", 50, 50, 90, 80, 50, 30, 20, 50, 0x1c0},  // 36
    {"Norris", 60, 30, 60, 80, 50, 40, 50, 60, 0x1c7},  // 37
    {"Oakley", 50, 40, 50, 0, 50, 60, 50, 50, 0x1c0},  // 38
    {"Pickett", 60, 60, 0, 50, 40, 50, 50, 60, 0x1c0},  // 39
    {"Radford", 40, 50, 40, 20, 40, 30, 30, 40, 0x1f8},  // 40
    {"Sawyer", 60, 40, 10, 70, 40, 70, 20, 50, 0x03f},  // 41
    {"Talbot", 60, 40, 10, 90, 40, 60, 20, 40, 0x1c0},  // 42
    {"Underhil", 50, 50, 10, 70, 60, 30, 70, 40, 0x03f},  // 43
    {"Voss", 60, 50, 100, 20, 60, 30, 60, 30, 0x03f},  // 44
    {"Whitlock", 50, 50, 30, 30, 50, 40, 50, 30, 0x1c7},  // 45
    {"Alder", 50, 60, 80, 80, 40, 30, 30, 60, 0x03f},  // 46
    {"Barlow", 60, 50, 70, 70, 50, 60, 50, 50, 0x03f},  // 47
    {"Creed", 60, 60, 70, 40, 50, 50, 60, 50, 0x03f},  // 48
    {"Delaney", 40, 50, 20, 10, 50, 60, 30, 50, 0x1f8},  // 49
    {"Emmett", 50, 50, 10, 80, 50, 50, 30, 40, 0x1c7},  // 50
    {"Forsyth", 40, 50, 90, 10, 50, 50, 40, 40, 0x1f8},  // 51
    {"Grady", 60, 70, 20, 20, 60, 60, 50, 80, 0x1c7},  // 52
    {"Harlan", 70, 70, 100, 40, 40, 50, 40, 50, 0x1f8},  // 53
    {"Ives", 40, 50, 0, 50, 60, 50, 50, 50, 0x1f8},  // 54
    {"Jensen", 70, 70, 90, 50, 70, 40, 40, 40, 0x1f8},  // 55
    {"Kirby", 70, 60, 50, 50, 50, 50, 50, 50, 0x1f8},  // 56
    {"Landry", 70, 70, 60, 30, 70, 80, 70, 60, 0x1c7},  // 57
    {"Maddox", 70, 50, 50, 50, 50, 70, 40, 60, 0x1ff},  // 58
    {"Nash", 80, 70, 80, 10, 70, 60, 80, 70, 0x1f8},  // 59
    {"Ormond", 70, 70, 20, 100, 60, 50, 70, 50, 0x1f8},  // 60
    {"Parrish", 60, 60, 70, 70, 70, 60, 40, 80, 0x03f},  // 61
    {"Quill", 70, 70, 10, 30, 70, 70, 40, 80, 0x1ff},  // 62
    {"Ramsey", 60, 70, 80, 60, 60, 90, 40, 80, 0x1c7},  // 63
    {"Shelton", 80, 80, 90, 80, 60, 70, 70, 50, 0x1c7},  // 64
    {"Thorne", 80, 80, 70, 40, 70, 70, 80, 50, 0x1f8},  // 65
    {"Ulrich", 60, 80, 70, 90, 80, 80, 90, 90, 0x1c7},  // 66
    {"Vickers", 60, 60, 10, 30, 60, 70, 60, 80, 0x1ff},  // 67
    {"Weston", 80, 60, 10, 10, 80, 90, 80, 60, 0x1ff},  // 68
    {"Bexley", 60, 80, 70, 20, 80, 60, 70, 90, 0x1f8},  // 69
    {"Carver", 70, 70, 80, 80, 70, 90, 70, 90, 0x1ff},  // 70
    {"Dalton", 70, 60, 40, 10, 70, 90, 80, 80, 0x1ff},  // 71
    {"Everett", 70, 80, 30, 30, 70, 80, 100, 90, 0x1ff},  // 72
    {"Fielding", 70, 60, 60, 90, 60, 60, 70, 50, 0x1ff},  // 73
    {"Griffin", 70, 80, 50, 0, 80, 60, 90, 70, 0x1ff},  // 74
    {"Hollis", 70, 80, 40, 30, 70, 100, 90, 80, 0x1ff},  // 75
    {"Ingalls", 70, 70, 70, 30, 60, 100, 50, 70, 0x1ff},  // 76
    {"Kimball", 80, 70, 10, 90, 60, 90, 90, 50, 0x1ff},  // 77
    {"Lambert", 60, 90, 50, 70, 80, 50, 80, 50, 0x1ff},  // 78
    {"Merritt", 70, 80, 40, 60, 60, 90, 70, 70, 0x1ff},  // 79
    {"Newell", 90, 90, 10, 30, 70, 50, 70, 70, 0x1ff},  // 80
    {"Osgood", 70, 80, 70, 90, 70, 70, 90, 60, 0x03f},  // 81
    {"Preston", 90, 80, 70, 40, 70, 70, 100, 70, 0x1ff},  // 82
    {"Rourke", 60, 90, 90, 80, 80, 100, 60, 60, 0x1ff},  // 83
    {"Sinclair", 80, 90, 60, 90, 70, 100, 100, 100, 0x1f8},  // 84
    {"Tanner", 70, 90, 60, 90, 80, 80, 80, 70, 0x1ff},  // 85
    {"Walsh", 80, 60, 50, 70, 80, 60, 80, 100, 0x1ff},  // 86
    {"Whitaker", 90, 90, 20, 40, 80, 70, 100, 80, 0x1ff},  // 87
    {"Yates", 90, 90, 70, 10, 80, 70, 90, 80, 0x1ff},  // 88
    {"Ainsley", 100, 100, 50, 60, 100, 100, 100, 100, 0x1ff},  // 89
};

/*
 * Keeps the stock of owned tackle, checks the tackle in use against it, and packs both into bytes
 * and back. Pieces are spent and bought on single entries, while the table guards the kind and
 * treats the unweighted rig as endless. The counts by category are a summary that CountTackle
 * rebuilds from the owned flags, so they go stale when entries change without it. NowTackle looks
 * at the table cached in GameWork, and only while m_bUseMyTackle is set; a choice that is not
 * available there is replaced by one to fall back on.
 */
#include "tacklebox.h"

#include "gamework.h"

bool IsLureSoftbait(LURE_KIND kind) { return kind >= LK_SOFTBAIT_START && kind <= LK_SOFTBAIT_END; }

// LureData ----------------------------------------------------------------

void LureData::KeepInit() {
  // An owned entry starts over with three pieces, whatever it had left; one not owned is cleared.
  if (m_bHaven != 0) {
    m_byNumer = 3;
  } else {
    Init();
  }
}

// The owned flag stays set when the last piece goes. The kind can then still be bought again, but
// SearchLureHaven passes over it.
bool LureData::LostLure() {
  if (m_byNumer == 0) return false;
  --m_byNumer;
  return true;
}

// Adds a piece only to a kind that is already owned. A count of 8 becomes 9 and succeeds; from 9
// on the purchase is refused, and a larger count is brought down to 9.
bool LureData::BuyLure() {
  if (m_bHaven == 0) return false;
  if (m_byNumer < 9) {
    ++m_byNumer;
    return true;
  }
  m_byNumer = 9;
  return false;
}

// TackleBoxTable ------------------------------------------------------------

void TackleBoxTable::ClearCounts() {
  m_byTopWaterNum = m_byMinnowNum = m_byCrankbaitNum = m_byWirebaitNum = m_byJigbaitNum = 0;
  m_byHardbaitNum = m_bySoftbaitNum = m_bySpecialNum = 0;
  m_byRigNum = m_byRodNum = m_byReelNum = 0;
}

// The range test comes first, so an LK_MAXNUM from SearchLureHaven is refused before it can index
// the array.
bool TackleBoxTable::LostLure(LURE_KIND kind) { return kind < LK_MAXNUM && m_aLure[kind].LostLure(); }

bool TackleBoxTable::BuyLure(LURE_KIND kind) { return kind < LK_MAXNUM && m_aLure[kind].BuyLure(); }

// The unweighted rig is never used up: losing it succeeds and leaves its count alone.
bool TackleBoxTable::LostRig(RIG_KIND kind) {
  if (kind == RK_UNWEIGHTED_RIG) return true;
  return kind < RK_MAXNUM && m_aRig[kind].LostLure();
}

bool TackleBoxTable::BuyRig(RIG_KIND kind) {
  if (kind == RK_UNWEIGHTED_RIG) {
    m_aRig[kind].m_byNumer = 1;
    return true;
  }
  return kind < RK_MAXNUM && m_aRig[kind].BuyLure();
}

// Kinds come in pairs that differ only in the lowest bit, so kind ^ 1 is the other of the pair (6
// gives 7, and 7 gives 6). Owning one makes the other owned too, with one piece; a twin already
// owned keeps its count. num is stored as given, without the limit of 9 that BuyLure applies.
bool TackleBoxTable::SetLureNum(LURE_KIND kind, std::uint8_t num) {
  if (kind >= LK_MAXNUM) return false;
  m_aLure[kind].m_bHaven = 1;
  m_aLure[kind].m_byNumer = num;
  LureData& twin = m_aLure[kind ^ 1];
  if (twin.m_bHaven == 0) {
    twin.m_bHaven = 1;
    twin.m_byNumer = 1;
  }
  return true;
}

bool TackleBoxTable::SetRigNum(RIG_KIND kind, std::uint8_t num) {
  if (kind >= RK_MAXNUM) return false;
  m_aRig[kind].m_bHaven = 1;
  // The unweighted rig is held at one piece whatever num says.
  m_aRig[kind].m_byNumer = kind == RK_UNWEIGHTED_RIG ? 1 : num;
  return false;
}

// Returns the lowest kind that is owned and has pieces left, or LK_MAXNUM when there is none.
LURE_KIND TackleBoxTable::SearchLureHaven() const {
  for (int i = 0; i < LK_MAXNUM; ++i) {
    if (m_aLure[i].m_bHaven != 0 && m_aLure[i].m_byNumer > 0) return static_cast<LURE_KIND>(i);
  }
  return LK_MAXNUM;
}

// Returns DEFAULT_REEL when no bait-casting reel is owned; CheckNowRodReel recognises that by a
// value below REEL_BAITCASTING_START.
REEL_KIND TackleBoxTable::SearchBaitCastingReelHaven() const {
  for (int i = REEL_BAITCASTING_START; i < REEL_KIND_MAX; ++i) {
    if (m_aReel[i].m_bHaven != 0) return static_cast<REEL_KIND>(i);
  }
  return DEFAULT_REEL;
}

// Counts owned kinds, not pieces, so a lure with none left still counts.
void TackleBoxTable::CountTackle() {
  ClearCounts();
  for (int i = 0; i < LK_MAXNUM; ++i) {
    if (m_aLure[i].m_bHaven == 0) continue;
    // Each test gives only the upper end of its category, so the chain relies on the enum listing
    // the categories in this order, with the soft baits last.
    if (i <= LK_TOPWATER_END) {
      ++m_byTopWaterNum;
    } else if (i <= LK_MINNOW_END) {
      ++m_byMinnowNum;
    } else if (i <= LK_CRANKBAIT_END) {
      ++m_byCrankbaitNum;
    } else if (i <= LK_WIREBAIT_END) {
      ++m_byWirebaitNum;
    } else if (i <= LK_JIGBAIT_END) {
      ++m_byJigbaitNum;
    } else {
      ++m_bySoftbaitNum;
    }
  }
  m_byHardbaitNum = static_cast<std::uint8_t>(m_byTopWaterNum + m_byMinnowNum + m_byCrankbaitNum +
                                              m_byWirebaitNum + m_byJigbaitNum);
  for (const LureData& r : m_aRig) m_byRigNum = static_cast<std::uint8_t>(m_byRigNum + (r.m_bHaven != 0));
  for (const TackleBoxData& r : m_aRod) m_byRodNum = static_cast<std::uint8_t>(m_byRodNum + (r.m_bHaven != 0));
  for (const TackleBoxData& r : m_aReel) m_byReelNum = static_cast<std::uint8_t>(m_byReelNum + (r.m_bHaven != 0));
}

// Both kinds of each pair are listed. The first call gives the twin one piece, and the twin's own
// call then raises it to the full 2 or 3.
void TackleBoxTable::SetDefaultLure() {
  static const LURE_KIND kTwo[] = {LK_DOUBLE_SWISHER_N, LK_DOUBLE_SWISHER_A, LK_SPINNER_BAIT_N, LK_SPINNER_BAIT_A,
                                   LK_VIBRATION_N,      LK_VIBRATION_A,      LK_DEEP_CRANK_N,   LK_DEEP_CRANK_A};
  static const LURE_KIND kThree[] = {LK_STRAIGHT_TAIL_WORM_N, LK_STRAIGHT_TAIL_WORM_A, LK_TUBE_N, LK_TUBE_A,
                                     LK_GRUB_N,               LK_GRUB_A};
  for (LURE_KIND k : kTwo) SetLureNum(k, 2);
  for (LURE_KIND k : kThree) SetLureNum(k, 3);
}

// Starts the table afresh. With keepExtendItem, the lures and rigs marked as extend below stay
// owned if they were, refilled to three pieces. The counts are left at zero until CountTackle
// runs.
void TackleBoxTable::Init(bool keepExtendItem) {
  ClearCounts();
  for (int i = 0; i < LK_MAXNUM; ++i) {
    const bool extend = i == LK_POPPER_LARGE_N || i == LK_POPPER_LARGE_A || i == LK_STICK_BAIT_LARGE_N ||
                        i == LK_STICK_BAIT_LARGE_A || i == LK_BUZZ_BAIT_N || i == LK_BUZZ_BAIT_A;
    if (keepExtendItem && extend) {
      m_aLure[i].KeepInit();
    } else {
      m_aLure[i].Init();
    }
  }
  // Has to follow the loop, which would clear these lures again.
  SetDefaultLure();
  for (int i = 0; i < RK_MAXNUM; ++i) {
    const bool extend = i == RK_TEXAS_RIG || i == RK_CAROLINA_RIG || i == RK_DROP_SHOT_RIG;
    if (keepExtendItem && extend) {
      m_aRig[i].KeepInit();
    } else {
      m_aRig[i].Init();
    }
  }
  SetRigNum(RK_UNWEIGHTED_RIG, 1);
  SetRigNum(RK_JIGHEAD_RIG, 3);
  for (TackleBoxData& r : m_aRod) r.Init();
  m_aRod[DEFAULT_ROD].m_bHaven = 1;
  for (TackleBoxData& r : m_aReel) r.Init();
  m_aReel[DEFAULT_REEL].m_bHaven = 1;
}

// The counts are compared as well, so two tables with equal entries still differ if CountTackle
// has run on only one of them.
bool TackleBoxTable::operator==(const TackleBoxTable& o) const {
  for (int i = 0; i < LK_MAXNUM; ++i) {
    if (!(m_aLure[i] == o.m_aLure[i])) return false;
  }
  for (int i = 0; i < RK_MAXNUM; ++i) {
    if (!(m_aRig[i] == o.m_aRig[i])) return false;
  }
  for (int i = 0; i < ROD_KIND_MAX; ++i) {
    if (m_aRod[i].m_bHaven != o.m_aRod[i].m_bHaven) return false;
  }
  for (int i = 0; i < REEL_KIND_MAX; ++i) {
    if (m_aReel[i].m_bHaven != o.m_aReel[i].m_bHaven) return false;
  }
  return m_byTopWaterNum == o.m_byTopWaterNum && m_byMinnowNum == o.m_byMinnowNum &&
         m_byCrankbaitNum == o.m_byCrankbaitNum && m_byWirebaitNum == o.m_byWirebaitNum &&
         m_byJigbaitNum == o.m_byJigbaitNum && m_byHardbaitNum == o.m_byHardbaitNum &&
         m_bySoftbaitNum == o.m_bySoftbaitNum && m_bySpecialNum == o.m_bySpecialNum &&
         m_byRigNum == o.m_byRigNum && m_byRodNum == o.m_byRodNum && m_byReelNum == o.m_byReelNum;
}

// Five owned pieces pack as 1 | (5 << 1) = 0x0B. The count has four bits, so 15 is the most that
// survives.
bool LureData::CompressPackData(char** cursor, char* end, PackError*) const {
  return packdata::Put8(cursor, end, static_cast<std::uint8_t>((m_bHaven & 1u) | ((m_byNumer & 0x0Fu) << 1)));
}

bool LureData::DecompressPackData(char** cursor, char* end, PackError* err, const char* field, int index) {
  using namespace packdata;
  // Taken before the read moves the cursor, so that a fault can point at the byte itself. The
  // members change only once the byte has passed its check.
  const char* at = *cursor;
  std::uint8_t b = 0;
  if (!Get8(cursor, end, &b, err, "tackle box") || !ZeroBits(b, 0xE0u, err, field, index, at)) return false;
  m_bHaven = b & 1u;
  m_byNumer = static_cast<std::uint8_t>((b >> 1) & 0x0Fu);
  return true;
}

bool TackleBoxTable::CompressPackData(char** cursor, char* end, PackError*) const {
  // Room for the whole record is asked for before the first byte is written.
  if (!packdata::Room(cursor, end, kPackSize)) return false;
  for (const LureData& d : m_aLure) {
    if (!d.CompressPackData(cursor, end)) return false;
  }
  for (const LureData& d : m_aRig) {
    if (!d.CompressPackData(cursor, end)) return false;
  }
  std::uint16_t rods = 0;
  for (int r = 0; r < ROD_KIND_MAX; ++r) {
    // The first rod takes the highest of twelve bits: rod 0 is bit 11 (0x800) and rod 11 is bit 0.
    // A thirteenth rod would not fit.
    if (m_aRod[r].m_bHaven != 0) rods = static_cast<std::uint16_t>(rods | (1u << (11 - r)));
  }
  std::uint16_t reels = 0;
  for (int r = 0; r < REEL_KIND_MAX; ++r) {
    // Ten bits in the same order: reel 0 is bit 9 (0x200) and reel 9 is bit 0.
    if (m_aReel[r].m_bHaven != 0) reels = static_cast<std::uint16_t>(reels | (1u << (9 - r)));
  }
  return packdata::Put16(cursor, end, rods) && packdata::Put16(cursor, end, reels);
}

bool TackleBoxTable::DecompressPackData(char** cursor, char* end, PackError* err) {
  using namespace packdata;
  if (!Room(cursor, end, kPackSize)) {
    if (err) err->Set(PackError::TRUNCATED, "tackle box", -1, 0, 0, *cursor);
    return false;
  }
  // Entries are read into local arrays first, so a fault anywhere in the record leaves this table
  // as it was.
  LureData lures[LK_MAXNUM], rigs[RK_MAXNUM];
  for (int i = 0; i < LK_MAXNUM; ++i) {
    if (!lures[i].DecompressPackData(cursor, end, err, "tackle box lure", i)) return false;
  }
  for (int i = 0; i < RK_MAXNUM; ++i) {
    if (!rigs[i].DecompressPackData(cursor, end, err, "tackle box rig", i)) return false;
  }
  const char* rodsAt = *cursor;
  std::uint16_t rods = 0, reels = 0;
  Get16(cursor, end, &rods, err, "tackle box rods");
  const char* reelsAt = *cursor;
  Get16(cursor, end, &reels, err, "tackle box reels");
  // The bits above the twelve rod flags and the ten reel flags must be zero.
  if (!ZeroBits(rods, 0xF000u, err, "tackle box rod flags", -1, rodsAt) ||
      !ZeroBits(reels, 0xFC00u, err, "tackle box reel flags", -1, reelsAt)) {
    return false;
  }
  for (int i = 0; i < LK_MAXNUM; ++i) m_aLure[i] = lures[i];
  for (int i = 0; i < RK_MAXNUM; ++i) m_aRig[i] = rigs[i];
  for (int r = 0; r < ROD_KIND_MAX; ++r) m_aRod[r].m_bHaven = (rods >> (11 - r)) & 1u;
  for (int r = 0; r < REEL_KIND_MAX; ++r) m_aReel[r].m_bHaven = (reels >> (9 - r)) & 1u;
  // The counts are not part of the record, so they are rebuilt from the flags just read.
  CountTackle();
  return true;
}

// NowTackle -----------------------------------------------------------------

void NowTackle::Init() {
  m_nLure = DEFAULT_LURE;
  m_nRig = DEFAULT_RIG;
  m_nRod = DEFAULT_ROD;
  m_nReel = DEFAULT_REEL;
}

// The choice is stored first and then checked, so false means that the rod or the reel now in use
// is not the one asked for.
bool NowTackle::SetRodReel(ROD_KIND rod, REEL_KIND reel) {
  m_nRod = rod;
  m_nReel = reel;
  return CheckNowRodReel();
}

bool NowTackle::SetLureRig(LURE_KIND lure, RIG_KIND rig) {
  m_nLure = lure;
  m_nRig = rig;
  return CheckNowLureRig();
}

// An unowned rod becomes the default one. An unowned reel is replaced to suit the rod: below
// ROD_BAITCASTING_START both go to the defaults; otherwise the first owned bait-casting reel is
// taken, and without one both go to the defaults. Returns true only if nothing had to be replaced.
bool NowTackle::CheckNowRodReel() {
  const GameWork* gw = GameWork::Instance();
  if (gw->m_bUseMyTackle == 0) return true;
  const TackleBoxTable& box = gw->m_tackleboxCache;
  bool result = true;
  if (m_nRod >= ROD_KIND_MAX || box.m_aRod[m_nRod].m_bHaven == 0) {
    m_nRod = DEFAULT_ROD;
    result = false;
  }
  if (m_nReel < REEL_KIND_MAX && box.m_aReel[m_nReel].m_bHaven != 0) return result;
  if (m_nRod < ROD_BAITCASTING_START) {
    m_nRod = DEFAULT_ROD;
    m_nReel = DEFAULT_REEL;
  } else {
    const REEL_KIND r = box.SearchBaitCastingReelHaven();
    if (r < REEL_BAITCASTING_START) {
      m_nRod = DEFAULT_ROD;
      m_nReel = DEFAULT_REEL;
    } else {
      m_nReel = r;
    }
  }
  return false;
}

// Lure and rig must be owned and have pieces left. A rig that fails becomes the unweighted one; a
// lure that fails becomes the first available, or DEFAULT_LURE if the box has none left.
bool NowTackle::CheckNowLureRig() {
  const GameWork* gw = GameWork::Instance();
  if (gw->m_bUseMyTackle == 0) return true;
  const TackleBoxTable& box = gw->m_tackleboxCache;
  bool result = true;
  if (m_nRig >= RK_MAXNUM || box.m_aRig[m_nRig].m_bHaven == 0 || box.m_aRig[m_nRig].m_byNumer == 0) {
    m_nRig = RK_UNWEIGHTED_RIG;
    result = false;
  }
  if (m_nLure < LK_MAXNUM && box.m_aLure[m_nLure].m_bHaven != 0 && box.m_aLure[m_nLure].m_byNumer > 0) {
    return result;
  }
  const LURE_KIND l = box.SearchLureHaven();
  m_nLure = l == LK_MAXNUM ? DEFAULT_LURE : l;
  return false;
}

bool NowTackle::CheckNowTackle() {
  // Both checks run before their results are joined, since each may replace part of the choice; a
  // direct && would skip the second after a failure.
  const bool lureRig = CheckNowLureRig();
  const bool rodReel = CheckNowRodReel();
  return lureRig && rodReel;
}

bool NowTackle::CompressPackData(char** cursor, char* end, PackError* err) const {
  using namespace packdata;
  if (!Room(cursor, end, kPackSize)) return false;
  // Rod and reel share the third byte, so both report at + 2. All four values are checked before
  // the first byte is written.
  const char* at = *cursor;
  if (!Below(m_nLure, LK_MAXNUM, err, "current lure", -1, at) ||
      !Below(m_nRig, RK_MAXNUM, err, "current rig", -1, at + 1) ||
      !Below(m_nRod, ROD_KIND_MAX, err, "current rod", -1, at + 2) ||
      !Below(m_nReel, REEL_KIND_MAX, err, "current reel", -1, at + 2)) {
    return false;
  }
  packdata::Put8(cursor, end, static_cast<std::uint8_t>(m_nLure & 0x7Fu));
  packdata::Put8(cursor, end, static_cast<std::uint8_t>(m_nRig & 0x07u));
  // Rod 2 with reel 5 is stored as 0x25.
  return packdata::Put8(cursor, end, static_cast<std::uint8_t>(((m_nRod & 0x0Fu) << 4) | (m_nReel & 0x0Fu)));
}

bool NowTackle::DecompressPackData(char** cursor, char* end, PackError* err) {
  using namespace packdata;
  const char* at = *cursor;
  std::uint8_t lure = 0, rig = 0, rodReel = 0;
  if (!Get8(cursor, end, &lure, err, "current tackle") || !Get8(cursor, end, &rig, err, "current tackle") ||
      !Get8(cursor, end, &rodReel, err, "current tackle")) {
    return false;
  }
  const std::uint32_t rod = rodReel >> 4, reel = rodReel & 0x0Fu;
  if (!ZeroBits(lure, 0x80u, err, "current lure", -1, at) || !Below(lure, LK_MAXNUM, err, "current lure", -1, at) ||
      !ZeroBits(rig, 0xF8u, err, "current rig", -1, at + 1) ||
      !Below(rig, RK_MAXNUM, err, "current rig", -1, at + 1) ||
      !Below(rod, ROD_KIND_MAX, err, "current rod", -1, at + 2) ||
      !Below(reel, REEL_KIND_MAX, err, "current reel", -1, at + 2)) {
    return false;
  }
  // Reached only when every field has passed, so a bad record leaves the current choice untouched.
  m_nLure = static_cast<LURE_KIND>(lure);
  m_nRig = static_cast<RIG_KIND>(rig);
  m_nRod = static_cast<ROD_KIND>(rod);
  m_nReel = static_cast<REEL_KIND>(reel);
  return true;
}

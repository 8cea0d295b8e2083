/*
 * Edits a private copy of the tackle, one frame of keys at a time: Step moves the cursor or hands
 * left and right to StepRow, which searches the row's kinds with NextOffered and the Offered
 * tests. The rows depend on each other, the rig on the lure and the reel on the rod, so a step on
 * lure or rod also corrects the row below it. Nothing here writes to the game state; the caller
 * takes the result from GetChoice.
 */
#include "stage/home/tackleboxmenu.h"

#include <cstdio>


namespace {

bool IsBaitCastingRod(int rod) { return rod >= ROD_BAITCASTING_START; }
bool IsBaitCastingReel(int reel) { return reel >= REEL_BAITCASTING_START; }

// The next kind after `now` (dir +1 or -1, wrapping over [0, count)) that
// `offered` takes; `now` itself when no other is.
template <typename Offered>
int NextOffered(int now, int dir, int count, Offered offered) {
  for (int i = 1; i < count; ++i) {
    // The remainder of a negative number is negative in C++, hence the added count: from 0 with
    // dir -1 and count 6, -1 becomes 5.
    const int k = ((now + dir * i) % count + count) % count;
    if (offered(k)) return k;
  }
  return now;
}

// The controller's button bits.
constexpr uint32_t kUp = 0x1000, kRight = 0x2000, kDown = 0x4000, kLeft = 0x8000;
constexpr uint32_t kCircle = 0x0020, kCross = 0x0040;

const char* const kRigNames[RK_MAXNUM] = {"NONE", "JIGHEAD", "TEXAS", "CAROLINA", "SPLIT", "DROPSHOT"};

}  // namespace

TackleBoxMenu::TackleBoxMenu(const TackleBoxTable& box, const NowTackle& now)
    : m_Box(box), m_Choice(now), m_nOpenedLure(now.m_nLure) {}

bool TackleBoxMenu::LureOffered(int kind) const {
  return kind == m_nOpenedLure || (m_Box.m_aLure[kind].m_bHaven != 0 && m_Box.m_aLure[kind].m_byNumer > 0);
}

bool TackleBoxMenu::RigOffered(int kind) const {
  // Judged by the lure in m_Choice, not the one the menu opened with, so StepRow must store a new
  // lure before asking.
  if (!IsLureSoftbait(m_Choice.m_nLure)) return kind == RK_UNWEIGHTED_RIG;
  if (kind == RK_UNWEIGHTED_RIG) return true;
  return m_Box.m_aRig[kind].m_bHaven != 0 && m_Box.m_aRig[kind].m_byNumer > 0;
}

int TackleBoxMenu::FirstReelFor(int rod) const {
  for (int r = 0; r < REEL_KIND_MAX; ++r) {
    if (m_Box.m_aReel[r].m_bHaven != 0 && IsBaitCastingReel(r) == IsBaitCastingRod(rod)) return r;
  }
  return -1;
}

// Requiring a reel of the same family here is what lets StepRow use FirstReelFor's answer without
// testing for -1.
bool TackleBoxMenu::RodOffered(int kind) const { return m_Box.m_aRod[kind].m_bHaven != 0 && FirstReelFor(kind) >= 0; }

bool TackleBoxMenu::ReelOffered(int kind, int rod) const {
  return m_Box.m_aReel[kind].m_bHaven != 0 && IsBaitCastingReel(kind) == IsBaitCastingRod(rod);
}

void TackleBoxMenu::StepRow(int dir) {
  switch (m_nCursor) {
    case ROW_LURE:
      m_Choice.m_nLure = static_cast<LURE_KIND>(
          NextOffered(m_Choice.m_nLure, dir, LK_MAXNUM, [this](int k) { return LureOffered(k); }));
      // A hard bait goes on without a rig.
      if (!RigOffered(m_Choice.m_nRig)) m_Choice.m_nRig = RK_UNWEIGHTED_RIG;
      break;
    case ROW_RIG:
      m_Choice.m_nRig =
          static_cast<RIG_KIND>(NextOffered(m_Choice.m_nRig, dir, RK_MAXNUM, [this](int k) { return RigOffered(k); }));
      break;
    case ROW_ROD: {
      const int rod = NextOffered(m_Choice.m_nRod, dir, ROD_KIND_MAX, [this](int k) { return RodOffered(k); });
      // With no other rod on offer the reel stays as it was.
      if (rod == m_Choice.m_nRod) break;
      m_Choice.m_nRod = static_cast<ROD_KIND>(rod);
      // A reel that suits the new rod is kept; only an unsuitable one is replaced.
      if (!ReelOffered(m_Choice.m_nReel, rod)) m_Choice.m_nReel = static_cast<REEL_KIND>(FirstReelFor(rod));
      break;
    }
    case ROW_REEL: {
      const int rod = m_Choice.m_nRod;
      m_Choice.m_nReel = static_cast<REEL_KIND>(
          NextOffered(m_Choice.m_nReel, dir, REEL_KIND_MAX, [this, rod](int k) { return ReelOffered(k, rod); }));
      break;
    }
    case ROW_MAX:
      break;
  }
}

TackleBoxMenu::RESULT TackleBoxMenu::Step(const CtrlMenuKey& key) {
  // OK and cancel return before any move, so a direction pressed in the same frame can't alter the
  // choice being taken.
  if (key.m_bOkKey != 0) return MENU_OK;
  if (key.m_bCancelKey != 0) return MENU_CANCEL;
  // Adding ROW_MAX - 1 steps back without going below zero: from ROW_LURE, (0 + 3) % 4 gives
  // ROW_REEL.
  if (key.m_bUpKey != 0) m_nCursor = static_cast<ROW>((m_nCursor + ROW_MAX - 1) % ROW_MAX);
  if (key.m_bDownKey != 0) m_nCursor = static_cast<ROW>((m_nCursor + 1) % ROW_MAX);
  if (key.m_bLeftKey != 0) StepRow(-1);
  if (key.m_bRightKey != 0) StepRow(+1);
  return MENU_GOING;
}

const char* TackleBoxMenu::RowLabel(ROW row) {
  static const char* const kLabels[ROW_MAX] = {"LURE", "RIG", "ROD", "REEL"};
  return row < ROW_MAX ? kLabels[row] : "";
}

void TackleBoxMenu::RowText(ROW row, char* out, unsigned int size) const {
  if (size == 0) return;
  switch (row) {
    // Two kinds share a model, the odd one being the alternative colour: kind 7 reads "3 A", kind
    // 6 "3 N".
    case ROW_LURE:
      // The model's number and its colour: natural or alternative.
      std::snprintf(out, size, "%d %c", m_Choice.m_nLure / 2, (m_Choice.m_nLure & 1) != 0 ? 'A' : 'N');
      break;
    case ROW_RIG:
      std::snprintf(out, size, "%s", m_Choice.m_nRig < RK_MAXNUM ? kRigNames[m_Choice.m_nRig] : "?");
      break;
    case ROW_ROD:
      std::snprintf(out, size, "%d", static_cast<int>(m_Choice.m_nRod));
      break;
    case ROW_REEL:
      std::snprintf(out, size, "%d", static_cast<int>(m_Choice.m_nReel));
      break;
    case ROW_MAX:
      out[0] = '\0';
      break;
  }
}

CtrlMenuKey TackleBoxMenuKeys(uint32_t trigger) {
  CtrlMenuKey k;
  k.m_nTrigger = trigger;
  k.m_bUpKey = (trigger & kUp) != 0;
  k.m_bDownKey = (trigger & kDown) != 0;
  k.m_bLeftKey = (trigger & kLeft) != 0;
  k.m_bRightKey = (trigger & kRight) != 0;
  k.m_bOkKey = (trigger & kCircle) != 0;
  k.m_bCancelKey = (trigger & kCross) != 0;
  return k;
}

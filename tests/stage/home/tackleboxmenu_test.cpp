// The tackle box menu's rows: what each offers from the box, how the keys
// move the cursor and the choice, and that whatever it ends on passes the
// current tackle's own checks against the same box unchanged.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "stage/home/tackleboxmenu.h"
#include "system_davi/gamework.h"

namespace {

enum MenuKey { KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_OK, KEY_CANCEL };

CtrlMenuKey MenuPress(MenuKey k) {
  CtrlMenuKey key;
  switch (k) {
    case KEY_UP: key.m_bUpKey = 1; break;
    case KEY_DOWN: key.m_bDownKey = 1; break;
    case KEY_LEFT: key.m_bLeftKey = 1; break;
    case KEY_RIGHT: key.m_bRightKey = 1; break;
    case KEY_OK: key.m_bOkKey = 1; break;
    case KEY_CANCEL: key.m_bCancelKey = 1; break;
  }
  return key;
}

// The box of a new career, plus a bait-casting rod and reel and the Texas
// rig; the grub has no pieces left.
TackleBoxTable MenuBox() {
  TackleBoxTable box;
  box.Init(false);
  box.m_aRod[ROD_BAITCASTING_TAPER_R].m_bHaven = 1;
  box.m_aRod[ROD_BAITCASTING_TAPER_UF].m_bHaven = 1;
  box.m_aReel[REEL_BAITCASTING_12LB].m_bHaven = 1;
  box.SetRigNum(RK_TEXAS_RIG, 2);
  box.m_aLure[LK_GRUB_N].m_byNumer = 0;
  box.CountTackle();
  return box;
}

NowTackle BoxNow(LURE_KIND lure, RIG_KIND rig, ROD_KIND rod = DEFAULT_ROD, REEL_KIND reel = DEFAULT_REEL) {
  NowTackle t;
  t.m_nLure = lure;
  t.m_nRig = rig;
  t.m_nRod = rod;
  t.m_nReel = reel;
  return t;
}

struct MenuCase {
  const char* name;
  NowTackle start;
  std::vector<MenuKey> keys;
  NowTackle expect;
  TackleBoxMenu::ROW cursor;
};

const MenuCase kMenuCases[] = {
    // The default stock in kind order: double swisher 8, 9, vibration 22,
    // 23, deep crank 28, 29, spinner bait 32, 33, worm 38, 39, grub A 41
    // (N has none left), tube 46, 47.
    {"LureStepsThroughTheStock", BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT},
     BoxNow(LK_DEEP_CRANK_A, RK_UNWEIGHTED_RIG), TackleBoxMenu::ROW_LURE},
    {"LureWrapsBackward", BoxNow(LK_DOUBLE_SWISHER_N, RK_UNWEIGHTED_RIG), {KEY_LEFT}, BoxNow(LK_TUBE_A, RK_UNWEIGHTED_RIG),
     TackleBoxMenu::ROW_LURE},
    {"ALureWithNoPiecesIsSkipped", BoxNow(LK_STRAIGHT_TAIL_WORM_A, RK_UNWEIGHTED_RIG), {KEY_RIGHT},
     BoxNow(LK_GRUB_A, RK_UNWEIGHTED_RIG), TackleBoxMenu::ROW_LURE},
    // Unweighted, jig head (3 pieces), Texas (2); Carolina and the others
    // are not owned.
    {"SoftBaitTakesOwnedRigs", BoxNow(LK_TUBE_N, RK_UNWEIGHTED_RIG), {KEY_DOWN, KEY_RIGHT, KEY_RIGHT},
     BoxNow(LK_TUBE_N, RK_TEXAS_RIG), TackleBoxMenu::ROW_RIG},
    {"RigWrapsToUnweighted", BoxNow(LK_TUBE_N, RK_TEXAS_RIG), {KEY_DOWN, KEY_RIGHT}, BoxNow(LK_TUBE_N, RK_UNWEIGHTED_RIG),
     TackleBoxMenu::ROW_RIG},
    {"HardBaitKeepsNoRig", BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), {KEY_DOWN, KEY_RIGHT, KEY_LEFT},
     BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), TackleBoxMenu::ROW_RIG},
    // From the tube on the Texas rig back to a spinner bait: untied.
    {"AHardBaitUntiesTheRig", BoxNow(LK_TUBE_N, RK_TEXAS_RIG), {KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT},
     BoxNow(LK_SPINNER_BAIT_A, RK_UNWEIGHTED_RIG), TackleBoxMenu::ROW_LURE},
    // Spinning 2 to bait-casting 8 takes the bait-casting reel 7; on to
    // 10, and back round to 2 with the spinning reel 2 again.
    {"RodIntoTheOtherFamilyTakesItsReel", BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), {KEY_DOWN, KEY_DOWN, KEY_RIGHT},
     BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB), TackleBoxMenu::ROW_ROD},
    {"RodWrapsBackToSpinning", BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), {KEY_UP, KEY_UP, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT},
     BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG), TackleBoxMenu::ROW_ROD},
    // One reel per family owned: the reel row has nothing else to offer.
    {"ReelStaysInTheRodsFamily", BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB),
     {KEY_UP, KEY_RIGHT, KEY_LEFT, KEY_LEFT}, BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_12LB),
     TackleBoxMenu::ROW_REEL},
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class TackleBoxMenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(TackleBoxMenuTest, KeysStepTheChoiceThroughTheBox) {
  const MenuCase& c = GetParam();
  const TackleBoxTable box = MenuBox();
  TackleBoxMenu menu(box, c.start);
  for (MenuKey k : c.keys) ASSERT_EQ(menu.Step(MenuPress(k)), TackleBoxMenu::MENU_GOING);
  EXPECT_EQ(menu.GetCursor(), c.cursor);
  const NowTackle& got = menu.GetChoice();
  EXPECT_EQ(got.m_nLure, c.expect.m_nLure);
  EXPECT_EQ(got.m_nRig, c.expect.m_nRig);
  EXPECT_EQ(got.m_nRod, c.expect.m_nRod);
  EXPECT_EQ(got.m_nReel, c.expect.m_nReel);

  // The choice stands against the same box with the tournament's rules.
  GameWork* gw = GameWork::Instance();
  const TackleBoxTable keptBox = gw->m_tackleboxCache;
  const uint8_t keptRule = gw->m_bUseMyTackle;
  gw->m_tackleboxCache = box;
  gw->m_bUseMyTackle = 1;
  NowTackle checked = got;
  EXPECT_TRUE(checked.CheckNowTackle());
  EXPECT_TRUE(checked == got);
  gw->m_tackleboxCache = keptBox;
  gw->m_bUseMyTackle = keptRule;
}

INSTANTIATE_TEST_SUITE_P(Rows, TackleBoxMenuTest, ::testing::ValuesIn(kMenuCases),
                         [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// KEY_OK and cancel end the menu whatever else is pressed with them, KEY_OK first;
// the choice made before stays.
TEST(TackleBoxMenuTest, OkAndCancelEndIt) {
  TackleBoxMenu menu(MenuBox(), BoxNow(LK_VIBRATION_N, RK_UNWEIGHTED_RIG));
  menu.Step(MenuPress(KEY_RIGHT));
  CtrlMenuKey both = MenuPress(KEY_OK);
  both.m_bCancelKey = 1;
  both.m_bRightKey = 1;
  EXPECT_EQ(menu.Step(both), TackleBoxMenu::MENU_OK);
  EXPECT_EQ(menu.GetChoice().m_nLure, LK_VIBRATION_A);
  EXPECT_EQ(menu.Step(MenuPress(KEY_CANCEL)), TackleBoxMenu::MENU_CANCEL);
}

// The rows as the screen writes them: eight characters at most.
TEST(TackleBoxMenuTest, RowTexts) {
  const TackleBoxMenu menu(MenuBox(), BoxNow(LK_TUBE_A, RK_CAROLINA_RIG, ROD_BAITCASTING_LONGINUS, REEL_BAITCASTING_16LB));
  const char* const expect[TackleBoxMenu::ROW_MAX] = {"23 A", "CAROLINA", "11", "9"};
  for (int i = 0; i < TackleBoxMenu::ROW_MAX; ++i) {
    char text[9];
    menu.RowText(static_cast<TackleBoxMenu::ROW>(i), text, sizeof text);
    EXPECT_STREQ(text, expect[i]) << TackleBoxMenu::RowLabel(static_cast<TackleBoxMenu::ROW>(i));
  }
}

// The pad's triggered bits become the menu's keys.
TEST(TackleBoxMenuTest, PadBitsBecomeKeys) {
  const CtrlMenuKey k = TackleBoxMenuKeys(0x1000 | 0x8000 | 0x0020);
  EXPECT_EQ(k.m_bUpKey, 1);
  EXPECT_EQ(k.m_bLeftKey, 1);
  EXPECT_EQ(k.m_bOkKey, 1);
  EXPECT_EQ(k.m_bDownKey + k.m_bRightKey + k.m_bCancelKey, 0);
  EXPECT_EQ(TackleBoxMenuKeys(0x4000 | 0x2000 | 0x0040).m_bCancelKey, 1);
}

}  // namespace

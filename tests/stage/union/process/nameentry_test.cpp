// The software keyboard and the name entry over the generated name-entry
// chunk: cursor wrap and jumps, keys and shortcuts, the lock, the fades,
// typing, moving, deleting with their sounds, the default name, the
// eight-character end, cancelling and restarting, and a golden picture of
// a name being typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "lib/ui2dpictures.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/process/fadealphaproc.h"
#include "stage/union/process/keyboardproc.h"
#include "stage/union/process/nameentryproc.h"
#include "stage/union/ui2d_testutil.h"
#include "system/camera.h"
#include "system/controllerinterface.h"
#include "system/multisurfaceframe.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

using ui2d::ProcessRoot;

constexpr uint32_t kCircle = 0x0020, kCross = 0x0040, kTriangle = 0x0010, kStart = 0x0800;
constexpr uint32_t kL1 = 0x0004, kR1 = 0x0008;
constexpr uint32_t kUp = 0x1000, kDown = 0x4000, kLeft = 0x8000, kRight = 0x2000;

class NameEntry : public ui2d::DiscStage {
 protected:
  void SetUp() override {
    ui2d::DiscStage::SetUp();
    GameWork::Instance()->Reset();
    InsertDiscWithArchive({{"NAMEENTJ.CHK", tools::NameEntryChunk()}});
    cl = LoadChunk("NAMEENTJ.CHK", 29, g_aNAMEENTChunkLabel);
    Pad(0, 0);
  }
  // The pad of player 1 for the next walk: newly pressed and repeat masks.
  static void Pad(uint32_t trigger, uint32_t repeat) {
    ControllerEx* pad = GetController(CONID_PLAYER1);
    pad->m_nTriggerButton = trigger;
    pad->m_nRepeatButton = repeat;
  }
  // One frame with these buttons, then none.
  static void Press(uint32_t trigger, uint32_t repeat = 0) {
    Pad(trigger, repeat);
    ProcessRoot::Walk();
    Pad(0, 0);
  }
  NameEntryProc* Start() {
    NameEntryProc* ne = NameEntryProc::Create(Process::GetRootProcess(), nullptr, cl, true);
    for (int i = 0; i < 200 && ne->GetStep() != NAMEENTM_IDLE; ++i) ProcessRoot::Walk();
    EXPECT_EQ(ne->GetStep(), NAMEENTM_IDLE);
    for (int i = 0; i < 100 && ne->GetKeyboard()->GetStep() != KEYBOARD_IDLE; ++i) ProcessRoot::Walk();
    EXPECT_EQ(ne->GetKeyboard()->GetStep(), KEYBOARD_IDLE);
    return ne;
  }
  // Moves the keyboard cursor to (x, y) from where it is, then presses
  // circle.
  static void Type(NameEntryProc* ne, int x, int y) {
    KeyboardProc* kb = ne->GetKeyboard();
    for (int i = 0; i < 20 && kb->GetKeyPos().x != x; ++i) Press(0, kb->GetKeyPos().x < x ? kRight : kLeft);
    for (int i = 0; i < 20 && kb->GetKeyPos().y != y; ++i) Press(0, kb->GetKeyPos().y < y ? kDown : kUp);
    Press(kCircle);
  }
  ChunkLoad* cl = nullptr;
};

TEST_F(NameEntry, KeyboardCursorKeysAndShortcuts) {
  KeyboardProc* kb = KeyboardProc::Create(Process::GetRootProcess(), &stage.root(), cl, true);
  Process::SendMessage(kb);
  ASSERT_NE(kb->GetKeyPlates(), nullptr);
  EXPECT_EQ(kb->GetKeyPlates()->GetMSF()->GetNumObject(), 84u);
  // Cell (2, 1) stands 66 right and 38 down of cell (0, 0).
  const MultiSurfaceFrame* plates = kb->GetKeyPlates()->GetMSF();
  const MultiSurfaceFrame::OBJECTINFO* c00 = const_cast<MultiSurfaceFrame*>(plates)->GetObjectInfo(0);
  const MultiSurfaceFrame::OBJECTINFO* c21 = const_cast<MultiSurfaceFrame*>(plates)->GetObjectInfo(16);
  EXPECT_FLOAT_EQ(c21->m_pos.x - c00->m_pos.x, 66);
  EXPECT_FLOAT_EQ(c21->m_pos.y - c00->m_pos.y, 38);

  struct Case {
    POINT2DI from;
    uint32_t repeat;
    POINT2DI to;
  } cases[] = {
      {{0, 0}, kUp, {0, 5}},        {{0, 0}, kLeft, {13, 0}},   {{13, 5}, kRight, {0, 5}},
      {{13, 5}, kDown, {13, 0}},    {{0, 0}, kUp | kLeft, {13, 5}}, {{4, 2}, kUp | kDown, {4, 2}},
  };
  for (const Case& c : cases) {
    kb->FadeInKeyboard();
    auto step = [&](uint32_t repeat) {
      Pad(0, repeat);
      kb->MoveCursor();
      Pad(0, 0);
    };
    for (int i = 0; i < c.from.x; ++i) step(kRight);
    for (int i = 0; i < c.from.y; ++i) step(kDown);
    ASSERT_EQ(kb->GetKeyPos().x, c.from.x);
    Pad(0, c.repeat);
    const POINT2DI to = kb->MoveCursor();
    EXPECT_EQ(to.x, c.to.x) << c.from.x << "," << c.from.y << " by " << c.repeat;
    EXPECT_EQ(to.y, c.to.y) << c.from.x << "," << c.from.y << " by " << c.repeat;
    Pad(0, 0);
  }
  EXPECT_EQ(KeyboardProc::GetSelectString({13, 5}), KEYEX_END);
  EXPECT_EQ(KeyboardProc::GetSelectString({13, 4}), ' ');
  EXPECT_EQ(KeyboardProc::GetSelectString({14, 0}), KEYEX_NULL);
  struct Shortcut {
    uint32_t trigger;
    int8_t key;
  } shortcuts[] = {{kCross, KEYEX_BS},       {kR1, KEYEX_RIGHT},          {kL1, KEYEX_LEFT},
                   {kStart, KEYEX_GOEND},    {kTriangle, KEYEX_BACK},     {kTriangle | kStart, KEYEX_BACK},
                   {kStart | kL1, KEYEX_GOEND}, {0x0100, KEYEX_NULL}};
  for (const Shortcut& s : shortcuts) {
    Pad(s.trigger, 0);
    EXPECT_EQ(kb->GetShortCutKey(), s.key) << s.trigger;
  }
  Pad(kCircle | kCross, kRight);
  kb->EnableKeyLock(true);
  EXPECT_EQ(kb->GetKey(), 0);
  EXPECT_EQ(kb->GetShortCutKey(), KEYEX_NULL);
  const POINT2DI held = kb->GetKeyPos();
  EXPECT_EQ(kb->MoveCursor().x, held.x);
  kb->EnableKeyLock(false);
  Pad(0, 0);
}

TEST_F(NameEntry, KeyboardFadesAndJumpsToEnd) {
  KeyboardProc* kb = KeyboardProc::Create(Process::GetRootProcess(), &stage.root(), cl, false);
  Process::SendMessage(kb);
  kb->FadeInKeyboard();
  int frames = 0;
  for (; frames < 200 && kb->GetStep() != KEYBOARD_IDLE; ++frames) ProcessRoot::Walk();
  EXPECT_EQ(frames, 35 + 15) << "the box unfolds, then the keys fade in over 0.5 s";
  kb->SetKeyEND();
  ProcessRoot::Walk();
  EXPECT_EQ(kb->GetKeyPos().x, 13);
  EXPECT_EQ(kb->GetKeyPos().y, 5);
  EXPECT_EQ(kb->GetLastSound(), 0x1001);
  EXPECT_TRUE(kb->GetHighlights()->GetMSF()->GetObjectInfo(83)->m_bEnable);
  EXPECT_FALSE(kb->GetHighlights()->GetMSF()->GetObjectInfo(0)->m_bEnable);
  kb->FadeOutKeyboard();
  for (frames = 0; frames < 200 && !kb->IsEndKeyboard(); ++frames) ProcessRoot::Walk();
  // 0.2 s of fade (its end seen the frame after), then 35 frames of folding.
  EXPECT_EQ(frames, 6 + 1 + 35);
  // The next fade in is 0.5 s again.
  kb->FadeInKeyboard();
  for (frames = 0; frames < 200 && kb->GetStep() != KEYBOARD_IDLE; ++frames) ProcessRoot::Walk();
  EXPECT_EQ(frames, 35 + 15);
}

TEST_F(NameEntry, TypingMovingAndDeleting) {
  NameEntryProc* ne = Start();
  EXPECT_EQ(ne->GetGlyphs(7)->GetMSF()->GetNumObject(), 79u);
  Type(ne, 0, 0);  // A
  Type(ne, 1, 0);  // B
  Press(kL1);
  Type(ne, 3, 0);  // D over the B
  EXPECT_STREQ(ne->GetPlayerName(), "AD");
  EXPECT_EQ(ne->GetPutNamePos(), 2);
  // The glyph of D (cell 3) shows at position 1, the cursor under 2.
  EXPECT_TRUE(ne->GetGlyphs(1)->GetMSF()->GetObjectInfo(3)->m_bEnable);
  EXPECT_FALSE(ne->GetGlyphs(1)->GetMSF()->GetObjectInfo(1)->m_bEnable);
  EXPECT_FLOAT_EQ(ne->GetCursor()->GetMSF()->GetPosition(0)->x, 219);

  // A, B, D, left, delete (the cross alone): AD with the cursor after A.
  ne->StartNameEntry();
  for (int i = 0; i < 200 && ne->GetStep() != NAMEENTM_IDLE; ++i) ProcessRoot::Walk();
  Type(ne, 0, 0);
  Type(ne, 1, 0);
  Type(ne, 3, 0);
  Press(kL1);
  Press(kCross);
  EXPECT_STREQ(ne->GetPlayerName(), "AD");
  EXPECT_EQ(ne->GetPutNamePos(), 1);
  EXPECT_EQ(ne->GetLastSound(), 0x103E);
  // Deleting through the BS cell and circle sounds as a key.
  Press(kR1);
  Type(ne, 13, 0);
  EXPECT_STREQ(ne->GetPlayerName(), "A");
  EXPECT_EQ(ne->GetLastSound(), 0x1000);
  // A space shows no glyph; after a delete the row shows glyph 78 there.
  Type(ne, 13, 4);
  Type(ne, 0, 0);
  EXPECT_STREQ(ne->GetPlayerName(), "A A");
  EXPECT_FALSE(ne->GetGlyphs(1)->GetMSF()->GetObjectInfo(NameEntryProc::kSpaceGlyph)->m_bEnable);
  Press(kCross);
  EXPECT_TRUE(ne->GetGlyphs(1)->GetMSF()->GetObjectInfo(NameEntryProc::kSpaceGlyph)->m_bEnable);
}

TEST_F(NameEntry, EightCharactersThenOnlyDeleting) {
  NameEntryProc* ne = Start();
  for (int i = 0; i < 8; ++i) Type(ne, i, 1);
  EXPECT_STREQ(ne->GetPlayerName(), "NOPQRSTU");
  EXPECT_FALSE(ne->GetCursor()->GetMSF()->IsEnabled());
  ProcessRoot::Walk();  // the keyboard takes its jump at its next step
  EXPECT_EQ(ne->GetKeyboard()->GetKeyPos().x, 13);
  EXPECT_EQ(ne->GetKeyboard()->GetKeyPos().y, 5);
  Type(ne, 0, 0);
  EXPECT_STREQ(ne->GetPlayerName(), "NOPQRSTU");
  Press(kCross);
  EXPECT_STREQ(ne->GetPlayerName(), "NOPQRST");
  EXPECT_TRUE(ne->GetCursor()->GetMSF()->IsEnabled());
  ne->SetName1(8, 'X');
  ne->SetName1(-1, 'X');
  EXPECT_STREQ(ne->GetPlayerName(), "NOPQRST");
}

TEST_F(NameEntry, AnEmptyNameTakesTheDefaultThenDecides) {
  GameWork::Instance()->SetPlayerCharactor(CHAR_03, PLAYER_1);
  NameEntryProc* ne = Start();
  Press(kStart);
  ProcessRoot::Walk();
  Press(kCircle);
  EXPECT_STREQ(ne->GetPlayerName(), "PLAYER3");
  EXPECT_EQ(ne->GetPutNamePos(), 7);
  EXPECT_EQ(ne->GetStep(), NAMEENTM_IDLE);
  Press(kCircle);
  EXPECT_EQ(ne->GetLastSound(), 0x1000);
  EXPECT_TRUE(ne->GetKeyboard()->IsKeyLocked());
  for (int i = 0; i < 5 && !ne->IsEndNameEntry(); ++i) ProcessRoot::Walk();
  EXPECT_TRUE(ne->IsEndNameEntry());
  EXPECT_FALSE(ne->IsCancelNameEntry());
  EXPECT_STREQ(ne->GetPlayerName(), "PLAYER3");

  // A restart clears the decision as well as the name.
  ne->GetKeyboard()->EnableKeyLock(false);
  ne->StartNameEntry();
  for (int i = 0; i < 200 && ne->GetStep() != NAMEENTM_IDLE; ++i) ProcessRoot::Walk();
  ProcessRoot::Walk(3);
  EXPECT_EQ(ne->GetStep(), NAMEENTM_IDLE);
  EXPECT_STREQ(ne->GetPlayerName(), "");
}

TEST_F(NameEntry, CancelFoldsAwayAndRestarts) {
  NameEntryProc* ne = Start();
  Type(ne, 2, 0);
  Press(kTriangle);
  EXPECT_EQ(ne->GetStep(), NAMEENTM_FADEOUT);
  EXPECT_EQ(ne->GetLastSound(), 0x103E);
  for (int i = 0; i < 300 && !ne->IsEndNameEntry(); ++i) ProcessRoot::Walk();
  EXPECT_TRUE(ne->IsEndNameEntry());
  EXPECT_TRUE(ne->IsCancelNameEntry());
  EXPECT_EQ(ne->GetCamera()->m_bEnabled, 0);
  ne->StartNameEntry();
  EXPECT_EQ(ne->GetCamera()->m_bEnabled, 1);
  EXPECT_FALSE(ne->IsCancelNameEntry());
  EXPECT_STREQ(ne->GetPlayerName(), "");
  for (int i = 0; i < 200 && ne->GetStep() != NAMEENTM_IDLE; ++i) ProcessRoot::Walk();
  EXPECT_EQ(ne->GetStep(), NAMEENTM_IDLE);
}

TEST_F(NameEntry, GoldenMidTyping) {
  NameEntryProc* ne = Start();
  Type(ne, 7, 2);   // h
  Type(ne, 4, 2);   // e
  Type(ne, 11, 3);  // y
  Type(ne, 3, 5);   // 0
  Press(0, kUp);
  EXPECT_STREQ(ne->GetPlayerName(), "hey0");
  EXPECT_TRUE(golden::MatchesPicture(stage.Draw({ne->GetCamera()}), "2d/name_entry.png"));
}

}  // namespace

namespace {

TEST_F(NameEntry, DestroyedWithItsTreeGivesEverythingBack) {
  // A holder process deleted with its subtree, as a scene's root is.
  auto* holder = new Process;
  holder->Create(Process::GetRootProcess(), PRI_NORMAL, PP_TAIL);
  const std::size_t before = Heap::InUse();
  NameEntryProc::Create(holder, nullptr, cl, true);
  ProcessRoot::Walk(3);
  delete holder->GetChild();
  EXPECT_EQ(Heap::InUse(), before);
}

}  // namespace

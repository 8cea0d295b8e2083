// The hidden button command: presses matched as whole newly-pressed words,
// the tolerance of wrong presses, checking off, restarts, the 16-mask table
// and the home scene's own sequence, which cannot be completed.
#include "stage/union/process/secretcommandproc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system/heap.h"
#include "system_davi/controllerex.h"

namespace {

// Steps a SecretCommandProc by hand: a word of newly pressed buttons goes onto player 1's
// controller, Entry runs once, and the checks read the process's public fields. Frame is that
// single step; Recognise plays a list of presses through a fresh process and reports where it
// ended. Checking starts switched off, so a test that expects matches sets m_bCheckEnable first.
// The last test attaches the process to a parent instead and checks what the factory stored.
constexpr uint32_t kEnd = SecretCommandProc::kTerminator;
constexpr uint32_t kPadUp = 0x1000, kPadDown = 0x4000, kPadCircle = 0x20, kPadCross = 0x40, kPadL1 = 0x4;

// One frame with `trigger` newly pressed on player 1's pad (0: none).
void Frame(SecretCommandProc* p, uint32_t trigger) {
  GetController(CONID_PLAYER1)->m_nTriggerButton = trigger;
  p->Entry();
  // The controller outlives the process under test, so a press left here would still be set for
  // whatever reads it next.
  GetController(CONID_PLAYER1)->m_nTriggerButton = 0;
}

// The state after the last frame: index counts the entries matched since the last restart, and
// wrong the presses that missed since then.
struct Outcome {
  bool ok;
  int index;
  uint32_t wrong;
};

Outcome Recognise(const std::vector<uint32_t>& list, uint32_t tolerance,
            const std::vector<uint32_t>& presses) {
  SecretCommandProc p(CONID_PLAYER1, list.data(), tolerance);
  p.m_bCheckEnable = 1;
  for (uint32_t t : presses) Frame(&p, t);
  // Without this empty frame, a list ending in a restart would report the old index and count
  // instead of 0 and 0.
  Frame(&p, 0);  // a restart takes effect on the next frame
  return {p.m_bCommandOK != 0, p.m_nCommanIndex, p.m_nCommandCtr};
}

TEST(SecretCommand, EdgeCasesByTable) {
  // The third entry is the single word 0x1020, so up and circle must arrive in the same frame. Up
  // alone there is a miss: at tolerance 0 it restarts, and the circle after it then misses the
  // first entry too.
  const std::vector<uint32_t> seq = {kPadUp, kPadDown, kPadUp | kPadCircle, kPadCross, kEnd};
  struct Case {
    const char* what;
    uint32_t tolerance;
    std::vector<uint32_t> presses;
    Outcome want;
  } cases[] = {
      {"the whole sequence", 0, {kPadUp, kPadDown, kPadUp | kPadCircle, kPadCross}, {true, 4, 0}},
      {"frames without a press never count", 0, {kPadUp, 0, 0, kPadDown, 0, kPadUp | kPadCircle, 0, kPadCross}, {true, 4, 0}},
      {"a chord matches only an entry with both bits", 0, {kPadUp, kPadDown, kPadUp, kPadCircle}, {false, 0, 0}},
      {"a chord where one button is due is a wrong press", 0, {kPadUp, kPadDown | kPadL1}, {false, 0, 0}},
      {"tolerance 0: a wrong press restarts; it is not tried as the first entry", 0,
       {kPadUp, kPadDown, kPadUp}, {false, 0, 0}},
      {"tolerance 0: after the restart the next press is", 0,
       {kPadUp, kPadCross, kPadUp, kPadDown, kPadUp | kPadCircle, kPadCross}, {true, 4, 0}},
      {"tolerance 2: wrong presses keep the position", 2, {kPadUp, kPadCross, kPadCross, kPadDown}, {false, 2, 2}},
      {"tolerance 2: correct presses do not clear the count", 2,
       {kPadUp, kPadCross, kPadDown, kPadCross, kPadUp | kPadCircle, kPadCross}, {true, 4, 2}},
      {"tolerance 2: the third wrong press restarts", 2, {kPadUp, kPadCross, kPadCross, kPadCross}, {false, 0, 0}},
      {"tolerance 2: the restart counts afresh", 2,
       {kPadUp, kPadCross, kPadCross, kPadCross, kPadUp, kPadCross, kPadDown, kPadUp | kPadCircle, kPadCross}, {true, 4, 1}},
      {"done: further presses are ignored", 0, {kPadUp, kPadDown, kPadUp | kPadCircle, kPadCross, kPadL1, kPadUp}, {true, 4, 0}},
  };
  for (const Case& c : cases) {
    const Outcome o = Recognise(seq, c.tolerance, c.presses);
    EXPECT_EQ(o.ok, c.want.ok) << c.what;
    EXPECT_EQ(o.index, c.want.index) << c.what;
    EXPECT_EQ(o.wrong, c.want.wrong) << c.what;
  }
}

TEST(SecretCommand, CheckingOffNeitherMatchesNorCounts) {
  const std::vector<uint32_t> seq = {kPadUp, kPadDown, kEnd};
  // With a tolerance of 1, the two crosses below would be one miss too many if they were counted
  // while checking is off.
  SecretCommandProc p(CONID_PLAYER1, seq.data(), 1);
  Frame(&p, kPadUp);
  Frame(&p, kPadCross);
  Frame(&p, kPadCross);
  EXPECT_EQ(p.m_nCommanIndex, 0);
  EXPECT_EQ(p.m_nCommandCtr, 0u);
  p.m_bCheckEnable = 1;
  Frame(&p, kPadUp);
  Frame(&p, kPadDown);
  EXPECT_TRUE(p.m_bCommandOK);
  EXPECT_EQ(p.m_nState, SecretCommandProc::STATE_IDLE);

  // A new list restarts the recognition and clears the flag.
  const std::vector<uint32_t> other = {kPadCircle, kEnd};
  p.SetCommandList(other.data());
  EXPECT_FALSE(p.m_bCommandOK);
  EXPECT_EQ(p.m_nState, SecretCommandProc::STATE_INIT);
  // Up was the first entry of the old list, so this press also shows that the old table is no
  // longer matched.
  Frame(&p, kPadUp);
  EXPECT_FALSE(p.m_bCommandOK);
  Frame(&p, kPadCircle);
  EXPECT_TRUE(p.m_bCommandOK);
}

TEST(SecretCommand, TheTableHoldsSixteenMasksAndNeverMore) {
  // 16 masks fill the table; 20 without a terminator (as a list may lack
  // one) are cut after 16, and the terminator follows.
  std::vector<uint32_t> sixteen, twenty;
  for (uint32_t i = 0; i < 16; ++i) sixteen.push_back(1u << (i % 16));
  sixteen.push_back(kEnd);
  // The masks run from 0x10 to 0x23. None is 0, which matters because a frame with word 0 is not
  // compared and could not advance the index.
  for (uint32_t i = 0; i < 20; ++i) twenty.push_back(0x10u + i);
  for (const std::vector<uint32_t>* list : {&sixteen, &twenty}) {
    SecretCommandProc p(CONID_PLAYER1, list->data(), 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.m_nCommandListTable[i], (*list)[i]) << i;
    EXPECT_EQ(p.m_nCommandListTable[16], kEnd);
    p.m_bCheckEnable = 1;
    // For the longer list only the first 16 words are pressed, and that completes it: the four cut
    // words are not waited for.
    for (int i = 0; i < 16; ++i) Frame(&p, (*list)[i]);
    EXPECT_TRUE(p.m_bCommandOK);
    EXPECT_EQ(p.m_nCommanIndex, 16);
  }
}

TEST(SecretCommand, ALoneTerminatorOrNoListNeverCompletes) {
  const uint32_t lone[] = {kEnd};
  // The cast gives both elements the same pointer type; a bare nullptr would stop the list's type
  // from being deduced.
  for (const uint32_t* list : {lone, static_cast<const uint32_t*>(nullptr)}) {
    SecretCommandProc p(CONID_PLAYER1, list, 0);
    p.m_bCheckEnable = 1;
    for (uint32_t t : {kPadUp, kPadDown, 0xFFFFu, kPadCircle}) Frame(&p, t);
    EXPECT_FALSE(p.m_bCommandOK);
    EXPECT_EQ(p.m_nCommanIndex, 0);
  }
}

TEST(SecretCommand, TheHomeSequenceStopsAtItsNinthEntry) {
  // Its ninth entry is 0, and a frame with no new press is never compared;
  // its tenth and eleventh (0x1, and 0xbeeceebc, which is no pad mask) are
  // never reached. The eleven words are copied, then the terminator.
  const uint32_t* home = SecretCommandProc::s_anORVANECommandTable;
  SecretCommandProc p(CONID_PLAYER1, home, 0);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(p.m_nCommandListTable[i], home[i]) << i;
  EXPECT_EQ(p.m_nCommandListTable[11], kEnd);
  p.m_bCheckEnable = 1;
  for (int i = 0; i < 8; ++i) Frame(&p, home[i]);
  EXPECT_EQ(p.m_nCommanIndex, 8);
  // The 0 leaves the index at 8 although it equals the entry due. The 0x1 then misses, and at
  // tolerance 0 that restarts the sequence, so the check below is an upper bound and not an exact
  // index.
  for (uint32_t t : {0u, 0x1u, 0xFFFFu, 0x2791u}) Frame(&p, t);
  EXPECT_FALSE(p.m_bCommandOK);
  EXPECT_LE(p.m_nCommanIndex, 8);
}

TEST(SecretCommand, TheFactoryCreatesItUnderItsParent) {
  Process::Init();
  auto* parent = new Process;
  parent->Create(nullptr, PRI_NORMAL, PP_TAIL);
  const uint32_t seq[] = {kPadUp, kEnd};
  SecretCommandProc* p = SecretCommandProc::CreateSecretCommandProc(parent, CONID_PLAYER2, seq, 3);
  EXPECT_EQ(p->GetParent(), parent);
  EXPECT_EQ(p->GetPriority(), PRI_NORMAL);
  EXPECT_EQ(p->m_nControllerNo, CONID_PLAYER2);
  // Despite its name, this field holds the number of wrong presses tolerated, the factory's last
  // argument.
  EXPECT_EQ(p->m_nCommandLimitTime, 3u);
  EXPECT_FALSE(p->m_bCheckEnable);
  EXPECT_STREQ(p->GetProcessName(), "SecretCommandProc");
  // Teardown follows the last read of p and parent; the test deletes neither itself.
  Process::ShutDown();
  Process::Clear();
  Heap::Clear();
}

}  // namespace

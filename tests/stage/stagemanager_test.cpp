// The stage manager's visit of one stage: the five phases, what a success
// hands on within the same pass, and the system idle step after every pass;
// and the stage number, which admits only stages.
#include "system/stagemanager.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "system/core.h"

namespace {

// The calls of a visit in order, "+" or "-" for their result, and "|" for
// each system idle step that ran in between.
std::string g_log;
uint32_t g_idleSeen = 0;

void MarkIdleSteps() {
  for (; g_idleSeen < GetIdleStepCount(); ++g_idleSeen) {
    g_log += "| ";
  }
}

// A stage whose phases answer from a script (true when the script is used
// up) and log each call; it leaves the engine state alone (bInvoke false).
class ScriptedStage : public Stage {
 public:
  ScriptedStage(std::deque<bool> pre, std::deque<bool> enter, std::deque<bool> idle,
                std::deque<bool> leave, std::deque<bool> post)
      : Stage(TITLE_STAGE, false, false, SM_640x448_RGB32_Z16),
        m_pre(std::move(pre)),
        m_enter(std::move(enter)),
        m_idle(std::move(idle)),
        m_leave(std::move(leave)),
        m_post(std::move(post)) {}
  bool PreEnter() override { return Next("PreEnter", m_pre); }
  bool Enter() override { return Next("Enter", m_enter); }
  bool Idle() override { return Next("Idle", m_idle); }
  bool Leave() override { return Next("Leave", m_leave); }
  bool PostLeave() override { return Next("PostLeave", m_post); }

 private:
  static bool Next(const char* phase, std::deque<bool>& script) {
    MarkIdleSteps();
    bool r = true;
    if (!script.empty()) {
      r = script.front();
      script.pop_front();
    }
    g_log += std::string(phase) + (r ? "+ " : "- ");
    return r;
  }
  std::deque<bool> m_pre, m_enter, m_idle, m_leave, m_post;
};

std::string Visit(ScriptedStage* stage) {
  g_log.clear();
  g_idleSeen = GetIdleStepCount();
  StageManager::Instance()->Visit(stage);
  MarkIdleSteps();
  return g_log;
}

class StageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { StageManager::Instance()->Reset(); }
  void TearDown() override {
    StageManager::Instance()->Reset();
    Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
  }
};

TEST_F(StageManagerTest, ASuccessfulPhaseHandsOnInTheSamePass) {
  struct Case {
    const char* what;
    std::deque<bool> pre, enter, idle, leave, post;
    const char* passes;
  };
  const Case cases[] = {
      {"everything at once: Idle false leads to Leave in the same pass",
       {true},
       {true},
       {false},
       {true},
       {true},
       "PreEnter+ Enter+ Idle- Leave+ PostLeave+ | "},
      {"each phase waits a pass, Idle runs three frames",
       {false, true},
       {false, true},
       {true, true, false},
       {false, true},
       {false, true},
       "PreEnter- | PreEnter+ Enter- | Enter+ Idle+ | Idle+ | Idle- Leave- | Leave+ PostLeave- | "
       "PostLeave+ | "},
      {"Enter succeeds straight into the first frame",
       {true},
       {false, false, true},
       {true, false},
       {true},
       {true},
       "PreEnter+ Enter- | Enter- | Enter+ Idle+ | Idle- Leave+ PostLeave+ | "},
  };
  for (const Case& c : cases) {
    ScriptedStage stage(c.pre, c.enter, c.idle, c.leave, c.post);
    EXPECT_EQ(Visit(&stage), c.passes) << c.what;
    // The manager is ready for the next stage.
    EXPECT_EQ(StageManager::Instance()->GetVisitState(), VS_PREENTER) << c.what;
  }
}

TEST_F(StageManagerTest, APreEnterThatWaitsTurnsTheExitSoundBackOn) {
  StageManager* m = StageManager::Instance();
  EXPECT_TRUE(m->IsExitSoundOff());
  m->SetExitSoundOff(false);
  ScriptedStage quick({true}, {true}, {false}, {true}, {true});
  m->Visit(&quick);
  EXPECT_FALSE(m->IsExitSoundOff());

  ScriptedStage waits({false, true}, {true}, {false}, {true}, {true});
  m->Visit(&waits);
  EXPECT_TRUE(m->IsExitSoundOff());
}

TEST_F(StageManagerTest, TheConstructorNamesItselfAsTheNextStage) {
  Stage::SetStageNo(HOME_STAGE);
  ScriptedStage stage({}, {}, {}, {}, {});
  EXPECT_EQ(Stage::GetStageNo(), TITLE_STAGE);
  Stage::SetStageNo(EXITAPP_STAGE);
  EXPECT_EQ(Stage::GetStageNo(), EXITAPP_STAGE);
  Stage::SetStageNo(DEBUGSELECT_STAGE);
  EXPECT_EQ(Stage::GetStageNo(), DEBUGSELECT_STAGE);
}

TEST(StageNoDeathTest, NumbersOutsideTheStagesStop) {
  // 0x111 would be cut to 0x11 (EXITAPP_STAGE) by an 8-bit store, 256 to 0.
  for (int n : {-1, 18, 255, 256, 0x111, 100000}) {
    EXPECT_DEATH(Stage::SetStageNo(n), "stage number " + std::to_string(n) + " is not a stage")
        << n;
  }
}

}  // namespace

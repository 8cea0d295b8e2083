#include "stage/gamemenu/gamemenuload.h"

#include "stage/stage/standinsceneproc.h"
#include "system_davi/gamework.h"

namespace {
// Once per run: a plain static, outside the engine heap that is emptied
// after every stage.
bool s_bIssued = false;
SaveData::RESULT s_nResult = SaveData::RESULT_NULL;
}  // namespace

GameMenuLoadProc* GameMenuLoadProc::CreateUnder(Process* lpRoot) {
  if (s_bIssued) return nullptr;
  auto* p = new GameMenuLoadProc(lpRoot);
  p->Process::Create(lpRoot, PRI_NORMAL, PP_TAIL);
  return p;
}

bool GameMenuLoadProc::Issued() { return s_bIssued; }
SaveData::RESULT GameMenuLoadProc::Result() { return s_nResult; }

void GameMenuLoadProc::Forget() {
  s_bIssued = false;
  s_nResult = SaveData::RESULT_NULL;
}

GameMenuLoadProc::GameMenuLoadProc(Process* lpRoot) : m_lpRoot(lpRoot) { SetProcessName("GameMenuLoadProc"); }

GameMenuLoadProc::~GameMenuLoadProc() { Hold(false); }

void GameMenuLoadProc::Hold(bool bHold) {
  // Only the stand-ins run the exercise hooks, so the root is a stand-in.
  if (bHold == m_bHolding || m_lpRoot == nullptr) return;
  m_bHolding = bHold;
  static_cast<StandInSceneProc*>(m_lpRoot)->m_nHold += bHold ? 1 : -1;
}

bool GameMenuLoadProc::Start() {
  // A step still under way (none should be at the menu) is waited for.
  if (m_bStarted || !SaveData::Instance()->Start(SaveData::STEP_LOAD, kSlot)) return m_bStarted;
  m_bStarted = true;
  s_bIssued = true;
  s_nResult = SaveData::RESULT_EXEC;
  return true;
}

bool GameMenuLoadProc::OnCreate() {
  Hold(true);
  Start();
  return true;
}

bool GameMenuLoadProc::OnIdle() {
  if (!Start()) return true;
  SaveData* sd = SaveData::Instance();
  if (!sd->IsIdle()) return true;
  s_nResult = sd->GetResult();
  // The load filled the saved tables; the working copies follow them.
  if (s_nResult == SaveData::RESULT_SUCCESS) GameWork::Instance()->CopySaveDataToCache();
  Hold(false);
  DestroyProcess();
  return false;
}

/*
 * Books the win on the first OnIdle, then advances the save by one Step per call until it leaves
 * RUNNING. The root's m_nHold is raised as a save starts and lowered through Release, by the
 * save's end or the destructor, whichever comes first.
 */
#include "stage/tnmrank/rankingwinproc.h"

#include <cstdio>

#include "stage/stage/standinsceneproc.h"
#include "stage/tnmrank/rankingboard.h"
#include "system_davi/gamework.h"

RankingWinProc* RankingWinProc::Create(StandInSceneProc* lpRoot) {
  auto* p = new RankingWinProc(lpRoot);
  p->Process::Create(lpRoot, PRI_NORMAL, PP_TAIL);
  return p;
}

RankingWinProc::RankingWinProc(StandInSceneProc* lpRoot) : m_lpRoot(lpRoot) { SetProcessName("RankingWinProc"); }

RankingWinProc::~RankingWinProc() { Release(); }

void RankingWinProc::Release() {
  // The flag pairs each lowering with one raise: without it, the destructor after a finished save
  // would lower the count a second time.
  if (!m_bHolding) return;
  m_bHolding = false;
  if (m_lpRoot != nullptr) --m_lpRoot->m_nHold;
}

bool RankingWinProc::OnIdle() {
  if (!m_bStarted) {
    m_bStarted = true;
    m_bWin = RankingBoard::RecordWin(*GameWork::Instance());
    if (!m_bWin) return true;
    m_save.Start(kSaveSlot);
    if (m_lpRoot != nullptr) {
      ++m_lpRoot->m_nHold;
      m_bHolding = true;
    }
  }
  if (m_save.GetResult() != SaveRun::RUNNING) return true;
  switch (m_save.Step()) {
    case SaveRun::RUNNING:
      return true;
    case SaveRun::NO_CARD:
      std::fprintf(stderr, "ranking: the win is not saved (no memory card)\n");
      break;
    case SaveRun::FAILED:
      std::fprintf(stderr, "ranking: the win is not saved (the card refused the save)\n");
      break;
    default:
      break;
  }
  Release();
  return true;
}

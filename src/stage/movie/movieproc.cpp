/*
 * Gets one movie played and picks what follows, all within a single OnIdle. OnCreate copies the
 * kind from SystemWork; Entry plays it, sets the next stage and asks StageManager to leave, and
 * its false result makes OnIdle destroy the process.
 */
#include "stage/movie/movieproc.h"

#include "stage/stage/stage.h"
#include "stage/sysmovie/mpegmovietemplateproc.h"
#include "system/stagemanager.h"
#include "system_davi/gamework.h"

// Indexed by MOVIE_KIND, so the order must match that enum.
const char* const MovieProc::s_pszMovieFilename[SystemWork::MVK_MAX] = {
    "cdrom0:\\PIKRA\\MOVIE\\DOLBY.PSS;1",
    "cdrom0:\\PIKRA\\MOVIE\\OPENING.PSS;1",
};

MovieProc* MovieProc::Create(Process* pParentProcess) {
  auto* p = new MovieProc;
  static_cast<Process*>(p)->Create(pParentProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

MovieProc::MovieProc() : m_nMovieKind(SystemWork::MVK_OPENING) { SetProcessName("MovieProc"); }

bool MovieProc::OnCreate() {
  m_nMovieKind = SystemWork::Instance()->GetMovieKind();
  return true;
}

bool MovieProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool MovieProc::Entry() {
  if (m_nMovieKind == SystemWork::MVK_DOLBY) {
    MpegMovieTemplateProc::MoviePlay(s_pszMovieFilename[SystemWork::MVK_DOLBY], true, false);
    GameWork::Instance()->SetGameMode(OPENINGDEMO_MODE);
    GameWork::Instance()->SetEvent(EVENT_OPENINGDEMO);
    Stage::SetStageNo(MOVIE_STAGE);
    // Without this the next visit to the movie stage would play the logo again.
    SystemWork::Instance()->SetMovieKind(SystemWork::MVK_OPENING);
  } else {
    // Any other kind plays the opening, as the constructor's kind does.
    MpegMovieTemplateProc::MoviePlay(s_pszMovieFilename[SystemWork::MVK_OPENING], true, true);
    Stage::SetStageNo(TITLE_STAGE);
  }
  StageManager::Instance()->LeaveStage();
  return false;
}

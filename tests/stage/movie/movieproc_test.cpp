// The movie stage's process: which movie it asks for, whether a skip is
// allowed, and what it leaves behind for the next stage.
#include "stage/movie/movieproc.h"

#include <gtest/gtest.h>

#include <string>

#include "stage/stage/stage.h"
#include "stage/sysmovie/mpegmovietemplateproc.h"
#include "system/core.h"
#include "system/stagemanager.h"
#include "system_davi/gamework.h"
#include "system_davi/systemwork.h"

namespace {

TEST(MovieProc, PlaysTheKindSystemWorkNamesAndChoosesTheNextStage) {
  struct Case {
    SystemWork::MOVIE_KIND kind;
    const char* file;
    bool skip;
    STAGE_NO next;
    SystemWork::MOVIE_KIND kindAfter;
    GAMEMODE modeAfter;
    EVENT eventAfter;
  } cases[] = {
      // The sound-system logo may not be skipped; the stage comes back for
      // the opening, with the opening demo's mode and event.
      {SystemWork::MVK_DOLBY, "cdrom0:\\PIKRA\\MOVIE\\DOLBY.PSS;1", false, MOVIE_STAGE,
       SystemWork::MVK_OPENING, OPENINGDEMO_MODE, EVENT_OPENINGDEMO},
      // The opening may be skipped; the title follows and mode and event stay.
      {SystemWork::MVK_OPENING, "cdrom0:\\PIKRA\\MOVIE\\OPENING.PSS;1", true, TITLE_STAGE,
       SystemWork::MVK_OPENING, FREEFISHING_MODE, EVENT_AQUARIUM},
  };
  for (const Case& c : cases) {
    GameWork::Instance()->SetGameMode(FREEFISHING_MODE);
    GameWork::Instance()->SetEvent(EVENT_AQUARIUM);
    SystemWork::Instance()->SetMovieKind(c.kind);
    MpegMovieTemplateProc::ClearRequests();
    Stage::SetStageNo(HOME_STAGE);
    bActive = true;

    MovieProc p;
    EXPECT_EQ(p.m_nMovieKind, SystemWork::MVK_OPENING) << "until OnCreate";
    EXPECT_TRUE(p.OnCreate());
    EXPECT_EQ(p.m_nMovieKind, c.kind);
    EXPECT_FALSE(p.Entry()) << c.file;

    ASSERT_EQ(MpegMovieTemplateProc::GetNumRequests(), 1) << c.file;
    const MpegMovieTemplateProc::Request* r = MpegMovieTemplateProc::GetRequest(0);
    EXPECT_EQ(std::string(r->filename), c.file);
    EXPECT_TRUE(r->bSound);
    EXPECT_EQ(r->bSkip, c.skip) << c.file;
    EXPECT_EQ(Stage::GetStageNo(), c.next) << c.file;
    EXPECT_EQ(SystemWork::Instance()->GetMovieKind(), c.kindAfter) << c.file;
    EXPECT_EQ(GameWork::Instance()->m_nGameMode, c.modeAfter) << c.file;
    EXPECT_EQ(GameWork::Instance()->m_nEvent, c.eventAfter) << c.file;
    EXPECT_FALSE(bActive) << "the stage is left";
  }
  MpegMovieTemplateProc::ClearRequests();
  StageManager::Instance()->Reset();
  Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
}

}  // namespace

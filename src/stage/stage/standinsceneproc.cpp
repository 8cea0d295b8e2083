#include "stage/stage/standinsceneproc.h"

#include "stage/stage/tour.h"
#include "system/stagemanager.h"

namespace {

int s_nPictures = StandInSceneProc::kDefaultPictures;

const char* const kRootNames[EXITAPP_STAGE] = {
    "DebugSelectProc",  "GameMenuProc",        "TournamentProc", "HomeProc",    "TnmIntroProc",
    "WaterTankProc",    "CharactorSelectProc", "LogoProc",       "TitleProc",   "OpeningDemoProc",
    "MovieProc",        "UnionChunkLoadProc",  "TnmRankProc",    "ItemGetProc", "BagPtGetProc",
    "SaveAquariumProc", "ComingSoonProc",
};

}  // namespace

StandInSceneProc::StandInSceneProc(const char* name, STAGE_NO stageNo) : m_nStageNo(stageNo) {
  SetProcessName(name);
}

bool StandInSceneProc::OnIdle() {
  // The picture in which the stage is left is still drawn; after that the
  // stage's frame loop ends and the process goes with the stage.
  if (!m_bLeft && ++m_nPictures >= s_nPictures) {
    m_bLeft = true;
    Stage::SetStageNo(NextTourStage(m_nStageNo));
    StageManager::Instance()->LeaveStage();
  }
  return true;
}

const char* StandInSceneProc::RootNameOf(STAGE_NO stageNo) {
  return stageNo < EXITAPP_STAGE ? kRootNames[stageNo] : "StandInSceneProc";
}

void StandInSceneProc::SetPictures(int nPictures) { s_nPictures = nPictures < 1 ? 1 : nPictures; }

int StandInSceneProc::GetPictures() { return s_nPictures; }

#include "stage/title/titlestage.h"

#include "system/graphsetting.h"
#include "system/random.h"
#include "system_davi/gamework.h"
#include "system_davi/livewell.h"

namespace {

// The player's working tank while the demonstration holds GameWork's.
// Static storage: a stage is built in the stage manager's fixed area.
WaterTankTable s_titlePlayerTank;
bool s_bTitleDemoShown = false;

}  // namespace

TitleStage::TitleStage() : Stage(TITLE_STAGE, true, false, SM_640x448_RGB32_Z16) {}

TitleStage::~TitleStage() { RestorePlayerTank(GameWork::Instance()); }

bool TitleStage::ShowDemonstrationTank(GameWork* gw) {
  if (gw == nullptr || gw->m_nGameMode != OPENINGDEMO_MODE || s_bTitleDemoShown) return false;
  s_titlePlayerTank.CopyFrom(gw->m_watertankCache);
  // The demonstration fills seven places and leaves the other three as they
  // were: it starts from an empty tank, so no record of the player's shows
  // among the demonstration's fish.
  gw->m_watertankCache.Init();
  // The fill re-seeds the generator from the timer and draws the sizes;
  // the game's own sequence is then put back where it stood, so the game
  // that follows the title plays the same with or without the fill.
  const unsigned int state = GetRandState();
  gw->m_watertankCache.SetFullFish();
  SetRandState(state);
  s_bTitleDemoShown = true;
  return true;
}

void TitleStage::RestorePlayerTank(GameWork* gw) {
  if (gw == nullptr || !s_bTitleDemoShown) return;
  gw->m_watertankCache.CopyFrom(s_titlePlayerTank);
  s_bTitleDemoShown = false;
}

bool TitleStage::IsDemonstrationShown() { return s_bTitleDemoShown; }

bool TitleStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  ShowDemonstrationTank(GameWork::Instance());
  LoadOverlay(10);
  return true;
}

bool TitleStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(10);  // from "TITLE.OVL"
  return true;
}

bool TitleStage::Leave() {
  RestorePlayerTank(GameWork::Instance());
  return true;
}

#include "stage/gamemenu/gamemenustage.h"

#include "stage/gamemenu/gamemenuload.h"
#include "stage/gamemenu/gamemenumodeproc.h"
#include "stage/movie/ipumovieproc.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/union/classes/camerascenechunk.h"
#include "stage/union/process/camerasceneproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/graphsetting.h"
#include "system_davi/gamework.h"

namespace {
const char kMenuMovie[] = "\\PIKRA\\MOVIE\\MENU.IPU;1";

// Until the scene is built, its stand-in shows the ticker, as the
// scene does once it has loaded.
void Exercise(Process* lpRoot) {
  // The career on the card is loaded here, once a run (gamemenuload.h).
  GameMenuLoadProc::CreateUnder(lpRoot);
  StandIn2DProc::CreateUnder(lpRoot, StandIn2DProc::TICKER);
  // Triangle chooses free fishing (gamemenumodeproc.h).
  GameMenuModeProc::CreateUnder(lpRoot);
  // Camera scene: the menu's camera pans over its backdrop. The menu draws
  // nothing in 3D yet, so it is a camera of its own that only moves.
  CameraSceneProc::PlayOnOwnCameras(lpRoot, camerascene::MENU);
  // (Further screens of the menu join here.)
}

}  // namespace

GameMenuStage::GameMenuStage() : Stage(GAMEMENU_STAGE, true, false, SM_640x448_RGB32_Z16) {
  StandInSceneProc::SetExerciseHook(GAMEMENU_STAGE, Exercise);
}

GameMenuStage::~GameMenuStage() = default;

bool GameMenuStage::PreEnter() {
  if (m_nOverlayLoadStep == 0) GraphSetting::SetDBClearColor(0, 0, 81);
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 5, 17);
}

bool GameMenuStage::Enter() {
  // PreEnter has already waited for both overlays.
  GameWork::Instance()->CopySaveDataToCache();
  Process* root = CreateSceneRoot(5);  // from "GAMEMENU.OVL"
  m_pGameMenuProc = root;
  // The menu's looping image-unit movie in a sprite, as the menu scene
  // creates it.
  if (IpuMovieProc* movie = IpuMovieProc::Create(root, kMenuMovie, 128, 128)) {
    Process::SendMessage(movie);  // its sprite exists from here on
    movie->SetPosition(POINT3D(464, 64, 0));
  }
  return true;
}

bool GameMenuStage::Leave() { return true; }

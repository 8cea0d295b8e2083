#include "stage/charactorselect/charactorselectstage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/classes/camerascenechunk.h"
#include "stage/union/process/camerasceneproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/graphsetting.h"

namespace {

// The name entry, and the scene's camera operator (camerasceneproc.h): it
// drifts along the line-up once and settles back where it began. The scene
// draws nothing in 3D yet, so its camera is one of its own that only moves.
void ExerciseCharaSelect(Process* lpRoot) {
  StandIn2DProc::CreateUnder(lpRoot, StandIn2DProc::NAME_ENTRY);
  const CameraSceneProc::Settle rest{POINT3D(0.0f, 10.0f, 40.0f, 1.0f), POINT3D(0.0f, 8.0f, 0.0f, 1.0f),
                                     0.6632251f /* 38 degrees */, 20.0f};
  CameraSceneProc::PlayOnOwnOperator(lpRoot, camerascene::CHARASEL, rest);
}

}  // namespace

CharactorSelectStage::CharactorSelectStage() : Stage(CHARACTORSELECT_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the name entry, whose name goes
  // to the game state, as the scene does once it has loaded.
  StandInSceneProc::SetExerciseHook(CHARACTORSELECT_STAGE, ExerciseCharaSelect);
}

CharactorSelectStage::~CharactorSelectStage() = default;

bool CharactorSelectStage::PreEnter() {
  if (m_nOverlayLoadStep == 0) GraphSetting::SetDBClearColor(0, 0, 0);
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 4, 17);
}

bool CharactorSelectStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(4);  // from "CHARASEL.OVL"
  return true;
}

bool CharactorSelectStage::Leave() { return true; }

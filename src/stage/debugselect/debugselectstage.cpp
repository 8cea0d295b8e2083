#include "stage/debugselect/debugselectstage.h"

#include "stage/stage/standinsceneproc.h"

DebugSelectStage::DebugSelectStage()
    : Stage(DEBUGSELECT_STAGE, true, false, SM_640x448_RGB32_Z16) {}

DebugSelectStage::~DebugSelectStage() = default;

bool DebugSelectStage::Enter() {
  // DebugSelectProc is not built yet: its stand-in takes the next stage of the
  // default tour after a fixed number of pictures.
  Process* root = new StandInSceneProc("DebugSelectProc", DEBUGSELECT_STAGE);
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool DebugSelectStage::Leave() { return true; }

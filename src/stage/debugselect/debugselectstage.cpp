/*
 * Puts the debug select on screen by creating one parentless DebugSelectProc in Enter and
 * recording this stage as its creater; Leave has nothing to undo.
 */
#include "stage/debugselect/debugselectstage.h"

#include "stage/debugselect/debugselectproc.h"

DebugSelectStage::DebugSelectStage()
    : Stage(DEBUGSELECT_STAGE, true, false, SM_640x448_RGB32_Z16) {}

DebugSelectStage::~DebugSelectStage() = default;

bool DebugSelectStage::Enter() {
  Process* root = new DebugSelectProc;
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool DebugSelectStage::Leave() { return true; }

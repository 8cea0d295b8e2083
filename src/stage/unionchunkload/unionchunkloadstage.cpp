/*
 * Requests overlay 13 before entry, then holds back the scene root, made with the same number,
 * until the overlay block reports ready.
 */
#include "stage/unionchunkload/unionchunkloadstage.h"

#include "system/graphsetting.h"
#include "system_davi/gamework.h"
#include "system_davi/systemwork.h"

UnionChunkLoadStage::UnionChunkLoadStage()
    : Stage(UNIONCHUNKLOAD_STAGE, true, false, SM_640x224_RGB32_Z24) {}

UnionChunkLoadStage::~UnionChunkLoadStage() = default;

bool UnionChunkLoadStage::PreEnter() {
  // Both singletons exist before the first scene runs.
  SystemWork::Instance();
  GameWork::Instance();
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(13);
  return true;
}

bool UnionChunkLoadStage::Enter() {
  // Until the block is ready this returns false with nothing created, so a repeated call starts
  // clean.
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(13);  // from "UNICL.OVL"
  return true;
}

bool UnionChunkLoadStage::Leave() { return true; }

#pragma once
// The scenes' camera paths, "CAMSCENE.CHK": one named block per scene use,
// each a camera-scene table (docs/cameras.md) in the form its player
// reads. Shared by the scenes that play them and the generator that writes
// them, so the two cannot drift.
//
//   0 "CSMENU"   fixed keys  the game menu: a slow pan over its backdrop
//   1 "CSHOME"   fixed keys  the home: a turn around the home set
//   2 "CSHOMEZ"  with roll   the home's bank camera: the same turn, rolling
//   3 "CSCHARA"  fixed keys  the character select: a drift along the line-up
//   4 "CSRANK"   fixed keys  the ranking: a sweep round the trophy
//   5 "CSTANK"   fixed keys  the water tank: a push in through the water
//
// A table is checked (CheckCameraScene) before it is handed out: a missing
// or damaged one is never played; its scene keeps its fixed camera and the
// finder prints one warning line.
#include <cstddef>

#include "stage/union/classes/chunkload.h"
#include "system/camerascenecheck.h"

namespace camerascene {

inline constexpr const char* kChunkFile = "CAMSCENE.CHK";
enum SCENE : int { MENU = 0, HOME, HOME_ROLL, CHARASEL, RANKING, TANK, kNumLabels };
inline constexpr CHUNKLABEL kLabels[kNumLabels] = {
    {"CSMENU", CT_BIN}, {"CSHOME", CT_BIN}, {"CSHOMEZ", CT_BIN},
    {"CSCHARA", CT_BIN}, {"CSRANK", CT_BIN}, {"CSTANK", CT_BIN},
};
// The form each table is written and read in.
inline constexpr CAMERASCENE_FORM kForms[kNumLabels] = {CSF_FIXED, CSF_FIXED, CSF_ROLL,
                                                      CSF_FIXED, CSF_FIXED, CSF_FIXED};

// Scene `nScene`'s table from a linked loader when it passes the check;
// null otherwise (a scene number out of range, a missing block, a refused
// table), after one warning line on stderr naming the block and the fault.
// The check's result goes to *lpCheck when given.
void* FindCameraScene(const ChunkLoad& load, int nScene, CameraSceneCheck* lpCheck = nullptr);

// The loader of kChunkFile with the label list above. Unlike a plain
// ChunkLoad, a file that cannot be read does not stop the program: the
// camera paths only move cameras that have a fixed pose of their own, so
// the load fails (one warning line naming the file and the fault) and
// every label stays missing.
class CameraSceneLoad : public ChunkLoad {
 public:
  enum STATE : uint8_t { LOADING = 0, READY, FAILED };
  CameraSceneLoad();
  // One step of the load; READY once the labels are linked.
  STATE Step();

 private:
  STATE m_nState = LOADING;
};

}  // namespace camerascene

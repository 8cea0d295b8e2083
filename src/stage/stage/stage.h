#pragma once
// A stage is the shell of one scene: its constructor sets up the per-stage
// engine state (InitGame), its phases load the scene's code from one or two
// overlay files into the fixed overlay regions and create the scene's root
// process, and its destructor tears the engine state down again (ExitGame).
// The stage manager drives every stage through PreEnter, Enter, Idle, Leave
// and PostLeave (stagemanager.h).
//
// Overlay loading never blocks: LoadOverlay opens the file, and
// IsOverlayBlockReady, polled by the stage's phases, reads it to its region,
// checks it and initialises it. A file that is missing, cannot be read, is
// too large for its region or carries a header that does not fit its region
// stops the program with a message naming the file: the scene could not run.
#include <cstdint>

#include "system/graphsetting.h"
#include "system/heap.h"

class Process;

class CdvdFile;

enum STAGE_NO : uint8_t {
  DEBUGSELECT_STAGE = 0,
  GAMEMENU_STAGE,
  TOURNAMENT_STAGE,
  HOME_STAGE,
  TNMINTRO_STAGE,
  WATERTANK_STAGE,
  CHARACTORSELECT_STAGE,
  LOGO_STAGE,
  TITLE_STAGE,
  OPENINGDEMO_STAGE,
  MOVIE_STAGE,
  UNIONCHUNKLOAD_STAGE,
  TNMRANK_STAGE,
  ITEMGET_STAGE,
  BAGPTGET_STAGE,
  SAVEAQUARIUM_STAGE,
  COMINGSOON_STAGE,
  EXITAPP_STAGE,
};

// The stage's name without the suffix ("UNIONCHUNKLOAD"), for messages;
// "?" for a number that is not a stage.
const char* StageName(int nStageNo);

enum LOAD_OVL_STATE : uint8_t { LOS_WAITOPEN = 0, LOS_WAITREAD = 1 };

class Stage : public HeapObject {
 public:
  // Runs InitGame when bInvoke; then makes stageNo the next stage, so a stage
  // that ends without naming a successor runs again.
  Stage(STAGE_NO stageNo, bool bInvoke, bool bUseAccumlationBuffer, SCREENMODE nScreenMode);
  // Waits one vertical blank and runs ExitGame when the constructor ran
  // InitGame.
  virtual ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  virtual bool PreEnter();
  virtual bool Enter() = 0;
  // One frame of the main loop; false once the stage has been left.
  virtual bool Idle();
  virtual bool Leave() = 0;
  virtual bool PostLeave();

  // The next stage to run. A number that is not a STAGE_NO (0..17) stops the
  // program: it would otherwise be cut to 8 bits or construct nothing.
  static void SetStageNo(int nStageNo);
  static STAGE_NO GetStageNo() { return m_stageNo; }

  // Starts loading overlay n (1..17) into its region; fatal for another n.
  void LoadOverlay(int nBlockNo);
  // Advances the load; true once the overlay is in memory and initialised.
  bool IsOverlayBlockReady();
  // Initialises a loaded image: zeroes its uninitialised data and runs its
  // module's Reset in place of its static initialisers. nBlockNo is the
  // overlay number - 1. Returns true.
  bool InitOverlayBlock(void* lpOverlayBlock, unsigned int nBlockNo);

  // Scenes that need two overlays load them one after the other, one step
  // per call, with the caller's own step counter (starting at 0); true once
  // both are in memory and initialised.
  bool LoadOverlaysInTurn(int& step, int firstBlockNo, int secondBlockNo);
  // The scene's root process, made by the resident overlay's module, put
  // under the process root and told which stage created it.
  Process* CreateSceneRoot(int nBlockNo);

  static STAGE_NO m_stageNo;

 protected:
  bool m_bInvoke;
  bool m_bAlreadyLoaded;
  uint32_t m_nBlockNo;
  void* m_lpOverlayBlock;
  CdvdFile* m_lpOvlCdvdFile;
  LOAD_OVL_STATE m_loadOverlayState;

 protected:
  // Whole-sector reads that would run past the region go to this staging
  // block of the engine heap first; null when the file is read in place.
  uint8_t* m_lpStaging = nullptr;
  void ReleaseStaging();
  [[noreturn]] void FailLoad(const char* what) const;
};

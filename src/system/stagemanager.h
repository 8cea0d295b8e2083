#pragma once
// The stage sequence: constructs the stage class of the current stage number,
// drives it through its five phases, destroys it, and after every stage
// closes all disc files and empties both heaps. Runs from the shared-data
// loading stage until the stage number is EXITAPP_STAGE.
#include <cstdint>

#include "stage/stage/stage.h"

enum VISIT_STATE : uint8_t {
  VS_PREENTER = 0,
  VS_ENTER = 1,
  VS_IDLE = 2,
  VS_LEAVE = 3,
  VS_POSTLEAVE = 4,
  VS_EXIT = 5,
};

class StageManager {
 public:
  static StageManager* Instance();
  ~StageManager();
  StageManager(const StageManager&) = delete;
  StageManager& operator=(const StageManager&) = delete;

  // Runs stages until EXITAPP_STAGE (or until an exit was requested);
  // returns true.
  bool Manage();
  // Drives one stage: PreEnter until true, Enter until true, Idle while
  // true, Leave until true, PostLeave until true. A phase that succeeds
  // hands on to the next in the same pass; the system idle step runs after
  // every pass.
  void Visit(Stage* lpStage);
  // Ends the current stage: its frame loop returns false at the end of the
  // current frame.
  void LeaveStage();
  void SetExitSoundOff(bool bSoundOff) { m_bExitSoundOff = bSoundOff; }
  bool IsExitSoundOff() const { return m_bExitSoundOff; }
  // Clears the enabled flag of every camera.
  void DisableAllCamera();

  // Ours: ends the sequence after the current stage whatever stage comes
  // next (the executable's frame budget), and leaves the current stage.
  void RequestExit();
  bool IsExitRequested() const { return m_bExitRequested; }
  // Back to the state after construction (tests).
  void Reset();

  // Observers for the executable and tests: called with the stage number
  // when a stage is constructed, and after each stage once the files are
  // closed and the heaps emptied.
  using StageHook = void (*)(STAGE_NO stageNo, void* ctx);
  void SetEnterHook(StageHook hook, void* ctx);
  void SetEndHook(StageHook hook, void* ctx);

  VISIT_STATE GetVisitState() const { return m_visitState; }

 private:
  StageManager();
  VISIT_STATE m_visitState;
  bool m_bExitSoundOff;
  Stage* m_apNowLoadingStage;  // owned; nothing in the program sets it
  bool m_bExitRequested = false;
  StageHook m_enterHook = nullptr;
  void* m_enterCtx = nullptr;
  StageHook m_endHook = nullptr;
  void* m_endCtx = nullptr;
};

#pragma once
// The root process of a scene that is not built yet. It stands in for the
// scene's own root so that the stage sequence runs: it lets a fixed number
// of pictures pass, then picks the stage the default tour visits next and
// leaves the stage. It draws nothing of its own.
#include "stage/stage/stage.h"
#include "system/process.h"

class StandInSceneProc : public Process {
 public:
  // One second of pictures at the game's 30 pictures per second.
  static constexpr int kDefaultPictures = 30;

  // `name` is the process name of the scene root it stands for (a string
  // that lives for the whole run); `stageNo` the stage that creates it.
  StandInSceneProc(const char* name, STAGE_NO stageNo);

  bool OnIdle() override;

  // The name of the root process of stage `stageNo`'s scene ("TitleProc"...).
  static const char* RootNameOf(STAGE_NO stageNo);

  // Pictures each stand-in scene lasts (tests shorten it); at least 1.
  static void SetPictures(int nPictures);
  static int GetPictures();

  int GetPicturesRun() const { return m_nPictures; }

 private:
  STAGE_NO m_nStageNo;
  int m_nPictures = 0;
  bool m_bLeft = false;
};

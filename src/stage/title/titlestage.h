#pragma once
// The stage of TITLE_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "TITLE.OVL".
//
// The attract sequence's title (the game in its opening-demo mode, which
// the boot movies set) shows the home aquarium filled with the
// demonstration set (WaterTankTable::SetFullFish) in GameWork's working
// tank. A player's tank must never be lost to it, whether saved or not yet
// committed: the working tank is put aside as the stage starts and put
// back, record for record, as it leaves (or is destroyed without leaving).
// The committed tank, the one a save writes, is never touched. In any other
// mode the title leaves the tank alone. The fill's draws leave the game's
// random sequence where it stood.
#include "stage/stage/stage.h"
#include "system/process.h"

class GameWork;

class TitleStage : public Stage {
 public:
  TitleStage();
  ~TitleStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

  // The demonstration's hold on the working tank: Show fills it (in the
  // opening-demo mode only) and answers whether it did; Restore puts the
  // player's tank back and is a no-op when nothing was shown.
  static bool ShowDemonstrationTank(GameWork* gw);
  static void RestorePlayerTank(GameWork* gw);
  static bool IsDemonstrationShown();
};

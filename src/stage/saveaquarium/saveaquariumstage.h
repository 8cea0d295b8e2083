#pragma once
// The stage of SAVEAQUARIUM_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "SAVEAQUA.OVL".
//
// Until the aquarium-save scene is built, the stage itself keeps the
// outing's catches in the home aquarium as it enters (docs/fish.md): the
// scene's own choice screen is not there to ask which to keep.
#include "stage/stage/stage.h"
#include "system/process.h"

class LiveWellTable;
class WaterTankTable;

class SaveAquariumStage : public Stage {
 public:
  SaveAquariumStage();
  ~SaveAquariumStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

  // Moves the live well's catches into the tank, heaviest first: into an
  // empty place while there is one, else in exchange for the tank's
  // lightest fish when the catch is heavier (that fish goes back into the
  // well). Both tables end sorted by weight, their fish at the front.
  // Returns how many catches went into the tank. Null tables move nothing.
  static int KeepCatches(LiveWellTable* lpWell, WaterTankTable* lpTank);
};

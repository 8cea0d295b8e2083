#include "stage/saveaquarium/saveaquariumstage.h"

#include "system_davi/gamework.h"
#include "system_davi/livewell.h"

SaveAquariumStage::SaveAquariumStage()
    : Stage(SAVEAQUARIUM_STAGE, true, false, SM_640x448_RGB32_Z16) {}

SaveAquariumStage::~SaveAquariumStage() = default;

int SaveAquariumStage::KeepCatches(LiveWellTable* lpWell, WaterTankTable* lpTank) {
  if (lpWell == nullptr || lpTank == nullptr) return 0;
  lpWell->SortByWeight(0, LiveWellTable::kSize);
  lpTank->SortByWeight(0, WaterTankTable::kSize);
  int kept = 0;
  for (FishingResult& r : lpWell->m_afish) {
    if (r.m_weights.GetGram() == 0) break;  // the fish stand at the front
    const int n = lpTank->GetFishNum();
    if (n < WaterTankTable::kSize) {
      lpTank->m_afish[n] = r;
      r.Init();
    } else {
      // Full: the lightest fish (the last, after the sort) makes way for a
      // heavier catch and goes back into the well in its place.
      FishingResult& lightest = lpTank->m_afish[WaterTankTable::kSize - 1];
      if (r.m_weights.GetBase() <= lightest.m_weights.GetBase()) continue;
      const FishingResult out = lightest;
      lightest = r;
      r = out;
    }
    ++kept;
    lpTank->SortByWeight(0, WaterTankTable::kSize);
  }
  lpWell->SortByWeight(0, LiveWellTable::kSize);
  return kept;
}

bool SaveAquariumStage::PreEnter() {
  GameWork* gw = GameWork::Instance();
  KeepCatches(gw->GetLiveWell(PLAYER_1), &gw->m_watertankCache);
  LoadOverlay(9);
  return true;
}

bool SaveAquariumStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(9);  // from "SAVEAQUA.OVL"
  return true;
}

bool SaveAquariumStage::Leave() { return true; }

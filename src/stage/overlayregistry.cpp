#include "stage/overlayregistry.h"

#include "platform/fatal.h"
#include "stage/overlay.h"
#include "stage/stage/stage.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/openingdemo/process/openingdemoproc.h"
#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/watertank/watertanksceneproc.h"

namespace {

// Overlays whose scene is not built yet, and the two that only serve other
// overlays, keep no data of their own: a fresh load has nothing to reset.
void ResetNothing() {}

// A scene not built yet: its root is the stand-in that does the least its
// stage needs of the scene, runs a fixed number of pictures and then leaves
// or takes the tour's next stage (standinsceneproc.h).
template <STAGE_NO kStage>
Process* CreateStandInRoot() {
  static_assert(kStage < EXITAPP_STAGE, "a scene belongs to a stage");
  return new StandInSceneProc(StandInSceneProc::RootNameOf(kStage), kStage);
}

// The tournament's scene: the least fishing scene the road of a cast lure
// needs, until the fishing overlay's own scene exists (fishingsceneproc.h).
Process* CreateTournamentRoot() { return new FishingSceneProc(); }

// The opening demo's scene: the lake through the demo camera's paths, until
// the opening overlay's own scene exists (openingdemoproc.h).
Process* CreateOpeningDemoRoot() { return new OpeningDemoProc(); }

// The water tank's scene: the tank's water, bubbles and dust, until its
// own scene exists (watertanksceneproc.h).
Process* CreateWaterTankRoot() { return new WaterTankSceneProc(); }

// By overlay number - 1. A scene that is built replaces its entry's root
// factory and Reset with its own.
const OverlayModule kModules[overlay::kNumOverlays] = {
    {"FISHING.OVL", nullptr, ResetNothing},  // the fishing scene, used by the tournament
    {"BAGPTGET.OVL", CreateStandInRoot<BAGPTGET_STAGE>, ResetNothing},
    {"COMING.OVL", CreateStandInRoot<COMINGSOON_STAGE>, ResetNothing},
    {"CHARASEL.OVL", CreateStandInRoot<CHARACTORSELECT_STAGE>, ResetNothing},
    {"GAMEMENU.OVL", CreateStandInRoot<GAMEMENU_STAGE>, ResetNothing},
    {"HOME.OVL", CreateStandInRoot<HOME_STAGE>, ResetNothing},
    {"ITEMGET.OVL", CreateStandInRoot<ITEMGET_STAGE>, ResetNothing},
    {"LOGO.OVL", CreateStandInRoot<LOGO_STAGE>, ResetNothing},
    {"SAVEAQUA.OVL", CreateStandInRoot<SAVEAQUARIUM_STAGE>, ResetNothing},
    {"TITLE.OVL", CreateStandInRoot<TITLE_STAGE>, ResetNothing},
    {"TNMRANK.OVL", CreateStandInRoot<TNMRANK_STAGE>, ResetNothing},
    {"TNMINTRO.OVL", CreateStandInRoot<TNMINTRO_STAGE>, ResetNothing},
    {"UNICL.OVL", CreateStandInRoot<UNIONCHUNKLOAD_STAGE>, ResetNothing},
    {"WTANK.OVL", CreateWaterTankRoot, ResetNothing},
    {"TOURNAME.OVL", CreateTournamentRoot, ResetNothing},
    {"OPENING.OVL", CreateOpeningDemoRoot, ResetNothing},
    {"UNION2D.OVL", nullptr, ResetNothing},  // 2D line art and scene tables
};

// Overlay number resident in each group's region; 0 for none.
int s_resident[overlay::kNumGroups] = {};
uint32_t s_resetCount[overlay::kNumOverlays] = {};

}  // namespace

const OverlayModule& OverlayRegistry::Module(int nBlockNo) {
  if (!overlay::IsOverlayNo(nBlockNo)) {
    platform::Fatal("overlay number %d is not one of 1..%d", nBlockNo, overlay::kNumOverlays);
  }
  return kModules[nBlockNo - 1];
}

void OverlayRegistry::Evict(int group) {
  if (group >= 1 && group < overlay::kNumGroups) {
    s_resident[group] = 0;
  }
}

void OverlayRegistry::Loaded(int nBlockNo) {
  const OverlayModule& module = Module(nBlockNo);
  const int group = overlay::GroupOf(nBlockNo);
  if (module.reset != nullptr) {
    module.reset();
  }
  ++s_resetCount[nBlockNo - 1];
  s_resident[group] = nBlockNo;
}

bool OverlayRegistry::IsResident(int nBlockNo) {
  return overlay::IsOverlayNo(nBlockNo) && s_resident[overlay::GroupOf(nBlockNo)] == nBlockNo;
}

int OverlayRegistry::Resident(int group) {
  return group >= 1 && group < overlay::kNumGroups ? s_resident[group] : 0;
}

Process* OverlayRegistry::CreateRootProcess(int nBlockNo) {
  const OverlayModule& module = Module(nBlockNo);
  if (!IsResident(nBlockNo)) {
    const int resident = s_resident[overlay::GroupOf(nBlockNo)];
    platform::Fatal("overlay %s is not in memory (its region holds %s): its scene cannot start",
                    module.name, resident != 0 ? kModules[resident - 1].name : "nothing");
  }
  if (module.createRoot == nullptr) {
    platform::Fatal("overlay %s holds no scene root process", module.name);
  }
  return module.createRoot();
}

uint32_t OverlayRegistry::ResetCount(int nBlockNo) {
  return overlay::IsOverlayNo(nBlockNo) ? s_resetCount[nBlockNo - 1] : 0;
}

void OverlayRegistry::Clear() {
  for (int& r : s_resident) {
    r = 0;
  }
  for (uint32_t& c : s_resetCount) {
    c = 0;
  }
}

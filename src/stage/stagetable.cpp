// Every stage class by its number: the table behind system/stagefactory.h.
#include "stage/bagptget/bagptgetstage.h"
#include "stage/charactorselect/charactorselectstage.h"
#include "stage/comingsoon/comingsoonstage.h"
#include "stage/debugselect/debugselectstage.h"
#include "stage/gamemenu/gamemenustage.h"
#include "stage/home/homestage.h"
#include "stage/itemget/itemgetstage.h"
#include "stage/logo/logostage.h"
#include "stage/movie/moviestage.h"
#include "stage/openingdemo/openingdemostage.h"
#include "stage/saveaquarium/saveaquariumstage.h"
#include "stage/title/titlestage.h"
#include "stage/tnmintro/tnmintrostage.h"
#include "stage/tnmrank/tnmrankstage.h"
#include "stage/tournament/tournamentstage.h"
#include "stage/unionchunkload/unionchunkloadstage.h"
#include "stage/watertank/watertankstage.h"
#include "system/stagefactory.h"
#include "system/stagemanager.h"

namespace {

// Gives every stage class a plain function of one signature, so that classes of different types
// fit in one table. The stage lives on the stack for exactly one visit: it is constructed before
// Visit and destroyed after Visit has returned, so a pointer to it must not be kept beyond that.
template <class T>
void VisitStage(StageManager& manager) {
  T stage;
  manager.Visit(&stage);
}

// Indexed by STAGE_NO; EXITAPP_STAGE has no stage.
constexpr StageVisit kStageVisits[EXITAPP_STAGE] = {
    VisitStage<DebugSelectStage>,     // DEBUGSELECT_STAGE
    VisitStage<GameMenuStage>,        // GAMEMENU_STAGE
    VisitStage<TournamentStage>,      // TOURNAMENT_STAGE
    VisitStage<HomeStage>,            // HOME_STAGE
    VisitStage<TnmIntroStage>,        // TNMINTRO_STAGE
    VisitStage<WaterTankStage>,       // WATERTANK_STAGE
    VisitStage<CharactorSelectStage>, // CHARACTORSELECT_STAGE
    VisitStage<LogoStage>,            // LOGO_STAGE
    VisitStage<TitleStage>,           // TITLE_STAGE
    VisitStage<OpeningDemoStage>,     // OPENINGDEMO_STAGE
    VisitStage<MovieStage>,           // MOVIE_STAGE
    VisitStage<UnionChunkLoadStage>,  // UNIONCHUNKLOAD_STAGE
    VisitStage<TnmRankStage>,         // TNMRANK_STAGE
    VisitStage<ItemGetStage>,         // ITEMGET_STAGE
    VisitStage<BagPtGetStage>,        // BAGPTGET_STAGE
    VisitStage<SaveAquariumStage>,    // SAVEAQUARIUM_STAGE
    VisitStage<ComingSoonStage>,      // COMINGSOON_STAGE
};

}  // namespace

// The range test comes first because the table ends just before EXITAPP_STAGE; that number and
// those above it give null, which a caller has to check for. The table's order must follow
// STAGE_NO exactly: an entry missing in the middle would shift the later stages by one, and one
// missing at the end would compile as null.
StageVisit StageVisitFor(STAGE_NO stageNo) {
  if (stageNo >= EXITAPP_STAGE) return nullptr;
  return kStageVisits[stageNo];
}

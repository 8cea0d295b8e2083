/*
 * Keeps one list of stages and an index into it, and answers which entry follows a given stage.
 * Select and SelectList install a list and set the index back to 0. PickNext then searches forward
 * from the index and moves it, which lets one stage stand in a list several times with a different
 * successor each time.
 */
#include "stage/stage/tour.h"

namespace {

constexpr STAGE_NO kDefault[] = {
    UNIONCHUNKLOAD_STAGE, LOGO_STAGE,         MOVIE_STAGE,      TITLE_STAGE,
    MOVIE_STAGE,          MOVIE_STAGE,        TITLE_STAGE,      OPENINGDEMO_STAGE,
    CHARACTORSELECT_STAGE, GAMEMENU_STAGE,    HOME_STAGE,       TNMINTRO_STAGE,
    TOURNAMENT_STAGE,     TNMRANK_STAGE,      ITEMGET_STAGE,    BAGPTGET_STAGE,
    COMINGSOON_STAGE,     TITLE_STAGE,        WATERTANK_STAGE,  GAMEMENU_STAGE,
    SAVEAQUARIUM_STAGE,   DEBUGSELECT_STAGE,  EXITAPP_STAGE,
};
constexpr STAGE_NO kVariety[] = {
    UNIONCHUNKLOAD_STAGE, GAMEMENU_STAGE, ITEMGET_STAGE, COMINGSOON_STAGE, TITLE_STAGE, EXITAPP_STAGE,
};
constexpr STAGE_NO kWarning[] = {
    UNIONCHUNKLOAD_STAGE, TITLE_STAGE, COMINGSOON_STAGE, LOGO_STAGE, MOVIE_STAGE, TITLE_STAGE,
    EXITAPP_STAGE,
};

struct TourList {
  const char* name;
  const STAGE_NO* list;
  int length;
};
constexpr TourList kTours[MAX_NUM_TOUR] = {
    {"default", kDefault, static_cast<int>(sizeof kDefault / sizeof kDefault[0])},
    {"variety", kVariety, static_cast<int>(sizeof kVariety / sizeof kVariety[0])},
    {"warning", kWarning, static_cast<int>(sizeof kWarning / sizeof kWarning[0])},
};

// Static storage: not the engine heap, and no module's Reset touches it.
TOUR_KIND s_kind = TOUR_DEFAULT;
const STAGE_NO* s_list = kDefault;
int s_length = kTours[TOUR_DEFAULT].length;
int s_position = 0;

}  // namespace

const STAGE_NO* Tour::List(TOUR_KIND kind, int* lpnLength) {
  if (kind >= MAX_NUM_TOUR) kind = TOUR_DEFAULT;
  if (lpnLength != nullptr) *lpnLength = kTours[kind].length;
  return kTours[kind].list;
}

const char* Tour::Name(TOUR_KIND kind) { return kind < MAX_NUM_TOUR ? kTours[kind].name : nullptr; }

bool Tour::Parse(std::string_view name, TOUR_KIND* lpKind) {
  for (int k = 0; k < MAX_NUM_TOUR; ++k) {
    if (name == kTours[k].name) {
      *lpKind = static_cast<TOUR_KIND>(k);
      return true;
    }
  }
  return false;
}

void Tour::Select(TOUR_KIND kind) {
  if (kind >= MAX_NUM_TOUR) kind = TOUR_DEFAULT;
  s_kind = kind;
  s_list = kTours[kind].list;
  s_length = kTours[kind].length;
  s_position = 0;
}

// s_kind stays as it was, so Current still gives the kind chosen before. A null list or a negative
// length is stored as length 0, and PickNext then never reads the pointer.
void Tour::SelectList(const STAGE_NO* list, int nLength) {
  s_list = list;
  s_length = list == nullptr || nLength < 0 ? 0 : nLength;
  s_position = 0;
}

TOUR_KIND Tour::Current() { return s_kind; }

void Tour::Restart() { s_position = 0; }

// In the default tour, TITLE_STAGE asked for from index 0 is found at 3 and gives MOVIE_STAGE at
// 4; asked for again it is found at 6 and gives OPENINGDEMO_STAGE. A failed search leaves the
// index alone.
STAGE_NO Tour::PickNext(STAGE_NO stageNo) {
  // Stopping one short of the end keeps s_list[i + 1] inside the list.
  for (int i = s_position; i + 1 < s_length; ++i) {
    if (s_list[i] == stageNo) {
      s_position = i + 1;
      return s_list[i + 1];
    }
  }
  return EXITAPP_STAGE;
}

int Tour::Position() { return s_position; }

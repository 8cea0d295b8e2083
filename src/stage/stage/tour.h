#pragma once
// The tour: the order in which the stand-in scenes hand over to each other
// until the scenes are built. Its position lives in plain static storage,
// outside the engine heap, so the heap's emptying between stages and an
// overlay module's Reset leave it alone; it lasts the whole run.
//
// A tour is a list of stage numbers from the shared-data loading stage to
// EXITAPP_STAGE. It lists every stage visited, the ones the stage classes
// force (a Leave, the coming-soon destructor, the movie stage) as well as
// the ones a stand-in picks. A stand-in that picks looks for its own stage
// from the current position on and takes the entry after it, so the forced
// stages in between are passed over; a stage the tour does not reach from
// where it stands (one the debug select started) goes on to EXITAPP_STAGE.
//
// The default tour visits every stage at least once, with the movie
// stage's two movies and the title's three visits:
//
//   UNIONCHUNKLOAD -> LOGO -> MOVIE -> TITLE -> MOVIE -> MOVIE -> TITLE
//   -> OPENINGDEMO -> CHARACTORSELECT -> GAMEMENU -> HOME -> TNMINTRO
//   -> TOURNAMENT -> TNMRANK -> ITEMGET -> BAGPTGET -> COMINGSOON -> TITLE
//   -> WATERTANK -> GAMEMENU -> SAVEAQUARIUM -> DEBUGSELECT -> EXITAPP
//
// (the debug select is the real scene: the pad script chooses EXITAPP).
#include <string_view>

#include "stage/stage/stage.h"

enum TOUR_KIND : uint8_t {
  TOUR_DEFAULT = 0,
  // The game menu sets the versus mode and picks the item screen, whose
  // stage sends it on to the coming-soon screen.
  TOUR_VARIETY = 1,
  // The title sets the warning-demo event and picks the coming-soon screen,
  // whose stage sends it on to the logo.
  TOUR_WARNING = 2,
  MAX_NUM_TOUR = 3,
};

class Tour {
 public:
  // The stages of a tour in order, ending with EXITAPP_STAGE; their count
  // goes to *lpnLength.
  static const STAGE_NO* List(TOUR_KIND kind, int* lpnLength);
  // "default", "variety", "warning"; null for a kind that is not one.
  static const char* Name(TOUR_KIND kind);
  // The kind named (as Name gives it); false and *lpKind untouched for any
  // other text.
  static bool Parse(std::string_view name, TOUR_KIND* lpKind);

  // Chooses the tour and goes back to its start.
  static void Select(TOUR_KIND kind);
  // A tour of the caller's own (tests): `list` must outlive its use and end
  // with EXITAPP_STAGE; null or an empty list behaves as a tour that lists
  // nothing.
  static void SelectList(const STAGE_NO* list, int nLength);
  static TOUR_KIND Current();
  // Back to the start of the current tour.
  static void Restart();

  // The stage the tour visits after `stageNo`, from the current position
  // on; the position moves to that entry. EXITAPP_STAGE when the tour does
  // not list `stageNo` from there, or lists it last.
  static STAGE_NO PickNext(STAGE_NO stageNo);
  // The index of the entry the last pick took (0 before any pick).
  static int Position();
};

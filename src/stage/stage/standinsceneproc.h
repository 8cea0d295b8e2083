#pragma once
// The root process of a scene that is not built yet. It stands in for the
// scene's own root so that the stage sequence runs, doing the least its
// overlay's stage needs of the scene and drawing nothing of its own:
//
// - the shared-data loading scene first loads the three shared chunk files
//   (common, signboard, language) into the union resource area and records
//   their labels, once per run;
// - the home scene watches player 1's pad for the home sequence
//   (SecretCommandProc);
// - the opening-demo and water-tank scenes end the loading screen their stage
//   made: fade-out, wait for it, end it;
// - the character select, game menu, home, tournament and ranking scenes
//   make their own loading screen as they start, as their scenes do while
//   they load, and end it once it has shown its picture for
//   kLoadingPictures; the scene's pictures count from then on;
// - a scene with no hook whose stand-in shows nothing else wears its name
//   plate (StandIn2DProc::NAME_PLATE): the logo, title, item, points,
//   coming-soon, aquarium-save and shared-data loading scenes;
// - screens that must be done first (StandIn2DProc: the name entry, the
//   medal) hold the scene until they are;
// - then, after a fixed number of pictures, the scenes whose stage imposes
//   the next stage only leave; the others pick the tour's next stage
//   (tour.h), with what the real scene sets on that road: the title going to
//   the movie asks for the sound-system logo movie, the title going to the
//   coming-soon screen sets the warning-demo event, the game menu going
//   to the item screen sets the versus mode, and the home going anywhere
//   but to the tournament books a month without the player's entry (the
//   month's ranking calculation, which also draws its weather);
// - the character select saves as it ends (the career it starts, with the
//   name typed in) onto a card without a save (one already there is the
//   career the game menu then loads, kept), and leaves once the save has
//   ended, written or not.
//
// Who plays decides how long the screens that wait for a choice wait
// (SetPersonPlays): a tour keeps moving (the name entry and the tackle box
// give up after their usual count of idle pictures, the game menu and the
// home leave after theirs, the fishing outing lasts its fixed pictures); a
// person at a window is waited for: the name entry until the name is
// decided, the tackle box until OK or cancel, the game menu and the home
// until player 1 presses start (kGoOnButton), the fishing outing until its
// day is over or start ends it.
//
// Each stand-in has an exercise hook for what its real scene creates; a
// hook runs once, when the root is first walked.
#include <cstdint>

#include "stage/stage/stage.h"
#include "system/process.h"
#include "system_davi/saverun.h"

class LoadDispProc;
class SecretCommandProc;

class StandInSceneProc : public Process {
 public:
  // One second of pictures at the game's 30 pictures per second.
  static constexpr int kDefaultPictures = 30;
  // The save slot the character select writes (the fishing scene's).
  static constexpr uint16_t kSaveSlot = 0;
  // Pictures a scene's own loading screen shows before it fades out.
  static constexpr int kLoadingPictures = 10;

  // `name` is the process name of the scene root it stands for (a string
  // that lives for the whole run); `stageNo` the stage that creates it.
  StandInSceneProc(const char* name, STAGE_NO stageNo);
  // A shared-data load under way is stopped.
  ~StandInSceneProc() override;

  bool OnCreate() override;
  bool OnIdle() override;

  // The name of the root process of stage `stageNo`'s scene ("TitleProc"...).
  static const char* RootNameOf(STAGE_NO stageNo);

  // Who plays (above): false, the default, a tour; true, a person.
  static void SetPersonPlays(bool bPerson);
  static bool PersonPlays();
  // The button that takes a person on from a menu scene, and ends the
  // fishing outing: start.
  static constexpr uint32_t kGoOnButton = 0x0800;
  // Whether stage `stageNo`'s scene waits for a person's kGoOnButton
  // before it leaves: the game menu and the home.
  static bool WaitsForGoOn(STAGE_NO stageNo);

  // Pictures each stand-in scene lasts (tests shorten it); at least 1.
  static void SetPictures(int nPictures);
  static int GetPictures();

  // What a stand-in's scene does beyond the pictures it waits (see above).
  enum ROLE : uint8_t { ROLE_PICK, ROLE_LEAVE, ROLE_LOADDISP, ROLE_UNIONLOAD, ROLE_HOME };
  static ROLE RoleOf(STAGE_NO stageNo);
  // Whether stage `stageNo`'s scene makes its own loading screen.
  static bool MakesLoadingScreen(STAGE_NO stageNo);

  // The hook of stage `stageNo`'s scene; null for none. A hook is given the
  // root and runs once, on the root's first walk.
  using ExerciseHook = void (*)(Process* lpRoot);
  static void SetExerciseHook(STAGE_NO stageNo, ExerciseHook hook);

  int GetPicturesRun() const { return m_nPictures; }
  STAGE_NO GetStageNo() const { return m_nStageNo; }

  // The loading screen the stage hands over (opening demo, water tank): the
  // scene ends it.
  LoadDispProc* m_lpLoadDispProc = nullptr;
  // Screens of the scene that must be done before it leaves hold it
  // (StandIn2DProc): it does not leave while this is above 0.
  int m_nHold = 0;
  // The home scene's command watcher; null elsewhere.
  SecretCommandProc* m_lpSecretCommandProc = nullptr;

 private:
  // One step of the shared-data load; true once every file is in (or was
  // already in before this stage).
  bool StepUnionLoad();
  // One step of the scene's own loading screen: shown, faded out, ended.
  void StepOwnLoadingScreen();
  // The scene ends: picks or only leaves, by role.
  void LeaveScene();
  // The home's month in which the player does not fish: the computer
  // anglers' tournament and the month's weather, then the player's empty
  // result and the year's booking.
  static void BookMonthWithoutEntry();

  STAGE_NO m_nStageNo;
  ROLE m_nRole;
  int m_nPictures = 0;
  bool m_bLeft = false;
  bool m_bFading = false;
  // Pictures the scene's own loading screen has shown its picture.
  int m_nLoadingShown = 0;
  // The shared-data load: the file being read (0..3) and its handle.
  int m_nUnionFile = 0;
  class SysFile* m_lpUnionFile = nullptr;
  uint8_t* m_lpUnionBlock = nullptr;
  bool m_bUnionReading = false;
  // The character select's save as it ends.
  SaveRun m_saveRun;
};

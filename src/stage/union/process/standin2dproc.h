#pragma once
// What the stand-in scenes show of the 2D interface until their scenes are
// built, used as those scenes use it: the character select's name entry,
// the ticker of the game menu and home, the tournament introduction's
// medal, and the ranking's trophy with the player's name beside the
// month's table (RankingBoard). A scene's
// exercise hook makes one under the scene's stand-in root.
//
// Each loads its chunk files first, then waits until the scene's own
// loading screen (if it has one) has ended, and only then builds its
// screen, as a scene shows its screen once the loading screen is gone.
// A scene whose stand-in has nothing else of its own to show wears a name
// plate: its caption in the alphabet font on a bar, fading in from black,
// so that a reader of its pictures sees which scene runs and that it runs.
// The caption's characters are separate sprites, so its fade is a 2D scene
// played on each of them (SceneSF2Proc); the bar is a filled box of a
// primitive frame held in a 2D builder's record (SurfaceBuilder::Surface_t
// of SB_PRIMSURFACEF), taking the caption's alpha. The name entry has the
// player's tag (the name-entry chunk's "P1" plate) centred at (48, 32), in
// the screen's top-left corner: an Obj2dProc that fades in with the screen
// and out once the name is decided or the entry leaves.
// The plate's scene opens with a cross fade from the scene before: the
// picture on the screen as the plate is made is stored and laid over the new
// scene on the plate's camera, fading from whole to nothing over the plate's
// fade-in count of pictures (a screen mode that changed with the stage has
// cleared that picture to black, so such a scene fades in from black).
// The name entry and the medal hold the scene (StandInSceneProc::m_nHold)
// until they are done: the name is decided (and handed to the game state)
// or the pads stay idle for the stand-in's usual count of pictures; the
// medal has flown in, rested and flown out. A chunk that cannot be loaded
// or built shows nothing and holds nothing.
#include <cstdint>

#include "stage/stage/stage.h"
#include "stage/union/classes/surfacebuilder.h"
#include "system/process.h"

class Camera;
class ChunkLoad;
class ClipRegion;
class MedalProc;
class MsgScrollProc;
class NameEntryProc;
class Obj2dProc;
class RankingBoard;
class SceneSF2Proc;
class StandInSceneProc;
class TextMSFBuilder;
class TrophyCupBuilder;
class ViewPort;

class StandIn2DProc : public Process {
 public:
  enum KIND : uint8_t { NAME_ENTRY = 0, TICKER = 1, MEDAL = 2, RANKING = 3, NAME_PLATE = 4 };
  // Frames the medal rests between flying in and out.
  static constexpr int kMedalRestFrames = 30;
  // Where the ticker runs and where the ranking's name stands.
  static constexpr float kTickerY = 24.0f;
  static constexpr float kTickerHeadStart = 400.0f;
  static constexpr float kNameX = 232.0f;
  static constexpr float kNameY = 400.0f;
  // Where the trophy's view is centred when the month's table is shown.
  static constexpr float kTrophyBesideTableX = 560.0f;
  // The name plate: pictures its fade-in takes, the baseline of its first
  // line and the distance between its lines.
  static constexpr int kPlateFadePictures = 16;
  static constexpr float kPlateY = 232.0f;
  static constexpr float kPlateLineStep = 40.0f;
  // A plate has at most two lines of up to eight characters.
  static constexpr int kPlateLines = 2;
  // The cross fade's alpha at its start: 128 shows the stored picture
  // whole (the fade blends by alpha / 128).
  static constexpr unsigned char kCrossFadeWhole = 128;

  // Made under the stand-in root (which it may hold) at normal priority.
  static StandIn2DProc* Create(StandInSceneProc* pRoot, KIND nKind);
  // The same under a root given as the exercise hooks get it (a stand-in
  // root: only stand-ins run the hooks).
  static StandIn2DProc* CreateUnder(Process* lpRoot, KIND nKind);
  // An exercise hook that makes a screen of kind K
  // (StandInSceneProc::SetExerciseHook).
  template <KIND K>
  static void Exercise(Process* lpRoot) {
    CreateUnder(lpRoot, K);
  }
  bool OnCreate() override;
  bool OnIdle() override;
  // Its screens go first (child processes, builders), then the chunks
  // they were built from, then the cameras.
  ~StandIn2DProc() override;

  KIND GetKind() const { return m_nKind; }
  NameEntryProc* GetNameEntry() const { return m_pNameEntry; }
  MsgScrollProc* GetTicker() const { return m_pTicker; }
  MedalProc* GetMedal() const { return m_pMedal; }
  TrophyCupBuilder* GetTrophy() const { return m_pTrophy; }
  TextMSFBuilder* GetName() const { return m_pName; }
  // The ranking's table of the month (or its "NO TOURNAMENT" caption).
  RankingBoard* GetBoard() const { return m_pBoard; }
  TextMSFBuilder* GetPlateLine(int i) const { return i >= 0 && i < kPlateLines ? m_apPlate[i] : nullptr; }
  SceneSF2Proc* GetPlateFade() const { return m_pPlateFade; }
  PrimSurfaceFrameEx* GetPlateBar() const { return m_PlateBar.m_smpPrimSF.get(); }
  Obj2dProc* GetPlayerTag() const { return m_pPlayerTag; }
  // The caption of stage `stageNo`'s name plate: its lines, null after the
  // last; null for a stage without one.
  static const char* const* PlateCaption(STAGE_NO stageNo);
  bool IsHolding() const { return m_bHolding; }

 private:
  enum STEP : uint8_t { LOAD, WAIT_LOADING_SCREEN, RUN, DONE };
  StandIn2DProc(StandInSceneProc* pRoot, KIND nKind);
  // One step of the chunk loads; true once all are in.
  bool StepLoad();
  void Build();
  void BuildPlate();
  void Run();
  void Hold(bool bHold);

  StandInSceneProc* m_pRoot;
  KIND m_nKind;
  STEP m_nStep = LOAD;
  bool m_bHolding = false;
  int m_nFrames = 0;
  ChunkLoad* m_apCL[2] = {};
  int m_nNumCL = 0;
  ViewPort* m_pViewPort = nullptr;
  ClipRegion* m_pClipRegion = nullptr;
  Camera* m_pCam = nullptr;      // the 2D screens' camera
  ViewPort* m_pViewPort3D = nullptr;
  Camera* m_pCam3D = nullptr;    // the trophy's camera
  NameEntryProc* m_pNameEntry = nullptr;
  MsgScrollProc* m_pTicker = nullptr;
  MedalProc* m_pMedal = nullptr;
  TrophyCupBuilder* m_pTrophy = nullptr;
  TextMSFBuilder* m_pName = nullptr;
  RankingBoard* m_pBoard = nullptr;  // the ranking's table
  TextMSFBuilder* m_apPlate[kPlateLines] = {};
  SceneSF2Proc* m_pPlateFade = nullptr;  // a child: the caption's fade
  SurfaceBuilder::Surface_t m_PlateBar;  // the plate's bar
  Obj2dProc* m_pPlayerTag = nullptr;     // a child: the name entry's player tag
  int m_nCrossFade = -1;  // the plate's cross fade, or -1
};

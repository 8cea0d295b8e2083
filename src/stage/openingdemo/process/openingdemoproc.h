#pragma once
// The opening demo's scene until its own overlay code exists: the lake seen
// through the game camera's 32 demo paths while dawn runs into morning.
// It builds the lake world the fishing scene stands on (LakeWorld: the
// cameras, the lake set, bed and water, the running clock and the weather
// with its lights, and the shore's scenery as copies in multi-mesh frames,
// LakeWorld::BuildShore), sets the clouds' height, puts the angler with his rod on
// the boat, and makes the game camera on the lake camera's operator, in
// mode 0, over the lake set, with the boat as base point and its heading as
// base yaw (docs/openingdemo.md).
//
// One step per picture (nothing blocks a frame):
//   LOAD   polls the lake's and the weather's chunk files; the stage's
//          loading screen covers the screen meanwhile;
//   BUILD  the lake, the clock and weather, the angler's creator, the game
//          camera (logic 0: it writes nothing yet);
//   ANGLER waits for the angler (the weather's pieces show after its first
//          walk, then the clouds are lifted), then starts path 0;
//   FADE   the loading screen fades out over the lake and is ended;
//   PLAY   the paths in their table order: each to its end or for
//          GetPicturesPerPath() pictures, whichever comes first (the loops
//          never end by themselves); after the last the tour's next stage.
// A lake that cannot be built ends the loading screen and leaves at once.
//
// The second pad, for a person at the window, switches the camera
// (GameCameraProc::SecondPadSwitches): select flies the debug camera (mode
// 2), start opens the key editor (logic 8); the same button again gives
// the path back from its first key. The path's pictures do not count while
// either is on.
#include <cstdint>

#include "stage/union/classes/lakeworld.h"
#include "system/process.h"
#include "system/type.h"
#include "system_davi/gametime.h"

class GameCameraProc;
class HumanCreatorProc;
class HumanProc;
class LakeScenery;
class LoadDispProc;

class OpeningDemoProc : public Process {
 public:
  enum STEP : uint8_t { STEP_LOAD = 0, STEP_BUILD, STEP_ANGLER, STEP_FADE, STEP_PLAY, STEP_LEFT };

  // Where the demo stands: the boat (the paths' base point) and its heading
  // in degrees (the paths' base yaw; 180 faces −z, over the open lake).
  static const POINT3D kBoatPos;
  static constexpr float kBoatHeading = 180.0f;
  // The clouds' height over the lake (they are made at 500).
  static constexpr float kCloudHeight = 300.0f;
  // The clock starts at 05:00, before sunrise, and runs at the game
  // clock's own pace.
  static constexpr int kDawnHour = 5;
  // The height of the boat's deck over its base point, where the angler
  // stands: his model is made in the lake's units, the size the paths frame
  // (their look-at point 8.5 to 12 over the boat, radii from 4.5).
  static constexpr float kDeckHeight = 3.41f;

  // Pictures a path plays at most. By default a fifth of a stand-in scene
  // (6 at the stand-ins' 30), so a test that shortens the stand-ins
  // shortens the demo too; a value above 0 fixes it, 0 follows the
  // stand-ins again.
  static void SetPicturesPerPath(int nPictures);
  static int GetPicturesPerPath();

  OpeningDemoProc();
  ~OpeningDemoProc() override;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // The loading screen the stage made; the scene ends it.
  LoadDispProc* m_lpLoadDispProc = nullptr;

  STEP GetStep() const { return m_nStep; }
  // The path playing (0..31) and the pictures it has played.
  int GetPath() const { return m_nPath; }
  int GetPathPictures() const { return m_nPathPictures; }
  // Every path's pictures as played (0 for one not reached yet).
  int GetPlayed(int nPath) const { return nPath >= 0 && nPath < kPaths ? m_nPlayed[nPath] : 0; }
  // Whether path nPath ended by itself (its end flag) rather than by count.
  bool EndedByItself(int nPath) const { return nPath >= 0 && nPath < kPaths && m_bEnded[nPath]; }
  const LakeWorld& GetWorld() const { return m_world; }
  GameCameraProc* GetGameCamera() const { return m_lpGameCamera; }
  HumanProc* GetAngler() const { return m_lpAngler; }
  LakeScenery* GetScenery() const { return m_world.GetShore(); }

 private:
  static constexpr int kPaths = 32;
  void SetOuting();
  bool Build();
  void Play();
  void StartPath(int nPath);
  void EndLoading();
  void LeaveScene();

  STEP m_nStep = STEP_LOAD;
  bool m_bFading = false;
  LakeWorld m_world;
  HumanCreatorProc* m_lpAnglerCreator = nullptr;
  HumanProc* m_lpAngler = nullptr;
  GameCameraProc* m_lpGameCamera = nullptr;
  int m_nPath = 0;
  int m_nPathPictures = 0;
  int m_nPlayed[kPaths] = {};
  bool m_bEnded[kPaths] = {};
  // The clock the demo found, given back when it ends.
  GameTime m_KeptTime;
};

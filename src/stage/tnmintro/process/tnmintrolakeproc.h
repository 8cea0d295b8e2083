#pragma once
// The tournament introduction's lake until its own overlay code exists:
// behind the scene's 2D, the lake the tournament is fished on, seen from a
// camera sweeping slowly round it. It builds the lake world the opening
// demo and the fishing scene stand on (LakeWorld: the cameras, the lake
// set, the bed through a MultiGroundBuilder, the water, the stopped clock
// and the weather), with the shore's scenery as copies in multi-mesh frames
// (LakeWorld::BuildShore: a MultiGroundBuilder per model), all fogged with
// the weather's ground fog each picture (docs/tnmintro.md).
//
// The game state is read, not set: the lake, month, weather and hour stand
// as the tournament will find them, and the clock stays stopped, so the
// introduction spends none of the outing's time.
//
// It makes its cameras when it is created, before the scene's 2D makes
// its own, so the 2D (the medal, the name plate) is drawn over the lake.
// One step per picture (nothing blocks a frame):
//   WAIT  kWaitPictures pictures, so the 2D's files are asked for first
//         and the scene's 2D keeps its pace;
//   LOAD  polls the lake's, the weather's and the shore's chunk files;
//   BUILD the lake, the shore, the weather (a lake that cannot be built
//         leaves the screen to the 2D, with a message);
//   SHOW  after the weather's first walk its pieces are shown;
//   PLAY  the camera sweeps on.
#include <cstdint>

#include "stage/union/classes/lakeworld.h"
#include "system/process.h"

class TnmIntroLakeProc : public Process {
 public:
  enum STEP : uint8_t { STEP_WAIT = 0, STEP_LOAD, STEP_BUILD, STEP_SHOW, STEP_PLAY, STEP_NONE };
  // Pictures the lake waits before it asks for its files, so that the
  // scene's 2D, made in the same picture, asks for its own first.
  static constexpr int kWaitPictures = 2;

  // The sweep: round the lake's middle at this radius and height, looking
  // a little below the water at the middle, kSweepStep degrees a picture
  // from kSweepStart.
  static const POINT3D kCentre;
  static constexpr float kSweepRadius = 420.0f;
  static constexpr float kSweepHeight = 90.0f;
  static constexpr float kLookDepth = -20.0f;
  static constexpr float kSweepStart = 200.0f;
  static constexpr float kSweepStep = 0.3f;

  // Made under lpParent (the scene's root).
  static TnmIntroLakeProc* Create(Process* lpParent);
  // The stand-in scene's exercise hook: the lake first, then the scene's
  // own 2D (the medal flying in and out).
  static void Exercise(Process* lpRoot);

  TnmIntroLakeProc();
  ~TnmIntroLakeProc() override;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  STEP GetStep() const { return m_nStep; }
  const LakeWorld& GetWorld() const { return m_world; }
  int GetPicturesPlayed() const { return m_nPictures; }
  // Where the sweep stands after nPictures pictures.
  static POINT3D SweepEye(int nPictures);

 private:
  void Aim();

  STEP m_nStep = STEP_WAIT;
  int m_nWaited = 0;
  LakeWorld m_world;
  int m_nPictures = 0;
};

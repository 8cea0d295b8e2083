#pragma once
// The water tank's scene root ("WTANK.OVL"): the home aquarium seen from
// inside the water. Until the tank's own scene (its fish, the catch list)
// is built, it shows the tank's water: the rippling surface overhead (a
// Water2 drawn from below), bubbles rising from the aerator in bursts and
// waving the surface where they reach it, and dust hanging in the water.
//
// Steps, one a picture (nothing blocks a frame):
//   LOAD   the stage's loading screen covers the screen while the water's
//          texture is read (the lake model chunk's "WATERTEX"); once it
//          is in and the stand-in's pictures have passed, the loading
//          screen is asked to fade out;
//   REVEAL waits for the fade-out to end, ends the loading screen and
//          builds the tank: the tank is made only now, so nothing of it is
//          drawn over the loading screen, whose cameras come first;
//   PLAY   the tank for kStandInSpans stand-in spans of pictures, then the
//          scene leaves (the stage sends the game on to the game menu).
//
// The tank's fish are the home aquarium's (GameWork's working
// WaterTankTable): each record becomes a fish body of its kind, length and
// weight in the tank's setting (SetWaterTankSetting), swimming from one
// wander point to the next that the scene draws inside the tank with the
// seeded generator. With a fish in the tank the game camera follows the
// first in its small-fish mode (mode 3); an empty tank keeps the fixed
// view. Fish models missing from their file leave the tank empty (with a
// message).
//
// The catch list's order: while the tank plays, square sorts the tank by
// length (longest first) and triangle by kind (WaterTankTable's sorts, on
// the working tank, which the next save keeps; the species sort puts the
// catfish first and ranks an empty place as a bluegill, so the list's fish
// are then put back together at the front, in their order); the bodies
// follow the list, so the camera then follows the list's new first fish.
//
// It is a stand-in scene (StandInSceneProc) for its stage: the stage hands
// it its loading screen, and the stand-in's exercise hook and picture
// count apply. A water texture that is missing or broken leaves the tank
// without its surface (with a message); the bubbles and dust still show.
#include <cstdint>

#include "stage/stage/standinsceneproc.h"
#include "system/type.h"
#include "system_davi/fishingresult.h"

class CameraEx;
class CameraOperatorProc;
class CameraSceneProc;
class ChunkLoad;
class FishCreator;
class FishOperatorProc;
class GameCameraProc;
class DrawSortProc;
class GroundBuilder;
class EffectBubbleProc;
class EffectDustProc;
class Material;
class Texture;
class TextureImage;
class ViewPort;
class Water2;

class WaterTankSceneProc : public StandInSceneProc {
 public:
  // The tank plays for this many stand-in spans (60 pictures by default);
  // a test that shortens the stand-ins shortens it too.
  static constexpr int kStandInSpans = 2;
  // The water: cells and size (world units), its first vertex's place
  // (the surface at y 0, the tank centred on the origin).
  static constexpr int kWaterCells = 48;
  static constexpr float kWaterSize = 320.0f;
  // The aerator on the tank's floor, and how often it lets out a burst.
  static const POINT3D kAerator;
  static constexpr int kBurstEvery = 5;
  static constexpr int kBurstBubbles = 6;
  static constexpr unsigned int kBubbles = 160;
  static constexpr unsigned int kMotes = 200;
  // Where the fish swim: wander points inside this box (min, max corners),
  // a new one drawn when a fish has reached its point or after
  // kWanderPictures pictures.
  static const POINT3D kSwimMin;
  static const POINT3D kSwimMax;
  static constexpr int kWanderPictures = 120;
  static constexpr int kMaxFish = 10;
  // The list's sorts (square, triangle).
  static constexpr uint32_t kSortLengthButton = 0x0080;
  static constexpr uint32_t kSortKindButton = 0x0010;

  enum STEP : uint8_t { STEP_LOAD = 0, STEP_REVEAL, STEP_PLAY };

  WaterTankSceneProc();
  ~WaterTankSceneProc() override;

  bool OnCreate() override;
  bool OnIdle() override;

  static int GetPlayPictures();

  STEP GetStep() const { return m_nStep; }
  int GetPicturesPlayed() const { return m_nPlayed; }
  Water2* GetWater() const { return m_lpWater; }
  EffectBubbleProc* GetBubbles() const { return m_lpBubbles; }
  EffectDustProc* GetDust() const { return m_lpDust; }
  CameraEx* GetCamera() const { return m_lpCamera; }
  int GetFishNum() const { return m_nFish; }
  FishOperatorProc* GetFish(int i) const { return i >= 0 && i < m_nFish ? m_lpFish[i] : nullptr; }
  GameCameraProc* GetGameCamera() const { return m_lpGameCamera; }

 private:
  bool LoadDone();
  void Build();
  void BuildWater();
  void BuildFish();
  void SwimFish();
  void Play();
  // The tank sorted by a pad's choice, the bodies put in the list's order.
  void SortList();
  void FollowList();

  STEP m_nStep = STEP_LOAD;
  int m_nWaited = 0;
  int m_nPlayed = 0;
  ChunkLoad* m_lpLoad = nullptr;
  ChunkLoad* m_lpFishLoad = nullptr;
  ViewPort* m_lpView = nullptr;
  CameraEx* m_lpCamera = nullptr;
  CameraOperatorProc* m_lpCameraOperator = nullptr;
  GameCameraProc* m_lpGameCamera = nullptr;
  FishCreator* m_lpFishCreator = nullptr;
  int m_nFish = 0;
  FishOperatorProc* m_lpFish[kMaxFish] = {};
  int m_anWander[kMaxFish] = {};
  // Each body's record as it was built, to find it again after a sort.
  FishingResult m_aRecord[kMaxFish];
  TextureImage* m_lpWaterImage = nullptr;
  Texture* m_lpWaterTexture = nullptr;
  Material* m_lpWaterMaterial = nullptr;
  Water2* m_lpWater = nullptr;
  EffectBubbleProc* m_lpBubbles = nullptr;
  EffectDustProc* m_lpDust = nullptr;

  // The tank's floor (watertankground.cpp): stones and water plants from
  // the shore's scenery file, placed by a GroundBuilder.
  void StartGroundLoad();
  void BuildGround();
  void ReleaseGround();
  ChunkLoad* m_lpGroundLoad = nullptr;
  GroundBuilder* m_lpGround = nullptr;
  // The depth sort of the tank's fish on its camera (far fish drawn first),
  // a child process; null while the tank is empty.
  void SortFish();
  DrawSortProc* m_lpDepthSort = nullptr;

  // Camera scene: the tank's camera operator pushes in through the water
  // once and settles to the fixed view; the game camera waits (paused)
  // until it has.
  void PlayCameraScene();
  CameraSceneProc* m_lpCameraScene = nullptr;

 public:
  CameraSceneProc* GetCameraScene() const { return m_lpCameraScene; }
  GroundBuilder* GetGround() const { return m_lpGround; }
  DrawSortProc* GetDepthSort() const { return m_lpDepthSort; }
};

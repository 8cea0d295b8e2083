#pragma once
// The lake's ambient sound around the listener in the fishing scene: the
// scene owns one TournamentLakeSound from its build to its end and places
// the lake's ambience once a picture from the game camera.
//
// The choices a scene has to make, made the simplest way:
//   which sound  the lake ambience of the fishing bank the scene loads first
//                (bank 3's looping sound, 0x03F);
//   its sources  the middles of the lake's four shores at the water
//                (x or z at 0, 512 or 1024 of the 1024 x 1024 lake);
//   the range    half the lake's width (512): the ambience fades out toward
//                the middle of the lake and is out of range there;
//   the listener the game camera: its position and its unit viewing
//                direction (towards its look-at point).
// Out of range the ambience is skipped, not sent each picture: a source
// that played is silenced once (the driver's surround request with a
// second value of 0, its way to stop a source), one that did not is left
// unsent. Nothing is sent before the scene's sound banks are in (a
// placement asked for before would be refused by the driver, one line in
// its record per picture) nor with a view that has no direction. Ending
// sends the two closing sounds (TournamentLakeSound::Destroy); ending twice
// sends them once.
//
// SetEnabled(false) (tests that listen to one sound alone) makes Create do
// nothing, so the scene sends no lake sound at all.
#include "system/type.h"

class TournamentLakeSound;

class FishingLakeSound {
 public:
  static constexpr int kAmbience = 0x03F;
  static constexpr int kSourceNum = 4;
  static constexpr float kRange = 512.0f;
  static const POINT3D kSources[kSourceNum];

  FishingLakeSound() = default;
  ~FishingLakeSound() { End(); }
  FishingLakeSound(const FishingLakeSound&) = delete;
  FishingLakeSound& operator=(const FishingLakeSound&) = delete;

  static void SetEnabled(bool bEnabled);

  void Create();
  // One placement from the listener at eye looking at look; false when
  // nothing was sent (not created, or eye and look the same point), else
  // whether the ambience is in range.
  bool Place(const POINT3D& eye, const POINT3D& look);
  // True while the ambience plays.
  bool Playing() const;
  void End();

  bool IsCreated() const { return m_lpSound != nullptr; }
  int GetPlacements() const { return m_nPlacements; }
  int GetInRange() const { return m_nInRange; }

 private:
  TournamentLakeSound* m_lpSound = nullptr;
  int m_nPlacements = 0;
  int m_nInRange = 0;
  bool m_bSounding = false;
};

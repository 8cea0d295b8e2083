#pragma once
// What happens on a lake's water around the lure and the fish, in one place
// a lake scene owns: the pools of rings and splashes (effect managers), a
// pool of drops and a bubble field, all built at once under this process
// on the scene's camera, and the scene's water surface, waved where things
// meet it. The scene calls it once a picture with what happened:
//
//   Touchdown  the lure landed: a deep wave, the landing splash, a double
//              ring and a fan of drops, sized by the landing speed;
//   LureMoved  the lure's old and new place: at the surface it waves the
//              water where it is and leaves a small ring every few
//              pictures while it moves; deeper it does nothing;
//   FishStrike a fish broke the surface: a wave, the fish splash, a wide
//              ring and drops;
//   Bubbles    bubbles rise from a point under the water to the surface.
//
// It also makes the nine effect pools a lure plays its own surface
// effects through (FillLureSlots: poppers, propellers and blades, the
// stick bait's walk, bottom smoke), so a scene needs nothing else for the
// lure's effects.
//
// Effects are placed at the water's height (`fWaterY`), scaled by `fScale`
// (world units per effect unit: the effect meshes are about one unit
// across). Drops follow a fixed pattern (no random draws); bubble bursts
// draw from the game's random numbers as the bubble field does.
//
// Refused, never undefined: a position or speed that is not finite is
// ignored (false); with no water surface given the effects still play and
// nothing is waved; a pool that could not be made leaves its effect out.
#include <cstdint>

#include "stage/union/process/effect/effectmanagerproc.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class EffectBubbleProc;
class EffectSplashProc;
class LureOperatorProc;
class Water2;

class LakeWaterEffects : public Process {
 public:
  // The effect kind and the instance count of each of the lure's nine
  // slots, in slot order: 0 popper moving, 1 front propeller or blade, 2
  // swisher's back propeller, 3 stick bait walking, 4 (not played by the
  // lure), 5 bottom smoke, 6 popper's pop, 7 and 8 the large repeating
  // splashes. Counts cover an effect played every picture for its length.
  static constexpr int kLureSlots = 9;
  struct SlotPool {
    EffectManagerProc::EFFECT_KIND kind;
    int count;
  };
  static const SlotPool kLureSlotPools[kLureSlots];

  // The scene's own pools.
  enum POOL : uint8_t {
    POOL_TOUCHDOWN_SPLASH = 0,  // EF_SPLASH_LURE
    POOL_TOUCHDOWN_RINGS,       // EF_RIPPLE_LARGE_DOUBLE
    POOL_TRAIL_RINGS,           // EF_RIPPLE_SMALL
    POOL_FISH_SPLASH,           // EF_SPLASH_FISH
    POOL_FISH_RINGS,            // EF_RIPPLE_LARGE
    POOL_NUM
  };

  static constexpr int kDrops = 64;
  static constexpr int kBubbles = 96;
  static constexpr int kTouchdownDrops = 16;
  static constexpr int kStrikeDrops = 20;
  // Wave heights in world units at the centre of the wave (the surface's
  // height ratio turns them into its steps; past its range they clamp).
  static constexpr float kTouchdownWave = 3.0f;
  static constexpr float kTrailWave = 0.6f;
  static constexpr float kStrikeWave = 2.5f;
  // How far from the water's height the lure still counts as at the
  // surface, how far it must move in a picture to wave it, and how many
  // pictures apart its trail rings are.
  static constexpr float kSurfaceBand = 1.0f;
  static constexpr float kMinMove = 0.01f;
  static constexpr int kTrailRingEvery = 6;

  // Builds every pool under `parent` on `camera`. `water` may be null.
  // Null (with a message) for a null camera, or a height or scale that is
  // not finite (the scale must be above 0). Without `lureSlots` the lure's
  // nine pools are not made (a user that hands them to no lure, such as
  // the water's fuzz target, which builds the effects for most inputs:
  // those pools were four fifths of the instances it made and tore down);
  // the scene's own effects play as they would with them, and
  // FillLureSlots then refuses.
  static LakeWaterEffects* Create(Process* parent, Camera* camera, Water2* water, float fWaterY, float fScale,
                                  bool lureSlots = true);

  ~LakeWaterEffects() override;
  bool OnCreate() override { return true; }
  bool OnIdle() override;

  // Hands `lure` its nine pools; false for a null lure, or effects made
  // without them (the lure's slots are left as they were).
  bool FillLureSlots(LureOperatorProc* lure) const;

  // `speed` is the landing's strength, 0 (a soft drop) to 1 (a hard
  // cast); outside that it is clamped. The y of the positions is not used:
  // effects sit on the water.
  bool Touchdown(const POINT3D& at, float speed);
  bool LureMoved(const POINT3D& from, const POINT3D& to);
  bool FishStrike(const POINT3D& at);
  // `at` is where they start (under the water); `count` at most kBubbles.
  bool Bubbles(const POINT3D& at, int count);

  EffectManagerProc* GetPool(POOL p) const { return p < POOL_NUM ? m_lpPool[p] : nullptr; }
  EffectManagerProc* GetLureSlot(unsigned int i) const { return i < kLureSlots ? m_lpLureSlot[i] : nullptr; }
  EffectSplashProc* GetDrops() const { return m_lpDrops; }
  EffectBubbleProc* GetBubbles() const { return m_lpBubbles; }
  Water2* GetWater() const { return m_lpWater; }

 private:
  LakeWaterEffects(Camera* camera, Water2* water, float fWaterY, float fScale);
  void Build(bool lureSlots);
  int Play(POOL p, const POINT3D& at, float scale);
  // A ring of `count` drops thrown up and out from `at`.
  void Throw(const POINT3D& at, int count, float speed, float height);
  void Wave(float x, float z, float h);

  Camera* m_lpCamera;
  Water2* m_lpWater;
  float m_fWaterY;
  float m_fScale;
  EffectManagerProc* m_lpPool[POOL_NUM] = {};
  EffectManagerProc* m_lpLureSlot[kLureSlots] = {};
  EffectSplashProc* m_lpDrops = nullptr;
  EffectBubbleProc* m_lpBubbles = nullptr;
  // Pictures since the lure's last trail ring; counts up while it moves at
  // the surface.
  int m_nTrailWait = 0;
  // The lure's nine pools were made (beside the int above: the object's
  // size, and so the engine heap's use, stays what it was).
  bool m_bLureSlots = true;
};

/*
 * Turns what happens on the lake into waves, pooled effects, drops and bubbles. Create builds the
 * pools once as child processes; after that the work is done in the scene's event calls, which
 * check their input and go through Wave, Play and Throw. Play and Throw put things at the water's
 * height and multiply sizes by m_fScale, while wave heights are passed on unscaled. The trail ring
 * counter is the one state the events share.
 */
#include "stage/union/process/effect/lakewatereffects.h"

#include <cmath>
#include <cstdio>

#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectsplashproc.h"
#include "stage/union/process/lureoperatorproc.h"

namespace {

using EM = EffectManagerProc;

// The common entries of the drop's image and palette (the splashes' own).
constexpr unsigned int kDropTex = 27, kDropPal = 28;

struct OwnPool {
  EM::EFFECT_KIND kind;
  int count;
};
// By LakeWaterEffects::POOL. Two of each big effect: a second landing or
// strike while the first still plays is rare; trail rings are left every
// few pictures and last seven.
constexpr OwnPool kOwnPools[LakeWaterEffects::POOL_NUM] = {
    {EM::EF_SPLASH_LURE, 2}, {EM::EF_RIPPLE_LARGE_DOUBLE, 2}, {EM::EF_RIPPLE_SMALL, 4},
    {EM::EF_SPLASH_FISH, 2}, {EM::EF_RIPPLE_LARGE, 2},
};

bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

// FillLureSlots hands entry i to the lure as slot i, so the order matters. Slots 7 and 8 have the
// same kind but separate pools, so neither can use up the other's instances.
const LakeWaterEffects::SlotPool LakeWaterEffects::kLureSlotPools[kLureSlots] = {
    {EM::EF_SPLASH_LURE1, 8},  {EM::EF_RIPPLE_LURE1, 10}, {EM::EF_RIPPLE_LURE2, 10},
    {EM::EF_RIPPLE_LURE3, 10}, {EM::EF_RIPPLE_LURE4, 1},  {EM::EF_SMOKE, 4},
    {EM::EF_SPLASH_LURE, 2},   {EM::EF_SPLASH_LURE2, 2},  {EM::EF_SPLASH_LURE2, 2},
};

LakeWaterEffects* LakeWaterEffects::Create(Process* parent, Camera* camera, Water2* water, float fWaterY,
                                           float fScale, bool lureSlots) {
  if (camera == nullptr || !std::isfinite(fWaterY) || !std::isfinite(fScale) || !(fScale > 0.0f)) {
    std::fprintf(stderr, "lake water effects: no camera, or a water height or scale that is not usable\n");
    return nullptr;
  }
  auto* p = new LakeWaterEffects(camera, water, fWaterY, fScale);
  p->Process::Create(parent, PRI_NORMAL, PP_TAIL);
  // Comes after Process::Create because the pools are created as children of this process.
  p->Build(lureSlots);
  return p;
}

LakeWaterEffects::LakeWaterEffects(Camera* camera, Water2* water, float fWaterY, float fScale)
    : m_lpCamera(camera), m_lpWater(water), m_fWaterY(fWaterY), m_fScale(fScale) {
  SetProcessName("LakeWaterEffects");
}

// The pools are child processes: they go with the tree.
LakeWaterEffects::~LakeWaterEffects() = default;

void LakeWaterEffects::Build(bool lureSlots) {
  m_bLureSlots = lureSlots;
  for (int i = 0; i < POOL_NUM; ++i) {
    m_lpPool[i] = EM::CreateEffectManagerProc(this, m_lpCamera, kOwnPools[i].kind, kOwnPools[i].count, nullptr);
  }
  // Without lureSlots the slot pointers stay null and FillLureSlots refuses.
  for (int i = 0; lureSlots && i < kLureSlots; ++i) {
    m_lpLureSlot[i] =
        EM::CreateEffectManagerProc(this, m_lpCamera, kLureSlotPools[i].kind, kLureSlotPools[i].count, nullptr);
  }
  TEXTUREIMAGEHEADER* tex = nullptr;
  TEXTUREIMAGEHEADER* pal = nullptr;
  EffectDefaultImages(kDropTex, kDropPal, &tex, &pal, "lake drops");
  m_lpDrops = EffectSplashProc::CreateEffectSplashProc(this, m_lpCamera, kDrops, tex, pal, nullptr, nullptr);
  // Without this the drops would claim slots but never move.
  if (m_lpDrops != nullptr) m_lpDrops->Enable(true);
  m_lpBubbles = EffectBubbleProc::CreateEffectBubbleProc(this, m_lpCamera, kBubbles, m_fWaterY, nullptr, nullptr);
}

bool LakeWaterEffects::OnIdle() { return true; }

bool LakeWaterEffects::FillLureSlots(LureOperatorProc* lure) const {
  if (lure == nullptr || !m_bLureSlots) return false;
  for (unsigned int i = 0; i < kLureSlots; ++i) lure->SetLureEffectManagerProc(m_lpLureSlot[i], i);
  return true;
}

// Answers the instance, or −1 if the pool is missing or all its instances are busy. The events
// ignore this: a lost ring does not fail the call.
int LakeWaterEffects::Play(POOL p, const POINT3D& at, float scale) {
  EffectManagerProc* m = m_lpPool[p];
  if (m == nullptr) return -1;
  const float s = scale * m_fScale;
  return m->PlayEffect(1.0f, POINT3D(at.x, m_fWaterY, at.z, 1.0f), FANGLE(0, 0, 0), POINT3D(s, s, s, 1.0f),
                       COLOR(128, 128, 128, 128));
}

void LakeWaterEffects::Wave(float x, float z, float h) {
  if (m_lpWater != nullptr) m_lpWater->AddPointWaveWP(x, z, h);
}

void LakeWaterEffects::Throw(const POINT3D& at, int count, float speed, float height) {
  if (m_lpDrops == nullptr) return;
  // A fixed fan: evenly round the point, every other drop higher and
  // slower out, so the splash has a crown and a spray.
  for (int i = 0; i < count; ++i) {
    // Odd drops are turned half a step further. With 16 drops the step is 22.5 degrees, so drops 0
    // to 3 leave at 0, 33.75, 45 and 78.75 degrees.
    const float a = 6.2831853f * (static_cast<float>(i) + 0.5f * static_cast<float>(i & 1)) / static_cast<float>(count);
    const float out = speed * ((i & 1) != 0 ? 0.6f : 1.0f) * m_fScale;
    const float up = height * ((i & 1) != 0 ? 1.25f : 1.0f) * m_fScale;
    POINT3D vel(out * std::cos(a), up, out * std::sin(a), 1.0f);
    POINT3D pos(at.x, m_fWaterY, at.z, 1.0f);
    // Alpha runs from 128 to −128 and so reaches 0 at frame 9 of 18, before the size passes 0 near
    // frame 12.6. A drop holds its slot for 19 updates, so of 64 slots three strikes of 20 fit at
    // once and a fourth gets 4 drops.
    if (!m_lpDrops->SetSplash(18.0f, 1.0f, vel, pos, 0.35f * m_fScale, 128, 210, 235, 255, -0.15f * m_fScale, -128,
                              -60, -40, 0)) {
      return;  // the pool is full: the rest of the fan is left out
    }
  }
}

// Speed 0.5 gives a wave of 2.25, a splash at 0.75, rings at 1.5 and drops with speed 0.09 and
// height 0.14. An infinite speed is refused, not clamped.
bool LakeWaterEffects::Touchdown(const POINT3D& at, float speed) {
  if (!Finite(at) || !std::isfinite(speed)) return false;
  const float s = speed < 0.0f ? 0.0f : (speed > 1.0f ? 1.0f : speed);
  Wave(at.x, at.z, kTouchdownWave * (0.5f + 0.5f * s));
  Play(POOL_TOUCHDOWN_SPLASH, at, 0.5f + 0.5f * s);
  Play(POOL_TOUCHDOWN_RINGS, at, 1.0f + s);
  Throw(at, kTouchdownDrops, 0.06f + 0.06f * s, 0.10f + 0.08f * s);
  // Lets the lure's first move at the surface leave a ring at once.
  m_nTrailWait = 0;
  return true;
}

bool LakeWaterEffects::LureMoved(const POINT3D& from, const POINT3D& to) {
  if (!Finite(from) || !Finite(to)) return false;
  // Tests the new place only, and on both sides: a lure up to 1.0 above the water counts too.
  const bool atSurface = std::fabs(to.y - m_fWaterY) <= kSurfaceBand;
  const float dx = to.x - from.x, dz = to.z - from.z;
  // Sideways movement only, compared as squares to save the root; bobbing straight up and down
  // makes no wave.
  const bool moved = dx * dx + dz * dz > kMinMove * kMinMove;
  if (!atSurface || !moved) {
    m_nTrailWait = 0;
    return true;
  }
  Wave(to.x, to.z, kTrailWave);
  if (m_nTrailWait == 0) Play(POOL_TRAIL_RINGS, to, 1.0f);
  // Rings come on pictures 0, 6, 12 of an unbroken run, while the wave is made on each. Stopping
  // or leaving the surface restarts the count, so the next run begins with a ring.
  m_nTrailWait = (m_nTrailWait + 1) % kTrailRingEvery;
  return true;
}

// Sizes are fixed, and the lure's trail count is left alone.
bool LakeWaterEffects::FishStrike(const POINT3D& at) {
  if (!Finite(at)) return false;
  Wave(at.x, at.z, kStrikeWave);
  Play(POOL_FISH_SPLASH, at, 1.0f);
  Play(POOL_FISH_RINGS, at, 1.5f);
  Throw(at, kStrikeDrops, 0.09f, 0.16f);
  return true;
}

bool LakeWaterEffects::Bubbles(const POINT3D& at, int count) {
  if (!Finite(at) || m_lpBubbles == nullptr) return false;
  // Nothing to do counts as success, but a missing bubble field has already answered false.
  if (count <= 0) return true;
  if (count > kBubbles) count = kBubbles;
  // Straight up with a little spread: rot2 tilts up to 6 steps of 1024
  // off the vertical, rot1 turns all the way round.
  const float spread = 2.0f * m_fScale;
  // The corner is moved back by half the spread to centre the area on `at`: scale 1 gives at.x − 1
  // to at.x + 1. Unlike the other effects, this one keeps the given y.
  return m_lpBubbles->SetBobbleeffect(count, POINT3D(at.x - 0.5f * spread, at.y, at.z - 0.5f * spread, 1.0f),
                                      POINT3D(spread, 1.0f, spread, 1.0f), 0.05f * m_fScale, 0.05f * m_fScale, 0,
                                      1024, 0, 60, 0.2f * m_fScale, 0.2f * m_fScale);
}

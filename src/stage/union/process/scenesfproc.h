#pragma once
// The 2D key-frame scene players. A compiled 2D scene is a value pool, one
// key track per animated object (exactly one key per frame) and an object
// table of track pointers. Two record forms:
//
//   compact  I_RTS {rot, tra, scl} into SHORT2 {x, y}
//            rotation: x in 1/64 degree (z rotation -(x/64) deg), low byte
//            of y the alpha; translation (off.x + k x, off.y - y); scale
//            (k x / 256, y / 256)
//   float    I_RTSM {rot, tra, scl, mat} into FLOAT3 {x, y, z}
//            rotation: z in degrees; translation (off.x + k x, off.y - y,
//            z); scale (k x, y, z); material: alpha 128 x (0 .. 1)
//
// k is 1.25 when the screen was 512 wide at the player's creation, else 1.
//
// Every table is described with its pool size and track count
// (SceneS2, SceneF3), and a player checks the tracks it will read when it
// is created: a key indexing past the pool, a missing track, more objects
// than tracks or sprites, or no frames at all gives null instead of a
// player that reads past the tables.
//
// Stepping: the position advances by the rate each step; a looping scene
// wraps into 0 .. frames - 1 by the frame count minus one (keeping the
// fraction, so the last key shows only when the scene stops on it), a
// non-looping one stops on its end and reports IsEndPlay. Any rate wraps
// into the track (not only rates below one lap a step), and a scene of one
// frame holds frame 0. The EUR locale runs players 1.2 times faster: the
// factor is applied once per player whether SetSceneRate comes before or
// after its first walk.
#include <cstdint>

#include "system/meshframescenescontrollerproc.h"
#include "system/process.h"
#include "system/syslocale.h"
#include "system/type.h"

class SurfaceFrame;
class MultiSurfaceFrame;

struct SHORT2 {
  int16_t x;
  int16_t y;
};
static_assert(sizeof(SHORT2) == 4);

struct I_RTS {
  uint16_t idx_rot;
  uint16_t idx_tra;
  uint16_t idx_scl;
};
static_assert(sizeof(I_RTS) == 6);

// A compiled compact-form scene with the sizes its checks need.
struct SceneS2 {
  const I_RTS* const* ppIndex;  // object table, nTrackNum tracks
  int nTrackNum;
  const SHORT2* pData;  // value pool
  int nDataNum;
  int nMaxFrame;  // keys per track
};

// The same for the float form.
struct SceneF3 {
  const I_RTSM* const* ppIndex;
  int nTrackNum;
  const FLOAT3* pData;
  int nDataNum;
  int nMaxFrame;
};

enum SCENESFSTEP : uint8_t { SCNSF_IDLE = 0, SCNSF_BGNPLAY = 1, SCNSF_PLAY = 2, SCNSF_END = 3 };

// One key decoded.
struct SceneKeyValue {
  float rotZ = 0.0f;
  uint8_t alpha = 0;        // as the update stores it
  uint32_t alphaWhole = 0;  // as GetCurrAlpha reports it
  POINT3D pos;
  POINT3D scale;
};

namespace scene2d {
// Whether tracks 0 .. nTracks - 1 of the scene exist and every key of each
// indexes the pool.
bool CheckScene(const SceneS2& scene, int nTracks);
bool CheckScene(const SceneF3& scene, int nTracks);
SceneKeyValue Decode(const I_RTS& key, const SHORT2* pool, float k, float offX, float offY);
SceneKeyValue Decode(const I_RTSM& key, const FLOAT3* pool, float k, float offX, float offY);
// The truncated 128 x alpha of a float material value, clamped to what an
// unsigned 32-bit number holds (NaN and negatives give 0).
uint32_t MaterialAlpha(float x);
}  // namespace scene2d

// The stepping every player shares: step, frame position, rate, loop and
// reverse flags, the 512-mode factor, the locale.
class SceneTimeline : public Process {
 public:
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  // Applies the current frame; true.
  virtual bool UpdateSceneSF() = 0;

  void Enable512Mode(bool bEnable) { m_f512Scale = bEnable ? 1.25f : 1.0f; }
  void EnableLoop(bool bEnable) { m_bLoop = bEnable ? 1 : 0; }
  void EnableReverse(bool bEnable) { m_bReverse = bEnable ? 1 : 0; }
  void EnablePlay(bool bEnable) { m_nStep = bEnable ? SCNSF_BGNPLAY : SCNSF_IDLE; }
  void RewindScene() { m_fCurrFrame = 0.0f; }
  void EndScene() { m_fCurrFrame = static_cast<float>(m_nMaxFrame - 1); }
  void SetSceneFrame(float fFrame) { m_fCurrFrame = fFrame; }
  float GetSceneFrame() const { return m_fCurrFrame; }
  // The rate, times 1.2 in the EUR locale (once).
  void SetSceneRate(float fRate);
  float GetSceneRate() const { return m_fFrameRate; }
  bool IsEndPlay() const { return m_nStep == SCNSF_END; }
  SCENESFSTEP GetStep() const { return m_nStep; }
  int GetMaxFrame() const { return m_nMaxFrame; }

  // One step by the step machine; always true.
  bool Entry();
  // Advances the frame position by the rate.
  void PlaySceneSF();
  // The key index of the current position, within 0 .. frames - 1.
  int CurrentKey() const;

 protected:
  explicit SceneTimeline(int nMaxFrame);

  SCENESFSTEP m_nStep = SCNSF_PLAY;
  float m_fCurrFrame = 0.0f;
  float m_fFrameRate = 1.0f;
  int m_nMaxFrame;
  uint8_t m_bReverse = 0;
  uint8_t m_bLoop = 1;
  float m_f512Scale = 1.0f;
  SysLocale* m_pSysLocale;
  // Ours: the locale factor is in the rate already.
  uint8_t m_bLocaleRate = 0;
};

// The track flags and offset of the sprite players.
class SceneSpritePlayer : public SceneTimeline {
 public:
  void SetOffset(float x, float y) {
    m_offset.x = x;
    m_offset.y = y;
  }
  void EnableTrans(bool b) { m_bEnableTrans = b ? 1 : 0; }
  void EnableRotZ(bool b) { m_bEnableRotate = b ? 1 : 0; }
  void EnableScale(bool b) { m_bEnableScale = b ? 1 : 0; }
  void EnableAlpha(bool b) { m_bEnableAlpha = b ? 1 : 0; }
  // Shows or hides the target frame.
  void Enable(bool bEnable);

 protected:
  SceneSpritePlayer(SurfaceFrame* pSF, int nMaxFrame) : SceneTimeline(nMaxFrame), m_pSF(pSF) {}
  // Stores a decoded key on a single sprite by the flags.
  void Apply(SurfaceFrame* pSF, const SceneKeyValue& v);
  // Stores a decoded key on object i of a multi-sprite frame.
  void Apply(MultiSurfaceFrame* pMSF, int i, const SceneKeyValue& v);

  uint8_t m_bEnableTrans = 1;
  uint8_t m_bEnableRotate = 1;
  uint8_t m_bEnableScale = 1;
  uint8_t m_bEnableAlpha = 1;
  POINT3D m_offset;
  SurfaceFrame* m_pSF;
};

// Float form on one sprite.
class SceneSFProc : public SceneSpritePlayer {
 public:
  // Plays track nTrack of the scene on the sprite; runs OnCreate at once.
  // Null when the sprite is null or the track fails its check.
  static SceneSFProc* Create(Process* pParent, SurfaceFrame* pSF, const SceneF3& scene,
                             int nTrack = 0);
  bool UpdateSceneSF() override;
  uint32_t GetCurrAlpha() const;

 protected:
  SceneSFProc(SurfaceFrame* pSF, const SceneF3& scene, const I_RTSM* pTrack);
  const FLOAT3* m_pSceneDat;
  const I_RTSM* m_pSceneIdx;
};

// Float form, one track per object of a multi-sprite frame.
class SceneMSFProc : public SceneSFProc {
 public:
  // Objects 0 .. nObj - 1 played by tracks 0 .. nObj - 1. OnCreate runs at
  // the next walk. Null when the frame has fewer objects or a track fails.
  static SceneMSFProc* Create(Process* pParent, MultiSurfaceFrame* pMSF, unsigned int nObj,
                              const SceneF3& scene);
  bool UpdateSceneSF() override;

 private:
  SceneMSFProc(MultiSurfaceFrame* pMSF, unsigned int nObj, const SceneF3& scene);
  unsigned int m_nMSFObjectNum;
  MultiSurfaceFrame* m_pMSF;
  const I_RTSM* const* m_ppSceneIdx;
};

// Compact form on one sprite.
class SceneSFS2Proc : public SceneSpritePlayer {
 public:
  static SceneSFS2Proc* Create(Process* pParent, SurfaceFrame* pSF, const SceneS2& scene,
                               int nTrack = 0);
  bool UpdateSceneSF() override;
  uint32_t GetCurrAlpha() const;

 protected:
  SceneSFS2Proc(SurfaceFrame* pSF, const SceneS2& scene, const I_RTS* pTrack);
  const SHORT2* m_pSceneDat;
  const I_RTS* m_pSceneIdx;
};

// Compact form, one track per object of a multi-sprite frame.
class SceneMSFS2Proc : public SceneSFS2Proc {
 public:
  static SceneMSFS2Proc* Create(Process* pParent, MultiSurfaceFrame* pMSF, unsigned int nObj,
                                const SceneS2& scene);
  bool UpdateSceneSF() override;
  // The alpha object i shows at the current frame; 0 for an object past
  // the count.
  uint32_t GetCurrAlpha(int i) const;

 private:
  SceneMSFS2Proc(MultiSurfaceFrame* pMSF, unsigned int nObj, const SceneS2& scene);
  unsigned int m_nMSFObjectNum;
  MultiSurfaceFrame* m_pMSF;
  const I_RTS* const* m_ppSceneIdx;
};

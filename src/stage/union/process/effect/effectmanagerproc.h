#pragma once
// A fixed pool of instances of one water effect (rings, splashes, smoke,
// the popper's and swisher's splashes). Each instance is a small key-framed
// model scene: the kind's meshes, built from the shared common chunk,
// played by one MeshFrameScenesControllerProc. All instances are built,
// hidden, when the manager is created; PlayEffect takes the first instance
// whose scene is hidden and idle or ended, places, scales and tints it and
// starts it. A playing instance is never interrupted: with every instance
// busy the request is dropped (−1). The lure holds up to nine managers and
// moves its playing instances every frame through GetMFSCP.
//
// Ours: the factory refuses a kind at or past EF_MAX and a count below 0
// or above kMaxInstances (null); a model entry whose shared image, palette
// or mesh is missing is left out with a message; GetMFSCP and
// GetParentMeshFrame answer null outside the pool. Every PlayEffect, taken
// or dropped, is counted and the last one kept (GetPlayCount, GetLastPlay)
// so that scenes' use of the pool can be checked.
#include <cstdint>

#include "system/process.h"
#include "system/templatelib/vector.h"
#include "system/type.h"

class AfterImageMeshFrame;
class BillBoardMeshFrame;
class Camera;
class MeshFrame;
class MeshFrameScenesControllerProc;
class SimpleModelBuilder;
struct FLOAT3;
struct I_RTSM;

class EffectManagerProc : public Process {
 public:
  enum EFFECT_KIND : uint8_t {
    EF_RIPPLE_SMALL = 0,
    EF_RIPPLE_LARGE,
    EF_RIPPLE_LARGE_DOUBLE,
    EF_RIPPLE_LURE1,
    EF_RIPPLE_LURE2,
    EF_RIPPLE_LURE3,
    EF_RIPPLE_LURE4,
    EF_RIPPLE_LINE1,
    EF_RIPPLE_LINE2,
    EF_SPLASH_LURE,
    EF_SPLASH_FISHRISE,
    EF_SPLASH_FISH,
    EF_SMOKE,
    EF_SPLASH_LURE1,
    EF_SPLASH_LURE2,
    EF_MAX,
  };
  static constexpr int kMaxInstances = 64;
  static constexpr uint32_t kModelPlain = 1, kModelBillboard = 2, kModelTrail = 4, kModelEnd = 0xFFFF;

  struct AfterImageData {
    uint16_t usNumAI, usIntervalFrame;
    uint8_t StartCol_r, StartCol_g, StartCol_b, StartCol_a;
    uint8_t EndCol_r, EndCol_g, EndCol_b, EndCol_a;
  };
  struct EffectModel {
    uint32_t unModelKind;
    int nTexChunk, nPalChunk, nModChunk;
    const void* pTmp;  // a trail's AfterImageData, else null
  };
  struct EffectSceneData {
    const I_RTSM* const* ppIRtsm;
    const FLOAT3* pFXyz;
    int nMaxFarme;
    int nUseMeshFrame;
  };
  struct EffectData {
    uint8_t bDataNoUseFlag;
    uint8_t bLoopFlag;
    float fPlayRate;
    const EffectModel* apEffectModel;
    EffectSceneData scene;
  };
  struct PlayRecord {
    int kind = -1;
    int index = -1;  // the instance, −1 for a dropped request
    float rate = 0.0f;
    POINT3D position;
    FANGLE rotation;
    POINT3D scale;
    COLOR colour;
  };

  // Null (with a message) for a kind at or past EF_MAX or a count outside
  // 0..kMaxInstances.
  static EffectManagerProc* CreateEffectManagerProc(Process* parent, Camera* camera, EFFECT_KIND kind, int count,
                                                    MeshFrame* parentFrame);
  // The kind's row and model list; null for a kind at or past EF_MAX.
  static const EffectData* GetEffectData(EFFECT_KIND kind);
  static const EffectModel* GetEffectModelp(EFFECT_KIND kind);

  ~EffectManagerProc() override;
  bool OnCreate() override;
  bool OnIdle() override { return true; }
  bool OnDestroy() override;

  int PlayEffect(float rate, const POINT3D& position, const FANGLE& rotation, const POINT3D& scale,
                 const COLOR& colour);
  MeshFrameScenesControllerProc* GetMFSCP(unsigned int i) const;
  MeshFrame* GetParentMeshFrame(unsigned int i) const;
  int GetEndAnimeMFSCPID() const;

  EFFECT_KIND GetEffectKind() const { return m_nEffectKind; }
  int GetEffectMax() const { return m_nEffectMax; }
  // Meshes built and model entries left out over all instances.
  int GetBuiltModels() const { return m_nBuiltModels; }
  int GetMissingModels() const { return m_nMissingModels; }
  uint32_t GetPlayCount() const { return m_nPlayCount; }
  const PlayRecord& GetLastPlay() const { return m_lastPlay; }

 private:
  EffectManagerProc(Camera* camera, EFFECT_KIND kind, int count, MeshFrame* parentFrame);
  int CreateEffectObj(bool display, float rate, const POINT3D& position, const FANGLE& rotation,
                      const POINT3D& scale, const COLOR& colour);
  void PlayEffectSub(int i, float rate, const POINT3D& position, const FANGLE& rotation, const POINT3D& scale,
                     const COLOR& colour);

  Camera* m_pCamera;
  MeshFrame* m_pParentMeshFrame;
  EFFECT_KIND m_nEffectKind;
  int m_nEffectMax;
  SimpleModelBuilder* m_smpSMB;
  orvane::vector<MeshFrameScenesControllerProc*> m_alpMFSCProc;
  orvane::vector<MeshFrame*> m_alpMF;
  orvane::vector<BillBoardMeshFrame*> m_alpBBMF;
  orvane::vector<AfterImageMeshFrame*> m_alpAIMF;
  int m_nBuiltModels = 0;
  int m_nMissingModels = 0;
  uint32_t m_nPlayCount = 0;
  PlayRecord m_lastPlay;
};

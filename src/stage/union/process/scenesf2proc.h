#pragma once
// One compiled 2D scene (either record form, chosen at creation) played on
// up to 256 separately bound objects, each with its own track, offset and
// track flags. The whole scene is checked at creation (every track against
// the pool); a 257th binding or a track the scene lacks is refused with -1,
// never written past the object table.
#include <cstdint>

#include "stage/union/process/scenesfproc.h"

class MultiSurfaceFrame;
class SurfaceFrame;

enum SCENEDATA_KIND : uint8_t { SCENEDATA_NOPLESS = 0, SCENEDATA_S2PLESS = 1 };

class SceneSF2Proc : public SceneTimeline {
 public:
  static constexpr int kMaxObject = 256;

  struct OBJECTINFO {
    uint8_t m_bEnable = 0;
    int m_nSceneID = 0;
    SurfaceFrame* m_pSF = nullptr;
    MultiSurfaceFrame* m_pMSF = nullptr;
    int m_nMSFIndex = -1;
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    uint8_t m_bEnableAlpha = 1;
    uint8_t m_bEnableTrans = 1;
    uint8_t m_bEnableRotate = 1;
    uint8_t m_bEnableScale = 1;
  };

  // OnCreate runs at the next walk. Null when the scene fails its check.
  static SceneSF2Proc* CreateSceneSF2Proc(Process* pParent, const SceneS2& scene);
  static SceneSF2Proc* CreateSceneSF2Proc(Process* pParent, const SceneF3& scene);

  // Binds the next object to track nSceneID and the sprite; its number, or
  // -1 when 256 are bound or the scene has no such track.
  int SetSceneObject(int nSceneID, SurfaceFrame* pSF, float fOffsetX, float fOffsetY,
                     bool bEnableAlpha, bool bEnableTrans, bool bEnableRotate, bool bEnableScale);
  // The same on sprite nIndex of a multi-sprite frame.
  int SetSceneObject(int nSceneID, MultiSurfaceFrame* pMSF, int nIndex, float fOffsetX,
                     float fOffsetY, bool bEnableAlpha, bool bEnableTrans, bool bEnableRotate,
                     bool bEnableScale);
  // Object nID's offsets; an unbound id is ignored (0 read).
  void SetOffset(int nID, float fOffsetX, float fOffsetY);
  float GetOffsetX(int nID) const;
  float GetOffsetY(int nID) const;
  // A disabled object is skipped by the update: its sprite stays as it is.
  void Enable(int nID, bool bEnable);
  void EnableAll(bool bEnable);
  int GetNumObject() const { return m_nNumObject; }
  const OBJECTINFO* GetObjectInfo(int nID) const;

  bool UpdateSceneSF() override;

 private:
  SceneSF2Proc(int nMaxFrame, int nTrackNum);
  int Bind(const OBJECTINFO& info);
  OBJECTINFO* Object(int nID);

  int m_nMSFObjectNum;
  const FLOAT3* m_pSceneDat = nullptr;
  const I_RTSM* const* m_ppSceneIdx = nullptr;
  const SHORT2* m_pSceneDat2 = nullptr;
  const I_RTS* const* m_ppSceneIdx2 = nullptr;
  SCENEDATA_KIND m_nSDK = SCENEDATA_NOPLESS;
  int m_nNumObject = 0;
  OBJECTINFO m_ObjectInfo[kMaxObject];
};

#pragma once
// Dust: up to 256 motes in a box of water around a core position, drawn as
// camera-facing quads of one billboard field. Each mote keeps a base
// position and bobs below it (down to twice its size factor). Every update
// each base position is wrapped into the box by whole box sizes, so a core
// that moves leaves no mote behind: the field looks endless around it.
//
// The field's texture defaults to entries 2 (image) and 3 (palette) of the
// shared common chunk.
//
// Ours: a box size that is not finite and above 0 on every axis is refused
// (the box kept; a box never set moves no mote), since the wrap could not
// bring a position back; a position more than a few boxes out is brought
// back with one fmod instead of one step a box; more than 256 motes asked
// for are 256.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class BillBoardField;
class Camera;
struct TEXTUREIMAGEHEADER;

class EffectDustProc : public Process {
 public:
  static constexpr unsigned int kMaxObjects = 256;

  struct DustObjInfo {
    DustObjInfo() = default;
    virtual ~DustObjInfo() = default;
    int m_nID = -1;
    float m_fCnt = 0.0f;
    float m_fCntUp = 0.0f;
    float m_fBaseSize = 0.0f;
    POINT3D m_BasePos{0, 0, 0, 1};
  };

  static EffectDustProc* CreateEffectDustProc(Process* parent, Camera* camera, unsigned int unObjectNum,
                                              const POINT3D& Core3D, const POINT3D& Area3D, TEXTUREIMAGEHEADER* pTIH,
                                              TEXTUREIMAGEHEADER* pPIH);

  ~EffectDustProc() override;
  bool OnCreate() override { return UpdateBobbleObj() || true; }
  bool OnIdle() override { return UpdateBobbleObj() || true; }
  bool OnDestroy() override;

  void SetCorePos(const POINT3D& pos);
  // False (box kept) unless every side is finite and above 0.
  bool SetDispArea(const POINT3D& area);
  void UpdateDispLimit();
  void CheckDustObjPosition(POINT3D* pBasePos) const;
  bool CreateDustObj(Camera* camera, unsigned int unObjMax, TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH);
  bool SetDustObj(float fBaseSize, const COLOR& MatColour, unsigned char ucAlpha, float fCntUp);
  void ActoinDustObj();
  bool UpdateBobbleObj();

  BillBoardField* m_pBBF = nullptr;
  DustObjInfo m_DustObjInfo[kMaxObjects];
  POINT3D m_CorePos{0, 0, 0, 1};
  POINT3D m_AreaPos{0, 0, 0, 1};
  POINT3D m_MinPos{0, 0, 0, 1};
  POINT3D m_MaxPos{0, 0, 0, 1};
  uint8_t m_bActivity = 1;
  uint32_t m_unObjMax = 0;

 private:
  EffectDustProc(Camera* camera, unsigned int unObjectNum, const POINT3D& Core3D, const POINT3D& Area3D,
                 TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH);
};

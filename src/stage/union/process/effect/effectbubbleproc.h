#pragma once
// Bubbles: up to 256 camera-facing quads of one billboard field, released
// in bursts from a point. Each update a bubble moves by its velocity plus a
// sideways wobble, its size pulses, drag slows x, y and z toward 0 and
// buoyancy adds to the upward speed; once its height reaches the water
// surface given at creation it is freed. All records live inside the
// process; starting and ending bubbles allocates nothing.
//
// The field's texture defaults to entries 0 (image) and 1 (palette) of the
// shared common chunk. CreateBillBoardFieldSub / DestroyBillBoardFieldSub
// build and release a field with its texture and material (the dust field
// shares them).
//
// Ours: more than 256 bubbles asked for are 256; a missing shared entry
// gives untextured quads (with a message) instead of a read through null.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class BillBoardField;
class Camera;
struct TEXTUREIMAGEHEADER;

class EffectBubbleProc : public Process {
 public:
  static constexpr unsigned int kMaxObjects = 256;

  struct BBFObjInfo {
    BBFObjInfo() = default;
    virtual ~BBFObjInfo() = default;
    int m_nID = -1;
    uint8_t m_bUse = 0;
    float m_fCnt = 0.0f;
    float m_fCntUp = 0.0f;
    float m_fSwing = 0.0f;
    float m_BaseSize = 0.0f;
    POINT3D m_Pow{0, 0, 0, 1};
  };

  static EffectBubbleProc* CreateEffectBubbleProc(Process* parent, Camera* camera, unsigned int unObjectNum,
                                                  float fWatersSurfaceY, TEXTUREIMAGEHEADER* pTIH,
                                                  TEXTUREIMAGEHEADER* pPIH);
  static BillBoardField* CreateBillBoardFieldSub(unsigned int unObjectNum, Camera* camera,
                                                 TEXTUREIMAGEHEADER* pTexTIH, TEXTUREIMAGEHEADER* pPalTIH);
  static void DestroyBillBoardFieldSub(BillBoardField* pBBF);

  ~EffectBubbleProc() override;
  bool OnCreate() override { return UpdateBobbleObj() || true; }
  bool OnIdle() override { return UpdateBobbleObj() || true; }
  bool OnDestroy() override;

  bool SetBobbleeffect(int nObjNum, const POINT3D& Pos, const POINT3D& RandMaxtPos, float fPow, float fRandMaxPow,
                       int nRot1, int nRandMaxRot1, int nRot2, int nRandMaxRot2, float fBaseSize,
                       float fRandMaxBaseSize);
  bool PlayBobbleObj(const POINT3D& Trance, const POINT3D& Acell, float fBaseSize, float fSwing,
                     const COLOR& MatColour, unsigned char ucAlpha, float fCntUp);
  BBFObjInfo* GetEndpBBFObjInfo();
  bool CreateBobbleObj(Camera* camera, unsigned int unObjMax, TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH);
  bool UpdateBobbleObj();
  void ActoinBobbleObj();

  BillBoardField* m_pBBF = nullptr;
  BBFObjInfo m_BBFObjInfo[kMaxObjects];
  uint8_t m_bActivity = 1;
  uint32_t m_unObjMax = 0;
  float m_fWatersSurfaceY = 0.0f;
  float m_fResistPow = 0.01f;
  float m_fGravityPow = 0.019f;

 private:
  EffectBubbleProc(Camera* camera, unsigned int unObjectNum, TEXTUREIMAGEHEADER* pTIH, TEXTUREIMAGEHEADER* pPIH);
};

// The default image and palette of a field: entries `tex` and `pal` of the
// shared common chunk, with a message naming a missing one.
void EffectDefaultImages(unsigned int tex, unsigned int pal, TEXTUREIMAGEHEADER** pTIH, TEXTUREIMAGEHEADER** pPIH,
                         const char* who);

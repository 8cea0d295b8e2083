#pragma once
// A pool of water drops, each a camera-facing quad of one billboard field:
// a drop flies from its start position by a constant velocity per update
// while its colour, alpha and size move linearly from start to end values
// over its length in frames. Positions and velocities are world space, or
// the space of an optional parent frame (its matrix read every update).
// Nothing moves until Enable(true).
//
// Ours: the factory builds the field at once (the scene may set drops
// before the tree's next walk), so SetSplash and Enable always meet it;
// a count below 1 or above kMaxDrops is refused (null); SetSplash refuses
// an end frame or rate that is not above 0 or not finite; colours, alpha
// and sizes are clamped before any conversion.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class BillBoardField;
class Camera;
class Material;
class MeshFrame;
class Texture;
class TextureImage;
struct MESHHEADER;
struct TEXTUREIMAGEHEADER;

class EffectSplashProc : public Process {
 public:
  static constexpr int kMaxDrops = 4096;

  struct SplashStatus {
    uint8_t bEnable = 0;
    int nSr = 128, nEr = 128, nSg = 128, nEg = 128, nSb = 128, nEb = 128;
    int nSAlpha = 128, nEAlpha = 128;
    float fSscl = 1.0f, fEscl = 1.0f;
    float fRate = 1.0f;
    float fNowFrame = 0.0f, fEndFrame = 0.0f;
    POINT3D pos{0, 0, 0, 1};
    POINT3D vec{0, 0, 0, 1};
  };

  static EffectSplashProc* CreateEffectSplashProc(Process* parent, Camera* camera, int count,
                                                  TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal,
                                                  MESHHEADER* meshHeader, MeshFrame* parentFrame);

  ~EffectSplashProc() override;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  // velocity first, then the start position.
  bool SetSplash(float endFrame, float rate, POINT3D& velocity, POINT3D& position, float startScale, int startAlpha,
                 int startR, int startG, int startB, float endScale, int endAlpha, int endR, int endG, int endB);
  void Enable(bool on);
  int GetNoUseSplashNo() const;
  bool Entry();

  BillBoardField* GetField() const { return m_smpSplashBillBoardField; }
  const SplashStatus& GetSlot(int i) const { return m_lpObjectTable[i]; }
  int GetCount() const { return m_nNum; }

  uint8_t m_bEnable = 0;
  Camera* m_lpCamera;
  int m_nNum;
  TEXTUREIMAGEHEADER* m_lpTIH;
  TEXTUREIMAGEHEADER* m_lpPIH;
  MESHHEADER* m_lpMeshHeader;
  MeshFrame* m_lpParentMF;
  SplashStatus* m_lpObjectTable = nullptr;
  uint8_t m_bStopRGB = 0, m_bStopAlpha = 0, m_bStopScale = 0, m_bStopMove = 0, m_bStopMatrixVec = 0,
          m_bStopMatrixPos = 0;

 private:
  EffectSplashProc(Camera* camera, int count, TEXTUREIMAGEHEADER* tex, TEXTUREIMAGEHEADER* pal, MESHHEADER* mesh,
                   MeshFrame* parentFrame);
  bool CreateSplash();

  TextureImage* m_smpSplashTexImage = nullptr;
  TextureImage* m_smpSplashPalImage = nullptr;
  Texture* m_smpSplashTexture = nullptr;
  Material* m_smpSplashMaterial = nullptr;
  BillBoardField* m_smpSplashBillBoardField = nullptr;
};

#pragma once
// The loading screen that a scene shows while it loads: a process at the top
// of the process tree with its own cameras and a one-colour fade over the
// whole screen, so that it runs and covers the screen while the scene below
// it is still being built. The owner asks it to fade out (SetFadeOut), waits
// for IsFadeOutEnd and asks it to end (SetEndProc); it removes itself on its
// next frame after that.
//
// Each loading screen takes the next of the five loading-picture chunk files
// by the counter GameWork keeps, and loads it. Once it is in, the picture
// is laid on a 640 x 488 water surface under a camera looking straight
// down, drawn by the fake-refraction program so the ripples bend it; over
// it stand four sprites from the shared common entries 97 to 100 (a bar, a
// dot, the sweeping light and the turning reel) and the scrolling caption
// in two parts (plain, and fading across its zone).
//
// Ours: every sprite and both caption parts are built on the scene camera
// in use, the one supplied or the one made here; a loading screen given a
// scene camera therefore draws its sprites on that camera rather than on
// a camera it never made. Shared entries or a picture file that cannot be
// made into images leave the screen without that part (no picture, or no
// sprites), never a read outside their blocks.
#include <cstdint>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/classes/txc.h"
#include "stage/union/classes/watermesh.h"
#include "system/camera.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"

// The material and the sprite headers each declare their own blend-mode
// enumeration, so no file sees both: the picture's material is made and
// released in loaddisppicture.cpp, the sprites in loaddispproc.cpp.
class Material;
class MultiSurfaceFrame;
class SurfaceFrame;
class VertexColorSurfaceFrame;

class LoadDispProc : public Process {
 public:
  enum FADEOUT_TYPE : uint8_t { MONO_FADE = 0, ALPHA_FADE = 1, FADEOUT_TYPE_MAX = 2 };
  enum STEP : uint8_t {
    LOAD_WAIT = 0,
    CREATE_DISP = 1,
    FADEIN_INIT = 2,
    FADEIN = 3,
    MAIN = 4,
    MONO_FADEOUT = 5,
    ALPHA_FADEOUT = 6,
    END_WAIT1 = 7,
    END_WAIT2 = 8,
    END = 9,
    STEP_MAX = 10,
  };

  // Frames of the alpha fade-out.
  static constexpr int kAlphaFadeFrames = 15;
  // Frames of the one-colour fade-out.
  static constexpr unsigned int kMonoFadeFrames = 15;
  // The water surface: cells across and down, and its size in the world.
  static constexpr int kWaterCellsX = 32;
  static constexpr int kWaterCellsZ = 25;
  static constexpr float kWaterWidth = 640.0f;
  static constexpr float kWaterDepth = 488.0f;
  // The shared common entries of the sprites: atlas, palette, TXC, POS-TXC.
  static constexpr uint32_t kSpriteTex = 97;
  static constexpr uint32_t kSpritePal = 98;
  static constexpr uint32_t kSpriteTxc = 99;
  static constexpr uint32_t kSpritePos = 100;

  // Constructs the process, inserts it under the process root at PRI_HIGH
  // ahead of its equals and runs its handler at once, so that OnCreate has
  // run on return. lpFadeCamera and lpCamera may be null: the process then
  // makes its own.
  static LoadDispProc* CreateLoadDispProc(uint8_t r, uint8_t g, uint8_t b, FADEOUT_TYPE nFadeType,
                                          Camera* lpFadeCamera, Camera* lpCamera);

  LoadDispProc(uint8_t r, uint8_t g, uint8_t b, FADEOUT_TYPE nFadeType, Camera* lpFadeCamera,
               Camera* lpCamera);
  ~LoadDispProc() override;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  void SetFadeOut() { m_bFadeOut = 1; }
  bool IsFadeOutEnd() const;
  void SetEndProc() { m_bEndProc = 1; }

  STEP GetStep() const { return m_nStep; }
  int GetFadeID() const { return m_nFadeID; }
  const char* GetFilePath() const { return m_szFilePath; }
  // What CREATE_DISP made (null before it, or where it could make nothing);
  // for tests.
  Camera* GetCamera() const { return m_lpCamera; }
  Texture* GetPictureTexture() const { return m_smpTexture; }
  WaterMesh* GetWaterMesh() const { return m_smpWaterMesh; }
  MultiSurfaceFrame* GetSpriteFrame() const { return m_lpMSF; }
  SurfaceFrame* GetCaptionPlain() const { return m_smpSF; }
  VertexColorSurfaceFrame* GetCaptionFading() const { return m_smpVCSF; }

  // The light's alpha at sweep frame nFlash (0 to 59): 255 times the sweep
  // fraction, and past 128 folded back to 89.6 plus 0.3 of what is left
  // to 255, so the light brightens to 127 at frame 30, drops to 126 at 31
  // and dims slowly to 91 at 59. Frames outside 0 to 59 are taken mod 60.
  static uint8_t LightAlpha(int32_t nFlash);

  // One of the two parts the caption is drawn in: the plain part left of
  // the fade zone and the part whose alpha runs from left to right across
  // it. x is the left edge on screen, u0 to u1 the texture range shown.
  struct CaptionPart {
    bool bEnable;
    float x, u0, u1;
    uint8_t byLeftAlpha, byRightAlpha;  // the fading part's vertex alphas
  };
  struct CaptionLayout {
    CaptionPart plain, fading;
  };
  // Where the caption stands at scroll fraction r (0 to 1) as it moves from
  // p5 toward p8, with texture range u0 to u1: inside the fade zone p4
  // (opaque) to p5 (clear) it fades toward p5 and is cut at p5; left of
  // the zone it is plain and cut at p3. A zone of no width (p5 <= p4)
  // shows the fading part clear rather than dividing by zero; a caption
  // wholly past p3 is hidden rather than drawn with its range reversed.
  static CaptionLayout LayCaption(float r, float u0, float u1, float p3, float p4, float p5, float p8);

  // The five loading-picture chunk files, in the order they take turns.
  static constexpr int kNumPictureFiles = 5;
  static const char* const s_pszPictureFiles[kNumPictureFiles];

 private:
  bool Entry();
  void Main();
  // CREATE_DISP: the picture on the water, the sprites and the caption.
  void CreateDisp();
  void CreatePicture();
  // The picture's part of the alpha fade-out at fraction t (0 to 1).
  void FadeOutPicture(float t);
  // Releases the material (the one owner not held by a handle).
  void ReleaseMaterial();
  void CreateSprites();
  // Object i of the sprite frame takes TXC label nTxc's rectangle and pivot.
  void CutObject(int i, int32_t nTxc);
  void MainCaption();
  void FadeOutAlpha();

  orvane::auto_shared_ptr<ViewPort> m_smpViewPort;
  orvane::auto_shared_ptr<ClipRegion> m_smpClipRegion;
  orvane::auto_shared_ptr<Camera> m_smpCamera;
  orvane::auto_shared_ptr<Camera> m_smpFadeCamera;
  Camera* m_lpCamera;
  Camera* m_lpFadeCamera;
  orvane::auto_shared_ptr<TextureImage> m_smpTexTI;
  orvane::auto_shared_ptr<TextureImage> m_smpPalTI;
  orvane::auto_shared_ptr<Texture> m_smpTexture;
  Material* m_smpMaterial = nullptr;  // owned; see ReleaseMaterial
  orvane::auto_shared_ptr<PosTxc> m_smpPTB;
  orvane::auto_shared_ptr<Txc> m_smpTB;
  orvane::auto_shared_ptr<MSFBuilder> m_smpMSFB;
  MultiSurfaceFrame* m_lpMSF = nullptr;
  orvane::auto_shared_ptr<SurfaceFrame> m_smpSF;
  orvane::auto_shared_ptr<VertexColorSurfaceFrame> m_smpVCSF;
  orvane::auto_shared_ptr<WaterMesh> m_smpWaterMesh;
  orvane::auto_shared_ptr<MeshFrame> m_smpMF;
  orvane::auto_shared_ptr<ChunkLoad2> m_smpCL;
  FADEOUT_TYPE m_nFadeType;
  uint8_t m_byFadeR;
  uint8_t m_byFadeG;
  uint8_t m_byFadeB;
  int32_t m_nFadeID;
  uint8_t m_bFadeOut;
  uint8_t m_bEndProc;
  uint8_t m_bStandBy;
  int32_t m_nTimer;
  int32_t m_nFaldeAlphaTimer;
  int32_t m_nRotationTimer;
  int32_t m_nFlashTimer;
  int32_t m_nTextTimer;
  float m_fFadeAlphaRate;
  STEP m_nStep;
  char m_szFilePath[50];
};

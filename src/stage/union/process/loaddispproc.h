#pragma once
// The loading screen that a scene shows while it loads: a process at the top
// of the process tree with its own cameras and a one-colour fade over the
// whole screen, so that it runs and covers the screen while the scene below
// it is still being built. The owner asks it to fade out (SetFadeOut), waits
// for IsFadeOutEnd and asks it to end (SetEndProc); it removes itself on its
// next frame after that.
//
// Each loading screen takes the next of the five loading-picture chunk files
// by the counter GameWork keeps, and loads it. What it shows between the
// fades (the picture seen through rippling water, the reel, the light and
// the caption) is drawn by the steps CREATE_DISP and Main; this class runs
// their step machine and timers and leaves the screen to the scene meanwhile.
#include <cstdint>

#include "stage/union/classes/chunkload2.h"
#include "system/camera.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/viewport.h"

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

  orvane::auto_shared_ptr<ViewPort> m_smpViewPort;
  orvane::auto_shared_ptr<ClipRegion> m_smpClipRegion;
  orvane::auto_shared_ptr<Camera> m_smpCamera;
  orvane::auto_shared_ptr<Camera> m_smpFadeCamera;
  Camera* m_lpCamera;
  Camera* m_lpFadeCamera;
  orvane::auto_shared_ptr<ChunkLoad2> m_smpCL;
  FADEOUT_TYPE m_nFadeType;
  uint8_t m_byFadeR;
  uint8_t m_byFadeG;
  uint8_t m_byFadeB;
  int32_t m_nFadeID;
  uint8_t m_bFadeOut;
  uint8_t m_bEndProc;
  uint8_t m_bStandBy;
  int32_t m_nFaldeAlphaTimer;
  int32_t m_nRotationTimer;
  int32_t m_nFlashTimer;
  int32_t m_nTextTimer;
  STEP m_nStep;
  char m_szFilePath[50];
};

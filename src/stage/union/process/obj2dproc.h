#pragma once
// One sprite described by an Obj2dData record, shown by fading it in and
// out with an alpha ramp or by playing a float-form 2D scene forward and
// backward. Created hidden; FadeIn shows it (m_bReady when in), FadeOut
// hides it (m_bEnd when out). The owner polls the two flags.
//
// The sprite comes from the owner's chunk by block index; when its blocks or
// labels are refused (see SFBuilderEx) there is no sprite, and the object
// runs its steps showing nothing. A scene that fails its check is not
// played: the object then behaves as one without a scene.
#include <cstdint>

#include "stage/union/process/scenesfproc.h"
#include "system/process.h"

class Camera;
class ChunkLoad;
class FadeAlphaProc;
class SFBuilderEx;
class SurfaceFrame;

struct Obj2dData {
  unsigned int m_unTexTIHdr;
  unsigned int m_unPalTIHdr;
  unsigned int m_unTxcInfo;
  unsigned int m_unPosTxcInfo;
  float m_fFadeInSec;   // 0 or less: no fade
  float m_fFadeOutSec;
  int m_nTxcLabel;
  int m_nPosTxcLabel;
  unsigned int m_unStatus;
  SceneF3 m_scene;  // track 0 animates the sprite when m_bScene
  float m_fMin;
  float m_fMax;
  uint8_t m_bScene;
  uint8_t m_bLoop;
};

class Obj2dProc : public Process {
 public:
  enum STEP : uint8_t { BGNIDLE = 0, FADEIN = 1, IDLE = 2, REVERSE = 3, REVERSE_WAIT = 4, FADEOUT = 5, END = 6 };

  // Entered under the parent; OnCreate runs at once.
  static Obj2dProc* Create(Process* pParent, Camera* pCam, ChunkLoad* pCL, const Obj2dData* pData,
                           bool bFadeIn);
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  ~Obj2dProc() override;

  virtual void FadeIn();
  virtual void FadeOut();
  virtual void FadeInScene();
  virtual void FadeOutScene();
  virtual void FadeInNormal();
  virtual void FadeOutNormal();
  // In IDLE only: the scene forward once, then backward once.
  virtual void PlayAndReverse();
  virtual bool Entry();

  STEP GetStep() const { return m_nStep; }
  SurfaceFrame* GetSF() const { return m_pSF; }
  FadeAlphaProc* GetFader() const { return m_pFadeAProc; }
  SceneSFProc* GetScene() const { return m_pSceneSFProc; }
  // Stored from Create; nothing here reads it.
  bool GetFadeInFlag() const { return m_bFadeIn != 0; }

  uint8_t m_bReady = 0;
  uint8_t m_bEnd = 0;

 private:
  Obj2dProc(Camera* pCam, ChunkLoad* pCL, const Obj2dData* pData, bool bFadeIn);
  void ShowSprite(bool bShow);

  SurfaceFrame* m_pSF = nullptr;
  SceneSFProc* m_pSceneSFProc = nullptr;
  uint8_t m_bFadeIn;
  STEP m_nStep = BGNIDLE;
  SFBuilderEx* m_pSFBEx = nullptr;
  FadeAlphaProc* m_pFadeAProc = nullptr;
  Camera* m_pCam;
  Obj2dData m_Data{};
  ChunkLoad* m_pCL;
};

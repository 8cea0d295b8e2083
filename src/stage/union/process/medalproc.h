#pragma once
// The medal of the tournament introduction: a textured medal model seen
// through a camera and viewport of its own, the camera flying three
// recorded paths of the medal chunk: in ("CAMPATH1"), a looping idle path
// ("CAMPATH2") and out ("CAMPATH3", after the idle path has run to its end
// 1.38 times faster). It rests with its camera off once out.
//
// The camera paths are checked against their blocks before they are
// played; a path that fails (or a chunk without the medal's blocks) is
// treated as already at its end, so the medal still goes through its
// steps and never reads past a block.
#include <cstdint>

#include "system/process.h"

class BankCamera;
class ChunkLoad;
class MFBuilder;
class ViewPort;

class MedalProc : public Process {
 public:
  enum MEDALSTEP : uint8_t {
    MEDAL_BGNIDLE = 0,
    MEDAL_FADEIN,
    MEDAL_IDLE,
    MEDAL_FADEOUT,
    MEDAL_FADEOUT2,
    MEDAL_END,
    MEDALSTEP_NUM,
  };
  static constexpr int kTex = 0, kPal = 1, kStrip = 2, kPathIn = 3, kPathIdle = 4, kPathOut = 5;

  static MedalProc* Create(Process* pParent, ChunkLoad* pMedalCL, bool bFadeIn);
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  ~MedalProc() override;

  void FadeInMedal();
  void FadeOutMedal() { m_nStep = MEDAL_FADEOUT; }
  bool IsFadeOutLast1Sec() const;
  void SetMedalPos(float x, float y);
  void SetMedalScale(float s);
  bool Entry();

  MEDALSTEP GetStep() const { return m_nStep; }
  BankCamera* GetCamera() const { return m_pBankCam; }
  ViewPort* GetViewPort() const { return m_pViewPort; }
  MFBuilder* GetBuilder() const { return m_pMarkMFB; }

 private:
  MedalProc(ChunkLoad* pCL, bool bFadeIn);
  // One step of path block i at the rate; true at its end (or when the
  // path is refused).
  bool Play(int block, float rate);

  MEDALSTEP m_nStep = MEDAL_BGNIDLE;
  MFBuilder* m_pMarkMFB = nullptr;
  BankCamera* m_pBankCam = nullptr;
  ViewPort* m_pViewPort = nullptr;
  ChunkLoad* m_pMedalCL;
};

/*
 * Drives a medal model seen through its own camera and viewport by playing recorded camera paths,
 * one step per OnIdle. Entry moves from the path in to the idle path, which repeats until
 * FadeOutMedal is called, then plays the idle path to its end faster, then the path out, and
 * finally switches the camera off. The paths share the camera's frame counter, so it is set to
 * zero whenever one hands over to the next.
 */
#include "stage/union/process/medalproc.h"

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/sfbuilder.h"
#include "system/bankcamera.h"
#include "system/meshframe.h"
#include "system/viewport.h"

MedalProc::MedalProc(ChunkLoad* pCL, bool bFadeIn) : m_pMedalCL(pCL) {
  SetProcessName("MedalProc");
  m_pViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_pBankCam = BankCamera::CreateHandle(POINT3D(0, 0, 0), POINT3D(0, 0, 0), POINT3D(0, 1, 0),
                                        m_pViewPort, nullptr);
  m_pBankCam->m_bEnabled = 0;
  m_pBankCam->m_light.m_ambColor = COLOR(128, 128, 128, m_pBankCam->m_light.m_ambColor.a);
  m_pBankCam->m_light.m_diffuse[0].m_color =
      COLOR(128, 128, 128, m_pBankCam->m_light.m_diffuse[0].m_color.a);
  // Must come after the camera setup above: it uses m_pBankCam and turns the camera back on.
  if (bFadeIn) FadeInMedal();
}

MedalProc* MedalProc::Create(Process* pParent, ChunkLoad* pMedalCL, bool bFadeIn) {
  auto* p = new MedalProc(pMedalCL, bFadeIn);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

MedalProc::~MedalProc() {
  ViewPort::Destroy(m_pViewPort);
  BankCamera::Destroy(m_pBankCam);
  MFBuilder::Destroy(m_pMarkMFB);
}

bool MedalProc::OnCreate() {
  if (m_pMedalCL != nullptr) {
    m_pMarkMFB = MFBuilder::Create(m_pBankCam, m_pMedalCL->GetMeshHeader(kStrip),
                                   m_pMedalCL->GetChunkDataSize(kStrip),
                                   SpriteSource::FromChunk(m_pMedalCL, kTex, kPal), 0);
  }
  // Comes after the builder is made, because SetMedalScale does nothing while there is no mesh to
  // scale.
  SetMedalScale(0.38f);
  return true;
}

bool MedalProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void MedalProc::FadeInMedal() {
  m_pBankCam->m_bEnabled = 1;
  m_nStep = MEDAL_FADEIN;
}

// True from frame 15 of the path out until that path ends; false again in MEDAL_END, so a caller
// that polls rarely can miss it.
bool MedalProc::IsFadeOutLast1Sec() const {
  return m_nStep == MEDAL_FADEOUT2 && m_pBankCam->m_fFrameCtr >= 15.0f;
}

void MedalProc::SetMedalPos(float x, float y) {
  m_pViewPort->m_fProjCenterX = 320.0f + x;
  m_pViewPort->m_fProjCenterY = 224.0f + y;
  m_pViewPort->m_nScaX0 = 0;
  m_pViewPort->m_nScaY0 = 0;
  m_pViewPort->m_nScaX1 = 639;
  m_pViewPort->m_nScaY1 = 447;
}

void MedalProc::SetMedalScale(float s) {
  if (m_pMarkMFB != nullptr && m_pMarkMFB->m_pMF != nullptr) m_pMarkMFB->m_pMF->s = POINT3D(s, s, s, 1.0f);
}

bool MedalProc::Play(int block, float rate) {
  void* path = m_pMedalCL != nullptr ? m_pMedalCL->GetChunkData(static_cast<uint32_t>(block)) : nullptr;
  if (path == nullptr ||
      !BankCamera::CheckSceneZ(path, m_pMedalCL->GetChunkDataSize(static_cast<uint32_t>(block)))) {
    // A refused path counts as finished, and the counter is cleared so that the next path starts
    // at frame 0.
    m_pBankCam->m_fFrameCtr = 0.0f;
    return true;
  }
  return m_pBankCam->PlaySceneZ(path, rate, nullptr, false, POINT3D(1, 1, 1));
}

bool MedalProc::Entry() {
  switch (m_nStep) {
    case MEDAL_FADEIN:
      if (Play(kPathIn, 1.0f)) {
        m_pBankCam->m_fFrameCtr = 0.0f;
        m_nStep = MEDAL_IDLE;
      }
      break;
    case MEDAL_IDLE:
      Play(kPathIdle, 1.0f);
      break;
    case MEDAL_FADEOUT:
      // The counter is not reset when the fade out is requested, so the idle path runs on from its
      // current frame and the path out begins where the idle path ends, without a jump.
      if (Play(kPathIdle, 1.38f)) {
        m_pBankCam->m_fFrameCtr = 0.0f;
        m_nStep = MEDAL_FADEOUT2;
      }
      break;
    case MEDAL_FADEOUT2:
      if (Play(kPathOut, 1.0f)) {
        m_pBankCam->m_bEnabled = 0;
        m_nStep = MEDAL_END;
      }
      break;
    case MEDAL_BGNIDLE:
    case MEDAL_END:
    case MEDALSTEP_NUM:
      break;
  }
  return true;
}

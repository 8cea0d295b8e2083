/*
 * Builds one sprite from the owner's chunk and steps it through showing, resting and hiding.
 * FadeIn, FadeOut and PlayAndReverse only prime the fader or the scene and set m_nStep; Entry, run
 * from OnIdle, then polls whichever is in use and raises the flags for the owner. m_Data.m_bScene
 * picks the path between the two. OnCreate has to run before a fade is asked for, since it makes
 * the fader and settles that flag.
 */
#include "stage/union/process/obj2dproc.h"

#include "stage/union/classes/sfbuilder.h"
#include "stage/union/process/fadealphaproc.h"
#include "system/surfaceframe.h"

Obj2dProc::Obj2dProc(Camera* pCam, ChunkLoad* pCL, const Obj2dData* pData, bool bFadeIn)
    : m_bFadeIn(bFadeIn ? 1 : 0), m_pCam(pCam), m_pCL(pCL) {
  if (pData != nullptr) m_Data = *pData;
  SetProcessName("Obj2dProc");
}

Obj2dProc* Obj2dProc::Create(Process* pParent, Camera* pCam, ChunkLoad* pCL,
                             const Obj2dData* pData, bool bFadeIn) {
  auto* p = new Obj2dProc(pCam, pCL, pData, bFadeIn);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

// m_pSF was taken from the builder, so it must not be used once the builder is destroyed.
Obj2dProc::~Obj2dProc() { SFBuilderEx::Destroy(m_pSFBEx); }

bool Obj2dProc::OnCreate() {
  m_pFadeAProc = FadeAlphaProc::Create(this);
  if (!m_Data.m_bScene) m_pFadeAProc->SetFadeARange(m_Data.m_fMin, m_Data.m_fMax);
  const SpriteSource src = SpriteSource::FromChunk(
      m_pCL, static_cast<int>(m_Data.m_unTexTIHdr), static_cast<int>(m_Data.m_unPalTIHdr),
      static_cast<int>(m_Data.m_unTxcInfo), static_cast<int>(m_Data.m_unPosTxcInfo));
  m_pSFBEx = SFBuilderEx::Create(m_pCam, src);
  if (m_pSFBEx != nullptr && m_pSFBEx->BuildSF(m_Data.m_nTxcLabel, m_Data.m_nPosTxcLabel) != nullptr) {
    m_pSF = m_pSFBEx->GetSF(0);
    m_pSF->m_nStatus = m_Data.m_unStatus;
  }
  if (m_Data.m_bScene && m_pSF != nullptr) {
    m_pSceneSFProc = SceneSFProc::Create(this, m_pSF, m_Data.m_scene);
    if (m_pSceneSFProc != nullptr) {
      m_pSceneSFProc->EnablePlay(true);
      m_pSceneSFProc->EnableLoop(m_Data.m_bLoop != 0);
    }
  }
  // Keeps flag and pointer in agreement: FadeInScene, FadeOutScene and Entry use m_pSceneSFProc
  // untested whenever m_bScene is set.
  if (m_pSceneSFProc == nullptr) m_Data.m_bScene = 0;
  ShowSprite(false);
  return true;
}

bool Obj2dProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void Obj2dProc::ShowSprite(bool bShow) {
  if (m_pSF != nullptr) m_pSF->Enable(bShow);
}

void Obj2dProc::FadeIn() {
  m_bReady = 0;
  m_bEnd = 0;
  if (m_Data.m_bScene) {
    FadeInScene();
  } else {
    FadeInNormal();
  }
}

// Leaves m_bReady as it was, so after a finished fade-in both flags end up set; FadeIn clears the
// two together.
void Obj2dProc::FadeOut() {
  m_bEnd = 0;
  if (m_Data.m_bScene) {
    FadeOutScene();
  } else {
    FadeOutNormal();
  }
}

void Obj2dProc::FadeInNormal() {
  ShowSprite(true);
  // With no fade time the fader is not started, yet the step still goes through FADEIN, because
  // only Entry raises m_bReady.
  if (m_Data.m_fFadeInSec > 0.0f) {
    m_pFadeAProc->SetFadeASec(m_Data.m_fFadeInSec);
    m_pFadeAProc->StartFadeAIn();
  }
  m_nStep = FADEIN;
}

void Obj2dProc::FadeOutNormal() {
  m_pFadeAProc->SetFadeASec(m_Data.m_fFadeOutSec);
  m_pFadeAProc->StartFadeAOut();
  m_nStep = FADEOUT;
}

void Obj2dProc::FadeInScene() {
  m_pSceneSFProc->EnablePlay(true);
  m_pSceneSFProc->EnableReverse(false);
  m_pSceneSFProc->RewindScene();
  ShowSprite(true);
  m_nStep = FADEIN;
}

void Obj2dProc::FadeOutScene() {
  m_pSceneSFProc->EnableReverse(true);
  // Reverse play starts from the scene's end, wherever forward play had got to.
  m_pSceneSFProc->EndScene();
  m_pSceneSFProc->EnablePlay(true);
  m_nStep = FADEOUT;
}

void Obj2dProc::PlayAndReverse() {
  if (m_nStep != IDLE || m_pSceneSFProc == nullptr) return;
  m_pSceneSFProc->EnableReverse(false);
  m_pSceneSFProc->RewindScene();
  m_pSceneSFProc->EnablePlay(true);
  m_nStep = REVERSE;
}

bool Obj2dProc::Entry() {
  switch (m_nStep) {
    case BGNIDLE:
      m_bEnd = 0;
      break;
    case FADEIN:
      if (m_Data.m_bScene) {
        m_pSceneSFProc->EnableAlpha(true);
        // A looping scene is not waited for: the first Entry after FadeInScene already makes it
        // ready.
        if (m_Data.m_bLoop || m_pSceneSFProc->IsEndPlay()) {
          m_nStep = IDLE;
          m_bReady = 1;
        }
      } else {
        // Copied before the end test, so the fader's last value still reaches the sprite in the
        // pass that leaves FADEIN.
        if (m_pSF != nullptr) m_pSF->m_color.a = static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal());
        if (m_pFadeAProc->IsEndFadeA()) {
          m_nStep = IDLE;
          m_bReady = 1;
        }
      }
      break;
    case REVERSE:
      if (m_pSceneSFProc->IsEndPlay()) {
        m_pSceneSFProc->EnableReverse(true);
        m_pSceneSFProc->EndScene();
        m_pSceneSFProc->EnablePlay(true);
        m_nStep = REVERSE_WAIT;
      }
      break;
    case REVERSE_WAIT:
      if (m_pSceneSFProc->IsEndPlay()) m_nStep = IDLE;
      break;
    case FADEOUT:
      if (m_Data.m_bScene) {
        m_pSceneSFProc->EnableAlpha(true);
        // A looping scene is hidden on the first Entry after FadeOutScene, without waiting for the
        // reverse play.
        if (m_Data.m_bLoop || m_pSceneSFProc->IsEndPlay()) {
          ShowSprite(false);
          m_nStep = END;
          m_bEnd = 1;
        }
      } else {
        if (m_pSF != nullptr) m_pSF->m_color.a = static_cast<uint8_t>(m_pFadeAProc->GetFadeAVal());
        if (m_pFadeAProc->IsEndFadeA()) {
          ShowSprite(false);
          m_nStep = END;
          m_bEnd = 1;
        }
      }
      break;
    case IDLE:
    case END:
      break;
  }
  return true;
}

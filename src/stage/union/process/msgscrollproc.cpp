/*
 * Scrolls lines cut from one texture across the screen from right to left as one long strip.
 * Create slices the texture and places the lines past the right edge; each OnIdle then moves them
 * by kStep while scrolling is on, and puts them back once the last one has gone.
 */
#include "stage/union/process/msgscrollproc.h"

#include "system/graphsetting.h"
#include "system/multisurfaceframe.h"
#include "system/surface.h"
#include "system/texture.h"
#include "system/textureimage.h"

MsgScrollProc* MsgScrollProc::Create(Process* pParent, Camera* pCam, const SpriteSource& src,
                                     uint32_t nLineNum, float fPosY) {
  // Tested first because the line count divides the texture height below.
  if (nLineNum == 0) return nullptr;
  MSFBuilder* builder = MSFBuilder::Create(nLineNum, pCam, src);
  if (builder == nullptr) return nullptr;
  auto* p = new MsgScrollProc(nLineNum, fPosY);
  p->m_pMSFB = builder;
  p->m_pMSF = builder->GetMSF();
  p->m_pMSF->SetStatusAll(0x30);
  p->m_pTexTI = p->m_pMSF->GetSurface()->m_lpTexture->GetTexTextureImage(0);
  const GSMIPINFO& level = p->m_pTexTI->GetGSHeapInfo().m_gsMipInfo[0];
  const float w = static_cast<float>(level.m_nWidth);
  const uint32_t h = level.m_nHeight / nLineNum;
  p->m_fLineWidth = w;
  for (uint32_t i = 0; i < nLineNum; ++i) {
    p->m_pMSF->SetUV(static_cast<int>(i), 0.0f, static_cast<float>(i * h), w - 3.0f,
                     static_cast<float>((i + 1) * h) - 1.0f);
  }
  // Needs m_pMSF and m_fLineWidth, both set above.
  p->InitMsgPos();
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

MsgScrollProc::~MsgScrollProc() { MSFBuilder::Destroy(m_pMSFB); }

bool MsgScrollProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void MsgScrollProc::StartScrollMsg() {
  InitMsgPos();
  m_bScroll = 1;
}

void MsgScrollProc::EnableMsg(bool bEnable) { m_pMSF->EnableAll(bEnable); }

void MsgScrollProc::InitMsgPos() {
  const float screen = static_cast<float>(systemMetrics.m_nMetrics[0]);
  for (uint32_t i = 0; i < m_nLineNum; ++i) {
    const POINT3D p(m_fSafeWidth + screen + static_cast<float>(i) * (m_fLineWidth - 3.0f), m_fPosY,
                    0.0f, 1.0f);
    m_pMSF->SetPosition(static_cast<int>(i), &p);
  }
}

bool MsgScrollProc::Entry() {
  if (m_bScroll) {
    for (uint32_t i = 0; i < m_nLineNum; ++i) m_pMSF->GetPosition(static_cast<int>(i))->x -= kStep;
  }
  // The last line is the rightmost, so once it is out the others are too.
  if (m_pMSF->GetPosition(static_cast<int>(m_nLineNum - 1))->x < -(m_fSafeWidth + m_fLineWidth)) {
    InitMsgPos();
  }
  return true;
}

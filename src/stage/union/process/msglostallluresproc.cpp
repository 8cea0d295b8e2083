/*
 * Shows and hides a two-sprite notice by playing one scene forward to fade in and backward to fade
 * out. OnCreate builds the sprites and a child scene process that starts stopped and disabled; the
 * fade methods then only set its direction and start it. If either cannot be made, the scene
 * pointer stays null and the fades do nothing.
 */
#include "stage/union/process/msglostallluresproc.h"

#include "stage/union/classes/sfbuilder.h"
#include "stage/union/data/scene2dtables.h"
#include "stage/union/process/scenesfproc.h"
#include "system/multisurfaceframe.h"
#include "system_davi/systemwork.h"

MsgLostAllLuresProc::MsgLostAllLuresProc(ChunkLoad* pCL, Camera* pCam)
    : m_pUniGameCL(pCL), m_pCam(pCam), m_SysWork(*SystemWork::Instance()) {
  SetProcessName("MsgLostAllLuresProc");
}

MsgLostAllLuresProc* MsgLostAllLuresProc::Create(Process* pParent, ChunkLoad* pUniGameCL,
                                                 Camera* pCam) {
  auto* p = new MsgLostAllLuresProc(pUniGameCL, pCam);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

bool MsgLostAllLuresProc::OnCreate() {
  m_pMSFBEx = MSFBuilderEx::Create(2, m_pCam,
                                   SpriteSource::FromChunk(m_pUniGameCL, kTex, kPal, kTxc, kPos));
  // Returning true keeps the process alive without sprites; the null scene pointer is what the
  // other methods test.
  if (m_pMSFBEx == nullptr) return true;
  m_pMSFBEx->BuildMSFObject(0, 0, 0);
  m_pMSFBEx->BuildMSFObject(1, 2, 0);
  m_pMSFBEx->GetMSF()->SetStatusAll(0x34);
  m_pScnMSFS2Proc = SceneMSFS2Proc::Create(this, m_pMSFBEx->GetMSF(), 2, gta_lost);
  if (m_pScnMSFS2Proc != nullptr) {
    m_pScnMSFS2Proc->EnableLoop(false);
    m_pScnMSFS2Proc->EnablePlay(false);
    m_pScnMSFS2Proc->Enable(false);
  }
  return true;
}

MsgLostAllLuresProc::~MsgLostAllLuresProc() { MSFBuilderEx::Destroy(m_pMSFBEx); }

void MsgLostAllLuresProc::FadeInMsgLostAllLures() {
  if (m_pScnMSFS2Proc == nullptr) return;
  m_pScnMSFS2Proc->EnableReverse(false);
  m_pScnMSFS2Proc->EnablePlay(true);
  m_pScnMSFS2Proc->Enable(true);
}

void MsgLostAllLuresProc::FadeOutMsgLostAllLures() {
  if (m_pScnMSFS2Proc == nullptr) return;
  // The scene is not enabled here, so a fade out relies on an earlier fade in having done it.
  m_pScnMSFS2Proc->EnableReverse(true);
  m_pScnMSFS2Proc->EnablePlay(true);
}

bool MsgLostAllLuresProc::IsFadeMsgLostAllLures() const {
  // Without a scene this is false, so a caller waiting for the fade to end is not held up.
  return m_pScnMSFS2Proc != nullptr && !m_pScnMSFS2Proc->IsEndPlay();
}

/*
 * Watches one controller for a fixed sequence of trigger values and raises m_bCommandOK when the
 * last one matches. SetCommandList copies the list and resets progress, and each walk runs Entry,
 * which compares a non-zero trigger with the word at the current index. After a success the
 * process idles until a new list is set.
 */
#include "stage/union/process/secretcommandproc.h"

#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"

const uint32_t SecretCommandProc::s_anORVANECommandTable[12] = {
    0x2791, 0x3993, 0x3911, 0x8939, 0x6436, 0x6754, 0x9685, 0x8659, 0x0, 0x1, 0xbeeceebc,
    kTerminator,
};

SecretCommandProc* SecretCommandProc::CreateSecretCommandProc(Process* pParentProcess,
                                                              int in_nContNo,
                                                              const uint32_t* in_pComList,
                                                              uint32_t nCommandLimitTime) {
  auto* p = new SecretCommandProc(in_nContNo, in_pComList, nCommandLimitTime);
  p->Create(pParentProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

SecretCommandProc::SecretCommandProc(int in_nContNo, const uint32_t* in_pComList,
                                     uint32_t nCommandLimitTime)
    : m_nState(STATE_INIT),
      m_bCheckEnable(0),
      m_nControllerNo(in_nContNo),
      m_nCommanIndex(0),
      m_bCommandOK(0),
      m_nCommandLimitTime(nCommandLimitTime),
      m_nCommandCtr(0) {
  SetProcessName("SecretCommandProc");
  for (uint32_t& w : m_nCommandListTable) w = kTerminator;
  SetCommandList(in_pComList);
}

void SecretCommandProc::SetCommandList(const uint32_t* in_pComList) {
  m_nState = STATE_INIT;
  m_nCommanIndex = 0;
  m_bCommandOK = 0;
  m_nCommandCtr = 0;
  int n = 0;
  // A list without a terminator is cut at the table's room, never copied
  // past it.
  if (in_pComList != nullptr) {
    for (; n < kMaxCommand && in_pComList[n] != kTerminator; ++n) {
      m_nCommandListTable[n] = in_pComList[n];
    }
  }
  // With n up to kMaxCommand, the table needs one entry more than that for the terminator.
  m_nCommandListTable[n] = kTerminator;
}

bool SecretCommandProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool SecretCommandProc::Entry() {
  const ControllerEx* pad = GetController(m_nControllerNo);
  const uint32_t trigger = pad != nullptr ? pad->m_nTriggerButton : 0;
  if (m_nState == STATE_IDLE) return true;
  if (m_nState == STATE_INIT) {
    // Runs on into the compare below, so a press in this same step already counts against word 0.
    m_nCommanIndex = 0;
    m_bCommandOK = 0;
    m_nCommandCtr = 0;
    m_nState = STATE_INPUT;
  }
  if (trigger == 0 || !m_bCheckEnable) return true;
  // The whole value must match, so one extra bit makes it a wrong press.
  if (trigger == m_nCommandListTable[m_nCommanIndex]) {
    ++m_nCommanIndex;
    if (m_nCommandListTable[m_nCommanIndex] == kTerminator) {
      m_bCommandOK = 1;
      m_nState = STATE_IDLE;
    }
  } else if (m_nCommandLimitTime == 0) {
    // The wrong press itself is not tried as word 0; matching starts over with the next one.
    m_nState = STATE_INIT;
  } else if (++m_nCommandCtr > m_nCommandLimitTime) {
    // The counter rises per wrong press, not per step, and right ones do not clear it: a limit of
    // 3 forgives three and restarts on the fourth.
    m_nCommandCtr = 0;
    m_nState = STATE_INIT;
  }
  return true;
}

/*
 * Carries one save through as a state machine that its caller polls: commit the tables and look
 * for the file, create it if none is found, write the slot, then hold the outcome. Start must come
 * first, and each later step waits until SaveData is idle before it reads the result.
 */
#include "saverun.h"

#include "gamework.h"
#include "savedata.h"

void SaveRun::Start(std::uint16_t nSlot, bool bOnlyNew) {
  m_nSlot = nSlot;
  m_nStep = 0;
  m_bOnlyNew = bOnlyNew ? 1 : 0;
  m_nResult = RUNNING;
}

SaveRun::RESULT SaveRun::Step() {
  // Before any Start this returns IDLE, and after the end it repeats the outcome without touching
  // the card.
  if (m_nResult != RUNNING) return m_nResult;
  SaveData* sd = SaveData::Instance();
  const auto ended = [this](SaveData::RESULT r) {
    m_nResult = r == SaveData::RESULT_NOMEMORYCARD ? NO_CARD : FAILED;
  };
  switch (m_nStep) {
    case 0:
      // The committed tables take the working ones; is there a save file?
      GameWork::Instance()->CommitByMode();
      // While SaveData is busy it refuses, m_nStep stays 0, and the next call commits again and
      // retries.
      if (sd->Start(SaveData::STEP_ISEXIST, m_nSlot)) m_nStep = 1;
      break;
    case 1:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() == SaveData::RESULT_SUCCESS && m_bOnlyNew) {
        m_nResult = KEPT;
      } else if (sd->GetResult() == SaveData::RESULT_SUCCESS) {
        if (sd->Start(SaveData::STEP_SAVE, m_nSlot)) m_nStep = 3;
      } else if (sd->GetResult() == SaveData::RESULT_NOMEMORYCARD) {
        ended(SaveData::RESULT_NOMEMORYCARD);
      } else if (sd->Start(SaveData::STEP_CREATE, m_nSlot)) {
        m_nStep = 2;
      }
      break;
    case 2:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() != SaveData::RESULT_SUCCESS) {
        ended(sd->GetResult());
      } else if (sd->Start(SaveData::STEP_SAVE, m_nSlot)) {
        m_nStep = 3;
      }
      break;
    default:
      if (!sd->IsIdle()) break;
      if (sd->GetResult() == SaveData::RESULT_SUCCESS) {
        m_nResult = WRITTEN;
      } else {
        ended(sd->GetResult());
      }
      break;
  }
  return m_nResult;
}

#include "system/stagemanager.h"

#include "camera.h"
#include "cdvdfile.h"
#include "core.h"
#include "gsheap.h"
#include "heap.h"
#include "motion.h"
#include "platform/fatal.h"
#include "sound.h"
#include "system/templatelib/vector.h"
#include "stagefactory.h"

StageManager* StageManager::Instance() {
  static StageManager s_manager;
  return &s_manager;
}

StageManager::StageManager()
    : m_visitState(VS_PREENTER), m_bExitSoundOff(true), m_apNowLoadingStage(nullptr) {}

StageManager::~StageManager() { delete m_apNowLoadingStage; }

bool StageManager::Manage() {
  while (Stage::m_stageNo != EXITAPP_STAGE && !m_bExitRequested) {
    const STAGE_NO no = Stage::m_stageNo;
    if (m_enterHook != nullptr) {
      m_enterHook(no, m_enterCtx);
    }
    // The stage lives on the stack for exactly its visit; its destructor
    // tears the engine state down before the heaps are emptied below.
    if (no != EXITAPP_STAGE) {
      const StageVisit visit = StageVisitFor(no);
      if (visit == nullptr) {
        // Stage::SetStageNo admits only stage numbers; anything else here
        // means the number was written past it.
        platform::Fatal("stage number %d is not a stage", static_cast<int>(no));
      }
      visit(*this);
    }
    if (m_bExitSoundOff) {
      Sound::SdSet(0x400);
    }
    CdvdFile::CloseAll();
    GSHeap::Clear();
    Motion::ClearFrameDataCache();
    orvane::ReleaseVectorBlocks();  // vectors outside the heap give back their heap blocks first
    Heap::Clear();
    if (m_endHook != nullptr) {
      m_endHook(no, m_endCtx);
    }
  }
  return true;
}

void StageManager::Visit(Stage* lpStage) {
  bool exit = false;
  while (!exit) {
    bool next = true;
    while (next) {
      next = false;
      switch (m_visitState) {
        case VS_PREENTER:
          if (!lpStage->PreEnter()) {
            m_bExitSoundOff = true;
            break;
          }
          m_visitState = VS_ENTER;
          next = true;
          break;
        case VS_ENTER:
          if (lpStage->Enter()) {
            m_visitState = VS_IDLE;
            next = true;
          }
          break;
        case VS_IDLE:
          if (!lpStage->Idle()) {
            m_visitState = VS_LEAVE;
            next = true;
          }
          break;
        case VS_LEAVE:
          if (lpStage->Leave()) {
            m_visitState = VS_POSTLEAVE;
            next = true;
          }
          break;
        case VS_POSTLEAVE:
          if (lpStage->PostLeave()) {
            m_visitState = VS_EXIT;
            next = true;
          }
          break;
        case VS_EXIT:
          m_visitState = VS_PREENTER;
          exit = true;
          break;
      }
    }
    // The system idle step: disc status, the drive hand-over to sound
    // streaming, one step of the first pending file request.
    ::Idle();
  }
}

void StageManager::LeaveStage() { ::Leave(); }

void StageManager::DisableAllCamera() {
  for (Camera* c = Camera::EnumCamera(true); c != nullptr; c = Camera::EnumCamera(false)) {
    c->m_bEnabled = false;
  }
}

void StageManager::RequestExit() {
  m_bExitRequested = true;
  ::Leave();
}

void StageManager::Reset() {
  m_visitState = VS_PREENTER;
  m_bExitSoundOff = true;
  m_bExitRequested = false;
  m_enterHook = nullptr;
  m_enterCtx = nullptr;
  m_endHook = nullptr;
  m_endCtx = nullptr;
}

void StageManager::SetEnterHook(StageHook hook, void* ctx) {
  m_enterHook = hook;
  m_enterCtx = ctx;
}

void StageManager::SetEndHook(StageHook hook, void* ctx) {
  m_endHook = hook;
  m_endCtx = ctx;
}

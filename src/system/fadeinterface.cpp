/*
 * Manages a fixed table of fades addressed by id. InitFade makes the table, the create functions
 * fill a free entry with a fade object bound to a camera, and SetFade starts an alpha ramp.
 * ExecFade advances the ramps of one camera's fades and adds their packets to the display list.
 * The table owns the fade objects, and an id becomes free for reuse once its fade is destroyed.
 */
#include "fadeinterface.h"

#include <cmath>
#include <new>

#include "crossfade.h"
#include "framestate.h"
#include "graphsetting.h"
#include "heap.h"
#include "monofade.h"

namespace {

FADEINFO* s_lpFadeInfo = nullptr;
unsigned int s_nMaxNumFade = 0;
unsigned int s_nNumFade = 0;
unsigned char s_nFadeTexPsm = 0;
unsigned int s_nwFadeTexAddress = 0;
unsigned int s_nwFadeTexSize = 0;
// The heap's epoch when the table was made: after the heap was emptied the
// table and its fades are gone, and only forgotten.
uint32_t s_nFadeHeapEpoch = 0;

// Any id within the table passes, used or not; UsedSlot narrows that to live fades.
FADEINFO* Slot(int id) {
  if (s_lpFadeInfo == nullptr || id < 0 || static_cast<unsigned int>(id) >= s_nMaxNumFade) {
    return nullptr;
  }
  return &s_lpFadeInfo[id];
}

FADEINFO* UsedSlot(int id) {
  FADEINFO* f = Slot(id);
  return (f != nullptr && (f->m_nStatus & FADEINFO::kUse)) ? f : nullptr;
}

// Without a table the maximum is 0, so the create functions fail with -1 before they allocate a
// fade.
int FreeSlot() {
  for (unsigned int i = 0; i < s_nMaxNumFade; ++i) {
    if (!(s_lpFadeInfo[i].m_nStatus & FADEINFO::kUse)) return static_cast<int>(i);
  }
  return -1;
}

int Take(int id, FADETYPE type, Fade* object, Camera* lpCamera) {
  FADEINFO& f = s_lpFadeInfo[id];
  // Overwrites the entry without deleting what it held, so id must come from FreeSlot.
  f = FADEINFO{};
  f.m_nStatus = FADEINFO::kUse;
  f.m_nFadeType = type;
  f.m_lpObject = object;
  f.m_lpCamera = lpCamera;
  ++s_nNumFade;
  return id;
}

}  // namespace

void InitFade(unsigned int nNum, unsigned char nPsm, unsigned int TexAddress,
              unsigned int nTexSize) {
  // An earlier table and its fades go first, which makes all old ids invalid.
  ExitFade();
  if (nNum != 0) {
    s_lpFadeInfo = static_cast<FADEINFO*>(HeapObject::operator new[](sizeof(FADEINFO) * nNum));
    // The storage is raw, so each entry has to be constructed before its status can be read.
    for (unsigned int i = 0; i < nNum; ++i) new (&s_lpFadeInfo[i]) FADEINFO{};
  }
  s_nMaxNumFade = nNum;
  s_nNumFade = 0;
  s_nFadeHeapEpoch = Heap::Epoch();
  s_nFadeTexPsm = nPsm;
  s_nwFadeTexAddress = TexAddress;
  s_nwFadeTexSize = nTexSize;
}

void ExitFade() {
  if (s_lpFadeInfo != nullptr && s_nFadeHeapEpoch == Heap::Epoch()) {
    // Has to come before the table is released, since the fade objects are reached only through
    // it.
    DestroyFadeAll();
    HeapObject::operator delete[](s_lpFadeInfo);
  }
  s_lpFadeInfo = nullptr;
  s_nMaxNumFade = 0;
  s_nNumFade = 0;
}

int CreateMonoFade(Camera* lpCamera, int x, int y, unsigned short nWidth,
                   unsigned short nHeight) {
  const int id = FreeSlot();
  if (id < 0) return -1;
  return Take(id, FADETYPE_MONO, new MonoFade(x, y, nWidth, nHeight), lpCamera);
}

// Every cross fade is given the one texture area named in InitFade and the pixel format of the
// screen's frame.
int CreateCrossFade(Camera* lpCamera, int x, int y, unsigned short nWidth,
                    unsigned short nHeight) {
  const int id = FreeSlot();
  if (id < 0) return -1;
  const auto psm =
      static_cast<unsigned char>(systemMetrics.m_nMetrics[SystemMetrics::kFramePsm]);
  return Take(id, FADETYPE_CROSS,
              new CrossFade(x, y, nWidth, nHeight, psm, s_nwFadeTexAddress, s_nwFadeTexSize),
              lpCamera);
}

bool DestroyFade(int nFadeID) {
  FADEINFO* f = UsedSlot(nFadeID);
  if (f == nullptr) return false;
  delete f->m_lpObject;
  *f = FADEINFO{};
  --s_nNumFade;
  return true;
}

void DestroyFadeAll() {
  for (unsigned int i = 0; i < s_nMaxNumFade; ++i) DestroyFade(static_cast<int>(i));
}

// Only sets the ramp up; the drawn alpha changes at the next ExecFade for the fade's camera. The
// alpha is worked out backwards from its end, as end plus step times frames left. From 0 to 128 in
// 4 frames the step is -32, and five calls give 0, 32, 64, 96 and 128. With 0 frames the next call
// jumps straight to the end value.
bool SetFade(int nFadeID, unsigned char nStartAlpha, unsigned char nEndAlpha,
             unsigned int nFrame) {
  FADEINFO* f = UsedSlot(nFadeID);
  if (f == nullptr) return false;
  f->m_nStatus = static_cast<uint16_t>((f->m_nStatus | FADEINFO::kExec) & ~FADEINFO::kHold);
  f->m_nEndAlpha = nEndAlpha;
  f->m_fDAlpha = nFrame == 0 ? 0.0f
                             : (static_cast<float>(nStartAlpha) - static_cast<float>(nEndAlpha)) /
                                   static_cast<float>(nFrame);
  f->m_nCount = nFrame;
  return true;
}

bool SetFadeSec(int nFadeID, unsigned char nStartAlpha, unsigned char nEndAlpha, float fSec) {
  // Negative, non-finite or huge durations would not convert to a frame
  // count: they are clamped to 0 and to the largest count.
  const float frames = fSec * 30.0f;
  unsigned int nFrame = 0;
  // This is the largest float below 2 to the power 32. A NaN fails both comparisons and leaves 0
  // frames; half a second gives 15.
  if (frames >= 4294967040.0f) {
    nFrame = 0xFFFFFFFFu;
  } else if (frames >= 1.0f) {
    nFrame = static_cast<unsigned int>(frames);
  }
  return SetFade(nFadeID, nStartAlpha, nEndAlpha, nFrame);
}

// Leaves m_nAlpha alone, so the fade keeps being drawn at the alpha it had reached.
bool StopFade(int nFadeID) {
  FADEINFO* f = UsedSlot(nFadeID);
  if (f == nullptr) return false;
  f->m_nStatus = static_cast<uint16_t>(f->m_nStatus & ~FADEINFO::kExec);
  f->m_nEndAlpha = 0;
  f->m_fDAlpha = 0.0f;
  f->m_nCount = 0;
  return true;
}

bool IsExistFade(int nFadeID) { return UsedSlot(nFadeID) != nullptr; }

bool IsExecFade(int nFadeID) {
  FADEINFO* f = UsedSlot(nFadeID);
  return f != nullptr && (f->m_nStatus & FADEINFO::kExec);
}

bool SetFadeColor(int nFadeID, unsigned char r, unsigned char g, unsigned char b) {
  FADEINFO* f = UsedSlot(nFadeID);
  if (f == nullptr) return false;
  f->m_lpObject->SetColor(r, g, b);
  return true;
}

unsigned char GetFadeAlpha(int nFadeID) {
  FADEINFO* f = UsedSlot(nFadeID);
  // 255 stands for a missing fade, though a live one can hold that value as well.
  return f == nullptr ? 255 : f->m_nAlpha;
}

bool SetFadeAlpha(int nFadeID, unsigned char nAlpha) {
  // The ramp has to stop first, or the next ExecFade would overwrite the alpha set here. It also
  // checks the id, so the lookup below cannot fail.
  if (!StopFade(nFadeID)) return false;
  UsedSlot(nFadeID)->m_nAlpha = nAlpha;
  return true;
}

bool StoreFadeImage(int nFadeID) {
  FADEINFO* f = UsedSlot(nFadeID);
  // The type test is what makes the cast below valid.
  if (f == nullptr || f->m_nFadeType != FADETYPE_CROSS) return false;
  static_cast<CrossFade*>(f->m_lpObject)->StoreImage(GraphSetting::GetDB(), GetCurrentPage());
  return true;
}

// Each call moves the matching ramps on by one step, so it should run once per frame for each
// camera. Fades are drawn in id order, a later one over an earlier one, and each packet begins
// where the last ended.
unsigned int* ExecFade(unsigned int* lpDl, Camera* lpCamera) {
  for (unsigned int i = 0; i < s_nMaxNumFade; ++i) {
    FADEINFO& f = s_lpFadeInfo[i];
    if (!(f.m_nStatus & FADEINFO::kUse) || f.m_lpCamera != lpCamera) continue;
    if ((f.m_nStatus & FADEINFO::kExec) && !(f.m_nStatus & FADEINFO::kHold)) {
      // |m_fDAlpha| x m_nCount is at most the alpha span (255), so the
      // conversion is in range.
      const float step = std::trunc(f.m_fDAlpha * static_cast<float>(f.m_nCount));
      const int span = std::isfinite(step) && std::fabs(step) <= 512.0f ? static_cast<int>(step) : 0;
      f.m_nAlpha = static_cast<uint8_t>((f.m_nEndAlpha + span) & 0xFF);
      // The count is tested as it was before the decrement, so the step with 0 frames left, which
      // lands exactly on the end alpha, is still carried out. StopFade then resets the count that
      // has just wrapped.
      const uint32_t was = f.m_nCount;
      --f.m_nCount;
      if (was == 0) StopFade(static_cast<int>(i));
    }
    // Drawn whether or not a ramp is running; at alpha 0 nothing is added to the list.
    if (f.m_nAlpha != 0) lpDl = f.m_lpObject->FillDisplayList(lpDl, f.m_nAlpha);
  }
  return lpDl;
}

// Also returns entries not in use, so the caller has to look at the status; null means the id is
// outside the table.
const FADEINFO* GetFadeInfo(int nFadeID) { return Slot(nFadeID); }
unsigned int GetNumFade() { return s_nNumFade; }
unsigned int GetMaxNumFade() { return s_nMaxNumFade; }

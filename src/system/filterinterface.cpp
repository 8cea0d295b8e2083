/*
 * Keeps one table of filter slots, addressed by id, in file-level variables that these functions
 * share. InitFilter replaces the table, ExecFilter runs the filters of one camera while the switch
 * is on, and ExitFilter takes the table down.
 */
#include "filterinterface.h"

#include <new>

#include "heap.h"

namespace {

FILTERINFO* s_lpFilterInfo = nullptr;
unsigned int s_nMaxFilterNum = 0;
bool s_bEnableFilter = false;
unsigned char s_nFilterPsm = 0;
unsigned short s_nFilterScreenWidth = 0;
unsigned short s_nFilterScreenHeight = 0;
// Heap epoch at the time the table was allocated; a different current epoch means the table
// pointer no longer refers to live memory.
uint32_t s_nFilterHeapEpoch = 0;

FILTERINFO* UsedFilterSlot(int id) {
  // The negative test comes before the cast, which would turn -1 into a huge index.
  if (s_lpFilterInfo == nullptr || id < 0 || static_cast<unsigned int>(id) >= s_nMaxFilterNum) {
    return nullptr;
  }
  FILTERINFO* f = &s_lpFilterInfo[id];
  return f->m_bUseFlag ? f : nullptr;
}

}  // namespace

void InitFilter(unsigned int nNum, unsigned short nScreenWidth, unsigned short nScreenHeight,
                unsigned char nPsm) {
  ExitFilter();
  if (nNum != 0) {
    s_lpFilterInfo =
        static_cast<FILTERINFO*>(HeapObject::operator new[](sizeof(FILTERINFO) * nNum));
    // The allocation is raw memory, so each slot is constructed in place before its use flag can
    // be read.
    for (unsigned int i = 0; i < nNum; ++i) new (&s_lpFilterInfo[i]) FILTERINFO{};
  }
  s_nMaxFilterNum = nNum;
  s_nFilterHeapEpoch = Heap::Epoch();
  s_nFilterScreenWidth = nScreenWidth;
  s_nFilterScreenHeight = nScreenHeight;
  s_nFilterPsm = nPsm;
  // A new table starts switched off, so ExecFilter does nothing until EnableFilter(true).
  s_bEnableFilter = false;
}

void EnableFilter(bool bEnable) { s_bEnableFilter = bEnable; }
bool IsEnableFilter() { return s_bEnableFilter; }

bool IsExistFilter(int nFilterID) { return UsedFilterSlot(nFilterID) != nullptr; }

bool DestroyFilter(int nFilterID) {
  FILTERINFO* f = UsedFilterSlot(nFilterID);
  if (f == nullptr) return false;
  // The slot owns its object. Resetting the slot afterwards clears the use flag, so a second call
  // with this id returns false.
  delete f->m_lpObject;
  *f = FILTERINFO{};
  return true;
}

void DestroyFilterAll() {
  for (unsigned int i = 0; i < s_nMaxFilterNum; ++i) DestroyFilter(static_cast<int>(i));
}

void ExitFilter() {
  // After the heap was emptied the table is gone with it: only forget it.
  if (s_lpFilterInfo != nullptr && s_nFilterHeapEpoch == Heap::Epoch()) {
    DestroyFilterAll();
    HeapObject::operator delete[](s_lpFilterInfo);
  }
  s_lpFilterInfo = nullptr;
  s_nMaxFilterNum = 0;
  s_bEnableFilter = false;
}

void ExecFilter(Camera* lpCamera) {
  if (!s_bEnableFilter) return;
  for (unsigned int i = 0; i < s_nMaxFilterNum; ++i) {
    FILTERINFO& f = s_lpFilterInfo[i];
    if (f.m_bUseFlag && f.m_lpCamera == lpCamera && f.m_lpObject != nullptr) {
      f.m_lpObject->ExecFilter();
    }
  }
}

unsigned int GetMaxFilterNum() { return s_nMaxFilterNum; }

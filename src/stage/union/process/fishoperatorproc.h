#pragma once
// The body of one fish. So far only the model store that every fish body
// shares.
#include <cstdint>

#include "system/heap.h"

class FishCreator;

class FishOperatorProc {
 public:
  static void SetFishCreator(FishCreator* lpFishCreator) {
    s_FishCreator = lpFishCreator;
    s_nHeapEpoch = Heap::Epoch();
  }
  static void ResetFishCreator() { s_FishCreator = nullptr; }
  // Null also once the heap that held the creator was emptied.
  static FishCreator* GetFishCreator() { return s_nHeapEpoch == Heap::Epoch() ? s_FishCreator : nullptr; }

 private:
  static FishCreator* s_FishCreator;
  static uint32_t s_nHeapEpoch;
};

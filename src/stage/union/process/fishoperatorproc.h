#pragma once
// The body of one fish. So far only the model store that every fish body
// shares.
#include <cstdint>

#include "system/heap.h"
#include "system/orientationmeshframe.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/type.h"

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

  // ---- read and written by the lure's contacts with fish (the lure
  // operator); names and types as the fish body declares them.
 public:
  bool IsEnable() const { return m_smpMeshFrame != nullptr && m_smpMeshFrame->IsEnabled(); }
  bool IsEnableHitOtherFish() const { return m_bEnableHitOtherFish != 0; }
  float GetHitOtherFishRadius() const { return m_fHitOtherFishRadius; }
  void SetHitbyLure(bool b) { m_bHitbyLure = b ? 1 : 0; }

  POINT3D t;
  orvane::auto_shared_ptr<RotMatrixMeshFrame> m_smpMeshFrame;
  uint8_t m_bEnableHitOtherFish = 0;
  uint8_t m_bHitbyLure = 0;
  float m_fHitOtherFishRadius = 10.0f;
  // ---- end of the lure's block
};

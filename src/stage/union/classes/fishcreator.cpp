/*
 * Builds and owns the model creators of a scene and hands them out by species and skin set. Create
 * fills a flat table of 3 sets by 7 kinds from three masks, then publishes the object both as the
 * singleton and to FishOperatorProc; Destroy withdraws both. Slots whose mask bit is clear stay
 * empty, so lookups can give null.
 */
#include "stage/union/classes/fishcreator.h"

#include <cstdio>

#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/process/fishoperatorproc.h"

FishCreator* FishCreator::s_lpFishCreator = nullptr;
uint32_t FishCreator::s_nHeapEpoch = 0;

FishCreator::FishCreator(ChunkLoad* lpChunkLoad, CREATE_FISH_FLAG nCreateFishFlag,
                         CREATE_FISH_FLAG nCreateFishFlag2, CREATE_FISH_FLAG nCreateFishFlag3)
    : m_nCreateFishFlag(nCreateFishFlag),
      m_nCreateFishFlag2(nCreateFishFlag2),
      m_nCreateFishFlag3(nCreateFishFlag3) {
  const CREATE_FISH_FLAG masks[kSets] = {m_nCreateFishFlag, m_nCreateFishFlag2, m_nCreateFishFlag3};
  for (unsigned int set = 0; set < kSets; ++set) {
    for (unsigned int kind = 0; kind < kKinds; ++kind) {
      // Bit `kind` of the set's mask selects the species: mask 17 has bits 0 and 4, so kinds 0 and
      // 4 are built.
      if ((masks[set] & (1u << kind)) == 0) {
        continue;
      }
      // Slots run set by set: kind 4 of set 1 lands in slot 1 * 7 + 4 = 11. The 0xFFFFFFFF labels
      // ask FishModelCreator for the species' own table entries.
      m_smpFishModelCreator[set * kKinds + kind] = FishModelCreator::Create(
          static_cast<FISH_KIND>(kind), static_cast<FISH_TEX_KIND>(set), lpChunkLoad, 0xFFFFFFFF,
          0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, true);
    }
  }
}

FishCreator::~FishCreator() = default;

FishCreator* FishCreator::Create(ChunkLoad* lpChunkLoad, CREATE_FISH_FLAG nCreateFishFlag,
                                 CREATE_FISH_FLAG nCreateFishFlag2,
                                 CREATE_FISH_FLAG nCreateFishFlag3) {
  // One creator at a time: a second one would orphan the first, whose
  // models every fish body still draws with.
  if (GetFishCreator() != nullptr) {
    std::fprintf(stderr, "fish creator: one already lives; the new one is refused\n");
    return nullptr;
  }
  auto* creator = new FishCreator(lpChunkLoad, nCreateFishFlag, nCreateFishFlag2, nCreateFishFlag3);
  s_lpFishCreator = creator;
  // Stored together with the pointer, since GetFishCreator trusts the pointer only while this
  // epoch is still the heap's current one.
  s_nHeapEpoch = Heap::Epoch();
  FishOperatorProc::SetFishCreator(creator);
  return creator;
}

// The singleton is cleared whichever pointer is passed, null included, so pass the living creator.
void FishCreator::Destroy(FishCreator* lpFishCreator) {
  delete lpFishCreator;
  s_lpFishCreator = nullptr;
  FishOperatorProc::ResetFishCreator();
}

FishModelCreator* FishCreator::GetFishModelCreator(FISH_KIND nFishKind, unsigned int nTexKind) const {
  // Each index checked on its own: kind 7 of set 0 is no slot of set 1.
  if (static_cast<unsigned int>(nFishKind) >= kKinds || nTexKind >= kSets) return nullptr;
  return m_smpFishModelCreator[nTexKind * kKinds + static_cast<unsigned int>(nFishKind)].get();
}

void FishCreator::SetAllFishUnderWaterFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                                 unsigned char uchG, unsigned char uchB) {
  const FOGVALUE fv{fMin, fMax, fNear, fFar, uchR, uchG, uchB};
  for (auto& slot : m_smpFishModelCreator) {
    // Species left out of the masks have empty slots and are skipped.
    if (slot.get() != nullptr) slot->SetFishUnderWaterFogValue(fv);
  }
}

#include "stage/union/classes/fishcreator.h"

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
      if ((masks[set] & (1u << kind)) == 0) {
        continue;
      }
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
  auto* creator = new FishCreator(lpChunkLoad, nCreateFishFlag, nCreateFishFlag2, nCreateFishFlag3);
  s_lpFishCreator = creator;
  s_nHeapEpoch = Heap::Epoch();
  FishOperatorProc::SetFishCreator(creator);
  return creator;
}

void FishCreator::Destroy(FishCreator* lpFishCreator) {
  delete lpFishCreator;
  s_lpFishCreator = nullptr;
  FishOperatorProc::ResetFishCreator();
}

FishModelCreator* FishCreator::GetFishModelCreator(FISH_KIND nFishKind, unsigned int nTexKind) const {
  const unsigned int slot = nTexKind * kKinds + static_cast<unsigned int>(nFishKind);
  return slot < kSets * kKinds ? m_smpFishModelCreator[slot].get() : nullptr;
}

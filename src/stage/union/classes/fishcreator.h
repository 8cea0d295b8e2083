#pragma once
// The single owner of all fish models of a scene: one model creator per
// species asked for, in up to three skin sets.
#include "system/heap.h"
#include "system/templatelib/auto_shared_ptr.h"

class ChunkLoad;
class FishModelCreator;
enum FISH_KIND : unsigned char;

// A mask of species, bit = 1 << FISH_KIND.
enum CREATE_FISH_FLAG : unsigned char {
  CFF_NORTHAN_LARGEMOUTH_DAVI = 1,
  CFF_FLORIDA_LARGEMOUTH_DAVI = 2,
  CFF_SMALLMOUTH_DAVI = 4,
  CFF_SPOTTED_DAVI = 8,
  CFF_BLUEGILL = 16,
  CFF_RAINBOW_TROUT = 32,
  CFF_CHANNEL_CATFISH = 64,
};

class FishCreator : public HeapObject {
 public:
  static constexpr unsigned int kKinds = 7;
  static constexpr unsigned int kSets = 3;

  // Builds the model creators of the three masks, becomes the singleton and
  // hands itself to the fish bodies. Null while another creator lives (the
  // scene destroys its creator before it makes the next).
  static FishCreator* Create(ChunkLoad* lpChunkLoad, CREATE_FISH_FLAG nCreateFishFlag,
                             CREATE_FISH_FLAG nCreateFishFlag2, CREATE_FISH_FLAG nCreateFishFlag3);
  // Deletes the creator (null accepted), then clears the singleton and the
  // fish bodies' copy.
  static void Destroy(FishCreator* lpFishCreator);
  // The creator, or null: also after the heap that held it was emptied (a
  // stage that ended without Destroy leaves no dangling singleton).
  static FishCreator* GetFishCreator() {
    return s_nHeapEpoch == Heap::Epoch() ? s_lpFishCreator : nullptr;
  }
  virtual ~FishCreator();

  // The model creator of a species in skin set nTexKind, or null.
  FishModelCreator* GetFishModelCreator(FISH_KIND nFishKind, unsigned int nTexKind) const;
  // The under-water fog of every model built.
  void SetAllFishUnderWaterFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                      unsigned char uchG, unsigned char uchB);

 protected:
  FishCreator(ChunkLoad* lpChunkLoad, CREATE_FISH_FLAG nCreateFishFlag,
              CREATE_FISH_FLAG nCreateFishFlag2, CREATE_FISH_FLAG nCreateFishFlag3);

 private:
  static FishCreator* s_lpFishCreator;
  static uint32_t s_nHeapEpoch;  // the heap's epoch when it was made

  CREATE_FISH_FLAG m_nCreateFishFlag;
  CREATE_FISH_FLAG m_nCreateFishFlag2;
  CREATE_FISH_FLAG m_nCreateFishFlag3;
  orvane::auto_shared_ptr<FishModelCreator> m_smpFishModelCreator[kSets * kKinds];
};

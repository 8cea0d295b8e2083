#include "stage/union/classes/lureappendmodelcreator.h"

LureAppendModelCreator::LureAppendModelCreator(ChunkLoad* lpChunkLoad) : m_lpChunkLoad(lpChunkLoad) {}

LureAppendModelCreator::~LureAppendModelCreator() = default;

LureAppendModelCreator* LureAppendModelCreator::Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind,
                                                       RIG_KIND RigKind) {
  (void)LureKind;
  (void)RigKind;
  return new LureAppendModelCreator(lpChunkLoad);
}

void LureAppendModelCreator::Destroy(LureAppendModelCreator* lpCreator) { delete lpCreator; }

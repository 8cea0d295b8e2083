#include "stage/union/classes/lureappendmotion.h"

LureAppendMotion::LureAppendMotion(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                                   LURE_APPEND_KIND LureAppendObjKind)
    : m_LureKind(LureKind),
      m_RigKind(RigKind),
      m_LureAppendObjKind(LureAppendObjKind),
      m_lpChunkLoad(lpChunkLoad) {}

LureAppendMotion::~LureAppendMotion() = default;

LureAppendMotion* LureAppendMotion::Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind,
                                           RIG_KIND RigKind, LURE_APPEND_KIND LureAppendObjKind) {
  return new LureAppendMotion(lpChunkLoad, LureKind, RigKind, LureAppendObjKind);
}

void LureAppendMotion::Destroy(LureAppendMotion* lpMotion) { delete lpMotion; }

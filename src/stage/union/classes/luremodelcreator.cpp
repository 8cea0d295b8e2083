#include "stage/union/classes/luremodelcreator.h"

LureModelCreator::LureModelCreator(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad)
    : FishLureModelCreator(lpChunkLoad), m_nLureKind(LureKind), m_nRigKind(RigKind) {}

LureModelCreator::~LureModelCreator() = default;

LureModelCreator* LureModelCreator::Create(LURE_KIND LureKind, RIG_KIND RigKind,
                                           ChunkLoad* lpChunkLoad, unsigned int model_label,
                                           unsigned int tex_label, unsigned int pal_label,
                                           unsigned int EnvMap_tex_label,
                                           unsigned int EnvMap_pal_label, unsigned int tex_label2,
                                           unsigned int pal_label2, unsigned int EnvMap_tex_label2,
                                           unsigned int EnvMap_pal_label2) {
  (void)model_label;
  (void)tex_label;
  (void)pal_label;
  (void)EnvMap_tex_label;
  (void)EnvMap_pal_label;
  (void)tex_label2;
  (void)pal_label2;
  (void)EnvMap_tex_label2;
  (void)EnvMap_pal_label2;
  return new LureModelCreator(LureKind, RigKind, lpChunkLoad);
}

void LureModelCreator::Destroy(LureModelCreator* lpCreator) { delete lpCreator; }

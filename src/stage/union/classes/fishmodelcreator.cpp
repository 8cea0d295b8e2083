#include "stage/union/classes/fishmodelcreator.h"

FishModelCreator::FishModelCreator(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind,
                                   ChunkLoad* lpChunkLoad)
    : FishLureModelCreator(lpChunkLoad), m_nFishKind(nFishKind), m_FishTexKind(FishTexKind) {}

FishModelCreator::~FishModelCreator() = default;

FishModelCreator* FishModelCreator::Create(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind,
                                           ChunkLoad* lpChunkLoad, unsigned int tex_label,
                                           unsigned int pal_label, unsigned int model_label,
                                           unsigned int fin1model_label,
                                           unsigned int fin2model_label,
                                           unsigned int EnvMap_tex_label,
                                           unsigned int EnvMap_pal_label, bool bCreateTexture) {
  (void)tex_label;
  (void)pal_label;
  (void)model_label;
  (void)fin1model_label;
  (void)fin2model_label;
  (void)EnvMap_tex_label;
  (void)EnvMap_pal_label;
  (void)bCreateTexture;
  return new FishModelCreator(nFishKind, FishTexKind, lpChunkLoad);
}

void FishModelCreator::Destroy(FishModelCreator* lpCreator) { delete lpCreator; }

#pragma once
// Everything one fish species needs to be drawn in one skin variant. So far
// only its life cycle and what it was made for.
#include "stage/union/classes/fishluremodelcreator.h"

enum FISH_KIND : unsigned char;

enum FISH_TEX_KIND : unsigned char {
  FISH_TEX_1 = 0,
  FISH_TEX_2 = 1,
  FISH_TEX_3 = 2,
  FISH_TES_MAX = 3,
};

class FishModelCreator : public FishLureModelCreator {
 public:
  // A label of 0xFFFFFFFF takes the species' default.
  static FishModelCreator* Create(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind,
                                  ChunkLoad* lpChunkLoad, unsigned int tex_label,
                                  unsigned int pal_label, unsigned int model_label,
                                  unsigned int fin1model_label, unsigned int fin2model_label,
                                  unsigned int EnvMap_tex_label, unsigned int EnvMap_pal_label,
                                  bool bCreateTexture);
  // Deletes through the virtual destructor; null allowed.
  static void Destroy(FishModelCreator* lpCreator);
  ~FishModelCreator() override;

  FISH_KIND GetFishKind() const { return m_nFishKind; }
  FISH_TEX_KIND GetFishTexKind() const { return m_FishTexKind; }

 protected:
  FishModelCreator(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind, ChunkLoad* lpChunkLoad);

 private:
  FISH_KIND m_nFishKind;
  FISH_TEX_KIND m_FishTexKind;
};

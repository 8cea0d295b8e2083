#pragma once
// The 3D model and the data tables of the chosen lure. So far only its life
// cycle.
#include "stage/union/classes/fishluremodelcreator.h"

enum LURE_KIND : unsigned char;
enum RIG_KIND : unsigned char;

class LureModelCreator : public FishLureModelCreator {
 public:
  // A label of 0xFFFFFFFF takes the model's default.
  static LureModelCreator* Create(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad,
                                  unsigned int model_label, unsigned int tex_label,
                                  unsigned int pal_label, unsigned int EnvMap_tex_label,
                                  unsigned int EnvMap_pal_label, unsigned int tex_label2,
                                  unsigned int pal_label2, unsigned int EnvMap_tex_label2,
                                  unsigned int EnvMap_pal_label2);
  // Deletes through the virtual destructor; null is ignored.
  static void Destroy(LureModelCreator* lpCreator);
  ~LureModelCreator() override;

  LURE_KIND GetLureKind() const { return m_nLureKind; }
  RIG_KIND GetRigKind() const { return m_nRigKind; }

 protected:
  LureModelCreator(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad);

 private:
  LURE_KIND m_nLureKind;
  RIG_KIND m_nRigKind;
};

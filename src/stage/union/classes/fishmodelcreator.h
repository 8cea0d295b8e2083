#pragma once
// Everything one fish species needs to be drawn in one skin variant:
// textures and palettes from a loaded chunk (null: the shared chunk blocks,
// kind UCK_COMMON), three two-stage cascade materials (under water, above
// ground, live well: the skin, then an environment map that starts
// invisible) and nine fog meshes (body and two fins for each material), plus
// the species' size, landing and mouth tables.
//
// A label the chunk lacks, or a block that fails its checks, leaves that
// piece out with one message naming the label; IsComplete() tells whether
// the body could be drawn (the fish body refuses a model set that is not).
#include <cstdint>

#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/classes/fogvalue.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class CascadeMaterial;
class FogMesh;
class MaterialStage;
class TextureImage;
struct MESHHEADER;

enum FISH_TEX_KIND : unsigned char {
  FISH_TEX_1 = 0,
  FISH_TEX_2 = 1,
  FISH_TEX_3 = 2,
  FISH_TES_MAX = 3,
};

struct FISHWIDTHRATERANGE {
  float m_fMinWidth_X;
  float m_fMaxWidth_X;
  float m_fMinWidth_Y;
  float m_fMaxWidth_Y;
};

class FishModelCreator : public FishLureModelCreator {
 public:
  // A label of 0xFFFFFFFF takes the species' default. Null for a kind of 7
  // or more or a skin variant of 3 or more.
  static FishModelCreator* Create(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind, ChunkLoad* lpChunkLoad,
                                  unsigned int tex_label, unsigned int pal_label, unsigned int model_label,
                                  unsigned int fin1model_label, unsigned int fin2model_label,
                                  unsigned int EnvMap_tex_label, unsigned int EnvMap_pal_label,
                                  bool bCreateTexture);
  // Deletes through the virtual destructor; null allowed.
  static void Destroy(FishModelCreator* lpCreator);
  ~FishModelCreator() override;

  FISH_KIND GetFishKind() const { return m_nFishKind; }
  FISH_TEX_KIND GetFishTexKind() const { return m_FishTexKind; }
  // The under-water body mesh and its header exist (the set can be drawn).
  bool IsComplete() const;

  void EnableEnvMapping(bool bEnable);
  void SetFishUnderWaterFogValue(FOGVALUE fv);
  void SetFishAboveGroundFogValue(FOGVALUE fv);
  void SetFishLiveWellFogValue(FOGVALUE fv);

  MESHHEADER* GetFishMeshHeader() const { return m_lpMeshHeader; }
  FogMesh* GetMesh() const { return m_smpMesh.get(); }
  FogMesh* GetFin1Mesh() const { return m_smpFin1Mesh.get(); }
  FogMesh* GetFin2Mesh() const { return m_smpFin2Mesh.get(); }
  FogMesh* GetAboveGroundMesh() const { return m_smpAboveGroundMesh.get(); }
  FogMesh* GetAboveGroundFin1Mesh() const { return m_smpAboveGroundFin1Mesh.get(); }
  FogMesh* GetAboveGroundFin2Mesh() const { return m_smpAboveGroundFin2Mesh.get(); }
  FogMesh* GetLiveWellMesh() const { return m_smpLiveWellMesh.get(); }
  FogMesh* GetLiveWellFin1Mesh() const { return m_smpLiveWellFin1Mesh.get(); }
  FogMesh* GetLiveWellFin2Mesh() const { return m_smpLiveWellFin2Mesh.get(); }
  CascadeMaterial* GetCascadeMaterial() const { return m_smpCascadeMaterial.get(); }
  MaterialStage* GetEnvMapMaterialStage(unsigned int set) const;

  // ---- size and bite tables
  static float GetFishSizeMinimumLength(FISH_KIND k);
  static float GetFishPoorSizeLimitLength(FISH_KIND k);
  static float GetFishSmallSizeLimitLength(FISH_KIND k);
  static float GetFishAverageSizeLimitLength(FISH_KIND k);
  static float GetFishLargeSizeLimitLength(FISH_KIND k);
  static float GetFishBigSizeLimitLength(FISH_KIND k);
  static float GetFishHugeSizeLimitLength(FISH_KIND k);
  static float GetFishSizeMaximumLength(FISH_KIND k);
  static float GetFishSizeMinimumWeight(FISH_KIND k);
  static float GetFishPoorSizeLimitWeight(FISH_KIND k);
  static float GetFishSmallSizeLimitWeight(FISH_KIND k);
  static float GetFishAverageSizeLimitWeight(FISH_KIND k);
  static float GetFishLargeSizeLimitWeight(FISH_KIND k);
  static float GetFishBigSizeLimitWeight(FISH_KIND k);
  static float GetFishHugeSizeLimitWeight(FISH_KIND k);
  static float GetFishSizeMaximumWeight(FISH_KIND k);
  float GetFishSizeMinimumLength() const { return GetFishSizeMinimumLength(m_nFishKind); }
  float GetFishSizeMaximumLength() const { return GetFishSizeMaximumLength(m_nFishKind); }
  float GetFishPoorSizeLimitWeight() const { return GetFishPoorSizeLimitWeight(m_nFishKind); }
  float GetFishSmallSizeLimitWeight() const { return GetFishSmallSizeLimitWeight(m_nFishKind); }
  float GetFishAverageSizeLimitWeight() const { return GetFishAverageSizeLimitWeight(m_nFishKind); }
  float GetFishLargeSizeLimitWeight() const { return GetFishLargeSizeLimitWeight(m_nFishKind); }
  float GetFishBigSizeLimitWeight() const { return GetFishBigSizeLimitWeight(m_nFishKind); }
  float GetFishHugeSizeLimitWeight() const { return GetFishHugeSizeLimitWeight(m_nFishKind); }
  float GetFishLandingSmallLimit() const { return 350.0f; }
  float GetFishLandingMiddleLimit() const { return 500.0f; }
  float GetFishLandingBigLimit() const { return 700.0f; }
  float GetFishLandingSmallSize() const { return 250.0f; }
  float GetFishLandingMiddleSize() const { return 450.0f; }
  float GetFishLandingBigSize() const { return 600.0f; }
  float GetFishLandingHugeSize() const { return 800.0f; }
  POINT3D GetDefaultFishSize() const;
  FISHWIDTHRATERANGE GetFishWidthRate() const;
  float GetFishBiteLureJudgeSphereRadius() const;
  POINT3D GetFishBiteLureJudgeSphereCenter() const;
  POINT3D GetFishBiteLinePos() const;
  // The bite group of a lure (LURE_KIND >> 1 indexes the 24 models).
  static unsigned int GetFishBiteLureGroup(LURE_KIND LureKind);
  void GetFishBiteLurePoint(LURE_KIND LureKind, POINT3D* Pos) const;
  void GetFishBiteLureAngle(LURE_KIND LureKind, FANGLE* Angle) const;

  // The chunk labels of a kind: texture, palette, body, fin 1, fin 2, env
  // texture, env palette.
  static const unsigned int s_FishChunkLabel[FK_MAXNUM][7];
  // Skin variants {texture, palette} of a kind; the third set takes variant 0.
  static const unsigned int s_FishOtherTexture[FK_MAXNUM][2][2];
  static const unsigned int s_nFishOthreTextureNum[FK_MAXNUM];

 protected:
  FishModelCreator(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind, ChunkLoad* lpChunkLoad);

 private:
  struct Block {
    void* data = nullptr;
    uint32_t size = 0;
  };
  Block Data(unsigned int label) const;
  TextureImage* MakeImage(unsigned int label) const;
  FogMesh* MakeMesh(MESHHEADER* header, uint32_t size, CascadeMaterial* material, unsigned int label) const;
  void SettingFishCascadeMaterial(MaterialStage* skin, MaterialStage* env, CascadeMaterial* cascade);
  static void EnableEnvMappingSub(MaterialStage* env, bool bEnable);
  static void SetFogTriple(FogMesh* a, FogMesh* b, FogMesh* c, const FOGVALUE& fv);

  FISH_KIND m_nFishKind;
  FISH_TEX_KIND m_FishTexKind;
  uint8_t m_byFishTexNo = 0;
  orvane::auto_shared_ptr<TextureImage> m_smpTextureImage;
  orvane::auto_shared_ptr<TextureImage> m_smpPaletteImage;
  orvane::auto_shared_ptr<FogMesh> m_smpMesh;
  orvane::auto_shared_ptr<FogMesh> m_smpFin1Mesh;
  orvane::auto_shared_ptr<FogMesh> m_smpFin2Mesh;
  MESHHEADER* m_lpMeshHeader = nullptr;
  orvane::auto_shared_ptr<TextureImage> m_smpEnvMapTextureImage;
  orvane::auto_shared_ptr<TextureImage> m_smpEnvMapPaletteImage;
  orvane::auto_shared_ptr<MaterialStage> m_smpMaterialStage;
  orvane::auto_shared_ptr<MaterialStage> m_smpEnvMapMaterialStage;
  orvane::auto_shared_ptr<CascadeMaterial> m_smpCascadeMaterial;
  orvane::auto_shared_ptr<TextureImage> m_smpFishOthreTextureImage[2];
  orvane::auto_shared_ptr<TextureImage> m_smpFishOthrePaletteImage[2];
  orvane::auto_shared_ptr<MaterialStage> m_smpAboveGroundMaterialStage;
  orvane::auto_shared_ptr<MaterialStage> m_smpAboveGroundEnvMapMaterialStage;
  orvane::auto_shared_ptr<CascadeMaterial> m_smpAboveGroundCascadeMaterial;
  orvane::auto_shared_ptr<MaterialStage> m_smpLiveWellMaterialStage;
  orvane::auto_shared_ptr<MaterialStage> m_smpLiveWellEnvMapMaterialStage;
  orvane::auto_shared_ptr<CascadeMaterial> m_smpLiveWellCascadeMaterial;
  orvane::auto_shared_ptr<FogMesh> m_smpAboveGroundMesh;
  orvane::auto_shared_ptr<FogMesh> m_smpAboveGroundFin1Mesh;
  orvane::auto_shared_ptr<FogMesh> m_smpAboveGroundFin2Mesh;
  orvane::auto_shared_ptr<FogMesh> m_smpLiveWellMesh;
  orvane::auto_shared_ptr<FogMesh> m_smpLiveWellFin1Mesh;
  orvane::auto_shared_ptr<FogMesh> m_smpLiveWellFin2Mesh;
};

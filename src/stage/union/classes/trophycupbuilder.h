#pragma once
// The trophy of one tournament as a three-part model: the cup follows the
// tournament's class, one part is tinted with the class colour and one
// with the colour of the tournament's month, and both tinted parts carry a
// reflective environment map (a second cascade stage). Built whole in one
// call from the trophy chunk and drawn while enabled.
//
// Only the 18 tournaments have a trophy: any other kind (free fishing, no
// tournament) gives null instead of a row read past the table; so does a
// chunk whose blocks are refused.
#include <cstdint>

#include "system/heap.h"
#include "system_davi/gamekind.h"

class Camera;
class CascadeMaterial;
class ChunkLoad;
class Material;
class MaterialStage;
class Mesh;
class MultiMeshFrame;
class Texture;
class TextureImage;

class TrophyCupBuilder : public HeapObject {
 public:
  enum TCB_TYPE : uint8_t { NOVICE0 = 0, NOVICE1, SEMIPRO0, SEMIPRO1, PRO0, PRO1, TCB_TYPE_MAX };
  static constexpr int kEnvTex = 30;
  static constexpr int kEnvPal = 31;

  // {cup type, month} by tournament.
  static const uint8_t s_abyTrophyCupTable[TOURNAMENT_KIND_MAX][2];
  // Per cup type: texture, palette, part 0, 1, 2 blocks, class colour index.
  static const uint8_t s_abyTrophyCupTypeTable[TCB_TYPE_MAX][6];
  // RGB by month (and class colour index).
  static const uint8_t s_abyTrophyCupColor[MONTH_KIND_MAX][3];

  static TrophyCupBuilder* Create(ChunkLoad* pTrophyCupCL, Camera* pCamera, bool bEnable,
                                  TOURNAMENT_KIND nKind);
  // Null is ignored.
  static void Destroy(TrophyCupBuilder* p);
  virtual ~TrophyCupBuilder();
  TrophyCupBuilder(const TrophyCupBuilder&) = delete;
  TrophyCupBuilder& operator=(const TrophyCupBuilder&) = delete;

  void EnableBase(bool bEnable);
  MultiMeshFrame* GetFrame() const { return m_smpMMF; }
  TCB_TYPE GetCupType() const { return m_nCuptype; }
  MONTH_KIND GetMonth() const { return m_nMonth; }
  CascadeMaterial* GetCascadeMaterial(int i) const { return i == 0 || i == 1 ? m_asmpCascadeMaterial[i] : nullptr; }
  TOURNAMENT_KIND GetKind() const { return m_nTournamentKind; }
  TOURNAMENT_KIND GetKindOld() const { return m_nTournamentKindOld; }
  ChunkLoad* GetChunk() const { return m_lpTrophyCupCL; }

 private:
  TrophyCupBuilder() = default;
  bool Build();

  TextureImage* m_smpCupTI = nullptr;
  TextureImage* m_smpCupPI = nullptr;
  TextureImage* m_smpEnvTI = nullptr;
  TextureImage* m_smpEnvPI = nullptr;
  Texture* m_smpTexture = nullptr;
  CascadeMaterial* m_asmpCascadeMaterial[2] = {};
  MaterialStage* m_asmpMaterialStage[3] = {};
  Material* m_smpMaterial = nullptr;
  Mesh* m_asmpMesh[3] = {};
  MultiMeshFrame* m_smpMMF = nullptr;
  ChunkLoad* m_lpTrophyCupCL = nullptr;
  Camera* m_lpCamera = nullptr;
  uint8_t m_bEnable = 0;
  TOURNAMENT_KIND m_nTournamentKind = PRIMULA_TOURNAMENT;
  TOURNAMENT_KIND m_nTournamentKindOld = PRIMULA_TOURNAMENT;
  TCB_TYPE m_nCuptype = TCB_TYPE_MAX;
  MONTH_KIND m_nMonth = MONTH_KIND_MAX;
  uint8_t m_byAlpha = 128;
};

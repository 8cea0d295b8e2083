#pragma once
// The chosen lure's model source and the one home of the per-lure, per-rig
// and per-model data tables: physical data, the appeal values the fish
// weigh, pose angles, hooks, the line tie, the collision outline points.
// The lure operator makes one creator per lure change and asks its getters
// every frame; the lure motion and outline read the same tables.
//
// Three indices key the tables:
//   lure  = LURE_KIND >> 1          (24 rows: the _N and _A colours share)
//   model = lure + 5 × RIG_KIND     (49 rows, 0..48: hard baits use rig 0,
//                                    each rig gives the five soft baits a
//                                    block of its own)
//   rig   = RIG_KIND                (6 rows)
// Create refuses kinds outside those ranges (lure kind ≥ 48, rig ≥ 6) and a
// hard bait with a rig other than unweighted, so no getter ever indexes out
// of a table.
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/classes/fogvalue.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class CascadeMaterial;
class FogMesh;
class MaterialStage;
class TextureImage;

enum LURERANGE : uint32_t { LR_TOP = 0, LR_SHALLOW = 1, LR_MIDDLE = 2, LR_DEEP = 3 };

struct LUREINFO {
  float m_fLength;
  float m_fWeight;
  LURERANGE m_Range;
  float m_fStopDepth;
  float m_fLimitDepth;
  float m_fFreeValue;
  float m_fSinkRate;
  float m_fRateOfRetrieve;
  float m_fIrritateValue;
};

struct RIGINFO {
  float m_fWeight;
  LURERANGE m_Range;
  float m_fFallingValue;
};

// One row of the retrieve appeal: the best appeal, the speed that gives it,
// the tolerance around that speed with full appeal and the distance from it
// at which the appeal reaches 0.
struct LURE_RETRIEVE_APPEAL {
  float m_fAppealValue;
  float m_fBestSpeed;
  float m_fBestAppealRange;
  float m_fSpeedAppealRange;
};

class LureModelCreator : public FishLureModelCreator {
 public:
  static constexpr unsigned int kLureNum = 24;
  static constexpr unsigned int kModelNum = 49;
  static constexpr unsigned int kRigNum = 6;
  static constexpr unsigned int kHookMax = 3;

  struct LURE_OUTLINE_POINT {
    POINT3D m_front_point;
    POINT3D m_back_point;
    POINT3D m_foot_point;
  };

  // The model index of a lure and rig; -1 for kinds outside the tables or a
  // hard bait on a rig.
  static int GetLureModelIndex(LURE_KIND LureKind, RIG_KIND RigKind);

  // A label of 0xFFFFFFFF takes the model's default. With a chunk loader
  // the model is built from its blocks (a new lure shows its second
  // colour); without one the creator holds the tables only, the stand-in
  // until lure loading exists. Null (with a message) for kinds
  // GetLureModelIndex refuses, a block that is missing, of the wrong kind
  // or broken, or without heap room.
  static LureModelCreator* Create(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad,
                                  unsigned int model_label, unsigned int tex_label,
                                  unsigned int pal_label, unsigned int EnvMap_tex_label,
                                  unsigned int EnvMap_pal_label, unsigned int tex_label2,
                                  unsigned int pal_label2, unsigned int EnvMap_tex_label2,
                                  unsigned int EnvMap_pal_label2);
  // Deletes through the virtual destructor; null is ignored.
  static void Destroy(LureModelCreator* lpCreator);
  ~LureModelCreator() override;

  // "LURJ" + code + ".CHK" of the model, and its label list's length; null
  // and 0 for refused kinds.
  static const char* GetLureChunkFileName(LURE_KIND LureKind, RIG_KIND RigKind);
  static unsigned int GetLureChunkLabelNum(LURE_KIND LureKind, RIG_KIND RigKind);
  // The model's label list (GetLureChunkLabelNum entries); null for refused
  // kinds.
  static const CHUNKLABEL* GetLureChunkLabel(LURE_KIND LureKind, RIG_KIND RigKind);
  // The front and back points of lure row `lure` (LURE_KIND >> 1), the
  // line its body mesh runs along; false beyond the rows. For the disc
  // generator, whose meshes must fit the geometry tables.
  static bool GetLureBodyLine(unsigned int lure, POINT3D* front, POINT3D* back);

  LURE_KIND GetLureKind() const { return m_nLureKind; }
  RIG_KIND GetRigKind() const { return m_nRigKind; }
  unsigned int GetModelIndex() const;

  LUREINFO GetLureInfo() const;
  // Rig info of any rig; rig 0 for an out-of-range kind.
  static RIGINFO GetRigInfo(RIG_KIND RigKind);
  LURE_RETRIEVE_APPEAL GetLureRetrieveAppeal() const;
  float GetLureFallingAppeal() const;
  float GetLureZurubikiAppeal() const;
  float GetLureActionAppeal() const;
  // These take a rig so the operator can ask another rig's value; the
  // creator's own lure with that rig (rig 0 for a hard bait or a bad rig).
  float GetLureVoiceValue(RIG_KIND RigKind) const;
  float GetLureNormalLoopRad(RIG_KIND RigKind) const;
  float GetLureFallingAndNormalRad(RIG_KIND RigKind) const;
  float GetLureLandingRad(RIG_KIND RigKind) const;

  float GetLureModelScale() const;
  unsigned int GetHookNum() const;
  // Hook n (0..2); the zero point beyond.
  POINT3D GetHookPos(unsigned int n) const;
  float GetHookFallingSlopeMaxDegree(unsigned int n) const;
  float GetHookLandingSlopeDegree(unsigned int n) const;
  POINT3D GetEyePos() const;
  POINT3D GetLureFrontPos() const;
  POINT3D GetLureBackPos() const;
  POINT3D GetLureCenterPos() const;
  POINT3D GetLureCastingDirection() const;
  LURE_OUTLINE_POINT GetLureOutlinePoint() const;
  float GetLureArriveWaterSurfaceOffsetY() const;
  float GetLureUnderSlopeStartToRodEdgeRadian() const;
  float GetLureAlmostJustUnderRodRotationRate() const;
  float GetSinkerToLureLineLength() const;
  // The select view: whether the bounding box is turned (y, z) → (z, −y)
  // before centring (models 15, 16, 18..23), and the offset added after it
  // (the rig's when bRig, else the model's).
  bool GetSelectLureCenteringCorrect() const;
  POINT3D GetSelectLureOffset(bool bRig) const;
  POINT3D GetTubeStraightHookEyePos() const { return POINT3D(0.0f, -0.065f, -0.12f); }
  POINT3D GetJigHeadHookEyePos() const;
  POINT3D GetDoubleSwisherFrontPropellerPos() const { return POINT3D(0.0f, 0.0f, 0.9536f); }
  POINT3D GetDoubleSwisherBackPropellerPos() const { return POINT3D(0.0f, 0.0f, -5.3364f); }

  // Colour pairs: natural, second colour, and the special variant of each.
  enum { kColorNatural = 0, kColorSecond = 1, kColorNaturalSpecial = 2, kColorSecondSpecial = 3 };
  // Selects the colour pair (natural or second, plain or special) and sets
  // the material stage's two commands again: the texture with the pair's
  // texture and palette, and ALPHA_1 (A source, B destination, C
  // m_byMaterialStage_C, D destination, FIX 128). Nothing without a model.
  void ChangeColor(bool bNaturalColor, bool bSpecial);
  // Toggles between the natural and the second colour. A new lure shows the
  // second colour, so two calls return to it.
  void ChangeColor();
  bool IsNaturalColor() const { return m_bNaturalColor != 0; }

  // The fog of the lure mesh and of the select-view mesh (kept also when
  // the creator holds no model).
  void SetLureFogValue(FOGVALUE fog);
  void SetSelectLureFogValue(FOGVALUE fog);
  const FOGVALUE& GetLureFogValue() const { return m_LureFogValue; }

  // The model built from the chunk file; null for a creator made without
  // one (tables only).
  FogMesh* GetLureMesh() const { return m_smpMesh; }
  FogMesh* GetSelectLureMesh() const { return m_smpSelectLureMesh; }
  CascadeMaterial* GetCascadeMaterial() const { return m_smpCascadeMaterial; }
  CascadeMaterial* GetSelectLureCascadeMaterial() const { return m_smpSelectLureCascadeMaterial; }
  MaterialStage* GetMaterialStage() const { return m_smpMaterialState; }
  uint16_t GetMaterialStatus() const { return m_ushMaterialStatus; }
  // The texture and palette of colour pair `pair` (kColor...); null beyond.
  TextureImage* GetColorTextureImage(unsigned int pair) const { return pair < 4 ? m_apColor[pair][0] : nullptr; }
  TextureImage* GetColorPaletteImage(unsigned int pair) const { return pair < 4 ? m_apColor[pair][1] : nullptr; }

 protected:
  LureModelCreator(LURE_KIND LureKind, RIG_KIND RigKind, ChunkLoad* lpChunkLoad);

 private:
  unsigned int Lure() const { return static_cast<unsigned int>(m_nLureKind) >> 1; }
  // The creator's lure on another rig (rig 0 for a hard bait or a bad rig).
  unsigned int ModelOnRig(RIG_KIND RigKind) const;
  // Builds the meshes, images and materials from the chunk loader with the
  // given labels (0..8: mesh, texture, palette, environment map texture and
  // palette, second colour's four). False (with a message) when a block is
  // missing, of another kind than its label says, or broken.
  bool BuildModel(const unsigned int (&label)[9]);
  // The image of label i, made once; null (with a message) when it is not
  // a sound image.
  TextureImage* Image(unsigned int i);

  LURE_KIND m_nLureKind;
  RIG_KIND m_nRigKind;
  uint8_t m_bNaturalColor = 1;
  uint8_t m_byMaterialStage_C = 2;
  uint16_t m_ushMaterialStatus = 0;
  // Owned; images by label so that a label named twice is made once.
  TextureImage* m_apImage[36] = {};
  TextureImage* m_apColor[4][2] = {};
  TextureImage* m_apEnvMap[2][2] = {};
  MaterialStage* m_smpMaterialState = nullptr;
  CascadeMaterial* m_smpCascadeMaterial = nullptr;
  CascadeMaterial* m_smpSelectLureCascadeMaterial = nullptr;
  FogMesh* m_smpMesh = nullptr;
  FogMesh* m_smpSelectLureMesh = nullptr;
  FOGVALUE m_LureFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
  FOGVALUE m_SelectLureFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
};

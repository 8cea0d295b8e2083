#pragma once
// Scenery sets in one background multi-mesh frame, from ChunkMGroundInfo
// entries over a model chunk loader and a texture chunk loader (the lake
// scenery), or one mesh copied into the slots of a multi-mesh frame (the
// copies placed with SetMeshPosition / Rotation / Scale). Each model gets a
// plain material (alpha 128; colour 64 with vertex colour) and a mesh of
// the format its attribute word asks for (groundbuilder.h), fogged unless
// MGIA_DISABLEFOG: lake-bottom fog, the two-texture cascade, or plain fog.
//
// Entries with 0 or more than 4 textures, or whose mesh label resolves to
// nothing, are refused (their slot stays empty, counted by
// GetRefusedCount); formats without a micro program are counted. Model
// indices past the count are refused.
#include <cstdint>

#include "stage/union/classes/fogvalue.h"
#include "system/groundbuilder.h"
#include "system/templatelib/vector.h"
#include "system/type.h"

class BGMultiMeshFrame;
class Camera;
class ChunkLoad;
class Material;
class Mesh;
class MeshFrame;
class MultiMeshFrame;
class MultiTexture;
class Texture;
class TextureImage;

enum MGI_ATTR : int32_t {
  MGIA_NONE = GIA_NONE,
  MGIA_DISABLEZBUF = GIA_DISABLEZBUF,
  MGIA_ENABLETEXA = GIA_ENABLETEXA,
  MGIA_ENABLEBLACKCULL = GIA_ENABLEBLACKCULL,
  MGIA_DISABLEWORLDCULL = GIA_DISABLEWORLDCULL,
  MGIA_DISABLEFOG = GIA_DISABLEFOG,
  MGIA_DONTSETMULTITEXTURE = GIA_DONTSETMULTITEXTURE,
  MGIA_DISABLEBILINEAR = GIA_DISABLEBILINEAR,
  MGIA_DISABLEMIPMAP = GIA_DISABLEMIPMAP,
  MGIA_LIGHTON = GIA_LIGHTON,
  MGIA_DISABLETRANSTEX = GIA_DISABLETRANSTEX,
  MGIA_DISABLETRANSPAL = GIA_DISABLETRANSPAL,
  MGIA_ENABLECLIP = GIA_ENABLECLIP,
  MGIA_NOPALETTE = GIA_NOPALETTE,
  MGIA_ENABLEBACKCULL = GIA_ENABLEBACKCULL,
  MGIA_ENABLEFRONTCULL = GIA_ENABLEFRONTCULL,
  MGIA_ENABLEVERTEXCOLOR = GIA_ENABLEVERTEXCOLOR,
  MGIA_ZMODEKEEP = GIA_ZMODEKEEP,
  MGIA_ZMODEFORCE = GIA_ZMODEFORCE,
  MGIA_ZMODEONLY = GIA_ZMODEONLY,
  MGIA_MULTITEXTURE = GIA_MULTITEXTURE,
  MGIA_LAKEBOTTOM = GIA_LAKEBOTTOM,
  MGIA_2TEXCASCADE = kAttr2TexCascade,
  MGIA_CLAMP = kAttrClamp,
};

struct ChunkMGroundInfo {
  uint32_t m_nNumTexture;
  int32_t m_attr;
  uint8_t m_bTexChunkLoad[4];
  uint32_t m_nTexLabel[4];
  uint32_t m_nPalLabel[4];
  uint32_t m_nMeshLabel;
};

struct MultiGroundInfo {
  uint32_t m_nNumTexture = 0;
  int32_t m_attr = 0;
  TEXTUREIMAGEHEADER* m_lpTexData[4] = {};
  TEXTUREIMAGEHEADER* m_lpPalData[4] = {};
  MESHHEADER* m_lpMesh = nullptr;
  // Ours: the blocks' sizes as the loaders give them (0: unknown).
  uint32_t m_nTexSize[4] = {};
  uint32_t m_nPalSize[4] = {};
  uint32_t m_nMeshSize = 0;
};

class MultiGroundBuilder : public HeapObject {
 public:
  struct MultiGroundModel {
    TextureImage* m_lpTI[4] = {};
    TextureImage* m_lpPI[4] = {};
    Texture* m_lpTexture = nullptr;
    MultiTexture* m_lpMultiTex = nullptr;
    Material* m_lpMaterial = nullptr;
    Mesh* m_lpMesh = nullptr;
  };

  static MultiGroundBuilder* Create() { return new MultiGroundBuilder(); }
  static bool Destroy(MultiGroundBuilder* p) {
    delete p;
    return true;
  }
  MultiGroundBuilder() = default;
  MultiGroundBuilder(const MultiGroundBuilder&) = delete;
  MultiGroundBuilder& operator=(const MultiGroundBuilder&) = delete;
  virtual ~MultiGroundBuilder();

  bool Build(ChunkLoad* lpModChunkLoad, ChunkLoad* lpTexChunkLoad, const ChunkMGroundInfo* lpInfo,
             unsigned int nModelNum, Camera* lpCamera1, Camera* lpCamera2);
  // nModelNum copies of the caller's mesh in a multi-mesh frame (box
  // culling per copy); at most 96.
  bool Build(Mesh* lpMesh, unsigned int nModelNum, Camera* lpCamera1, Camera* lpCamera2);
  static MultiGroundInfo GetMultiGroundInfo(ChunkLoad* lpModChunkLoad, ChunkLoad* lpTexChunkLoad,
                                            const ChunkMGroundInfo* lpInfo);

  MeshFrame* GetMeshFrame() const;
  FANGLE* GetMeshRotation(unsigned int i);
  bool SetMeshRotation(unsigned int i, FANGLE* r);
  bool SetMeshPosition(unsigned int i, POINT3D* p);
  bool SetMeshScale(unsigned int i, POINT3D* s);
  void SetFogValueAll(const FOGVALUE* fv);
  void SetFogValueAll(float fMin, float fMax, float fNear, float fFar, uint8_t r, uint8_t g, uint8_t b);
  void AllEnable(bool bEnable);
  bool Enable(unsigned int i, bool bEnable);
  bool Crash();

  unsigned int GetNumModels() const { return m_gmvect.size(); }
  const MultiGroundModel& GetModel(unsigned int i) const { return m_gmvect[i]; }
  unsigned int GetRefusedCount() const { return m_nRefused; }
  unsigned int GetNoProgramCount() const { return m_nNoProgram; }

  unsigned int m_nModelNum = 0;

 protected:
  // False (nothing made) for a refused entry.
  bool CreateModel(const MultiGroundInfo* lpMGI, MultiGroundModel* lpMGM);
  Mesh* SlotMesh(unsigned int i) const;

  orvane::vector<MultiGroundModel> m_gmvect;
  BGMultiMeshFrame* m_lpBGMMF = nullptr;
  MultiMeshFrame* m_lpMMF = nullptr;
  unsigned int m_nRefused = 0;
  unsigned int m_nNoProgram = 0;
};

#pragma once
// Model builders: texture, palette and mesh headers (from loaded chunks or
// given directly) turned into drawable models: texture images, textures,
// materials and meshes with the drawing state an attribute word asks for,
// placed in the scene graph as mesh frames, and taken down in one call.
//
// GroundBuilder: fixed scenery from a table of GroundInfo entries, one mesh
// frame per placement. SimpleModelBuilder (simplemodelbuilder.h): one
// textured mesh, optionally in a mesh frame.
//
// The caller's table is never written (the multi-texture bit that two or
// more textures imply is added to a copy). An entry with 0 or more than 4
// textures or more than 2 placements is refused (skipped and counted); an
// entry with a negative texture count is skipped silently. A format that no
// micro program draws is counted (the mesh itself logs it and draws
// nothing).
#include <cstdint>

#include "system/templatelib/vector.h"
#include "type.h"

class Camera;
class IndirectMaterial;
class Material;
class Mesh;
class MeshFrame;
class MultiTexture;
class Texture;
class TextureImage;
struct MESHHEADER;
struct TEXTUREIMAGEHEADER;

enum GI_ATTR : int32_t {
  GIA_NONE = 0,
  GIA_DISABLEZBUF = 0x1,
  GIA_ENABLETEXA = 0x2,
  GIA_ENABLEBLACKCULL = 0x4,
  GIA_DISABLEWORLDCULL = 0x8,
  GIA_DISABLEFOG = 0x10,
  GIA_DONTSETMULTITEXTURE = 0x20,
  GIA_DISABLEBILINEAR = 0x40,
  GIA_DISABLEMIPMAP = 0x80,
  GIA_LIGHTON = 0x100,
  GIA_DISABLETRANSTEX = 0x200,
  GIA_DISABLETRANSPAL = 0x400,
  GIA_ENABLECLIP = 0x800,
  GIA_NOPALETTE = 0x1000,
  GIA_ENABLEBACKCULL = 0x2000,
  GIA_ENABLEFRONTCULL = 0x4000,
  GIA_ENABLEVERTEXCOLOR = 0x8000,
  GIA_ZMODEKEEP = 0x10000,
  GIA_ZMODEFORCE = 0x20000,
  GIA_ZMODEONLY = 0x40000,
  GIA_MULTITEXTURE = 0x80000,
  GIA_LAKEBOTTOM = 0x100000,
};

// The multi-ground builder's extra bits (the others are the GI_ATTR ones).
constexpr int32_t kAttr2TexCascade = 0x200000;
constexpr int32_t kAttrClamp = 0x400000;

// The mesh format (micro program) an attribute word asks for. bCascade:
// the multi-ground builder's two-texture cascade rule applies.
unsigned int AnalyzeMeshFormat(int32_t attr, bool bCascade = false);
// The material state an attribute word asks for: status bits and depth
// mode; marks the material modified.
void ApplyMaterialAttributes(Material* material, int32_t attr);
// The material alpha byte of an opacity in percent: 128 × percent / 100,
// kept to 0..255.
uint8_t AlphaFromPercent(float fPercent);

struct GroundInfo {
  int32_t m_nNumTexture;
  int32_t m_attr;
  float m_fAlpha;
  TEXTUREIMAGEHEADER* m_lpTexData[4];
  TEXTUREIMAGEHEADER* m_lpPalData[4];
  MESHHEADER* m_lpMesh;
  int32_t m_nNumPos;
  float m_fPos[2][3];
  float m_fRot[2][3];  // degrees
  float m_fScale[2][3];
};

class GroundBuilder : public HeapObject {
 public:
  struct GroundModel {
    IndirectMaterial* m_lpIM = nullptr;
    MultiTexture* m_lpMultiTex = nullptr;
    Texture* m_lpTex = nullptr;
    TextureImage* m_lpTI[4] = {};
    TextureImage* m_lpPI[4] = {};
    Mesh* m_lpMesh = nullptr;
    uint8_t m_bFogged = 0;
  };

  static GroundBuilder* Create() { return new GroundBuilder(); }
  static bool Destroy(GroundBuilder* p) {
    delete p;
    return true;
  }

  GroundBuilder() = default;
  GroundBuilder(const GroundBuilder&) = delete;
  GroundBuilder& operator=(const GroundBuilder&) = delete;

  // Releases every model and frame; true.
  virtual bool Crash();
  // Frame nStripNo; false for an index past the frames.
  virtual bool Enable(unsigned int nStripNo, bool bEnable);
  virtual bool SetPosition(unsigned int nStripNo, POINT3D* p);
  virtual bool SetRotation(unsigned int nStripNo, FANGLE* r);  // radians
  virtual bool SetScale(unsigned int nStripNo, POINT3D* s);
  virtual ~GroundBuilder();

  // Builds every entry (see the file comment for refused ones); true.
  bool Build(const GroundInfo* lpGI, int nNumGI, Camera* lpCamera1, Camera* lpCamera2);

  unsigned int GetNumFrames() const { return m_mfvect.size(); }
  MeshFrame* GetMeshFrame(unsigned int i) { return i < m_mfvect.size() ? m_mfvect[i] : nullptr; }
  unsigned int GetNumModels() const { return m_gmvect.size(); }
  const GroundModel& GetModel(unsigned int i) const { return m_gmvect[i]; }
  unsigned int GetRefusedCount() const { return m_nRefused; }
  unsigned int GetNoProgramCount() const { return m_nNoProgram; }

 protected:
  void CreateModel(const GroundInfo* lpGI, GroundModel* lpGM);

  orvane::vector<GroundModel> m_gmvect;
  orvane::vector<MeshFrame*> m_mfvect;
  unsigned int m_nRefused = 0;
  unsigned int m_nNoProgram = 0;
};

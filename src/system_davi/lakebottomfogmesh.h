#pragma once
// The lake bed: a fog mesh with a second, scrolling texture (shared image
// 91 with palette 94 of the common union chunk) added through a
// multi-texture in the material, and the GIF tags of its model data
// rewritten for the extra pass (register list and the material's blend).
// Made for formats with the lake-bottom bit 0x800000.
#include <cstddef>
#include <cstdint>

#include "system/fogmesh.h"
#include "system/type.h"

class MultiTexture;
class Texture;
class TextureImage;

class LakeBottomFogMesh : public FogMesh {
 public:
  // Union chunk entries of the scrolling texture and its palette.
  static constexpr uint32_t kScrollTextureIndex = 91;
  static constexpr uint32_t kScrollPaletteIndex = 94;
  static constexpr float kScrollPeriod = 128.0f;

  // The shared lake-bed mesh for (header, material, format). A mesh whose
  // model data fails the tag walk, or whose material already holds four
  // images (no slot is left for the scrolling one), is made but not drawn
  // and leaves its material as it was.
  static LakeBottomFogMesh* Create(MESHHEADER* lpMeshHeader, Material* pMaterial,
                                   unsigned int meshFormat);
  static LakeBottomFogMesh* Create(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                   Material* pMaterial, unsigned int meshFormat);

  LakeBottomFogMesh(MESHHEADER* lpMeshHeader, std::size_t blockSize, Material* pMaterial,
                    unsigned int meshFormat);
  void FillDisplayList(ScratchPad* scratchPad) override;
  ~LakeBottomFogMesh() override;

  // Rewrites the GIF tags of model data of `size` bytes: register list
  // `giftagz`, NREG from its digits, `alphamode` in the upper REGS word.
  // The data is walked once without writing; nothing is rewritten unless
  // that walk stays inside the data. False when it does not.
  static bool GifTagModify(uint8_t* lpmodel, std::size_t size, uint32_t giftagz,
                           uint32_t alphamode);
  // Advances the shared scroll, kept in (0, 128] by one correction a call.
  static void ScrollOfsetAdd(float dx, float dz);
  static void ResetScroll();

  uint8_t m_bClampFlag;
  uint32_t m_TexNum;
  TextureImage* m_pTm;
  TextureImage* m_pPm;
  Texture* m_pTex;
  MultiTexture* m_pMultiTex;
  POINT3D* m_pCamPosi;

  static float m_fScrollOfset[2];
  static POINT3D m_NowCamPosi;
};

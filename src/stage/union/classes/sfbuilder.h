#pragma once
// The sprite and mesh-frame builders. A builder turns image headers from a
// loaded chunk (and, for the Ex kinds, a TXC and a POS-TXC table) into
// drawable objects on a camera and owns all it made, so one Destroy tears
// everything down in order. The chunk blocks are never owned: they must
// outlive the builder, and the camera must too.
//
//   SFBuilder      up to 32 sprites, one per BuildSF, each the whole atlas
//   SFBuilderEx    the same, each cut by a TXC label, its pivot on a
//                  POS-TXC point
//   MSFBuilder     one multi-sprite frame of N objects, made at once
//   MSFBuilderEx   the same; BuildMSFObject cuts object i by a TXC label
//                  and puts its top-left on a POS-TXC point
//   MFBuilder      one textured mesh frame
//
// Every header and table is taken with the size of the block it lies in
// (SpriteSource), so an image or table that leaves its block is refused:
// Create gives null and makes nothing. A 33rd sprite, an object index past
// the count and a label outside its table are refused too (null or false),
// where a sprite table or a frame's slots would otherwise be overrun.
#include <cstddef>
#include <cstdint>

#include "stage/union/classes/txc.h"
#include "system/heap.h"

class Camera;
class ChunkLoad;
class Material;
class Mesh;
class MeshFrame;
class MultiSurfaceFrame;
class Surface;
class SurfaceFrame;
class Texture;
class TextureImage;
struct MESHHEADER;
struct TEXTUREIMAGEHEADER;

// The atlas of a builder with its palette and its two layout tables, each
// with the size of its chunk block (TextureImage::kUnknownBlockSize for an
// image whose block size is not known; the tables always need theirs).
struct SpriteSource {
  TEXTUREIMAGEHEADER* pTexTIHdr = nullptr;
  std::size_t texSize = ~std::size_t{0};
  TEXTUREIMAGEHEADER* pPalTIHdr = nullptr;
  std::size_t palSize = ~std::size_t{0};
  BIN_TXCINFO* pBinTxc = nullptr;
  std::size_t txcSize = 0;
  POSBIN_TXCINFO* pPosTxc = nullptr;
  std::size_t posSize = 0;

  // Blocks of a loaded chunk by label index; a negative index leaves that
  // member empty (no palette, no table).
  static SpriteSource FromChunk(const ChunkLoad* pCL, int nTex, int nPal, int nTxc = -1,
                                int nPos = -1);
};

class SFBuilder : public HeapObject {
 public:
  static constexpr uint32_t kMaxSF = 32;

  // Null when the texture header is null.
  static SFBuilder* Create(Camera* pCam, const SpriteSource& src);
  // False for null.
  static bool Destroy(SFBuilder* pBuilder);

  virtual ~SFBuilder();
  SFBuilder(const SFBuilder&) = delete;
  SFBuilder& operator=(const SFBuilder&) = delete;

  // One new sprite showing the whole atlas at (0, 0) under the root, at
  // normal priority after its equals. Null when 32 are built or the atlas
  // cannot be made into an image.
  SurfaceFrame* BuildSF();
  // The index-th built sprite, or null outside 0 .. GetSFNum() - 1.
  SurfaceFrame* GetSF(int32_t nIndex) const;
  uint32_t GetSFNum() const { return m_nBuildSFNum; }

  // The picture chain of one sprite: shared atlas and palette images, a new
  // texture over them and its surface. Null, with nothing kept, when an
  // image is refused.
  Surface* CreateSurface();
  // Tears one sprite down with its chain: frame, surface, texture, atlas
  // image, palette image. True; false for null.
  static bool DestroySurfaceFrame(SurfaceFrame* pSF);

  Camera* GetCamera() const { return m_pCam; }
  const SpriteSource& GetSource() const { return m_src; }

 protected:
  SFBuilder(Camera* pCam, const SpriteSource& src);
  // Stores a built sprite; the caller checked there is room.
  void Keep(SurfaceFrame* pSF) { m_apSF[m_nBuildSFNum++] = pSF; }

  uint32_t m_nBuildSFNum = 0;
  SurfaceFrame* m_apSF[kMaxSF] = {};
  Camera* m_pCam;
  SpriteSource m_src;
};

class SFBuilderEx : public SFBuilder {
 public:
  // Null when a table block is refused (Txc) or the texture header is null.
  static SFBuilderEx* Create(Camera* pCam, const SpriteSource& src);
  static bool Destroy(SFBuilderEx* pBuilder) { return SFBuilder::Destroy(pBuilder); }
  ~SFBuilderEx() override;

  // A sprite cut by TXC label nTxc (rectangle, pivot) with its pivot at
  // POS-TXC point nPos. Null when either label is outside its table or as
  // BuildSF.
  SurfaceFrame* BuildSF(int32_t nTxc, int32_t nPos);

  Txc* m_pTxc = nullptr;
  PosTxc* m_pPosTxc = nullptr;

 private:
  using SFBuilder::SFBuilder;
};

class MSFBuilder : public SFBuilder {
 public:
  // N objects, all taken with their defaults. Null when N exceeds the most a
  // multi-sprite frame holds or the picture chain is refused.
  static MSFBuilder* Create(uint32_t nObjNum, Camera* pCam, const SpriteSource& src);
  static bool Destroy(MSFBuilder* pBuilder) { return SFBuilder::Destroy(pBuilder); }
  ~MSFBuilder() override;

  MultiSurfaceFrame* GetMSF() const { return m_pMSF; }
  uint32_t GetMSFObjNum() const { return m_nMSFObjNum; }
  // The frame and every object shown or hidden.
  void EnableAll(bool bEnable);

 protected:
  MSFBuilder(uint32_t nObjNum, Camera* pCam, const SpriteSource& src);
  // Makes the frame and its objects; false when the chain is refused.
  bool Build();

  uint32_t m_nMSFObjNum;
  MultiSurfaceFrame* m_pMSF = nullptr;
};

class MSFBuilderEx : public MSFBuilder {
 public:
  static MSFBuilderEx* Create(uint32_t nObjNum, Camera* pCam, const SpriteSource& src);
  static bool Destroy(MSFBuilderEx* pBuilder) { return SFBuilder::Destroy(pBuilder); }
  ~MSFBuilderEx() override;

  // Object i := TXC label nTxc's rectangle and pivot, placed so its
  // top-left is on POS-TXC point nPos (position = point + pivot). False, and
  // nothing written, for an object or label out of range.
  bool BuildMSFObject(int32_t nObj, int32_t nTxc, int32_t nPos);

  Txc* m_pTxc = nullptr;
  PosTxc* m_pPosTxc = nullptr;

 private:
  using MSFBuilder::MSFBuilder;
};

class MFBuilder : public HeapObject {
 public:
  // A mesh frame under the root mesh frame at normal priority carrying the
  // mesh of pMeshHdr with a material over the texture (palette required).
  // Null, with nothing kept, when a header is refused or missing.
  static MFBuilder* Create(Camera* pCam, MESHHEADER* pMeshHdr, std::size_t meshSize,
                           const SpriteSource& src, uint32_t nMeshFormat);
  // True, also for null.
  static bool Destroy(MFBuilder* pBuilder);
  virtual ~MFBuilder();
  MFBuilder(const MFBuilder&) = delete;
  MFBuilder& operator=(const MFBuilder&) = delete;

  MeshFrame* m_pMF = nullptr;
  Mesh* m_pMesh = nullptr;
  Material* m_pMaterial = nullptr;
  Texture* m_pTexture = nullptr;
  TextureImage* m_pTexTI = nullptr;
  TextureImage* m_pPalTI = nullptr;

 private:
  MFBuilder() = default;
};

#pragma once
// Materials: the GS drawing state of a mesh (depth buffer and test, alpha
// test, colour clamp, blending, texture wrap and filtering, mip base
// pointers), two values for the VU1 micro programs (texture offset and
// material colour) and the Texture to draw with. The state lives in a
// prebuilt packet in two pages, rebuilt into the page not in use only after
// a change (m_bModifiedDL), and each draw calls it.
//
// IndirectMaterial draws flat shadows and shadow volumes. CascadeMaterial
// adds up to three MaterialStages: lists of at most 8 GS register commands
// that the cascade programs send before each extra pass.
#include <cstdint>

#include "alphamode.h"
#include "heap.h"
#include "type.h"

class DLBuffer;
class IndirectMaterial;
class CascadeMaterial;
class Texture;
class TextureImage;

enum WRAPMODE : uint8_t { WRAP_REPEAT = 0, WRAP_CLAMP = 1 };
enum ZMODE : uint8_t { ZMODE_NORMAL = 0, ZMODE_KEEP = 1, ZMODE_FORCE = 2, ZMODE_ONLY = 3 };
enum SHADOWMODE : uint8_t { SHADOWMODE_FLAT = 0, SHADOWMODE_VOLUME = 1 };

class Material : public HeapObject {
 public:
  // Bits of m_nStatus.
  static constexpr uint16_t kStatusSourceAlpha = 0x01;  // blend by As (else by FIX)
  static constexpr uint16_t kStatusZTest = 0x02;        // depth test/write by m_nZMode
  static constexpr uint16_t kStatusBilinear = 0x04;     // bilinear/trilinear filtering
  static constexpr uint16_t kStatusMipMap = 0x08;       // mip levels and MIPTBP
  static constexpr uint16_t kStatusAlphaTest = 0x10;    // ATE in the modes that do not force it

  // VU1 data addresses (quadwords) the common block writes.
  static constexpr uint32_t kOffsetSTAddress = 0x3F5;
  static constexpr uint32_t kColorAddress = 0x3F6;

  static Material* Create();
  static bool Destroy(Material* material);

  virtual Material* GetMaterial() { return this; }
  virtual IndirectMaterial* GetIndirectMaterial() { return nullptr; }
  virtual CascadeMaterial* GetCascadeMaterial() { return nullptr; }
  // Rebuilds the packet when modified, calls it, then draws the texture.
  virtual void FillDisplayList();
  virtual ~Material();

  Material(const Material&) = delete;
  Material& operator=(const Material&) = delete;

  void SetTexture(Texture* texture) { m_lpTexture = texture; }
  Texture* GetTexture() const { return m_lpTexture; }
  DLBuffer* GetDLBuffer() const { return m_lpDLBuffer; }

  // Register values of the current settings.
  uint64_t GetZbuf() const;
  uint64_t GetTest() const;
  uint64_t GetAlpha() const;
  uint64_t GetClamp() const;
  uint64_t GetTex1() const;

  Texture* m_lpTexture;
  COLOR m_color;
  POINT2D m_OffsetST;
  uint16_t m_nStatus;
  uint16_t m_nLOD_L;
  uint16_t m_nLOD_K;
  WRAPMODE m_nLapModeS;
  WRAPMODE m_nLapModeT;
  ALPHA m_nAlphaMode;
  ZMODE m_nZMode;
  uint8_t m_bModifiedDL;

 protected:
  explicit Material(uint32_t dlWords);
  // The state packet into the other page: the register block, the mip base
  // pointers, the common block and a RET.
  void RebuildDL();
  // Step 1 of the packet: a CNT piece with the depth/test registers (and,
  // for the shadow materials, their own settings). Returns the new end.
  virtual uint32_t* FillStateDL(uint32_t* dl, uint32_t maxBytes);
  // The second CNT piece: ALPHA_1, CLAMP_1, PABE, TEX1_1, then the texture
  // offset and colour for VU1 (colour / 128, or 0..255 when direct).
  uint32_t* FillCommonDisplayListDL(uint32_t* dl, uint32_t maxBytes, bool bDirectMatColor);
  virtual bool DirectMatColor() const { return false; }
  // ZBUF_1 with the given mask, from the current draw buffer's ZBUF.
  static uint64_t ZbufWithMask(uint32_t zmsk);

  DLBuffer* m_lpDLBuffer;
};

class IndirectMaterial : public Material {
 public:
  // The shadow-volume programs read the two ALPHA_1 settings here; they sit
  // in quadwords no one else uses, not over the canonical matrix (0x3FB).
  static constexpr uint32_t kShadowAlphaAddress = 0x3F9;

  static IndirectMaterial* Create();
  static bool Destroy(IndirectMaterial* material);

  IndirectMaterial* GetIndirectMaterial() override { return this; }
  Material* GetMaterial() override { return nullptr; }
  ~IndirectMaterial() override = default;

  uint8_t m_bEnableShadow;
  SHADOWMODE m_nShadowMode;

 protected:
  IndirectMaterial();
  uint32_t* FillStateDL(uint32_t* dl, uint32_t maxBytes) override;
  bool DirectMatColor() const override { return m_bEnableShadow != 0; }
};

enum GSREGADR : int8_t {
  GSRA_NONE = -1,
  GSRA_TEX0_1 = 6,
  GSRA_PRMODECONT = 26,
  GSRA_PRMODE = 27,
  GSRA_TEXA = 59,
  GSRA_ALPHA_1 = 66,
  GSRA_COLCLAMP = 70,
  GSRA_TEST_1 = 71,
  GSRA_ZBUF_1 = 78,
};

class MaterialStage : public HeapObject {
 public:
  static constexpr uint32_t kMaxCommand = 8;
  static constexpr uint32_t kMaxStage = 3;
  // VU1 command areas of stages 0 to 2: a GIF tag and up to 8 registers.
  static constexpr uint32_t aCommandTagAddress[kMaxStage] = {766, 775, 784};

  struct Command {
    GSREGADR m_gsRegAddress = GSRA_NONE;
    uint64_t m_gsCommand = 0;
    uint8_t m_tcc = 0;
    uint8_t m_tfx = 0;
    TextureImage* m_lpTextureImage = nullptr;
    TextureImage* m_lpPaletteImage = nullptr;
  };

  static MaterialStage* Create();
  static bool Destroy(MaterialStage* stage);

  virtual ~MaterialStage();
  // Rebuilds the stage's packet when asked, then appends a CALL of it at
  // dl; returns the new end (dl when the stage has no buffer).
  virtual uint32_t* FillDisplayList(uint32_t* dl, uint16_t page);

  MaterialStage(const MaterialStage&) = delete;
  MaterialStage& operator=(const MaterialStage&) = delete;

  // False when 8 commands are held.
  bool AppendCommand(const Command& command);
  // False for i >= 8.
  bool ModifyCommand(uint32_t i, const Command& command);
  bool DeleteCommand(uint32_t i);
  // Uploads the images of the first TEX0_1 command at page (page 0 for a
  // resident image); false without a TEX0_1 command.
  bool TransferTextureImage(uint16_t page);
  // One A+D quadword of TEX0_1 for the images at page (nothing for a null
  // texture). Returns the new end.
  uint32_t* PackTEX0_1(uint32_t* dl, TextureImage* texture, TextureImage* palette, uint8_t tcc,
                       uint8_t tfx, uint16_t page) const;

  const Command& GetCommand(uint32_t i) const { return m_commandSequence[i < kMaxCommand ? i : 0]; }
  DLBuffer* GetDLBuffer() const { return m_lpDLBuffer; }

  uint32_t m_nStageNo;
  uint32_t m_nCommandTail;
  Command m_commandSequence[kMaxCommand];
  uint8_t m_bUpdateDLRequest;
  uint32_t m_nDLWordSize;
  DLBuffer* m_lpDLBuffer;
  uint16_t m_nNumTMemPage;

 private:
  MaterialStage();
  void NoteCommand(const Command& command);
};

class CascadeMaterial : public Material {
 public:
  static CascadeMaterial* Create();
  static bool Destroy(CascadeMaterial* material);

  CascadeMaterial* GetCascadeMaterial() override { return this; }
  Material* GetMaterial() override { return nullptr; }
  void FillDisplayList() override;
  ~CascadeMaterial() override;

  // Puts a stage (not null) into slot i (0 to 2; others are ignored).
  void SetMaterialStage(uint32_t i, MaterialStage* stage);
  MaterialStage* GetMaterialStage(uint32_t i) const {
    return i < MaterialStage::kMaxStage ? m_lpMaterialStages[i] : nullptr;
  }
  DLBuffer* GetCascadeDLBuffer() const { return m_lpCascadeDLBuffer; }
  // The cache page stage i's images are drawn at this frame.
  uint16_t GetStagePage(uint32_t i) const;

  MaterialStage* m_lpMaterialStages[MaterialStage::kMaxStage];
  uint8_t m_bModifiedCascadeDL;

 private:
  CascadeMaterial();

  DLBuffer* m_lpCascadeDLBuffer;
};

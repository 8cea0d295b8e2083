#pragma once
// The models of a lure's appended parts: hooks, the popper's dressed tail,
// lips, propellers, spinner blades, the vibration lure's split ring, and
// the sinker, beads, swivel and hook of a rigged soft bait. Up to four
// parts, numbered 0..3; which numbers a lure and rig fill, and from which
// labels of the lure's chunk file, is fixed by the tables in the .cpp.
// Each part is built twice from one texture: a mesh for the lake and one
// for the lure-select preview. The lure operator makes one creator per
// lure change and puts the meshes on the parts' frames.
//
// Ours, where the data would do harm: a part whose images or mesh are
// missing, of the wrong kind or broken is left out (its meshes null, with
// a message naming the label); the other parts are still built. A part
// number of 4 or more answers null.
#include <cstdint>

#include "stage/union/classes/fogvalue.h"
#include "system/heap.h"

class ChunkLoad;
class FogMesh;
class IndirectMaterial;
class Mesh;
class Texture;
class TextureImage;
enum LURE_KIND : unsigned char;
enum RIG_KIND : unsigned char;

class LureAppendModelCreator : public HeapObject {
 public:
  static constexpr unsigned int kPartNum = 4;

  // What a part is, for the disc generator that writes its mesh.
  enum PART_SHAPE : uint8_t {
    PS_NONE = 0,
    PS_TREBLE_HOOK,
    PS_POPPER_TAIL,
    PS_SWISHER_PROPELLER,
    PS_LIP,
    PS_BUZZ_PROPELLER,
    PS_SPINNER_BLADE,
    PS_SPLIT_RING,
    PS_SOFT_HOOK,
    PS_SINKER,
    PS_DROP_SHOT_SINKER,
    PS_BEADS,
    PS_SWIVEL,
  };

  // One part's labels: texture and palette of the four colour slots, the
  // model, and the material status bits.
  struct PART_RECORD {
    uint32_t m_label[9];  // tex, pal, tex2, pal2, tex3, pal3, tex4, pal4, model
    uint16_t m_ushMaterialStatus;
  };

  // The records a lure and rig build, by part number (null where the part
  // number stays empty), with the shape of each. False for a kind or rig
  // out of range.
  static bool GetPartRecords(LURE_KIND LureKind, RIG_KIND RigKind, const PART_RECORD* records[kPartNum],
                             PART_SHAPE shapes[kPartNum]);

  static LureAppendModelCreator* Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind);
  // Deletes through the virtual destructor; null allowed.
  static void Destroy(LureAppendModelCreator* lpCreator);
  virtual ~LureAppendModelCreator();
  LureAppendModelCreator(const LureAppendModelCreator&) = delete;
  LureAppendModelCreator& operator=(const LureAppendModelCreator&) = delete;

  // Builds part n from the labels. False (the part left empty) for n of 4
  // or more or a block that is missing or broken.
  bool CreateAppendModel(unsigned int tex, unsigned int pal, unsigned int tex2, unsigned int pal2,
                         unsigned int tex3, unsigned int pal3, unsigned int tex4, unsigned int pal4,
                         unsigned int model, uint16_t ushMaterialStatus, unsigned int nAppendNo);
  // Switches every built part's texture to the colour slot: natural or
  // alternative, plain or special. Lake and preview follow together.
  void ChangeColor(bool bNaturalColor, bool bSpecial);
  // Flips between the natural and the alternative colour.
  void ChangeColor();
  bool IsNaturalColor() const { return m_bNaturalColor != 0; }

  void SetLureAppendFogValue(FOGVALUE fog);
  void SetSelectLureLureAppendFogValue(FOGVALUE fog);
  const FOGVALUE& GetLureAppendFogValue() const { return m_LureAppendFogValue; }

  // The part's lake or preview mesh; null for an empty part or n ≥ 4.
  Mesh* GetLureAppendMesh(unsigned int nAppendNo) const;
  Mesh* GetSelectLureLureAppendMesh(unsigned int nAppendNo) const;
  Texture* GetLureAppendTexture(unsigned int nAppendNo) const {
    return nAppendNo < kPartNum ? m_smpLureAppendTexture[nAppendNo] : nullptr;
  }
  uint16_t GetMaterialStatus(unsigned int nAppendNo) const {
    return nAppendNo < kPartNum ? m_ushMaterialStatus[nAppendNo] : 0;
  }
  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }

 protected:
  explicit LureAppendModelCreator(ChunkLoad* lpChunkLoad);

 private:
  // The image of a label, shared by header; null (with a message) when it
  // is missing or not a sound image.
  TextureImage* MakeImage(unsigned int label, bool palette) const;
  void ReleasePart(unsigned int n);

  ChunkLoad* m_lpChunkLoad;
  uint8_t m_bNaturalColor = 1;
  uint16_t m_ushMaterialStatus[kPartNum] = {};
  // The four colour slots' texture and palette of each part: natural,
  // alternative, natural special, alternative special.
  TextureImage* m_smpLureAppendTextureImage[4][kPartNum] = {};
  TextureImage* m_smpLureAppendPaletteImage[4][kPartNum] = {};
  Texture* m_smpLureAppendTexture[kPartNum] = {};
  IndirectMaterial* m_smpLureAppendMaterial[kPartNum] = {};
  FogMesh* m_smpLureAppendMesh[kPartNum] = {};
  IndirectMaterial* m_smpSelectLureLureAppendMaterial[kPartNum] = {};
  FogMesh* m_smpSelectLureLureAppendMesh[kPartNum] = {};
  FOGVALUE m_LureAppendFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
  FOGVALUE m_SelectLureAppendFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
};

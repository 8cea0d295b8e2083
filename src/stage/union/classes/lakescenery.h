#pragma once
// The lake shore's scenery, "LKSCENE.CHK": trees, rocks and reeds as
// meshes placed round the lake, and fields of camera-facing shrubs. Shared
// by the generator that writes the file and the scene code that shows it,
// so the two cannot drift. Layout of the placement table in
// docs/meshdata.md ("Lake scenery").
//
//   0 "SCNTABLE"  the placement table (below)
//   1 "SCNTREE"   a pine: trunk and three tiers of needles
//   2 "SCNROCK"   a boulder, closed, back faces culled
//   3 "SCNREED"   a clump of reeds, two-sided, coloured per vertex
//   4 "SCNTEX"    the meshes' 64 x 64 16-bit atlas (bark, needles, stone, reed)
//   5 "SCNBBTEX"  the shrub billboard's 64 x 64 16-bit image, clear outside
//
// The table names the blocks by their index in this list, so a table can
// only point at a block the loader knows and of the kind it needs.
//
// Use: a scene that has loaded the file with a ChunkLoad over kLabels calls
// LakeScenery::Create once (after MeshFrame::Reserve), LakeScenery::Update
// once per picture before the drawing step (the shrubs face the camera of
// that picture), and LakeScenery::Destroy before the stage's tree is
// released. A table or block that is broken makes nothing and says why.
#include <cstddef>
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "system/heap.h"

struct FOGVALUE;
class BillBoardField;
class Camera;
class Material;
class Mesh;
class MeshFrame;
class MultiGroundBuilder;
class Texture;
class TextureImage;

namespace lakescenery {

inline constexpr const char* kChunkFile = "LKSCENE.CHK";
inline constexpr int kNumLabels = 6;
inline constexpr CHUNKLABEL kLabels[kNumLabels] = {
    {"SCNTABLE", CT_BIN}, {"SCNTREE", CT_MESH}, {"SCNROCK", CT_MESH},
    {"SCNREED", CT_MESH}, {"SCNTEX", CT_TEX},   {"SCNBBTEX", CT_TEX},
};
inline constexpr int kLabelTable = 0;
inline constexpr int kLabelTree = 1;
inline constexpr int kLabelRock = 2;
inline constexpr int kLabelReed = 3;
inline constexpr int kLabelAtlas = 4;
inline constexpr int kLabelShrub = 5;

// The table: a 16-byte header, the models, the placements, the field
// headers, then each field's quads where its header points. Little-endian.
inline constexpr char kMagic[4] = {'L', 'S', 'C', 'N'};
inline constexpr uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderBytes = 16;
inline constexpr std::size_t kModelBytes = 8;
inline constexpr std::size_t kPlacementBytes = 24;
inline constexpr std::size_t kFieldBytes = 16;
inline constexpr std::size_t kQuadBytes = 24;

// Limits: every placement is one frame on the camera's list of 256, which
// the rest of the scene shares.
inline constexpr unsigned int kMaxModels = 8;
inline constexpr unsigned int kMaxPlacements = 160;
inline constexpr unsigned int kMaxFields = 4;
inline constexpr unsigned int kMaxQuads = 512;
inline constexpr unsigned int kMaxDivision = 8;
// Scenery meshes draw with one plain material and one texture: only the
// program-table formats built from these bits (unlit, vertex colour,
// clipping, back- or front-face culling, no fog, the two alternative
// lightings, normalised normals). Shadow, skinned, cascade, multi-texture,
// light-map, lake-bed, water and line formats need objects of their own.
inline constexpr uint32_t kSceneryFormatBits = 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x1000 | 0x4000 | 0x100000;
// Model flags.
inline constexpr uint8_t kModelAlphaTest = 0x1;  // drop texels of alpha 0
// Field flags.
inline constexpr uint8_t kFieldClip = 0x1;  // the clipping program (format 14)

struct Model {
  uint32_t format;
  uint8_t meshLabel;
  uint8_t textureLabel;
  uint8_t opacity;  // percent, 1..100
  uint8_t flags;
};

struct Placement {
  uint16_t model;
  float pos[3];
  float turnY;  // degrees about the vertical
  float scale;
};

struct Field {
  uint8_t textureLabel;
  uint8_t divX, divY;
  uint8_t flags;
  uint16_t numQuads;
  uint32_t quadOffset;  // bytes from the table's start
};

// One shrub: anchored at the middle of its bottom edge, so it stands on pos.
struct Quad {
  float pos[3];
  float size[2];
  uint8_t rgba[4];
};

// A checked view of a table. Parse validates every count, offset, size,
// label, format and value; the readers then only copy fields out of bytes
// known to lie inside the table.
class Table {
 public:
  // False, with `why` saying what is wrong, for a table that is not whole
  // and valid. The table stays in the caller's buffer, which must outlive
  // this view.
  bool Parse(const void* data, std::size_t size, char* why, std::size_t whySize);

  unsigned int NumModels() const { return m_nModels; }
  unsigned int NumPlacements() const { return m_nPlacements; }
  unsigned int NumFields() const { return m_nFields; }
  Model GetModel(unsigned int i) const;
  Placement GetPlacement(unsigned int i) const;
  Field GetField(unsigned int i) const;
  Quad GetQuad(const Field& f, unsigned int i) const;

 private:
  const uint8_t* m_data = nullptr;
  std::size_t m_size = 0;
  unsigned int m_nModels = 0, m_nPlacements = 0, m_nFields = 0;
};

}  // namespace lakescenery

// What a scenery table makes: one group frame under the caller's parent,
// one frame per placement under it, and one billboard field per field.
// Owns every object it made; texture images are made once per block.
class LakeScenery : public HeapObject {
 public:
  // Null when the table or a block it needs is missing or broken; `why`
  // (may be null) then names the fault, and nothing is left behind.
  static LakeScenery* Create(const ChunkLoad* load, Camera* camera, MeshFrame* parent, char* why,
                             std::size_t whySize);
  // The models only, as the demo scenes show the shore: each model's mesh
  // fogged (SetFog colours it) and copied into one multi-mesh frame on the
  // camera (a MultiGroundBuilder per model, under the root), one copy per
  // placement, placed, turned and scaled as the table says; no fields. A
  // model placed more often than a multi-mesh frame holds (96) shows its
  // first 96 and counts the rest in GetLeftOut. Failures as Create.
  static LakeScenery* CreateCopies(const ChunkLoad* load, Camera* camera, char* why, std::size_t whySize);
  static void Destroy(LakeScenery* s) { delete s; }
  ~LakeScenery();
  LakeScenery(const LakeScenery&) = delete;
  LakeScenery& operator=(const LakeScenery&) = delete;

  // Rebuilds the fields' quads for this picture's camera.
  void Update();
  // Shows or hides the whole scenery.
  void Enable(bool enable);
  // The copies' fog (nothing for the frames of Create, whose meshes are
  // not fogged).
  void SetFog(const FOGVALUE& fog);

  MeshFrame* GetGroup() const { return m_lpGroup; }
  MeshFrame* GetFrame(unsigned int i) const { return i < m_nFrames ? m_lpFrame[i] : nullptr; }
  unsigned int GetNumFrames() const { return m_nFrames; }
  unsigned int GetNumFields() const { return m_nFields; }
  BillBoardField* GetField(unsigned int i) const { return i < m_nFields ? m_lpField[i] : nullptr; }
  Mesh* GetMesh(unsigned int model) const { return model < lakescenery::kMaxModels ? m_lpMesh[model] : nullptr; }
  // A model's copies (CreateCopies only; null otherwise).
  MultiGroundBuilder* GetCopies(unsigned int model) const {
    return model < lakescenery::kMaxModels ? m_lpCopies[model] : nullptr;
  }
  unsigned int GetLeftOut() const { return m_nLeftOut; }

 private:
  LakeScenery() = default;
  // Null (with why) when the file's table or the arguments are unusable.
  static bool ParseTable(const ChunkLoad* load, Camera* camera, lakescenery::Table* table, char* why,
                         std::size_t whySize);
  // Every model's material and mesh (fogged meshes with bFog).
  bool BuildModels(const ChunkLoad* load, const lakescenery::Table& table, bool bFog, char* why, std::size_t whySize);
  bool Build(const ChunkLoad* load, const lakescenery::Table& table, Camera* camera, MeshFrame* parent, char* why,
             std::size_t whySize);
  bool BuildCopies(const lakescenery::Table& table, Camera* camera, char* why, std::size_t whySize);
  // The texture of a block, made on first use; null (with why) when the
  // block is missing or not a texture image.
  Texture* TextureOf(const ChunkLoad* load, unsigned int label, char* why, std::size_t whySize);
  // A new material drawing with that texture; null (with why) without it.
  Material* MaterialOf(const ChunkLoad* load, unsigned int label, char* why, std::size_t whySize);

  TextureImage* m_lpImage[lakescenery::kNumLabels] = {};
  Texture* m_lpTexture[lakescenery::kNumLabels] = {};
  Material* m_lpMaterial[lakescenery::kMaxModels] = {};
  Mesh* m_lpMesh[lakescenery::kMaxModels] = {};
  Material* m_lpFieldMaterial[lakescenery::kMaxFields] = {};
  BillBoardField* m_lpField[lakescenery::kMaxFields] = {};
  MeshFrame* m_lpGroup = nullptr;
  // A disabled frame still walks its subtree, so each placement is
  // enabled on its own.
  MeshFrame* m_lpFrame[lakescenery::kMaxPlacements] = {};
  unsigned int m_nFrames = 0;
  unsigned int m_nFields = 0;
  MultiGroundBuilder* m_lpCopies[lakescenery::kMaxModels] = {};
  unsigned int m_nLeftOut = 0;
};

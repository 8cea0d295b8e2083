/*
 * Builds lake scenery from a placement table in a chunk, along with the meshes and textures the
 * table names. Table::Parse checks the whole table first, and the builders then use its indices
 * and counts without testing them again. From there two paths lead on: Create makes one frame per
 * placement and the billboard fields under a group frame, while CreateCopies makes fogged
 * multi-mesh copies and no fields. The object owns what it builds, and a failed build is deleted
 * through the same destructor, which skips whatever is still null.
 */
#include "stage/union/classes/lakescenery.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "stage/union/classes/fogvalue.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "system/camera.h"
#include "system/dynamicmeshframe.h"
#include "system/effect/billboardfield.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/multimeshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"

namespace lakescenery {

namespace {

// Positions beyond this are not lake scenery but a corrupt value; keeping
// them out also keeps every product in the frame matrices finite.
constexpr float kMaxCoordinate = 100000.0f;
constexpr float kMaxScale = 1000.0f;
constexpr float kMaxQuadSize = 10000.0f;

// Callers may pass no buffer at all, in which case the reason is dropped. A message too long for
// the buffer is cut and still terminated.
void Say(char* why, std::size_t whySize, const char* fmt, ...) {
  if (why == nullptr || whySize == 0) return;
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(why, whySize, fmt, args);
  va_end(args);
}

// The readers put little-endian values together byte by byte, so an entry may lie at any
// alignment: the bytes 34 12 (hex) give 0x1234.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// The bits are copied rather than read through a cast pointer, which the aliasing rules forbid.
float F32(const uint8_t* p) {
  const uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// The bound is tested first, so a label from the table never indexes past kLabels.
bool IsMeshLabel(unsigned int label) {
  return label < static_cast<unsigned int>(kNumLabels) && kLabels[label].m_nType == CT_MESH;
}
bool IsTextureLabel(unsigned int label) {
  return label < static_cast<unsigned int>(kNumLabels) && kLabels[label].m_nType == CT_TEX;
}
// Both ends are allowed. NaN and infinities fail at isfinite.
bool InRange(float v, float limit) { return std::isfinite(v) && std::fabs(v) <= limit; }

}  // namespace

// The table keeps a pointer into data and copies nothing, so the chunk must outlive its use. It is
// emptied at the start and filled in only after the last check, so a failed parse leaves an empty
// table. A refusal stops at the first fault and puts its reason in why.
bool Table::Parse(const void* data, std::size_t size, char* why, std::size_t whySize) {
  *this = Table();
  const auto* p = static_cast<const uint8_t*>(data);
  if (p == nullptr) {
    Say(why, whySize, "no placement table");
    return false;
  }
  if (size < kHeaderBytes) {
    Say(why, whySize, "table of %zu bytes: shorter than its %zu-byte header", size, kHeaderBytes);
    return false;
  }
  if (std::memcmp(p, kMagic, 4) != 0) {
    Say(why, whySize, "table: not a scenery table (magic)");
    return false;
  }
  if (U16(p + 4) != kVersion) {
    Say(why, whySize, "table: version %u, not %u", U16(p + 4), kVersion);
    return false;
  }
  // At least one model is required, but a table without placements or without fields passes.
  const unsigned int models = U16(p + 6), placements = U16(p + 8), fields = U16(p + 10);
  const uint32_t declared = U32(p + 12);
  if (models == 0 || models > kMaxModels) {
    Say(why, whySize, "table: %u models, not 1 to %u", models, kMaxModels);
    return false;
  }
  if (placements > kMaxPlacements) {
    Say(why, whySize, "table: %u placements, more than %u", placements, kMaxPlacements);
    return false;
  }
  if (fields > kMaxFields) {
    Say(why, whySize, "table: %u fields, more than %u", fields, kMaxFields);
    return false;
  }
  // The counts are small, so these sums cannot overflow.
  const std::size_t fixed = kHeaderBytes + models * kModelBytes + placements * kPlacementBytes + fields * kFieldBytes;
  // The declared size may be smaller than the block, which leaves room for padding at its end.
  // From here on the declared size is the limit, not the block's.
  if (declared > size || declared < fixed) {
    Say(why, whySize, "table: declares %u bytes, its entries need %zu and its block holds %zu", declared, fixed,
        size);
    return false;
  }
  const std::size_t end = declared;

  const uint8_t* m = p + kHeaderBytes;
  for (unsigned int i = 0; i < models; ++i, m += kModelBytes) {
    const uint32_t format = U32(m);
    if (!IsMeshLabel(m[4])) {
      Say(why, whySize, "model %u: block %u is not a mesh of the scenery", i, m[4]);
      return false;
    }
    if (!IsTextureLabel(m[5])) {
      Say(why, whySize, "model %u: block %u is not a texture of the scenery", i, m[5]);
      return false;
    }
    // A format passes only if it has no bits outside the scenery's set and a microprogram exists
    // for it, since the meshes are later created with this format as it stands.
    if ((format & ~kSceneryFormatBits) != 0 || UProgramPacket::ProgramIdFromMeshFormat(format) == 0) {
      Say(why, whySize, "model %u: format 0x%X is not a scenery format with a program", i, format);
      return false;
    }
    // Zero is refused along with values over 100, so the alpha made from it in BuildModels stays
    // within 1 to 128.
    if (m[6] == 0 || m[6] > 100) {
      Say(why, whySize, "model %u: opacity %u%%, not 1 to 100", i, m[6]);
      return false;
    }
  }
  // The model loop has left m just past the last model, which is where the placements start; the
  // fields follow the placements in the same way.
  const uint8_t* pl = m;
  for (unsigned int i = 0; i < placements; ++i, pl += kPlacementBytes) {
    // BuildCopies and Build index their per-model arrays with this number directly, so it has to
    // be proved here.
    if (U16(pl) >= models) {
      Say(why, whySize, "placement %u: model %u past the %u models", i, U16(pl), models);
      return false;
    }
    for (int k = 0; k < 3; ++k) {
      if (!InRange(F32(pl + 4 + 4 * k), kMaxCoordinate)) {
        Say(why, whySize, "placement %u: position out of range", i);
        return false;
      }
    }
    const float turn = F32(pl + 16), scale = F32(pl + 20);
    if (!InRange(turn, 360.0f)) {
      Say(why, whySize, "placement %u: turn not within one turn either way", i);
      return false;
    }
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(scale > 0.0f && scale <= kMaxScale)) {
      Say(why, whySize, "placement %u: scale not above 0 and at most %g", i, kMaxScale);
      return false;
    }
  }
  const uint8_t* f = pl;
  // Quads may start only behind the fixed entries, so a field cannot have headers or other entries
  // read as quads.
  const std::size_t quadsStart = fixed;
  for (unsigned int i = 0; i < fields; ++i, f += kFieldBytes) {
    if (!IsTextureLabel(f[0])) {
      Say(why, whySize, "field %u: block %u is not a texture of the scenery", i, f[0]);
      return false;
    }
    if (f[1] == 0 || f[1] > kMaxDivision || f[2] == 0 || f[2] > kMaxDivision) {
      Say(why, whySize, "field %u: division %u x %u, not 1 to %u", i, f[1], f[2], kMaxDivision);
      return false;
    }
    const unsigned int quads = U16(f + 4);
    const uint32_t offset = U32(f + 8);
    if (quads == 0 || quads > kMaxQuads) {
      Say(why, whySize, "field %u: %u quads, not 1 to %u", i, quads, kMaxQuads);
      return false;
    }
    // The order matters: offset > end is ruled out before end - offset is formed, since the
    // unsigned difference would otherwise wrap to a huge number. Dividing the room left by the
    // quad size, instead of multiplying the count, keeps the test free of overflow.
    if (offset % 4 != 0 || offset < quadsStart || offset > end || (end - offset) / kQuadBytes < quads) {
      Say(why, whySize, "field %u: %u quads at offset %u leave the table of %zu bytes", i, quads, offset, end);
      return false;
    }
    const uint8_t* q = p + offset;
    for (unsigned int k = 0; k < quads; ++k, q += kQuadBytes) {
      bool ok = InRange(F32(q), kMaxCoordinate) && InRange(F32(q + 4), kMaxCoordinate) &&
                InRange(F32(q + 8), kMaxCoordinate);
      for (int s = 0; s < 2; ++s) {
        // NaN fails v > 0, so it needs no test of its own.
        const float v = F32(q + 12 + 4 * s);
        ok = ok && v > 0.0f && v <= kMaxQuadSize;
      }
      if (!ok) {
        Say(why, whySize, "field %u: quad %u has a position or size out of range", i, k);
        return false;
      }
    }
  }
  // Set last, so the getters see either a fully checked table or none.
  m_data = p;
  m_size = end;
  m_nModels = models;
  m_nPlacements = placements;
  m_nFields = fields;
  return true;
}

// The getters decode an entry afresh at each call and do not check i, which must be below the
// matching count of a parsed table.
Model Table::GetModel(unsigned int i) const {
  const uint8_t* m = m_data + kHeaderBytes + i * kModelBytes;
  return Model{U32(m), m[4], m[5], m[6], m[7]};
}

Placement Table::GetPlacement(unsigned int i) const {
  const uint8_t* p = m_data + kHeaderBytes + m_nModels * kModelBytes + i * kPlacementBytes;
  return Placement{U16(p), {F32(p + 4), F32(p + 8), F32(p + 12)}, F32(p + 16), F32(p + 20)};
}

Field Table::GetField(unsigned int i) const {
  const uint8_t* f =
      m_data + kHeaderBytes + m_nModels * kModelBytes + m_nPlacements * kPlacementBytes + i * kFieldBytes;
  return Field{f[0], f[1], f[2], f[3], U16(f + 4), U32(f + 8)};
}

// quadOffset counts from the start of the table, not from the field's entry, and i must be below
// the field's numQuads.
Quad Table::GetQuad(const Field& f, unsigned int i) const {
  const uint8_t* q = m_data + f.quadOffset + i * kQuadBytes;
  return Quad{{F32(q), F32(q + 4), F32(q + 8)}, {F32(q + 12), F32(q + 16)}, {q[20], q[21], q[22], q[23]}};
}

}  // namespace lakescenery

using lakescenery::Say;

// Both ways of building pass through here, so neither makes an object without a chunk, a camera
// and a mesh-frame root.
bool LakeScenery::ParseTable(const ChunkLoad* load, Camera* camera, lakescenery::Table* table, char* why,
                             std::size_t whySize) {
  if (load == nullptr || camera == nullptr || MeshFrame::GetRoot() == nullptr) {
    Say(why, whySize, "no chunk, camera or mesh-frame tree");
    return false;
  }
  return table->Parse(load->GetChunkData(lakescenery::kLabelTable), load->GetChunkDataSize(lakescenery::kLabelTable),
                      why, whySize);
}

LakeScenery* LakeScenery::Create(const ChunkLoad* load, Camera* camera, MeshFrame* parent, char* why,
                                 std::size_t whySize) {
  lakescenery::Table table;
  if (!ParseTable(load, camera, &table, why, whySize)) return nullptr;
  auto* s = new LakeScenery();
  // Models come first, because the frames made by Build point at their meshes. If either step
  // fails, the destructor frees the part already made.
  if (!s->BuildModels(load, table, false, why, whySize) || !s->Build(load, table, camera, parent, why, whySize)) {
    delete s;
    return nullptr;
  }
  return s;
}

// Asks BuildModels for fog meshes, which SetFog later reaches through the copies. The table's
// fields are checked with the rest but not built.
LakeScenery* LakeScenery::CreateCopies(const ChunkLoad* load, Camera* camera, char* why, std::size_t whySize) {
  lakescenery::Table table;
  if (!ParseTable(load, camera, &table, why, whySize)) return nullptr;
  auto* s = new LakeScenery();
  if (!s->BuildModels(load, table, true, why, whySize) || !s->BuildCopies(table, camera, why, whySize)) {
    delete s;
    return nullptr;
  }
  return s;
}

// Makes the texture of a block at its first use and returns the same one afterwards, so models and
// fields naming one block share it. The result belongs to this object; callers must not destroy
// it.
Texture* LakeScenery::TextureOf(const ChunkLoad* load, unsigned int label, char* why, std::size_t whySize) {
  if (m_lpTexture[label] != nullptr) return m_lpTexture[label];
  TEXTUREIMAGEHEADER* header = load->GetTextureImageHeader(label);
  if (header == nullptr) {
    Say(why, whySize, "block \"%s\" is missing", lakescenery::kLabels[label].m_lpszLabelName);
    return nullptr;
  }
  m_lpImage[label] = TextureImage::Create(header, load->GetChunkDataSize(label), true, -1);
  if (m_lpImage[label] == nullptr) {
    Say(why, whySize, "block \"%s\" is not a whole texture image", lakescenery::kLabels[label].m_lpszLabelName);
    return nullptr;
  }
  m_lpTexture[label] = Texture::Create(m_lpImage[label], nullptr);
  return m_lpTexture[label];
}

// Each call makes a new material even for a shared texture, because the callers go on to set their
// own status, alpha and wrap modes on it.
Material* LakeScenery::MaterialOf(const ChunkLoad* load, unsigned int label, char* why, std::size_t whySize) {
  Texture* texture = TextureOf(load, label, why, whySize);
  if (texture == nullptr) return nullptr;
  Material* mat = Material::Create();
  mat->SetTexture(texture);
  return mat;
}

bool LakeScenery::BuildModels(const ChunkLoad* load, const lakescenery::Table& table, bool bFog, char* why,
                              std::size_t whySize) {
  using namespace lakescenery;
  for (unsigned int i = 0; i < table.NumModels(); ++i) {
    const Model model = table.GetModel(i);
    // Stored in the member at once, so a failure further down leaves it for the destructor.
    Material* mat = m_lpMaterial[i] = MaterialOf(load, model.textureLabel, why, whySize);
    if (mat == nullptr) return false;
    // Full opacity is 128 here, not 255: 100 percent gives 128, 50 gives 64 and 1 gives 1, the
    // fraction being cut off.
    mat->m_color.a = static_cast<uint8_t>(128 * model.opacity / 100);
    mat->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusSourceAlpha;
    if ((model.flags & kModelAlphaTest) != 0) mat->m_nStatus |= Material::kStatusAlphaTest;
    MESHHEADER* header = load->GetMeshHeader(model.meshLabel);
    if (header == nullptr) {
      Say(why, whySize, "model %u: block \"%s\" is missing", i, kLabels[model.meshLabel].m_lpszLabelName);
      return false;
    }
    const std::size_t size = load->GetChunkDataSize(model.meshLabel);
    m_lpMesh[i] = bFog ? FogMesh::Create(header, size, mat, model.format) : Mesh::Create(header, size, mat, model.format);
    // A mesh that was created but cannot be drawn counts as a failure too; it stays in m_lpMesh
    // and is freed with the object.
    if (m_lpMesh[i] == nullptr || !m_lpMesh[i]->IsDrawable()) {
      Say(why, whySize, "model %u: block \"%s\" is not a whole mesh", i, kLabels[model.meshLabel].m_lpszLabelName);
      return false;
    }
  }
  return true;
}

// Works in two passes over the placements: the first counts the copies of each model, since a
// builder needs their number up front, and the second gives each copy its place.
bool LakeScenery::BuildCopies(const lakescenery::Table& table, Camera* camera, char* why, std::size_t whySize) {
  using namespace lakescenery;
  unsigned int count[kMaxModels] = {};
  for (unsigned int i = 0; i < table.NumPlacements(); ++i) ++count[table.GetPlacement(i).model];
  for (unsigned int m = 0; m < table.NumModels(); ++m) {
    // One builder holds at most kNumSlots copies. If a model has 5 placements more than that, 5
    // are added to m_nLeftOut and the build still succeeds.
    const unsigned int n = count[m] < MultiMeshFrame::kNumSlots ? count[m] : MultiMeshFrame::kNumSlots;
    m_nLeftOut += count[m] - n;
    // A model that no placement uses gets no builder, so its m_lpCopies entry stays null and later
    // loops have to test for it.
    if (n == 0) continue;
    m_lpCopies[m] = MultiGroundBuilder::Create();
    if (!m_lpCopies[m]->Build(m_lpMesh[m], n, camera, nullptr)) {
      Say(why, whySize, "model %u: no frame for its copies", m);
      return false;
    }
  }
  unsigned int next[kMaxModels] = {};
  for (unsigned int i = 0; i < table.NumPlacements(); ++i) {
    const Placement pl = table.GetPlacement(i);
    // Numbers the copies of each model separately, in table order: for placements of models 0, 1,
    // 0 the slots are 0, 0, 1.
    const unsigned int k = next[pl.model]++;
    // The surplus placements are the later ones in the table. The loop goes on, since other models
    // may still have free slots.
    if (k >= MultiMeshFrame::kNumSlots) continue;
    MultiGroundBuilder* copies = m_lpCopies[pl.model];
    POINT3D at(pl.pos[0], pl.pos[1], pl.pos[2], 1.0f);
    // The table holds degrees and the frames take radians: 90 becomes about 1.5708.
    FANGLE turn(0.0f, pl.turnY * 3.14159265f / 180.0f, 0.0f);
    POINT3D scale(pl.scale, pl.scale, pl.scale, 1.0f);
    copies->SetMeshPosition(k, &at);
    copies->SetMeshRotation(k, &turn);
    copies->SetMeshScale(k, &scale);
  }
  return true;
}

bool LakeScenery::Build(const ChunkLoad* load, const lakescenery::Table& table, Camera* camera, MeshFrame* parent,
                        char* why, std::size_t whySize) {
  using namespace lakescenery;
  m_lpGroup = MeshFrame::Create(camera, parent, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  if (m_lpGroup == nullptr) {
    Say(why, whySize, "no frame for the scenery");
    return false;
  }
  // The group sits at the origin (placements are in the parent's space)
  // and draws nothing: disabled, it takes no place on the camera's list,
  // while its subtree is still walked.
  m_lpGroup->Enable(false);
  for (unsigned int i = 0; i < table.NumPlacements(); ++i) {
    const Placement pl = table.GetPlacement(i);
    MeshFrame* f = MeshFrame::Create(camera, m_lpGroup, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    // Placements of one model share its mesh, so the frames do not own it; the destructor frees it
    // once, after the frames.
    f->m_lpMesh = m_lpMesh[pl.model];
    f->SetBoundingBox(nullptr);
    f->t = POINT3D(pl.pos[0], pl.pos[1], pl.pos[2]);
    f->r = FANGLE(0.0f, pl.turnY * 3.14159265f / 180.0f, 0.0f);
    f->s = POINT3D(pl.scale, pl.scale, pl.scale);
    // Kept one by one because Enable has to switch these frames themselves; the group above them
    // stays disabled throughout.
    m_lpFrame[m_nFrames++] = f;
  }
  for (unsigned int i = 0; i < table.NumFields(); ++i) {
    const Field field = table.GetField(i);
    Material* mat = m_lpFieldMaterial[i] = MaterialOf(load, field.textureLabel, why, whySize);
    if (mat == nullptr) return false;
    // Cut-outs: the clear texels are dropped by the alpha test, so the
    // depth buffer keeps the shrubs behind visible through the gaps in any
    // order. What passes is drawn whole (blended by the material's full
    // FIX, not by the texel's alpha): a half-clear edge texel that wrote
    // depth over a see-through blend would cut a halo of sky into the
    // shrubs drawn after it.
    mat->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusAlphaTest;
    // Clamped: a quad's top edge must not filter in the image's bottom row.
    mat->m_nLapModeS = WRAP_CLAMP;
    mat->m_nLapModeT = WRAP_CLAMP;
    BillBoardField* bbf = BillBoardField::Create(field.numQuads, camera, mat, m_lpGroup, field.divX, field.divY,
                                                 (field.flags & kFieldClip) != 0);
    if (bbf == nullptr) {
      Say(why, whySize, "field %u: no billboard field", i);
      return false;
    }
    // The count rises only once the field exists, so loops up to m_nFields never meet a null
    // entry, even after a later field fails.
    m_lpField[i] = bbf;
    ++m_nFields;
    for (unsigned int k = 0; k < field.numQuads; ++k) {
      const Quad q = table.GetQuad(field, k);
      // The field was created for numQuads objects, so there is one slot for each quad read here.
      const int slot = bbf->CreateObject();
      POINT3D at(q.pos[0], q.pos[1], q.pos[2], 1.0f);
      POINT2D size(q.size[0], q.size[1]);
      bbf->SetPosition(slot, &at);
      bbf->SetSize(slot, &size);
      // Stand on the anchor: the middle of the bottom edge.
      bbf->GetOt(slot)->m_center = POINT2D(q.size[0] * 0.5f, 0.0f);
      // Called with position, size and centre all set; for a quad 4 wide the centre is then (2,
      // 0).
      bbf->UpdateVertexPos(slot);
      bbf->SetColor(slot, q.rgba[0], q.rgba[1], q.rgba[2]);
      bbf->SetAlpha(slot, q.rgba[3]);
    }
  }
  return true;
}

// Takes things down from user to used: frames, then meshes, materials, textures and at last the
// images the textures were made from. It also runs on a half-built object, hence the null tests
// throughout.
LakeScenery::~LakeScenery() {
  // The copies' frames first: they draw the meshes below.
  for (MultiGroundBuilder*& c : m_lpCopies) {
    if (c != nullptr) MultiGroundBuilder::Destroy(c);
    c = nullptr;
  }
  // The fields' frames hang under the group: they go before it.
  for (BillBoardField*& f : m_lpField) {
    if (f != nullptr) BillBoardField::Destroy(f);
    f = nullptr;
  }
  // The placement frames have no Destroy of their own here; they are children of this group.
  if (m_lpGroup != nullptr) MeshFrame::Destroy(m_lpGroup);
  for (Material*& m : m_lpFieldMaterial) {
    if (m != nullptr) Material::Destroy(m);
  }
  for (Mesh*& m : m_lpMesh) {
    if (m != nullptr) Mesh::Destroy(m);
  }
  for (Material*& m : m_lpMaterial) {
    if (m != nullptr) Material::Destroy(m);
  }
  // Textures are freed from the per-label list and not through the materials, since several
  // materials may hold the same one.
  for (Texture*& t : m_lpTexture) {
    if (t != nullptr) Texture::Destroy(t);
  }
  for (TextureImage*& t : m_lpImage) {
    if (t != nullptr) TextureImage::Destroy(t);
  }
}

// Only the billboard fields have work to do here; an object from CreateCopies has none, so the
// call does nothing for it.
void LakeScenery::Update() {
  for (unsigned int i = 0; i < m_nFields; ++i) m_lpField[i]->Update(false);
}

// Serves both kinds of object: frames and fields come from Create, copies from CreateCopies, and
// the loops for the other kind find nothing.
void LakeScenery::Enable(bool enable) {
  for (unsigned int i = 0; i < m_nFrames; ++i) m_lpFrame[i]->Enable(enable);
  for (unsigned int i = 0; i < m_nFields; ++i) m_lpField[i]->Enable(enable);
  for (MultiGroundBuilder* c : m_lpCopies) {
    if (c != nullptr) c->AllEnable(enable);
  }
}

// Reaches the copies alone. An object from Create has plain meshes and no copies, so the call
// leaves it as it is.
void LakeScenery::SetFog(const FOGVALUE& fog) {
  for (MultiGroundBuilder* c : m_lpCopies) {
    if (c != nullptr) c->SetFogValueAll(&fog);
  }
}

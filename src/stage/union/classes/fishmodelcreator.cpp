/*
 * Builds the drawable parts of one fish species and answers its size and bite data. Create
 * resolves block labels from per-species tables, makes the images, then three material sets (under
 * water, above ground, live well), and last a body and two fin meshes for each set. The sets share
 * the images but have their own materials and meshes, so fog can differ between them. Missing or
 * unsound blocks leave gaps instead of stopping the build, so ask IsComplete before relying on the
 * body. The size and bite queries read constant tables and need none of the models.
 */
#include "stage/union/classes/fishmodelcreator.h"

#include <cstdio>

#include "stage/union/classes/fishmotiontables.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/textureimage.h"

namespace {

// Passed as a label, this means "use the species' table entry"; any other value overrides the
// table.
constexpr unsigned int kDefault = 0xFFFFFFFFu;
// The cascade status bits and the fog-mesh format the fish draws with.
constexpr uint16_t kCascadeStatus = 0x2 | 0x4;
constexpr unsigned int kFishMeshFormat = 0x20000;
// ALPHA_1: four 2-bit selectors from the low bits up, the fixed alpha in
// bits 32-39. Skin: (Cs − Cd) × As + Cd; env map: (Cs − Cd) × FIX + Cd.
constexpr uint64_t kSkinAlpha = 0x44u | (0x80ull << 32);
// With the fixed alpha at 0 the formula gives (Cs − Cd) × 0 + Cd = Cd, so the env pass leaves the
// picture unchanged. 0x80 stands for 1.0 and gives Cs.
constexpr uint64_t EnvAlpha(bool on) { return 0x64u | (static_cast<uint64_t>(on ? 0x80 : 0) << 32); }

// Size tables by kind (mm, g).
constexpr float kMinLength[7] = {200, 200, 200, 200, 150, 200, 250};
constexpr float kPoorLength[7] = {250, 250, 250, 250, 250, 250, 250};
constexpr float kSmallLength[7] = {350, 350, 350, 350, 350, 350, 350};
constexpr float kAverageLength[7] = {450, 450, 450, 450, 450, 450, 450};
constexpr float kLargeLength[7] = {600, 600, 600, 600, 600, 600, 600};
constexpr float kBigLength[7] = {700, 700, 700, 700, 700, 700, 700};
constexpr float kHugeLength[7] = {800, 800, 800, 800, 800, 800, 800};
// A kind's maximum can lie below the upper limits: kind 4 ends at 500 mm while its large limit is
// 600 and its huge limit 800. Code that walks the limits upward must not expect them to stay under
// the maximum.
constexpr float kMaxLength[7] = {800, 850, 700, 800, 500, 700, 850};
constexpr float kMinWeight[7] = {150, 150, 100, 150, 100, 150, 200};
constexpr float kPoorWeight[7] = {500, 500, 400, 450, 400, 400, 600};
constexpr float kSmallWeight[7] = {1000, 1000, 850, 900, 700, 850, 1100};
constexpr float kAverageWeight[7] = {2500, 2500, 2200, 2300, 2000, 2200, 2600};
constexpr float kLargeWeight[7] = {4000, 4000, 3500, 3800, 3300, 3800, 4500};
constexpr float kBigWeight[7] = {6000, 6000, 5000, 5600, 4800, 5200, 6500};
constexpr float kHugeWeight[7] = {9000, 9000, 8000, 8500, 5000, 8200, 9500};
// The same holds for weights: kind 4 stops at 3500 g, below its big limit of 4800.
constexpr float kMaxWeight[7] = {12000, 12500, 9200, 11000, 3500, 11000, 13000};

constexpr FISHWIDTHRATERANGE kWidthRate[7] = {
    {0.8f, 1.1f, 0.82f, 1.03f}, {0.8f, 1.1f, 0.82f, 1.03f}, {0.8f, 1.1f, 0.82f, 1.03f},
    {0.8f, 1.1f, 0.82f, 1.03f}, {0.86f, 1.0f, 0.85f, 1.0f}, {0.9f, 1.05f, 0.8f, 1.05f},
    {0.95f, 2.0f, 0.8f, 1.05f}};
constexpr float kBiteSphereRadius[7] = {0.6f, 0.6f, 0.6f, 0.6f, 0.5f, 0.5f, 0.5f};
constexpr float kBiteLinePos[7][3] = {{0, 0.2219f, 0.0299f}, {0, 0.2219f, 0.0299f}, {0, 0.181f, 0.0375f},
                                      {0, 0.181f, 0.0375f},  {0, -0.191f, 0.0575f}, {0, 0.065f, 0.0735f},
                                      {0, 0.009f, -0.0705f}};
// Indexed by lure kind divided by two. The values 0 to 7 pick a row of the two tables below, so a
// new group number needs a new row in both.
constexpr uint8_t kBiteGroupByModel[24] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 3, 4, 5, 6, 7, 7, 7, 7, 7};

// Mouth points and angles of kind 0 (kinds 0 and 1 share them); the other
// kinds are ours: the same shape scaled to their mouths.
constexpr float kBitePoint0[8][6] = {
    {0.4f, 0.15f, -0.05f, 0, 0.35f, 0.15f},  {0.44f, 0.053f, -0.13f, 0, 0.3f, 0.3f},
    {0.45f, 0.09f, -0.065f, 0, 0.3f, 0.22f}, {0.45f, 0.09f, 0.14f, 0, 0.28f, 0.3f},
    {0.45f, 0.12f, 0.12f, 0, 0.25f, 0.3f},   {0.55f, 0.38f, 0.3f, 0, 0.5f, 0.53f},
    {0.35f, 0.1f, 0, 0, 0.24f, 0.3f},         {0.38f, 0.1f, 0.07f, 0, 0.25f, 0.2f}};
// Two triples per row, one for each point of the same row in kBitePoint0. Unlike the points, the
// angles are used unscaled for every kind.
constexpr float kBiteAngle0[8][6] = {
    {0, -1.2566f, -1.0472f, -0.5585f, 2.4435f, 0},         {-0.3665f, -1.2566f, -0.8552f, -0.6981f, 2.4435f, 0},
    {-0.0524f, -0.9948f, -1.117f, -1.1345f, 2.4435f, -0.8988f}, {-0.2618f, 0.3491f, -0.0349f, -0.2618f, 0, 0},
    {-0.3491f, 0.3491f, -0.0349f, -0.1571f, 0, 0},         {-0.7854f, 0.4538f, -0.3491f, -0.5236f, -0.2094f, -0.3491f},
    {-0.1309f, 0.2967f, 0, -0.1309f, 0, 0},                {-0.3491f, 0.3491f, -0.0873f, -0.3491f, 0, 0}};
// Per kind: scale of the points and the y shift (the bluegill's first
// points lie below the centre line).
constexpr float kBitePointScale[7] = {1.0f, 1.0f, 0.9f, 0.9f, 0.8f, 0.85f, 1.1f};
// Added to y after scaling, so these values are final distances and are not multiplied by
// kBitePointScale.
constexpr float kBitePointShiftY[7] = {0, 0, 0, 0, -0.32f, 0, -0.05f};

// Maps a kind from FK_MAXNUM up to the first species, which keeps an unknown kind from indexing
// past the per-kind tables.
FISH_KIND Kind(FISH_KIND k) { return k < FK_MAXNUM ? k : FK_NORTHAN_LARGEMOUTH_DAVI; }

}  // namespace

// Columns 2 to 4 are the body and the two fins, 5 and 6 the env map's texture and palette, which
// all kinds share. Columns 0 and 1 repeat the skin pair of variant 0; Create takes the skin from
// s_FishOtherTexture instead, so keep the two tables in step.
const unsigned int FishModelCreator::s_FishChunkLabel[FK_MAXNUM][7] = {
    {0x12, 0x13, 0x0, 0x1, 0x2, 0x24, 0x25},   {0x16, 0x17, 0x0, 0x1, 0x2, 0x24, 0x25},
    {0x14, 0x15, 0x3, 0x4, 0x5, 0x24, 0x25},   {0x1A, 0x1B, 0x6, 0x7, 0x8, 0x24, 0x25},
    {0x1C, 0x1D, 0x9, 0xA, 0xB, 0x24, 0x25},   {0x20, 0x21, 0xC, 0xD, 0xE, 0x24, 0x25},
    {0x22, 0x23, 0xF, 0x10, 0x11, 0x24, 0x25}};
// Each pair is {texture, palette} for one skin variant. The {0, 0} pairs are fillers, yet 0 is
// also a real label, the body of kinds 0 and 1; only s_nFishOthreTextureNum tells that a variant
// is absent.
const unsigned int FishModelCreator::s_FishOtherTexture[FK_MAXNUM][2][2] = {
    {{0x12, 0x13}, {0, 0}}, {{0x16, 0x17}, {0x18, 0x19}}, {{0x14, 0x15}, {0, 0}}, {{0x1A, 0x1B}, {0, 0}},
    {{0x1C, 0x1D}, {0x1E, 0x1F}}, {{0x20, 0x21}, {0, 0}}, {{0x22, 0x23}, {0, 0}}};
// Count of usable variants in the row above. It bounds both the variant choice and the loop in
// Create, so it may not exceed 2.
const unsigned int FishModelCreator::s_nFishOthreTextureNum[FK_MAXNUM] = {1, 2, 1, 1, 2, 1, 1};

FishModelCreator::FishModelCreator(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind, ChunkLoad* lpChunkLoad)
    : FishLureModelCreator(lpChunkLoad), m_nFishKind(nFishKind), m_FishTexKind(FishTexKind) {}

FishModelCreator::~FishModelCreator() {
  // Meshes before the materials they draw with, materials before the
  // images their stages name.
  m_smpMesh.reset();
  m_smpFin1Mesh.reset();
  m_smpFin2Mesh.reset();
  m_smpAboveGroundMesh.reset();
  m_smpAboveGroundFin1Mesh.reset();
  m_smpAboveGroundFin2Mesh.reset();
  m_smpLiveWellMesh.reset();
  m_smpLiveWellFin1Mesh.reset();
  m_smpLiveWellFin2Mesh.reset();
  m_smpCascadeMaterial.reset();
  m_smpAboveGroundCascadeMaterial.reset();
  m_smpLiveWellCascadeMaterial.reset();
  // The images need no reset here: members are destroyed after this body has run, so they outlast
  // the stages.
  m_smpMaterialStage.reset();
  m_smpEnvMapMaterialStage.reset();
  m_smpAboveGroundMaterialStage.reset();
  m_smpAboveGroundEnvMapMaterialStage.reset();
  m_smpLiveWellMaterialStage.reset();
  m_smpLiveWellEnvMapMaterialStage.reset();
}

// Fetches a block with its size, from the creator's loader or from the common blocks when it has
// none. The size travels along because the image and mesh makers check headers against it.
FishModelCreator::Block FishModelCreator::Data(unsigned int label) const {
  Block b;
  b.data = FishLureModelCreator::ChunkBlock(m_lpChunkLoad, label, &b.size);
  return b;
}

// A missing block is reported and gives null, and the creator carries on without that image.
TextureImage* FishModelCreator::MakeImage(unsigned int label) const {
  const Block b = Data(label);
  if (b.data == nullptr) {
    std::fprintf(stderr, "fish model: label %s (%u) missing: no image\n", fishdata::LabelName(label), label);
    return nullptr;
  }
  return TextureImage::Create(static_cast<TEXTUREIMAGEHEADER*>(b.data), b.size, true, -1);
}

// The header is checked against its block size before FogMesh sees it, so a block that is no mesh
// gives null and a message.
FogMesh* FishModelCreator::MakeMesh(MESHHEADER* header, uint32_t size, CascadeMaterial* material,
                                    unsigned int label) const {
  if (header == nullptr) return nullptr;
  if (Mesh::CheckHeader(header, size) != MeshCheck::kOk) {
    std::fprintf(stderr, "fish model: label %s (%u) is no mesh: not drawn\n", fishdata::LabelName(label), label);
    return nullptr;
  }
  return FogMesh::Create(header, size, material, kFishMeshFormat);
}

// Null is returned only for a kind or set out of range. Missing data still gives a creator,
// possibly without images, fins or body. The order inside is fixed: images, then the materials
// that point to them, then the meshes that draw with the materials.
FishModelCreator* FishModelCreator::Create(FISH_KIND nFishKind, FISH_TEX_KIND FishTexKind, ChunkLoad* lpChunkLoad,
                                           unsigned int tex_label, unsigned int pal_label, unsigned int model_label,
                                           unsigned int fin1model_label, unsigned int fin2model_label,
                                           unsigned int EnvMap_tex_label, unsigned int EnvMap_pal_label,
                                           bool bCreateTexture) {
  if (nFishKind >= FK_MAXNUM || FishTexKind >= FISH_TES_MAX) return nullptr;
  auto* c = new FishModelCreator(nFishKind, FishTexKind, lpChunkLoad);
  const unsigned int* row = s_FishChunkLabel[nFishKind];
  // The third set (and a variant the kind lacks) takes variant 0's skin.
  unsigned int variant = FishTexKind;
  // Kind 1 has two variants: set 1 takes variant 1 (labels 0x18 and 0x19), while set 2 fails 2 < 2
  // and falls back to variant 0 (0x16 and 0x17). Kind 0 has one, so its three sets look alike.
  if (variant >= s_nFishOthreTextureNum[nFishKind]) variant = 0;
  if (tex_label == kDefault) tex_label = s_FishOtherTexture[nFishKind][variant][0];
  if (pal_label == kDefault) pal_label = s_FishOtherTexture[nFishKind][variant][1];
  if (model_label == kDefault) model_label = row[2];
  if (fin1model_label == kDefault) fin1model_label = row[3];
  if (fin2model_label == kDefault) fin2model_label = row[4];
  if (EnvMap_tex_label == kDefault) EnvMap_tex_label = row[5];
  if (EnvMap_pal_label == kDefault) EnvMap_pal_label = row[6];
  // Records the variant after the fallback, not the set that was asked for.
  c->m_byFishTexNo = static_cast<uint8_t>(variant);

  // The material commands below copy these pointers, so the images have to be in place before
  // SettingFishCascadeMaterial runs.
  c->m_smpTextureImage = c->MakeImage(tex_label);
  c->m_smpPaletteImage = c->MakeImage(pal_label);
  c->m_smpEnvMapTextureImage = c->MakeImage(EnvMap_tex_label);
  c->m_smpEnvMapPaletteImage = c->MakeImage(EnvMap_pal_label);

  // Pointers to the members of one set, so that one loop can fill all three. The order is under
  // water, above ground, live well, the same numbering as in GetEnvMapMaterialStage.
  struct Set {
    orvane::auto_shared_ptr<MaterialStage>* skin;
    orvane::auto_shared_ptr<MaterialStage>* env;
    orvane::auto_shared_ptr<CascadeMaterial>* cascade;
    orvane::auto_shared_ptr<FogMesh>* mesh[3];
  } sets[3] = {
      {&c->m_smpMaterialStage, &c->m_smpEnvMapMaterialStage, &c->m_smpCascadeMaterial,
       {&c->m_smpMesh, &c->m_smpFin1Mesh, &c->m_smpFin2Mesh}},
      {&c->m_smpAboveGroundMaterialStage, &c->m_smpAboveGroundEnvMapMaterialStage,
       &c->m_smpAboveGroundCascadeMaterial,
       {&c->m_smpAboveGroundMesh, &c->m_smpAboveGroundFin1Mesh, &c->m_smpAboveGroundFin2Mesh}},
      {&c->m_smpLiveWellMaterialStage, &c->m_smpLiveWellEnvMapMaterialStage, &c->m_smpLiveWellCascadeMaterial,
       {&c->m_smpLiveWellMesh, &c->m_smpLiveWellFin1Mesh, &c->m_smpLiveWellFin2Mesh}},
  };
  // The three sets start with identical materials; they are separate objects so that a change to
  // one set's stage leaves the others alone.
  for (Set& set : sets) {
    *set.skin = MaterialStage::Create();
    *set.env = MaterialStage::Create();
    *set.cascade = CascadeMaterial::Create();
    c->SettingFishCascadeMaterial(set.skin->get(), set.env->get(), set.cascade->get());
  }
  const unsigned int meshLabels[3] = {model_label, fin1model_label, fin2model_label};
  for (int part = 0; part < 3; ++part) {
    const Block b = c->Data(meshLabels[part]);
    if (b.data == nullptr) {
      // Fins may be absent; a missing body is named.
      if (part == 0) {
        std::fprintf(stderr, "fish model: label %s (%u) missing: no body\n", fishdata::LabelName(meshLabels[0]),
                     meshLabels[0]);
      }
      // Leaves this part empty in all three sets.
      continue;
    }
    auto* header = static_cast<MESHHEADER*>(b.data);
    // Only a body that passes the check is remembered, which is what IsComplete relies on. Fin
    // headers are not kept.
    if (part == 0 && Mesh::CheckHeader(header, b.size) == MeshCheck::kOk) c->m_lpMeshHeader = header;
    // One block feeds three meshes, each tied to its own set's cascade material.
    for (Set& set : sets) *set.mesh[part] = c->MakeMesh(header, b.size, set.cascade->get(), meshLabels[part]);
  }
  // A starting fog, black with near -10 and far -100, so that the meshes of all three sets have a
  // value before the scene sets its own. FishCreator later replaces the under-water one only.
  const FOGVALUE fog{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
  c->SetFishUnderWaterFogValue(fog);
  c->SetFishAboveGroundFogValue(fog);
  c->SetFishLiveWellFogValue(fog);
  // Makes an image pair for each variant the kind has, apart from the pair the materials use.
  // Kinds with one variant fill entry 0 alone.
  if (bCreateTexture) {
    for (unsigned int i = 0; i < s_nFishOthreTextureNum[nFishKind]; ++i) {
      c->m_smpFishOthreTextureImage[i] = c->MakeImage(s_FishOtherTexture[nFishKind][i][0]);
      c->m_smpFishOthrePaletteImage[i] = c->MakeImage(s_FishOtherTexture[nFishKind][i][1]);
    }
  }
  return c;
}

void FishModelCreator::Destroy(FishModelCreator* lpCreator) { delete lpCreator; }

// Needs a sound body header and the under-water body mesh. Missing fins or images do not count
// against it.
bool FishModelCreator::IsComplete() const { return m_lpMeshHeader != nullptr && m_smpMesh.get() != nullptr; }

// Writes two commands into each stage, the texture at index 0 and the blend at index 1.
// EnableEnvMappingSub depends on that order. The skin becomes stage 0 of the cascade and the env
// map stage 1.
void FishModelCreator::SettingFishCascadeMaterial(MaterialStage* skin, MaterialStage* env, CascadeMaterial* cascade) {
  if (skin == nullptr || env == nullptr || cascade == nullptr) return;
  MaterialStage::Command cmd;
  cmd.m_tcc = 1;
  cmd.m_tfx = 0;
  cmd.m_gsRegAddress = GSRA_TEX0_1;
  cmd.m_lpTextureImage = m_smpTextureImage.get();
  cmd.m_lpPaletteImage = m_smpPaletteImage.get();
  skin->AppendCommand(cmd);
  cmd.m_gsRegAddress = GSRA_ALPHA_1;
  cmd.m_gsCommand = kSkinAlpha;
  skin->AppendCommand(cmd);

  cmd.m_gsRegAddress = GSRA_TEX0_1;
  // The command object is reused, so the skin's blend value is cleared before it goes out again
  // with a texture register.
  cmd.m_gsCommand = 0;
  cmd.m_lpTextureImage = m_smpEnvMapTextureImage.get();
  cmd.m_lpPaletteImage = m_smpEnvMapPaletteImage.get();
  env->AppendCommand(cmd);
  cmd.m_gsRegAddress = GSRA_ALPHA_1;
  // The env map starts switched off and shows nothing until EnableEnvMapping(true).
  cmd.m_gsCommand = EnvAlpha(false);
  env->AppendCommand(cmd);

  // OR-ed in, so bits the material already has are kept.
  cascade->m_nStatus |= kCascadeStatus;
  cascade->m_bModifiedDL = 1;
  cascade->SetMaterialStage(0, skin);
  cascade->SetMaterialStage(1, env);
}

// Swaps the blend command by taking a copy, deleting it and appending the changed copy. As the
// stage holds two commands, the appended one is at index 1 again and the call can be repeated. An
// extra command added after the blend would break this.
void FishModelCreator::EnableEnvMappingSub(MaterialStage* env, bool bEnable) {
  if (env == nullptr) return;
  MaterialStage::Command cmd = env->GetCommand(1);
  env->DeleteCommand(1);
  cmd.m_gsRegAddress = GSRA_ALPHA_1;
  cmd.m_gsCommand = EnvAlpha(bEnable);
  cmd.m_tcc = 1;
  cmd.m_tfx = 0;
  env->AppendCommand(cmd);
}

// Switches all three sets together; to change a single set, go through GetEnvMapMaterialStage.
void FishModelCreator::EnableEnvMapping(bool bEnable) {
  EnableEnvMappingSub(m_smpEnvMapMaterialStage.get(), bEnable);
  EnableEnvMappingSub(m_smpAboveGroundEnvMapMaterialStage.get(), bEnable);
  EnableEnvMappingSub(m_smpLiveWellEnvMapMaterialStage.get(), bEnable);
}

MaterialStage* FishModelCreator::GetEnvMapMaterialStage(unsigned int set) const {
  switch (set) {
    case 0:
      return m_smpEnvMapMaterialStage.get();
    case 1:
      return m_smpAboveGroundEnvMapMaterialStage.get();
    case 2:
      return m_smpLiveWellEnvMapMaterialStage.get();
    default:
      return nullptr;
  }
}

// Gives the body and both fins of one set the same fog, so the parts of a fish do not fade
// differently.
void FishModelCreator::SetFogTriple(FogMesh* a, FogMesh* b, FogMesh* c, const FOGVALUE& fv) {
  SetFogValue(a, &fv);
  SetFogValue(b, &fv);
  SetFogValue(c, &fv);
}

void FishModelCreator::SetFishUnderWaterFogValue(FOGVALUE fv) {
  SetFogTriple(m_smpMesh.get(), m_smpFin1Mesh.get(), m_smpFin2Mesh.get(), fv);
}
void FishModelCreator::SetFishAboveGroundFogValue(FOGVALUE fv) {
  SetFogTriple(m_smpAboveGroundMesh.get(), m_smpAboveGroundFin1Mesh.get(), m_smpAboveGroundFin2Mesh.get(), fv);
}
void FishModelCreator::SetFishLiveWellFogValue(FOGVALUE fv) {
  SetFogTriple(m_smpLiveWellMesh.get(), m_smpLiveWellFin1Mesh.get(), m_smpLiveWellFin2Mesh.get(), fv);
}

// These static getters need no creator, and an unknown kind gets the first species' value. They
// only hand out limits; whether a length equal to a limit belongs to the lower or the upper class
// is up to the caller.
float FishModelCreator::GetFishSizeMinimumLength(FISH_KIND k) { return kMinLength[Kind(k)]; }
float FishModelCreator::GetFishPoorSizeLimitLength(FISH_KIND k) { return kPoorLength[Kind(k)]; }
float FishModelCreator::GetFishSmallSizeLimitLength(FISH_KIND k) { return kSmallLength[Kind(k)]; }
float FishModelCreator::GetFishAverageSizeLimitLength(FISH_KIND k) { return kAverageLength[Kind(k)]; }
float FishModelCreator::GetFishLargeSizeLimitLength(FISH_KIND k) { return kLargeLength[Kind(k)]; }
float FishModelCreator::GetFishBigSizeLimitLength(FISH_KIND k) { return kBigLength[Kind(k)]; }
float FishModelCreator::GetFishHugeSizeLimitLength(FISH_KIND k) { return kHugeLength[Kind(k)]; }
float FishModelCreator::GetFishSizeMaximumLength(FISH_KIND k) { return kMaxLength[Kind(k)]; }
float FishModelCreator::GetFishSizeMinimumWeight(FISH_KIND k) { return kMinWeight[Kind(k)]; }
float FishModelCreator::GetFishPoorSizeLimitWeight(FISH_KIND k) { return kPoorWeight[Kind(k)]; }
float FishModelCreator::GetFishSmallSizeLimitWeight(FISH_KIND k) { return kSmallWeight[Kind(k)]; }
float FishModelCreator::GetFishAverageSizeLimitWeight(FISH_KIND k) { return kAverageWeight[Kind(k)]; }
float FishModelCreator::GetFishLargeSizeLimitWeight(FISH_KIND k) { return kLargeWeight[Kind(k)]; }
float FishModelCreator::GetFishBigSizeLimitWeight(FISH_KIND k) { return kBigWeight[Kind(k)]; }
float FishModelCreator::GetFishHugeSizeLimitWeight(FISH_KIND k) { return kHugeWeight[Kind(k)]; }
float FishModelCreator::GetFishSizeMaximumWeight(FISH_KIND k) { return kMaxWeight[Kind(k)]; }

// The same for every kind: 600 along z, with x and y left at 0.
POINT3D FishModelCreator::GetDefaultFishSize() const { return POINT3D(0.0f, 0.0f, 600.0f, 1.0f); }
// From here the queries use the creator's own kind, not one passed in.
FISHWIDTHRATERANGE FishModelCreator::GetFishWidthRate() const { return kWidthRate[Kind(m_nFishKind)]; }
float FishModelCreator::GetFishBiteLureJudgeSphereRadius() const { return kBiteSphereRadius[Kind(m_nFishKind)]; }
// The centre is shared by all kinds; only the radius varies, 0.6 for kinds 0 to 3 and 0.5 for the
// rest.
POINT3D FishModelCreator::GetFishBiteLureJudgeSphereCenter() const { return POINT3D(0.0f, -0.1542f, -0.5012f, 1.0f); }
POINT3D FishModelCreator::GetFishBiteLinePos() const {
  const float* p = kBiteLinePos[Kind(m_nFishKind)];
  return POINT3D(p[0], p[1], p[2], 1.0f);
}

// Dropping the lowest bit makes two neighbouring lure kinds share a model: 22 and 23 both give
// model 11, which is group 2. Models from 24 up fall back to group 0, so the result is a valid row
// of the point and angle tables.
unsigned int FishModelCreator::GetFishBiteLureGroup(LURE_KIND LureKind) {
  const unsigned int model = static_cast<unsigned int>(LureKind) >> 1;
  return model < 24 ? kBiteGroupByModel[model] : 0;
}

// Writes two points, so `Pos` must have room for both; null is ignored.
void FishModelCreator::GetFishBiteLurePoint(LURE_KIND LureKind, POINT3D* Pos) const {
  if (Pos == nullptr) return;
  const FISH_KIND k = Kind(m_nFishKind);
  const float* v = kBitePoint0[GetFishBiteLureGroup(LureKind)];
  const float sc = kBitePointScale[k];
  for (int i = 0; i < 2; ++i) {
    // The y shift moves the first point only. For kind 4 and group 0, the first y is 0.15 * 0.8 -
    // 0.32 = -0.2, and the second is 0.35 * 0.8 = 0.28.
    Pos[i] = POINT3D(v[3 * i] * sc, v[3 * i + 1] * sc + (i == 0 ? kBitePointShiftY[k] : 0.0f), v[3 * i + 2] * sc, 1.0f);
  }
}

// Writes two angles in the order of GetFishBiteLurePoint's points, so `Angle` needs room for both.
// The creator's kind plays no part here.
void FishModelCreator::GetFishBiteLureAngle(LURE_KIND LureKind, FANGLE* Angle) const {
  if (Angle == nullptr) return;
  const float* v = kBiteAngle0[GetFishBiteLureGroup(LureKind)];
  for (int i = 0; i < 2; ++i) Angle[i] = FANGLE(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
}

/*
 * Turns a tournament kind into a three-mesh model: one table gives the cup type and month, and the
 * type's row gives the chunk blocks and the class colour. Create stores its arguments and hands
 * over to Build, which makes images, then materials and stages, then meshes, then the frame, each
 * step using objects from the steps before it. Build can stop partway, and Create then deletes the
 * object, so the destructor tests each pointer for null. The chunk and the camera are borrowed and
 * not released here.
 */
#include "stage/union/classes/trophycupbuilder.h"

#include "stage/union/classes/chunkload.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/multimeshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

// Indexed by the TOURNAMENT_KIND value, so the rows must stay in that enum's order.
const uint8_t TrophyCupBuilder::s_abyTrophyCupTable[TOURNAMENT_KIND_MAX][2] = {
    {NOVICE0, MONTH_APRIL},      {NOVICE0, MONTH_MAY},       {NOVICE0, MONTH_JUNE},
    {NOVICE1, MONTH_AUGUST},     {SEMIPRO0, MONTH_SEPTEMBER}, {SEMIPRO0, MONTH_NOVEMBER},
    {SEMIPRO0, MONTH_APRIL},     {SEMIPRO0, MONTH_JUNE},     {SEMIPRO1, MONTH_AUGUST},
    {PRO0, MONTH_SEPTEMBER},     {PRO0, MONTH_OCTOBER},      {PRO0, MONTH_NOVEMBER},
    {PRO0, MONTH_MARCH},         {PRO0, MONTH_APRIL},        {PRO0, MONTH_MAY},
    {PRO0, MONTH_JUNE},          {PRO0, MONTH_JULY},         {PRO1, MONTH_AUGUST},
};

// Columns 0 to 4 are chunk blocks, but column 5 is a row of s_abyTrophyCupColor. Kind 3 is
// NOVICE1, whose row takes texture 0, palette 1, parts 2, 3 and 4, and colour 8, which is {230,
// 173, 100}.
const uint8_t TrophyCupBuilder::s_abyTrophyCupTypeTable[TCB_TYPE_MAX][6] = {
    {5, 6, 7, 8, 9, 5},      {0, 1, 2, 3, 4, 8},      {15, 16, 17, 18, 19, 4},
    {10, 11, 12, 13, 14, 8}, {25, 26, 27, 28, 29, 0}, {20, 21, 22, 23, 24, 8},
};

// Reached both by month and by column 5 of the type table, so moving a row changes class colours
// as well as month colours.
const uint8_t TrophyCupBuilder::s_abyTrophyCupColor[MONTH_KIND_MAX][3] = {
    {174, 166, 93}, {125, 96, 154}, {95, 90, 230},   {190, 105, 105}, {128, 128, 128},
    {115, 82, 64},  {110, 140, 105}, {112, 119, 155}, {230, 173, 100},
};

namespace {

constexpr unsigned int kCascadeFormat = 0x2020000;

// The palette flag only picks the header getter; the size comes from the same block either way. A
// missing block ends here as null, before any image is made.
TextureImage* Image(ChunkLoad* cl, int block, bool palette) {
  TEXTUREIMAGEHEADER* h = palette ? cl->GetPaletteImageHeader(static_cast<uint32_t>(block))
                                  : cl->GetTextureImageHeader(static_cast<uint32_t>(block));
  if (h == nullptr) return nullptr;
  return TextureImage::Create(h, cl->GetChunkDataSize(static_cast<uint32_t>(block)), true, -1);
}

// Texture commands pass value 0 and their two images; plain register commands pass a value and
// leave both images null.
MaterialStage::Command Cmd(GSREGADR reg, uint64_t value, uint8_t tcc, TextureImage* tex = nullptr,
                           TextureImage* pal = nullptr) {
  MaterialStage::Command c;
  c.m_gsRegAddress = reg;
  c.m_gsCommand = value;
  c.m_tcc = tcc;
  c.m_tfx = 0;
  c.m_lpTextureImage = tex;
  c.m_lpPaletteImage = pal;
  return c;
}

// ORs the bits in, so those already set stay set and the order of the list does not matter.
void SetBits(Material* m, std::initializer_list<uint16_t> bits) {
  for (uint16_t b : bits) {
    m->m_nStatus = static_cast<uint16_t>(m->m_nStatus | b);
    m->m_bModifiedDL = 1;
  }
}

}  // namespace

TrophyCupBuilder* TrophyCupBuilder::Create(ChunkLoad* pCL, Camera* pCamera, bool bEnable,
                                           TOURNAMENT_KIND nKind) {
  // Build indexes the tournament table with the kind unchecked, so the range test has to come
  // first.
  if (pCL == nullptr || nKind >= TOURNAMENT_KIND_MAX) return nullptr;
  auto* b = new TrophyCupBuilder;
  b->m_lpTrophyCupCL = pCL;
  b->m_lpCamera = pCamera;
  b->m_bEnable = bEnable ? 1 : 0;
  b->m_nTournamentKind = b->m_nTournamentKindOld = nKind;
  if (!b->Build()) {
    delete b;
    return nullptr;
  }
  return b;
}

bool TrophyCupBuilder::Build() {
  const auto type = static_cast<TCB_TYPE>(s_abyTrophyCupTable[m_nTournamentKind][0]);
  const auto month = static_cast<MONTH_KIND>(s_abyTrophyCupTable[m_nTournamentKind][1]);
  const uint8_t* row = s_abyTrophyCupTypeTable[type];
  ChunkLoad* cl = m_lpTrophyCupCL;

  m_smpCupTI = Image(cl, row[0], false);
  m_smpCupPI = Image(cl, row[1], true);
  m_smpEnvTI = Image(cl, kEnvTex, false);
  m_smpEnvPI = Image(cl, kEnvPal, true);
  // All four images are tried before the test; those that succeeded stay in their members for the
  // destructor to release.
  if (m_smpCupTI == nullptr || m_smpCupPI == nullptr || m_smpEnvTI == nullptr ||
      m_smpEnvPI == nullptr) {
    return false;
  }
  m_smpTexture = Texture::Create(m_smpCupTI, m_smpCupPI);

  m_smpMaterial = Material::Create();
  m_smpMaterial->SetTexture(m_smpTexture);
  SetBits(m_smpMaterial, {0x2, 0x8, 0x4, 0x10, 0x1});
  m_smpMaterial->m_color = COLOR(128, 128, 128, 128);

  // Both cascade materials share these two stages, so a change to a stage shows on both tinted
  // parts. The third slot of the array stays null.
  MaterialStage* st0 = m_asmpMaterialStage[0] = MaterialStage::Create();
  st0->AppendCommand(Cmd(GSRA_TEX0_1, 0, 0, m_smpCupTI, m_smpCupPI));
  // In the GS blend register 0x64 mixes source over destination by the fixed factor in bits 32 and
  // up; 0x80 is 1.0, so the base stage replaces what is behind it.
  st0->AppendCommand(Cmd(GSRA_ALPHA_1, 0x64ull | (0x80ull << 32), 1));
  // The same alpha goes into both halves of the register: 128 gives 0x8000000080. The cast to 64
  // bits must come before the shift by 32.
  st0->AppendCommand(Cmd(GSRA_TEXA, static_cast<uint64_t>(m_byAlpha) | (static_cast<uint64_t>(m_byAlpha) << 32), 1));
  MaterialStage* st1 = m_asmpMaterialStage[1] = MaterialStage::Create();
  st1->AppendCommand(Cmd(GSRA_TEX0_1, 0, 1, m_smpEnvTI, m_smpEnvPI));
  // 0x44 blends by the source alpha instead of a fixed factor, laying the environment map over the
  // base stage.
  st1->AppendCommand(Cmd(GSRA_ALPHA_1, 0x44ull | (0x20ull << 32), 1));

  for (int i = 0; i < 2; ++i) {
    CascadeMaterial* m = m_asmpCascadeMaterial[i] = CascadeMaterial::Create();
    SetBits(m, {0x2, 0x4, 0x8, 0x10, 0x1});
    m->m_color.a = 128;
    m->SetMaterialStage(0, st0);
    m->SetMaterialStage(1, st1);
    // Material 0 takes the class colour and material 1 the month's. Kind 0 is NOVICE0 in April, so
    // material 0 gets row 5, {115, 82, 64}, and material 1 gets the April row.
    const uint8_t* rgb = s_abyTrophyCupColor[i == 0 ? row[5] : static_cast<uint8_t>(month)];
    m->m_color.r = rgb[0];
    m->m_color.g = rgb[1];
    m->m_color.b = rgb[2];
    // The colour fields are written directly, so the flag is raised by hand after the last of
    // them.
    m->m_bModifiedDL = 1;
  }

  auto mesh = [&](int block, Material* material, unsigned int format) -> Mesh* {
    MESHHEADER* h = cl->GetMeshHeader(static_cast<uint32_t>(block));
    if (h == nullptr) return nullptr;
    return Mesh::Create(h, cl->GetChunkDataSize(static_cast<uint32_t>(block)), material, format);
  };
  // Part 0 carries the class tint and part 2 the month tint; part 1 uses the plain textured
  // material with format 0.
  m_asmpMesh[0] = mesh(row[2], m_asmpCascadeMaterial[0], kCascadeFormat);
  m_asmpMesh[2] = mesh(row[4], m_asmpCascadeMaterial[1], kCascadeFormat);
  m_asmpMesh[1] = mesh(row[3], m_smpMaterial, 0);
  if (m_asmpMesh[0] == nullptr || m_asmpMesh[1] == nullptr || m_asmpMesh[2] == nullptr) return false;

  m_smpMMF = MultiMeshFrame::Create(m_lpCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, true);
  if (m_smpMMF == nullptr) return false;
  m_smpMMF->t = POINT3D(0, 0, 0, 1);
  m_smpMMF->r = FANGLE(0, 0, 0);
  m_smpMMF->m_bWorldCull = 0;
  for (unsigned int i = 0; i < 3; ++i) {
    // A slot that already holds a mesh is emptied before ours is set.
    if (m_smpMMF->GetMesh(i) != nullptr) m_smpMMF->ResetMesh(i);
    m_smpMMF->SetMesh(i, m_asmpMesh[i]);
  }
  m_smpMMF->Enable(false);
  // Applies the caller's choice now that the frame exists.
  EnableBase(m_bEnable != 0);
  m_nCuptype = type;
  m_nMonth = month;
  return true;
}

void TrophyCupBuilder::Destroy(TrophyCupBuilder* p) { delete p; }

// Users go before what they use: the frame before its meshes, the meshes before their materials,
// and the texture before its images.
TrophyCupBuilder::~TrophyCupBuilder() {
  if (m_smpMMF != nullptr) MultiMeshFrame::Destroy(m_smpMMF);
  for (Mesh* m : m_asmpMesh) {
    if (m != nullptr) Mesh::Destroy(m);
  }
  if (m_smpMaterial != nullptr) Material::Destroy(m_smpMaterial);
  for (MaterialStage* s : m_asmpMaterialStage) {
    if (s != nullptr) MaterialStage::Destroy(s);
  }
  for (CascadeMaterial* m : m_asmpCascadeMaterial) {
    if (m != nullptr) CascadeMaterial::Destroy(m);
  }
  if (m_smpTexture != nullptr) Texture::Destroy(m_smpTexture);
  for (TextureImage* t : {m_smpEnvPI, m_smpEnvTI, m_smpCupPI, m_smpCupTI}) {
    if (t != nullptr) TextureImage::Destroy(t);
  }
}

// The flag is kept even when there is no frame to switch.
void TrophyCupBuilder::EnableBase(bool bEnable) {
  m_bEnable = bEnable ? 1 : 0;
  if (m_smpMMF != nullptr) m_smpMMF->Enable(bEnable);
}

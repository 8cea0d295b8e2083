/*
 * Builds and draws a fog mesh whose material gets one more texture slot, holding a shared
 * scrolling image. Create reuses a listed mesh or constructs one; the constructor checks the
 * header, rewrites the model's GIF tags in place and only then swaps a new multi-texture into the
 * material, which the destructor swaps back. ScrollOfsetAdd moves a static offset shared by the
 * meshes of this class, and FillDisplayList of a drawable mesh queues that offset, less the camera
 * position, ahead of the base class's list.
 */
#include "system_davi/lakebottomfogmesh.h"

#include <cstdio>
#include <cstring>

#include "platform/gs/engine_gsreg.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/displaylist.h"
#include "system/dlptr.h"
#include "system/material.h"
#include "system/scratchpad.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/uprogrampacket.h"
#include "system_davi/lakemultitexfogmesh.h"

namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;

float LakeBottomFogMesh::m_fScrollOfset[2] = {0.0f, 0.0f};
POINT3D LakeBottomFogMesh::m_NowCamPosi(0.0f, 0.0f, 0.0f, 1.0f);

namespace {

constexpr uint32_t kFormatMultiTexture = 0x1;
constexpr uint32_t kFormatMultiTextureClamp = 0x1000000;
// The GIF reads the list from the lowest digit up. kLakeFogRegsWithTexture, 0x41F2E, holds the
// same four registers behind a leading A+D.
constexpr uint32_t kRegsScroll = 0x41F2;        // ST NOP RGBAQ XYZF2

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

LakeBottomFogMesh* LakeBottomFogMesh::Create(MESHHEADER* lpMeshHeader, Material* pMaterial,
                                             unsigned int meshFormat) {
  return Create(lpMeshHeader, kUnknownBlockSize, pMaterial, meshFormat);
}

LakeBottomFogMesh* LakeBottomFogMesh::Create(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                             Material* pMaterial, unsigned int meshFormat) {
  unsigned int* packet = UProgramPacket::PacketFromMeshFormat(meshFormat);
  if (Mesh* found = AddRefOnCreate(lpMeshHeader, pMaterial, packet, MK_LAKEBOTTOMFOGMESH)) {
    return static_cast<LakeBottomFogMesh*>(found);
  }
  auto* mesh = new LakeBottomFogMesh(lpMeshHeader, blockSize, pMaterial, meshFormat);
  Enlist(mesh);
  return mesh;
}

LakeBottomFogMesh::LakeBottomFogMesh(MESHHEADER* lpMeshHeader, std::size_t blockSize,
                                     Material* pMaterial, unsigned int meshFormat)
    : FogMesh(lpMeshHeader, pMaterial, meshFormat),
      m_bClampFlag(0),
      m_TexNum(0),
      m_pTm(nullptr),
      m_pPm(nullptr),
      m_pTex(pMaterial != nullptr ? pMaterial->GetTexture() : nullptr),
      m_pMultiTex(nullptr),
      m_pCamPosi(nullptr) {
  SetKind(MK_LAKEBOTTOMFOGMESH);
  if (!IsDrawable()) return;
  if (pMaterial == nullptr) {
    std::fprintf(stderr, "lake-bed mesh without a material: not drawn\n");
    m_bDrawable = 0;
    return;
  }
  const MeshCheck check = CheckHeader(lpMeshHeader, blockSize, true);
  if (check != MeshCheck::kOk) {
    ApplyCheck(check);
    return;
  }
  // The material's own images, and the slot the scrolling texture takes.
  Texture* own = m_pTex;
  const bool multi = (meshFormat & kFormatMultiTexture) != 0;
  uint32_t n = 1;
  if (multi && own != nullptr && own->GetMultiTexture() != nullptr) {
    n = own->GetMultiTexture()->GetNumEntriedTI();
  }
  // Counts the new slot too: with kMaxEntry at 4, three images pass and four are refused, before
  // the tags or the material are touched.
  if (n + 1 > MultiTexture::kMaxEntry) {
    // Four images leave no slot for the scrolling one: the four-entry tables
    // of the multi-texture and of VU1 memory would be overrun.
    std::fprintf(stderr, "lake-bed mesh: the material has %u images, at most %u: not drawn\n", n,
                 MultiTexture::kMaxEntry - 1);
    m_bDrawable = 0;
    return;
  }
  const uint32_t alphamode =
      (pMaterial->m_nStatus & Material::kStatusSourceAlpha) ? 0x44u : 0x64u;
  auto* model = reinterpret_cast<uint8_t*>(m_lpnModelAddress);
  const std::size_t bytes = ModelBytes(lpMeshHeader, blockSize);
  // From here on the model data may change, so the header and slot tests come first; a refusal at
  // this point still precedes any change to the material.
  if (!GifTagModify(model, bytes, multi ? kLakeFogRegsWithTexture : kRegsScroll, alphamode)) {
    ApplyCheck(MeshCheck::kBadGifTags);
    return;
  }
  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  TEXTUREIMAGEHEADER* tm = ucl->GetTextureImageHeader(UnionChunkLoad::UCK_COMMON, kScrollTextureIndex);
  TEXTUREIMAGEHEADER* pm = ucl->GetPaletteImageHeader(UnionChunkLoad::UCK_COMMON, kScrollPaletteIndex);
  // Made against their blocks' sizes, so a broken shared image is refused
  // (null: the multi-texture skips the slot) instead of read past its block.
  const uint32_t tmSize = ucl->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, kScrollTextureIndex);
  const uint32_t pmSize = ucl->GetChunkDataSize(UnionChunkLoad::UCK_COMMON, kScrollPaletteIndex);
  m_pTm = tm != nullptr ? TextureImage::Create(tm, tmSize, true, -1) : nullptr;
  m_pPm = pm != nullptr ? TextureImage::Create(pm, pmSize, true, -1) : nullptr;

  // The scrolling image goes behind the material's own, so n is both their count and the index of
  // the new slot: three own images fill 0 to 2 and the scroll takes 3. FillDisplayList sends this
  // number along with the offset.
  m_TexNum = n;
  m_pMultiTex = MultiTexture::Create(n + 1);
  for (uint32_t i = 0; i < n; ++i) {
    m_pMultiTex->SetTextureImage(i, own != nullptr ? own->GetTextureImage(i) : nullptr);
    m_pMultiTex->SetPaletteImage(i, own != nullptr ? own->GetPaletteImage(i) : nullptr);
  }
  m_pMultiTex->SetTextureImage(n, m_pTm);
  m_pMultiTex->SetPaletteImage(n, m_pPm);
  pMaterial->SetTexture(m_pMultiTex);
  // Both format bits are needed. The flag is set past every early return, so FillDisplayList can
  // read the wrap modes knowing that a material was given.
  if (multi && (meshFormat & kFormatMultiTextureClamp) != 0) m_bClampFlag = 1;
}

LakeBottomFogMesh::~LakeBottomFogMesh() {
  if (m_pTm != nullptr) TextureImage::Destroy(m_pTm);
  if (m_pPm != nullptr) TextureImage::Destroy(m_pPm);
  // Null when the constructor returned early; the material then still has its own texture and must
  // not be touched.
  if (m_pMultiTex != nullptr) {
    MultiTexture::Destroy(m_pMultiTex);
    if (m_lpMaterial != nullptr) m_lpMaterial->SetTexture(m_pTex);
  }
}

bool LakeBottomFogMesh::GifTagModify(uint8_t* lpmodel, std::size_t size, uint32_t giftagz,
                                     uint32_t alphamode) {
  if (lpmodel == nullptr || size == 0) return false;
  if (md::WalkModelGifTags(lpmodel, size, [](uint8_t*) {}) != md::WalkStatus::kOk) return false;
  const uint32_t nreg = md::CountRegisterDigits(giftagz);
  md::WalkModelGifTags(lpmodel, size, [&](uint8_t* tag) {
    uint32_t w[4];
    std::memcpy(w, tag, 16);
    // A tag that already has the list and the blend is left alone, so a
    // second construction over the same header changes nothing.
    if (w[2] == giftagz && w[3] == alphamode) return;
    w[2] = giftagz;
    // NREG sits in the top four bits of the second word: 4 for 0x41F2, 5 for 0x41F2E. The lower 28
    // bits stay. A count that disagreed with the list would make the GIF misread the packed data
    // after the tag.
    w[1] = (w[1] & 0x0FFFFFFFu) | (nreg & 0xF) << 28;
    w[3] = alphamode;
    std::memcpy(tag, w, 16);
  });
  return true;
}

void LakeBottomFogMesh::ScrollOfsetAdd(float dx, float dz) {
  auto step = [](float* v, float d) {
    *v += d;
    // Zero counts as below the range, so 0 plus a step of 0 gives 128, and 127 plus 3 gives 2. One
    // correction is enough only for steps of at most 128 either way: 100 plus 300 ends at 272.
    if (*v <= 0.0f) {
      *v += kScrollPeriod;
    } else if (*v > kScrollPeriod) {
      *v -= kScrollPeriod;
    }
  };
  step(&m_fScrollOfset[0], dx);
  step(&m_fScrollOfset[1], dz);
}

void LakeBottomFogMesh::ResetScroll() {
  m_fScrollOfset[0] = 0.0f;
  m_fScrollOfset[1] = 0.0f;
}

void LakeBottomFogMesh::FillDisplayList(ScratchPad* scratchPad) {
  if (!m_bDrawable || m_lpnModelAddress == nullptr) return;
  ScratchPad* spr = PadOf(scratchPad);
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  if (m_bClampFlag) {
    const uint32_t w = uint32_t{m_lpMaterial->m_nLapModeS} | uint32_t{m_lpMaterial->m_nLapModeT} << 2;
    p.AddQword(reg::DmaTag(2, reg::kCnt, 0), 0);
    p.AddVif4(0, 0, 0, 0x68010000u | md::kLakeClamp);
    p.AddVif4(w, 0, 8, 0);
  }
  // The count of 2 in the DMA tag matches the two rows after it; a further row here needs a higher
  // count.
  p.AddQword(reg::DmaTag(2, reg::kCnt, 0), 0);
  p.AddVif4(0, 0, 0, 0x68010000u | md::kScroll);
  // The first three words carry float bit patterns, while the last is the slot number as a plain
  // integer.
  p.AddVif4(Bits(m_fScrollOfset[0] - m_NowCamPosi.x), Bits(0.0f),
            Bits(m_fScrollOfset[1] - m_NowCamPosi.z), m_TexNum);
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
  // Comes last so that the rows above stand in the display list before what the base class adds.
  FogMesh::FillDisplayList(scratchPad);
}

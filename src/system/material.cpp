/*
 * Turns material settings into GS register packets and VU1 data, kept in display lists that are
 * rebuilt only when flagged as changed. Material::FillDisplayList appends a call to its list and
 * then the texture. IndirectMaterial swaps the state part for a shadow form. CascadeMaterial adds
 * a second list, in which each stage slot fills its own VU1 area with a GIF packet, either the
 * stage's commands or an empty one. Lists are entered by a DMA CALL and end in RET, so they can be
 * replayed from the main list without being copied.
 */
#include "material.h"

#include <cstring>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "graphsetting.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"
#include "texture.h"
#include "textureimage.h"

namespace reg = platform::gs::reg;
namespace gs = platform::gs;

namespace {

constexpr uint64_t Tex1(uint64_t lcm, uint64_t mxl, uint64_t mmag, uint64_t mmin, uint64_t mtba,
                        uint64_t l, uint64_t k) {
  using namespace gs::field::tex1;
  return LCM.Put(lcm) | MXL.Put(mxl) | MMAG.Put(mmag) | MMIN.Put(mmin) | MTBA.Put(mtba) | L.Put(l) | K.Put(k);
}

constexpr uint64_t Clamp(uint64_t wms, uint64_t wmt) {
  return gs::field::clamp::WMS.Put(wms) | gs::field::clamp::WMT.Put(wmt);
}

// Gives the bit pattern, since VIF data is written as raw 32-bit words.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The empty command packet a slot without stage gets: one GIF tag of
// NLOOP 0 with EOP, NREG 1, REGS NOP.
constexpr uint64_t kEmptyGifTagLo = reg::GifTagLo(0, 1, 0, 0, reg::kPacked, 1);
constexpr uint64_t kEmptyGifTagHi = reg::kGifNop;

}  // namespace

// ---- Material ----

Material* Material::Create() { return new Material(120); }

// Deleting null does nothing, so the result is true for null as well.
bool Material::Destroy(Material* material) {
  delete material;
  return true;
}

// dlWords sizes the list buffer, so a subclass that writes a longer list asks for more.
// m_bModifiedDL starts at 1 to make the first FillDisplayList build the list.
Material::Material(uint32_t dlWords)
    : m_lpTexture(nullptr),
      m_color(128, 128, 128, 128),
      m_OffsetST(0.0f, 0.0f),
      m_nStatus(0),
      m_nLOD_L(0),
      m_nLOD_K(0xFFA0),
      m_nLapModeS(WRAP_REPEAT),
      m_nLapModeT(WRAP_REPEAT),
      m_nAlphaMode(ALPHA_MUL),
      m_nZMode(ZMODE_NORMAL),
      m_bModifiedDL(1),
      m_lpDLBuffer(DLBuffer::Create(dlWords, 2)) {}

Material::~Material() { DLBuffer::Destroy(m_lpDLBuffer); }

// Takes the buffer base (bits 0 to 8) and format (bits 24 to 27) from the current draw settings
// and replaces just the write mask. They are read when a list is built, so an existing list keeps
// the values it was built with.
uint64_t Material::ZbufWithMask(uint32_t zmsk) {
  const uint64_t z = GraphSetting::GetDB()->draw0.zbuf1;
  return reg::Zbuf(z & 0x1FF, (z >> 24) & 0xF, zmsk);
}

// Without the z test, depth writes are masked off too.
uint64_t Material::GetZbuf() const {
  return ZbufWithMask((m_nStatus & kStatusZTest) ? 0 : 1);
}

uint64_t Material::GetTest() const {
  const uint64_t ate = (m_nStatus & kStatusAlphaTest) ? 1 : 0;
  // With the z test off, depth always passes. The alpha test, if on, drops pixels whose alpha
  // equals 0 (compare mode 7, reference 0).
  if (!(m_nStatus & kStatusZTest)) return reg::Test(ate, 7, 0, 0, 0, 0, 1, 1);
  switch (m_nZMode) {
    // The alpha test is set to fail for every pixel, and its fail action then writes colour but
    // not depth. ZMODE_ONLY uses the same trick with the action that writes depth but not colour.
    // Both therefore ignore kStatusAlphaTest.
    case ZMODE_KEEP: return reg::Test(1, 0, 0, 1, 0, 0, 1, 2);
    case ZMODE_FORCE: return reg::Test(ate, 7, 0, 0, 0, 0, 1, 1);
    case ZMODE_ONLY: return reg::Test(1, 0, 0, 2, 0, 0, 1, 2);
    case ZMODE_NORMAL:
    default: return reg::Test(ate, 7, 0, 0, 0, 0, 1, 2);
  }
}

uint64_t Material::GetAlpha() const {
  // The GS computes (A - B) * C / 128 + D, with D here the destination. ALPHA_ADD gives source * C
  // + destination, ALPHA_SUB destination - source * C, and ALPHA_MUL a mix of the two.
  uint64_t a = 0, b = 1;
  switch (m_nAlphaMode) {
    case ALPHA_ADD: a = 0; b = 2; break;
    case ALPHA_SUB: a = 2; b = 0; break;
    case ALPHA_MUL:
    default: a = 0; b = 1; break;
  }
  // C is either the source alpha or the fixed value m_color.a, where 128 stands for 1.0 and 64 for
  // a half.
  const uint64_t c = (m_nStatus & kStatusSourceAlpha) ? 0 : 2;
  return reg::Alpha(a, b, c, 1, m_color.a);
}

uint64_t Material::GetClamp() const { return Clamp(m_nLapModeS, m_nLapModeT); }

uint64_t Material::GetTex1() const {
  // Stays 0, meaning the base level only, unless mipmapping is on and the texture has an image.
  uint64_t mxl = 0;
  if ((m_nStatus & kStatusMipMap) && m_lpTexture != nullptr) {
    const TextureImage* image = m_lpTexture->GetTextureImage(0);
    if (image != nullptr) mxl = image->GetMaxMipLevel();
  }
  const bool bilinear = (m_nStatus & kStatusBilinear) != 0;
  const uint64_t mtba = (m_lpTexture != nullptr && m_lpTexture->GetMultiTexture() != nullptr) ? 1 : 0;
  return Tex1(0, mxl, bilinear ? 1 : 0, bilinear ? 5 : 0, mtba, m_nLOD_L, m_nLOD_K);
}

// Returns the position after the packet, so that the next writer can carry on from there.
uint32_t* Material::FillStateDL(uint32_t* dl, uint32_t maxBytes) {
  DLPtr p(dl, maxBytes);
  p.OpenDirectGsPacket();
  p.AddAD(gs::ZBUF_1, GetZbuf());
  p.AddAD(gs::TEST_1, GetTest());
  p.AddAD(gs::COLCLAMP, 1);
  p.CloseDirectGsPacket();
  return p.Get();
}

uint32_t* Material::FillCommonDisplayListDL(uint32_t* dl, uint32_t maxBytes, bool bDirectMatColor) {
  DLPtr p(dl, maxBytes);
  p.OpenDirectGsPacket();
  p.AddAD(gs::ALPHA_1, GetAlpha());
  p.AddAD(gs::CLAMP_1, GetClamp());
  p.AddAD(gs::PABE, 0);
  p.AddAD(gs::TEX1_1, GetTex1());
  // Ends the GIF tag and the DIRECT but leaves the DMA tag open, so the two UNPACKs below travel
  // in the same transfer.
  p.CloseGifTag(true);
  p.CloseDirect();
  // The UNPACK code takes the last word of its quadword, after three VIF NOPs, so that its data
  // starts on a quadword boundary.
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 1, kOffsetSTAddress));
  p.AddVif4(FloatBits(m_OffsetST.x), FloatBits(m_OffsetST.y), 0, 0);
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 1, kColorAddress));
  // A channel of 128 is sent as 1.0 when scaled, or as 128.0 when bDirectMatColor is set.
  const float scale = bDirectMatColor ? 1.0f : 1.0f / 128.0f;
  p.AddVif4(FloatBits(m_color.r * scale), FloatBits(m_color.g * scale),
            FloatBits(m_color.b * scale), FloatBits(m_color.a * scale));
  p.CloseDmaTag();
  return p.Get();
}

void Material::RebuildDL() {
  if (m_lpDLBuffer == nullptr) return;
  // Must come before GetCurrentBuffer, so that the copy below and the later call use the same
  // page.
  m_lpDLBuffer->NextPage();
  ScratchPad* spr = GetSPR();
  spr->Open();
  const uint32_t limit = m_lpDLBuffer->GetPageBytes();
  uint32_t* start = spr->GetCurrentPtr();
  // Bytes left of the page, counted from the start of this list. A full page gives 0 instead of
  // wrapping round to a huge unsigned value.
  auto room = [&](uint32_t* at) {
    const auto used = static_cast<uint32_t>(reinterpret_cast<std::byte*>(at) -
                                            reinterpret_cast<std::byte*>(start));
    return used < limit ? limit - used : 0u;
  };
  uint32_t* at = FillStateDL(start, limit);
  if (m_nStatus & kStatusMipMap) {
    // Mip base pointers of a plain texture's image (a multi-texture sets
    // its levels through MTBA instead).
    Texture* plain = m_lpTexture != nullptr ? m_lpTexture->GetTexture() : nullptr;
    TextureImage* image = plain != nullptr ? plain->GetTextureImage(0) : nullptr;
    // FillMipTbpDL is passed no size limit, so the five quadwords are checked for here.
    if (image != nullptr && room(at) >= 5 * 16) at = image->FillMipTbpDL(at, 0);
  }
  at = FillCommonDisplayListDL(at, room(at), DirectMatColor());
  DLPtr p(at, room(at));
  // RET sends the DMA back to the list that called this one.
  p.OpenDmaTag(reg::kRet);
  spr->SetCurrentPtr(p.Get());
  spr->CopyTo(m_lpDLBuffer->GetCurrentBuffer(), limit);
}

void Material::FillDisplayList() {
  if (m_lpDLBuffer == nullptr) return;
  // Changed settings reach the list only when this flag is set; otherwise the earlier list is
  // called again.
  if (m_bModifiedDL) {
    m_bModifiedDL = 0;
    RebuildDL();
  }
  GetDL()->AppendCall(m_lpDLBuffer->GetCurrentBuffer());
  if (m_lpTexture != nullptr) m_lpTexture->FillDisplayList(nullptr);
}

// ---- IndirectMaterial ----

IndirectMaterial* IndirectMaterial::Create() { return new IndirectMaterial(); }

bool IndirectMaterial::Destroy(IndirectMaterial* material) {
  delete material;
  return true;
}

// Asks for 136 words, 16 more than a plain material, as its list can take the shadow form.
IndirectMaterial::IndirectMaterial()
    : Material(136), m_bEnableShadow(0), m_nShadowMode(SHADOWMODE_FLAT) {}

uint32_t* IndirectMaterial::FillStateDL(uint32_t* dl, uint32_t maxBytes) {
  if (!m_bEnableShadow) return Material::FillStateDL(dl, maxBytes);
  DLPtr p(dl, maxBytes);
  p.OpenDirectGsPacket();
  if (m_nShadowMode == SHADOWMODE_VOLUME) {
    p.AddAD(gs::ZBUF_1, ZbufWithMask(1));
    p.AddAD(gs::TEST_1, 0x51001);
    // Turns colour clamping off, so values wrap round and later subtractions can undo additions
    // exactly.
    p.AddAD(gs::COLCLAMP, 0);
    p.CloseGifTag(true);
    p.CloseDirect();
    // Front faces add, back faces subtract; the programs read both from
    // 0x3F9-0x3FA and leave the canonical matrix at 0x3FB alone.
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 2, kShadowAlphaAddress));
    // These two quadwords are the data of the UNPACK above and go to VU1 memory, not to the GS, so
    // they come after the GIF packet is closed.
    p.AddAD(gs::ALPHA_1, reg::Alpha(0, 2, 2, 1, m_color.a));
    p.AddAD(gs::ALPHA_1, reg::Alpha(2, 0, 2, 1, m_color.a));
  } else {
    p.AddAD(gs::ZBUF_1, ZbufWithMask(0));
    p.AddAD(gs::TEST_1, 0x70000);
    p.AddAD(gs::COLCLAMP, 1);
    p.AddAD(gs::ALPHA_1, reg::Alpha(0, 1, 2, 1, m_color.a));
    p.CloseGifTag(true);
    p.CloseDirect();
  }
  p.CloseDmaTag();
  return p.Get();
}

// ---- MaterialStage ----

MaterialStage* MaterialStage::Create() { return new MaterialStage(); }

// Unlike Material::Destroy, reports false for null.
bool MaterialStage::Destroy(MaterialStage* stage) {
  if (stage == nullptr) return false;
  delete stage;
  return true;
}

MaterialStage::MaterialStage()
    : m_nStageNo(0),
      m_nCommandTail(0),
      m_commandSequence(),
      m_bUpdateDLRequest(1),
      m_nDLWordSize(64),
      m_lpDLBuffer(DLBuffer::Create(64, 2)),
      m_nNumTMemPage(0) {}

MaterialStage::~MaterialStage() { DLBuffer::Destroy(m_lpDLBuffer); }

// Requests a rebuild and, for a texture command, records how many cache pages the stage needs. An
// image that is not in texture cache memory counts as 0 pages.
void MaterialStage::NoteCommand(const Command& command) {
  m_bUpdateDLRequest = 1;
  if (command.m_gsRegAddress == GSRA_TEX0_1) {
    const TextureImage* image = command.m_lpTextureImage;
    m_nNumTMemPage = (image != nullptr && image->IsTMem()) ? image->GetNumTexPage() : 0;
  }
}

bool MaterialStage::AppendCommand(const Command& command) {
  if (m_nCommandTail >= kMaxCommand) return false;
  m_commandSequence[m_nCommandTail++] = command;
  NoteCommand(command);
  return true;
}

// Accepts slots past the tail as well, and these take effect because the fill loop visits the
// whole array. The tail does not move.
bool MaterialStage::ModifyCommand(uint32_t i, const Command& command) {
  if (i >= kMaxCommand) return false;
  m_commandSequence[i] = command;
  NoteCommand(command);
  return true;
}

// Empties the slot in place without shifting the others, so their indices stay valid.
bool MaterialStage::DeleteCommand(uint32_t i) {
  if (i >= kMaxCommand) return false;
  Command& c = m_commandSequence[i];
  c.m_gsRegAddress = GSRA_NONE;
  c.m_gsCommand = 0xFFFFFFFFFFFFFFFFull;
  c.m_tcc = 1;
  c.m_tfx = 0;
  c.m_lpTextureImage = nullptr;
  c.m_lpPaletteImage = nullptr;
  return true;
}

// Sends the images of the first texture command only, and returns false when there is none. The
// page matters just for stages that use cache pages.
bool MaterialStage::TransferTextureImage(uint16_t page) {
  for (const Command& c : m_commandSequence) {
    if (c.m_gsRegAddress != GSRA_TEX0_1) continue;
    const uint16_t at = m_nNumTMemPage == 0 ? 0 : page;
    if (c.m_lpPaletteImage != nullptr) c.m_lpPaletteImage->FillDisplayList(nullptr, at);
    if (c.m_lpTextureImage != nullptr) c.m_lpTextureImage->FillDisplayList(nullptr, at);
    return true;
  }
  return false;
}

uint32_t* MaterialStage::PackTEX0_1(uint32_t* dl, TextureImage* texture, TextureImage* palette,
                                    uint8_t tcc, uint8_t tfx, uint16_t page) const {
  // Returning dl unchanged tells the caller that no register was written and nothing is to be
  // counted.
  if (texture == nullptr) return dl;
  if (m_nNumTMemPage == 0 || texture->GetFBTextureImage() != nullptr) page = 0;
  const GSMIPINFO& t = texture->GetGSHeapInfo().m_gsMipInfo[0];
  uint64_t cbp = 0, cpsm = 0, cld = 0;
  if (palette != nullptr) {
    cbp = palette->GetPageAddress(page) / 64;
    cpsm = palette->GetGSHeapInfo().m_gsMipInfo[0].m_psm;
    cld = 1;
  }
  DLPtr p(dl);
  // The GS takes base addresses and buffer width in units of 64, so a width of 256 becomes 4. With
  // a palette, cld is 1 and the colour table is loaded along with this register.
  p.AddAD(gs::TEX0_1, reg::Tex0(texture->GetPageAddress(page) / 64, t.m_nGSWidth / 64, t.m_psm,
                                t.m_tw, t.m_th, tcc, tfx, cbp, cpsm, 0, 0, cld));
  return p.Get();
}

// Rebuilds the stage's own list if requested, then writes one CALL quadword to dl and returns the
// position after it. It leaves m_bUpdateDLRequest set; CascadeMaterial::FillDisplayList clears it.
uint32_t* MaterialStage::FillDisplayList(uint32_t* dl, uint16_t page) {
  if (m_lpDLBuffer == nullptr || dl == nullptr) return dl;
  if (m_bUpdateDLRequest) {
    m_lpDLBuffer->NextPage();
    ScratchPad* spr = GetSPR();
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), m_lpDLBuffer->GetPageBytes());
    const uint32_t area = aCommandTagAddress[m_nStageNo < kMaxStage ? m_nStageNo : 0];
    p.OpenDmaTag(reg::kRet);
    p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
    // The UNPACK sits in the last word of a quadword; its NUM is closed
    // from the quadwords written after it.
    p.AddVif4(0, 0, 0, 0);
    // Remembers the UNPACK word and the GIF tag, both filled in after the loop, when the number of
    // registers is known.
    uint32_t* unpack = p.Get() - 1;
    uint32_t* gifTag = p.Get();
    p.AddQword(0, reg::kGifAd);
    uint32_t nloop = 0;
    for (const Command& c : m_commandSequence) {
      switch (c.m_gsRegAddress) {
        case GSRA_ZBUF_1: case GSRA_TEST_1: case GSRA_COLCLAMP: case GSRA_ALPHA_1:
        case GSRA_TEXA: case GSRA_PRMODECONT: case GSRA_PRMODE:
          p.AddAD(static_cast<uint8_t>(c.m_gsRegAddress), c.m_gsCommand);
          ++nloop;
          break;
        case GSRA_TEX0_1: {
          uint32_t* before = p.Get();
          uint32_t* after = PackTEX0_1(before, c.m_lpTextureImage, c.m_lpPaletteImage, c.m_tcc,
                                       c.m_tfx, page);
          if (after != before) {
            p.Set(after);
            ++nloop;
          }
          break;
        }
        default: break;
      }
    }
    if (!p.Overflowed()) {
      // Three registers give NLOOP 3 and an UNPACK of 4 quadwords, the GIF tag being the extra
      // one.
      const uint64_t lo = reg::GifTagLo(nloop, 1, 0, 0, reg::kPacked, 1);
      std::memcpy(gifTag, &lo, 8);
      *unpack = reg::Vif(reg::kVifUnpackV4_32, 1 + nloop, area);
    }
    p.CloseDmaTag();
    spr->SetCurrentPtr(p.Get());
    spr->CopyTo(m_lpDLBuffer->GetCurrentBuffer(), m_lpDLBuffer->GetPageBytes());
  }
  DLPtr p(dl);
  p.AddQword(reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(m_lpDLBuffer->GetCurrentBuffer())),
             0);
  return p.Get();
}

// ---- CascadeMaterial ----

CascadeMaterial* CascadeMaterial::Create() { return new CascadeMaterial(); }

bool CascadeMaterial::Destroy(CascadeMaterial* material) {
  if (material != nullptr) {
    DLBuffer::Destroy(material->m_lpCascadeDLBuffer);
    // The destructor run by the delete below destroys this member as well, and must not see the
    // freed pointer.
    material->m_lpCascadeDLBuffer = nullptr;
  }
  delete material;
  return true;
}

CascadeMaterial::CascadeMaterial()
    : Material(120),
      m_lpMaterialStages(),
      m_bModifiedCascadeDL(1),
      m_lpCascadeDLBuffer(DLBuffer::Create(120, 2)) {}

CascadeMaterial::~CascadeMaterial() { DLBuffer::Destroy(m_lpCascadeDLBuffer); }

// The stage is not owned: the destructor leaves it alone, so it must outlive its use here. A null
// stage is ignored and does not clear the slot. The stage takes the slot number, which selects its
// VU1 area.
void CascadeMaterial::SetMaterialStage(uint32_t i, MaterialStage* stage) {
  if (i >= MaterialStage::kMaxStage || stage == nullptr) return;
  m_lpMaterialStages[i] = stage;
  stage->m_nStageNo = i;
  m_bModifiedCascadeDL = 1;
}

// Hands out cache pages in slot order. With a cache of 4 pages and stages needing 2, 3 and 1, the
// first starts at 0, the second would end at 5 and gets 0, and the third gets 2. An empty slot
// yields 0.
uint16_t CascadeMaterial::GetStagePage(uint32_t i) const {
  uint16_t p = 0;
  const uint16_t cache = TextureImage::GetNumTMemPage();
  for (uint32_t s = 0; s < MaterialStage::kMaxStage; ++s) {
    const MaterialStage* stage = m_lpMaterialStages[s];
    if (stage == nullptr) continue;
    // A stage whose images would run past the cache shares page 0 instead.
    const uint16_t at = (p + stage->m_nNumTMemPage <= cache) ? p : 0;
    if (s == i) return at;
    if (at == p) p = static_cast<uint16_t>(p + stage->m_nNumTMemPage);
  }
  return 0;
}

void CascadeMaterial::FillDisplayList() {
  Material::FillDisplayList();
  if (m_lpCascadeDLBuffer == nullptr) return;
  bool stageUpdate = false;
  for (uint32_t s = 0; s < MaterialStage::kMaxStage; ++s) {
    MaterialStage* stage = m_lpMaterialStages[s];
    if (stage == nullptr) continue;
    // Images are sent on each call, even when the lists are reused.
    stage->TransferTextureImage(GetStagePage(s));
    if (stage->m_bUpdateDLRequest) stageUpdate = true;
  }
  // One changed stage rewrites the whole cascade list, because a rebuilt stage moves to another
  // page and the CALL holding its address must follow.
  if (m_bModifiedCascadeDL || stageUpdate) {
    m_bModifiedCascadeDL = 0;
    m_lpCascadeDLBuffer->NextPage();
    DLPtr p(m_lpCascadeDLBuffer->GetCurrentBuffer(), m_lpCascadeDLBuffer->GetPageBytes());
    p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
    p.CloseDmaTag();
    for (uint32_t s = 0; s < MaterialStage::kMaxStage; ++s) {
      MaterialStage* stage = m_lpMaterialStages[s];
      if (stage == nullptr) {
        // An empty slot still gets a packet that writes nothing, replacing the commands an earlier
        // material may have left in that area.
        p.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0),
                     reg::Vif(reg::kVifUnpackV4_32, 1, MaterialStage::aCommandTagAddress[s]));
        p.AddQword(kEmptyGifTagLo, kEmptyGifTagHi);
        p.CloseDmaTag();
      } else {
        p.Set(stage->FillDisplayList(p.Get(), GetStagePage(s)));
        // Cleared only after the stage has used it to rebuild its list.
        stage->m_bUpdateDLRequest = 0;
      }
    }
    p.OpenDmaTag(reg::kRet);
  }
  GetDL()->AppendCall(m_lpCascadeDLBuffer->GetCurrentBuffer());
}

/*
 * Builds the small GS packets that select a texture, or up to four image and palette pairs, and
 * chains them into a display list. A draw goes through FillDisplayList: the images append their
 * uploads first, a raised m_bUpdateRequest makes UpdateDL rebuild the packet, and CallPacket then
 * appends a DMA CALL to the current page. The setters only swap pointers and raise the request, so
 * several changes before a draw cost one rebuild. MultiTexture follows the same path, but
 * AssignPages first decides which cache page each pair uses, and uploads and TEX0_1 values both
 * rely on that layout.
 */
#include "texture.h"

#include <cstdio>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"
#include "textureimage.h"

namespace reg = platform::gs::reg;

uint16_t Texture::m_nTransTMemPage = 0;
uint16_t Texture::m_nTransPalTMemPage = 0;

Texture* Texture::Create(TextureImage* texture, TextureImage* palette) {
  return new Texture(texture, palette);
}

bool Texture::Destroy(Texture* texture) {
  delete texture;
  return true;
}

void Texture::Init() {
  m_nTransTMemPage = 0;
  m_nTransPalTMemPage = 0;
}

// m_bUpdateRequest starts at 1 because the packet pages are still unwritten: the first draw has to
// build one before calling it. A zero m_tw or m_th means the image's own size.
Texture::Texture(TextureImage* texture, TextureImage* palette)
    : m_bMultiTexture(0),
      m_tw(0),
      m_th(0),
      m_tcc(1),
      m_tfx(0),
      m_ta0(0),
      m_ta1(0x80),
      m_lpTextureImage(texture),
      m_lpPaletteImage(palette),
      m_nDLSize(32),
      m_bUpdateRequest(1),
      m_lpDLBuffer(DLBuffer::Create(32, 2)) {}

Texture::Texture(uint32_t dlWords)
    : m_bMultiTexture(0),
      m_tw(0),
      m_th(0),
      m_tcc(1),
      m_tfx(0),
      m_ta0(0),
      m_ta1(0x80),
      m_lpTextureImage(nullptr),
      m_lpPaletteImage(nullptr),
      m_nDLSize(dlWords),
      m_bUpdateRequest(1),
      m_lpDLBuffer(DLBuffer::Create(dlWords, 2)) {}

// Only the packet buffer is released; the images stay with whoever created them.
Texture::~Texture() { DLBuffer::Destroy(m_lpDLBuffer); }

// Hands back the old image without touching any reference count, so the caller decides whether to
// destroy it.
TextureImage* Texture::SetTextureImage(TextureImage* image) {
  TextureImage* old = m_lpTextureImage;
  m_lpTextureImage = image;
  m_bUpdateRequest = 1;
  return old;
}

TextureImage* Texture::SetPaletteImage(TextureImage* image) {
  TextureImage* old = m_lpPaletteImage;
  m_lpPaletteImage = image;
  m_bUpdateRequest = 1;
  return old;
}

// Image addresses count GS words while TEX0 counts blocks of 64 words, so word address 0x8000
// becomes block 512. The buffer width is likewise in units of 64 pixels.
uint64_t Texture::MakeTex0(const TextureImage* texture, uint32_t texAddress,
                           const TextureImage* palette, uint32_t palAddress) const {
  if (texture == nullptr) return 0;
  const GSMIPINFO& t = texture->GetGSHeapInfo().m_gsMipInfo[0];
  const uint64_t tw = m_tw ? m_tw : t.m_tw;
  const uint64_t th = m_th ? m_th : t.m_th;
  uint64_t cbp = 0, cpsm = 0, cld = 0;
  if (palette != nullptr) {
    cbp = palAddress / 64;
    cpsm = palette->GetGSHeapInfo().m_gsMipInfo[0].m_psm;
    // CLD 1 makes the GS load its colour table when TEX0 is written; without a palette CLD stays 0
    // and the loaded table is left alone.
    cld = 1;
  }
  return reg::Tex0(texAddress / 64, t.m_nGSWidth / 64, t.m_psm, tw, th, m_tcc, m_tfx, cbp, cpsm,
                   0, 0, cld);
}

uint64_t Texture::GetTex0() const {
  return MakeTex0(m_lpTextureImage,
                  m_lpTextureImage != nullptr ? m_lpTextureImage->GetTexAddress() : 0,
                  m_lpPaletteImage,
                  m_lpPaletteImage != nullptr ? m_lpPaletteImage->GetTexAddress() : 0);
}

// The middle 1 is AEM: black texels of 24-bit modes, and of 16-bit modes with a clear alpha bit,
// become fully transparent instead of taking TA0.
uint64_t Texture::GetTexa() const { return reg::Texa(m_ta0, 1, m_ta1); }

void Texture::UpdateDL() {
  if (m_lpTextureImage == nullptr || m_lpDLBuffer == nullptr) return;
  // Flip first: the DMA may still be reading the page an earlier CALL points to, so the new packet
  // goes into the other one.
  m_lpDLBuffer->NextPage();
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDirectGsPacket();
  p.AddAD(platform::gs::TEXA, GetTexa());
  p.AddAD(platform::gs::TEX0_1, GetTex0());
  p.CloseDirectGsPacket();
  p.OpenDmaTag(reg::kRet);
  spr->SetCurrentPtr(p.Get());
  spr->CopyTo(m_lpDLBuffer->GetCurrentBuffer(), m_lpDLBuffer->GetPageBytes());
}

uint32_t* Texture::CallPacket(uint32_t* dl) {
  // Reads the current page, so a pending UpdateDL must have run before this; both callers have
  // also ruled out a null buffer.
  unsigned int* fragment = m_lpDLBuffer->GetCurrentBuffer();
  if (dl == nullptr) {
    GetDL()->AppendCall(fragment);
    return nullptr;
  }
  DLPtr p(dl);
  p.AddQword(reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(fragment)), 0);
  return p.Get();
}

uint32_t* Texture::FillDisplayList(uint32_t* dl) {
  // Without its image there is nothing to select: a call of a page never
  // written, or a zero tag (which would end the whole chain), is never
  // emitted.
  if (m_lpTextureImage == nullptr || m_lpDLBuffer == nullptr) return dl;
  // Uploads go ahead of the packet in the chain, because its TEX0 write loads the colour table
  // from GS memory and the palette must be there by then.
  if (m_lpPaletteImage != nullptr) dl = m_lpPaletteImage->FillDisplayList(dl, 0);
  dl = m_lpTextureImage->FillDisplayList(dl, 0);
  if (m_bUpdateRequest) {
    m_bUpdateRequest = 0;
    UpdateDL();
  }
  return CallPacket(dl);
}

// ---- MultiTexture ----

uint16_t MultiTexture::m_nTex0_1UnpackAddress = 0x324;

MultiTexture* MultiTexture::Create(uint32_t n) {
  if (n > kMaxEntry) {
    std::fprintf(stderr, "multi-texture of %u pairs: at most %u\n", n, kMaxEntry);
    return nullptr;
  }
  return new MultiTexture(n);
}

bool MultiTexture::Destroy(MultiTexture* texture) {
  delete texture;
  return true;
}

void MultiTexture::Init() { m_nTex0_1UnpackAddress = 0x324; }

// n is fixed for life. The setters accept all four entries, but with n = 2 an image stored at
// entry 3 is neither uploaded nor unpacked.
MultiTexture::MultiTexture(uint32_t n)
    : Texture(48), m_lpArrayTextureImage(), m_lpArrayPaletteImage(), m_nNumEntriedTI(n) {
  m_bMultiTexture = 1;
}

TextureImage* MultiTexture::SetTextureImage(uint32_t i, TextureImage* image) {
  if (i >= kMaxEntry) return nullptr;
  TextureImage* old = m_lpArrayTextureImage[i];
  m_lpArrayTextureImage[i] = image;
  // Pair 0 is mirrored in the base class, whose GetTex0 reads these single pointers.
  if (i == 0) m_lpTextureImage = image;
  m_bUpdateRequest = 1;
  return old;
}

TextureImage* MultiTexture::SetPaletteImage(uint32_t i, TextureImage* image) {
  if (i >= kMaxEntry) return nullptr;
  TextureImage* old = m_lpArrayPaletteImage[i];
  m_lpArrayPaletteImage[i] = image;
  if (i == 0) m_lpPaletteImage = image;
  m_bUpdateRequest = 1;
  return old;
}

// Derived afresh from the current images on each call, so uploads and TEX0 values agree. With a
// cache of 4 pages, textures of 2, 1 and 2 pages get pages 0, 2 and 0: the third would end at page
// 5, so it falls back without advancing the counter, and a following one-page texture still gets
// page 3.
void MultiTexture::AssignPages(uint16_t texPage[kMaxEntry], uint16_t palPage[kMaxEntry]) const {
  const uint16_t cache = TextureImage::GetNumTMemPage();
  uint16_t pt = 0, pp = 0;
  auto place = [cache](const TextureImage* image, uint16_t* next) -> uint16_t {
    if (image == nullptr || !image->IsTMem()) return 0;
    const uint16_t pages = image->GetNumTexPage();
    // Keep the pairs within the cache: one that would run past it shares
    // page 0 rather than reach pages the cache tables do not have.
    if (*next + pages > cache) return 0;
    const uint16_t at = *next;
    *next = static_cast<uint16_t>(*next + pages);
    return at;
  };
  for (uint32_t i = 0; i < kMaxEntry; ++i) {
    texPage[i] = 0;
    palPage[i] = 0;
  }
  for (uint32_t i = 0; i < m_nNumEntriedTI && i < kMaxEntry; ++i) {
    palPage[i] = place(m_lpArrayPaletteImage[i], &pp);
  }
  for (uint32_t i = 0; i < m_nNumEntriedTI && i < kMaxEntry; ++i) {
    texPage[i] = place(m_lpArrayTextureImage[i], &pt);
  }
}

// Page i depends on the sizes of the pairs before it, hence the full layout for one answer.
uint16_t MultiTexture::GetTexturePage(uint32_t i) const {
  uint16_t t[kMaxEntry], p[kMaxEntry];
  AssignPages(t, p);
  return i < kMaxEntry ? t[i] : 0;
}

uint16_t MultiTexture::GetPalettePage(uint32_t i) const {
  uint16_t t[kMaxEntry], p[kMaxEntry];
  AssignPages(t, p);
  return i < kMaxEntry ? p[i] : 0;
}

uint64_t MultiTexture::GetPairTex0(uint32_t i) const {
  if (i >= kMaxEntry || m_lpArrayTextureImage[i] == nullptr) return 0;
  uint16_t t[kMaxEntry], p[kMaxEntry];
  AssignPages(t, p);
  const TextureImage* tex = m_lpArrayTextureImage[i];
  const TextureImage* pal = m_lpArrayPaletteImage[i];
  return MakeTex0(tex, tex->GetPageAddress(t[i]), pal,
                  pal != nullptr ? pal->GetPageAddress(p[i]) : 0);
}

// Empty entries are skipped rather than stopping the draw, and the packet is called even when no
// pair has an image.
uint32_t* MultiTexture::FillDisplayList(uint32_t* dl) {
  if (m_lpDLBuffer == nullptr) return dl;
  uint16_t t[kMaxEntry], p[kMaxEntry];
  AssignPages(t, p);
  const uint32_t n = m_nNumEntriedTI < kMaxEntry ? m_nNumEntriedTI : kMaxEntry;
  for (uint32_t i = 0; i < n; ++i) {
    if (m_lpArrayPaletteImage[i] != nullptr) dl = m_lpArrayPaletteImage[i]->FillDisplayList(dl, p[i]);
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (m_lpArrayTextureImage[i] != nullptr) dl = m_lpArrayTextureImage[i]->FillDisplayList(dl, t[i]);
  }
  if (m_bUpdateRequest) {
    m_bUpdateRequest = 0;
    UpdateDL();
  }
  return CallPacket(dl);
}

void MultiTexture::UpdateDL() {
  if (m_lpDLBuffer == nullptr) return;
  m_lpDLBuffer->NextPage();
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  // One RET piece: its data is the whole fragment.
  p.OpenDmaTag(reg::kRet);
  // FLUSH waits for the running VU1 program and its GIF transfers, so registers and VU1 memory
  // don't change under a draw in progress.
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(platform::gs::TEXA, GetTexa());
  if (m_lpArrayTextureImage[0] != nullptr) p.AddAD(platform::gs::TEX0_1, GetPairTex0(0));
  p.CloseGifTag(true);
  p.CloseDirect();
  const uint32_t n = m_nNumEntriedTI < kMaxEntry ? m_nNumEntriedTI : kMaxEntry;
  if (n > 0) {
    // NUM 0 would mean 256 quadwords: an empty multi-texture unpacks nothing.
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, n, m_nTex0_1UnpackAddress));
    // These quadwords are data for VU1 memory, not register writes: pair 3 lands at 0x327. A pair
    // without a texture image still fills its slot, with TEX0 value 0, so later pairs keep their
    // places.
    for (uint32_t i = 0; i < n; ++i) p.AddAD(platform::gs::TEX0_1, GetPairTex0(i));
  }
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  // Closed last because a RET tag sends its own data before returning to the caller, and that data
  // is everything since the tag.
  p.CloseDmaTag();
  spr->SetCurrentPtr(p.Get());
  spr->CopyTo(m_lpDLBuffer->GetCurrentBuffer(), m_lpDLBuffer->GetPageBytes());
}

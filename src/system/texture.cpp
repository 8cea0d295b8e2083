#include "texture.h"

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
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

Texture::~Texture() { DLBuffer::Destroy(m_lpDLBuffer); }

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

uint64_t Texture::GetTex0() const {
  if (m_lpTextureImage == nullptr) return 0;
  const GSMIPINFO& t = m_lpTextureImage->GetGSHeapInfo().m_gsMipInfo[0];
  const uint64_t tw = m_tw ? m_tw : t.m_tw;
  const uint64_t th = m_th ? m_th : t.m_th;
  uint64_t cbp = 0, cpsm = 0, cld = 0;
  if (m_lpPaletteImage != nullptr) {
    cbp = m_lpPaletteImage->GetTexAddress() / 64;
    cpsm = m_lpPaletteImage->GetGSHeapInfo().m_gsMipInfo[0].m_psm;
    cld = 1;
  }
  return reg::Tex0(m_lpTextureImage->GetTexAddress() / 64, t.m_nGSWidth / 64, t.m_psm, tw, th,
                   m_tcc, m_tfx, cbp, cpsm, 0, 0, cld);
}

uint64_t Texture::GetTexa() const { return reg::Texa(m_ta0, 1, m_ta1); }

void Texture::UpdateDL() {
  if (m_lpTextureImage == nullptr || m_lpDLBuffer == nullptr) return;
  m_lpDLBuffer->NextPage();
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(platform::gs::TEXA, GetTexa());
  p.AddAD(platform::gs::TEX0_1, GetTex0());
  p.CloseGifTag(true);
  p.CloseDirect();
  p.CloseDmaTag();
  p.OpenDmaTag(reg::kRet);
  spr->SetCurrentPtr(p.Get());
  spr->CopyTo(m_lpDLBuffer->GetCurrentBuffer(), m_lpDLBuffer->GetPageBytes());
}

uint32_t* Texture::FillDisplayList(uint32_t* dl) {
  // Without its image there is nothing to select: a call of a page never
  // written, or a zero tag (which would end the whole chain), is never
  // emitted.
  if (m_lpTextureImage == nullptr || m_lpDLBuffer == nullptr) return dl;
  if (m_lpPaletteImage != nullptr) dl = m_lpPaletteImage->FillDisplayList(dl, 0);
  dl = m_lpTextureImage->FillDisplayList(dl, 0);
  if (m_bUpdateRequest) {
    m_bUpdateRequest = 0;
    UpdateDL();
  }
  unsigned int* fragment = m_lpDLBuffer->GetCurrentBuffer();
  if (dl == nullptr) {
    GetDL()->AppendCall(fragment);
    return nullptr;
  }
  DLPtr p(dl);
  p.AddQword(reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(fragment)), 0);
  return p.Get();
}

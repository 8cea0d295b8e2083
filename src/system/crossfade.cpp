/*
 * Keeps a copy of a screen rectangle in main memory and draws it back, blended over the frame, one
 * horizontal band at a time. The constructor picks a band height that fits the texture area and
 * allocates one buffer for the header and pixels of each band. StoreImage fills that buffer from
 * the frame buffer and sets m_bStoreFlag; until then FillDisplayList adds nothing. FillDisplayList
 * builds its packet in the scratchpad, with an upload by reference and a textured strip per band,
 * then copies it to the list. The list points into the buffer, so the buffer must outlive the
 * transfer.
 */
#include "crossfade.h"

#include <cmath>
#include <cstring>

#include "calc.h"
#include "dlptr.h"
#include "graphsetting.h"
#include "mathlib.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "platform/gs/storeimage.h"
#include "scratchpad.h"
#include "textureimage.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

namespace {

constexpr uint32_t kPageWords = 0x800;
constexpr uint32_t kPageWidth = 64;

// A screen coordinate in 12.4 units, lowered by 8 as the chip's sample
// points ask, kept in the register's 16 bits. Out-of-range and non-finite
// values are clamped first.
uint64_t ToXy(float v) {
  float c = v;
  // The test is negated because NaN fails every comparison, so it too becomes 0 and the integer
  // conversion stays defined.
  if (!(c >= 0.0f)) c = 0.0f;
  if (c > 65535.0f) c = 65535.0f;
  return (static_cast<uint64_t>(static_cast<int32_t>(c)) - 8) & 0xFFFF;
}

void WaitPaths() {
  while (gs::SyncPath(0, 0) != 0) {
  }
}

}  // namespace

CrossFade::CrossFade(int x, int y, unsigned short nWidth, unsigned short nHeight,
                     unsigned char nPsm, unsigned int TexAddress, unsigned int nTexSize)
    : Fade(x, y, nWidth, nHeight),
      m_nPsm(nPsm),
      m_nDepth(4),
      m_nImageBufSize(0),
      m_lpImageBuf(nullptr),
      m_nTexWidth(0),
      m_nTexHeight(0),
      m_nTexSize(0),
      m_TexAddress(TexAddress),
      m_bStoreFlag(0),
      m_nCenterX(x + nWidth / 2),
      m_nCenterY(y + nHeight / 2),
      m_fAngle(0.0f),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f) {
  m_color = COLOR(128, 128, 128, 0);
  if (nTexSize > kMaxTexWords) nTexSize = kMaxTexWords;
  m_nDepth = (nPsm == reg::PSMCT16 || nPsm == reg::PSMCT16S) ? 2 : 4;
  // Rounds up to a multiple of 64: 100 gives 128, 640 stays 640. Above 1984 the mask drops the
  // high bits and the result is too small, which the next test rejects.
  m_nTexWidth = static_cast<unsigned short>((m_nWidth + 63) & 0x7C0);
  m_nTexSize = uint32_t{m_nWidth} * m_nHeight * m_nDepth;
  // Leaving here keeps m_nTexHeight 0 and m_lpImageBuf null, so storing and drawing do nothing,
  // and the divisions below never see a zero width.
  if (m_nWidth == 0 || m_nHeight == 0 || m_nTexWidth < m_nWidth) return;  // nothing to show

  // Rows by bytes, then cut to whole rows of pages: a 32-bit page is 64 x
  // 32 pixels, a 16-bit one 64 x 64, and the band's texture is m_nTexWidth
  // / 64 pages wide.
  const uint32_t rowsByBytes = nTexSize * 4 / (uint32_t{m_nTexWidth} * m_nDepth);
  const uint32_t pagesPerRow = m_nTexWidth / kPageWidth;
  const uint32_t pageHeight = m_nDepth == 2 ? 64 : 32;
  // For a 640-wide 32-bit picture and 0x1FFFC words: 204 rows fit by bytes, but 63 whole pages at
  // 10 per row make 6 page rows, so the band is 192 rows high.
  const uint32_t rowsByPages = (nTexSize / kPageWords) / pagesPerRow * pageHeight;
  uint32_t rows = rowsByBytes < rowsByPages ? rowsByBytes : rowsByPages;
  if (rows > 1024) rows = 1024;  // TH 10
  m_nTexHeight = static_cast<unsigned short>(rows);
  // The area holds less than one row of pages, so there are no bands and no buffer.
  if (m_nTexHeight == 0) return;

  uint32_t size = 0;
  for (unsigned int band = 0, n = GetNumBand(); band < n; ++band) {
    size += sizeof(FADESTOREIMAGEHEADER) + BandBytes(m_nWidth, BandRows(band), m_nDepth);
  }
  m_nImageBufSize = size;
  m_lpImageBuf = static_cast<unsigned char*>(HeapObject::operator new[]((size + 15) & ~15u));
  std::memset(m_lpImageBuf, 0, (size + 15) & ~15u);
}

CrossFade::~CrossFade() {
  // A sent list may still read the bands.
  WaitPaths();
  if (m_lpImageBuf != nullptr) HeapObject::operator delete[](m_lpImageBuf);
  m_lpImageBuf = nullptr;
}

// Rounds up so that a partial last band counts: 448 rows in bands of 192 make 3.
unsigned int CrossFade::GetNumBand() const {
  if (m_nTexHeight == 0) return 0;
  return (m_nHeight + m_nTexHeight - 1u) / m_nTexHeight;
}

// Full height for all but the last band, which gets the rest: of 448 rows, band 2 starts at 384
// and has 64. Past the end it is 0.
unsigned int CrossFade::BandRows(unsigned int band) const {
  const unsigned int start = band * m_nTexHeight;
  const unsigned int left = m_nHeight > start ? m_nHeight - start : 0;
  return left < m_nTexHeight ? left : m_nTexHeight;
}

// Padded to whole quadwords, the unit in which DMA and GIF tags count; the 32-byte header keeps
// the next band aligned as well.
uint32_t CrossFade::BandBytes(unsigned int width, unsigned int rows, unsigned int depth) {
  return (width * rows * depth + 15) & ~15u;
}

uint32_t CrossFade::BandOffset(unsigned int band) const {
  uint32_t off = 0;
  for (unsigned int i = 0; i < band; ++i) {
    off += sizeof(FADESTOREIMAGEHEADER) + BandBytes(m_nWidth, BandRows(i), m_nDepth);
  }
  return off;
}

void CrossFade::StoreImage(gs::DoubleBuffer* lpDb, int nId) {
  if (m_lpImageBuf == nullptr || lpDb == nullptr) return;
  // Earlier lists may still be drawing the picture or reading the old bands, so both must finish
  // before the buffer is overwritten.
  WaitPaths();
  const uint64_t dispfb = lpDb->disp[nId & 1].dispfb;
  const uint32_t fbp = static_cast<uint32_t>(gs::field::dispfb::FBP.Get(dispfb));
  const uint32_t fbw = static_cast<uint32_t>(gs::field::dispfb::FBW.Get(dispfb));
  uint32_t offset = 0;
  for (unsigned int band = 0, n = GetNumBand(); band < n; ++band) {
    const unsigned int rows = BandRows(band);
    const uint32_t bytes = BandBytes(m_nWidth, rows, m_nDepth);
    const uint32_t qwords = bytes / 16;
    FADESTOREIMAGEHEADER header{};
    // DIRECT sits in the last word so that its data starts on the next quadword; the extra 1
    // counts the GIF tag ahead of the pixels.
    header.VifCode[3] = reg::Vif(reg::kVifDirect, 0, qwords + 1);
    header.GifTag[0] = reg::GifTagLo(qwords, 1, 0, 0, reg::kImage, 0);
    header.GifTag[1] = 0;
    unsigned char* at = m_lpImageBuf + offset;
    std::memcpy(at, &header, sizeof header);
    gs::StoreImage si;
    // FBP counts 2048-word pages while the transfer base counts 64-word blocks, hence the factor
    // 32.
    gs::SetDefStoreImage(&si, fbp * 32, fbw, m_nPsm, static_cast<uint32_t>(m_x),
                         static_cast<uint32_t>(m_y) + band * m_nTexHeight, m_nWidth, rows);
    gs::ExecStoreImage(si, platform::Arena::Addr32(at + sizeof header));
    offset += sizeof header + bytes;
  }
  WaitPaths();
  gs::TheDma().SetTagTransfer(gs::Dma::kVif1, true);
  m_bStoreFlag = 1;
}

// Returns the list position after the packet, or lpDl unchanged when nothing was added.
unsigned int* CrossFade::FillDisplayList(unsigned int* lpDl, unsigned char alpha) {
  if (!m_bStoreFlag || m_lpImageBuf == nullptr) return lpDl;

  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  const gs::DrawEnv& draw0 = GraphSetting::GetDB()->draw0;
  p.OpenDirectGsPacket();
  // Keeps the depth buffer's address and format but masks writes, so the fade leaves stored depth
  // alone.
  p.AddAD(gs::ZBUF_1,
          reg::Zbuf(gs::field::zbuf::ZBP.Get(draw0.zbuf1), gs::field::zbuf::PSM.Get(draw0.zbuf1), 1));
  p.AddAD(gs::TEST_1, 0x30000);
  // Blends as (stored - frame) * alpha / 128 + frame: 0 leaves the new picture, 128 shows only the
  // stored one.
  p.AddAD(gs::ALPHA_1, reg::Alpha(0, 1, 2, 1, alpha));
  p.AddAD(gs::CLAMP_1, 5);
  p.CloseDirectGsPacket();

  float c = 1.0f, s = 0.0f;
  const float angle = AbsRot(m_fAngle);
  // Tiny or non-finite angles keep the identity rotation. Otherwise a full turn maps to 1024 table
  // steps, so a quarter turn gives index 256.
  if (std::isfinite(angle) && std::fabs(angle) >= 0.0001f) {
    const unsigned int index =
        static_cast<unsigned int>(angle * 1024.0f / 6.2831855f) & 0x3FF;
    c = LutCos(index);
    s = LutSin(index);
  }
  const float cx = static_cast<float>((m_nCenterX + m_OffsetX) * 16);
  const float cy = static_cast<float>(16 * m_nCenterY + m_OffsetY * 16);
  const float posX = static_cast<float>(m_nPosX * 16);
  const float posY = static_cast<float>(m_nPosY * 16);
  // The chip takes the texture base in 64-word blocks and the buffer width in units of 64 pixels.
  const uint64_t tbp = m_TexAddress / 64;
  const uint64_t tbw = m_nTexWidth / 64;

  uint32_t offset = 0;
  for (unsigned int band = 0, n = GetNumBand(); band < n; ++band) {
    const unsigned int rows = BandRows(band);
    const unsigned int start = band * m_nTexHeight;
    const uint32_t bytes = BandBytes(m_nWidth, rows, m_nDepth);
    // The upload of the band: the transfer set-up, then the stored header
    // and pixels sent in place.
    p.OpenDirectGsPacket();
    p.AddAD(gs::BITBLTBUF, reg::BitBltBuf(0, 0, 0, tbp, tbw, m_nPsm));
    p.AddAD(gs::TRXPOS, 0);
    p.AddAD(gs::TRXREG, reg::TrxReg(m_nWidth, rows));
    p.AddAD(gs::TRXDIR, 0);
    p.CloseDirectGsPacket();
    // REF sends the header and pixels from the image buffer, then the chain goes on with the tag
    // after this one. Only the address enters the list.
    p.AddQword(reg::DmaTag(sizeof(FADESTOREIMAGEHEADER) / 16 + bytes / 16, reg::kRef,
                           platform::Arena::Addr32(m_lpImageBuf + offset)),
               0);
    offset += sizeof(FADESTOREIMAGEHEADER) + bytes;

    // The band as a textured strip.
    p.OpenDmaTag(reg::kCnt);
    p.OpenDirect();
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    // The upload has just replaced the texels at the address the previous band used, so the chip's
    // texture cache must be flushed before sampling.
    p.AddAD(gs::TEXFLUSH, 0);
    p.AddAD(gs::TEX0_1, reg::Tex0(tbp, tbw, m_nPsm, 10, 10, 0, 0, 0, 0, 0, 0, 0));
    // No end of packet yet, because the strip's GIF tag follows in the same DIRECT;
    // CloseDirectGsPacket ends it.
    p.CloseGifTag(false);
    p.OpenGifTag(3, reg::kPacked, 1, 0x154,
                 reg::kGifRgbaq | (reg::kGifUv << 4) | (reg::kGifXyz2 << 8));
    const float xs[2] = {static_cast<float>((m_OffsetX + m_x) * 16),
                         static_cast<float>((m_OffsetX + m_x + m_nWidth) * 16)};
    // The bottom edge reaches 8 units, half a pixel, into the next band: with no offset, 192 rows
    // end at 3080 while the next band starts at 3072.
    const float ys[2] = {
        static_cast<float>((m_OffsetY + m_y + static_cast<int>(start)) * 16),
        static_cast<float>((m_OffsetY + m_y + static_cast<int>(start + rows)) * 16 + 8)};
    const uint64_t us[2] = {0, uint64_t{m_nWidth} * 16};
    const uint64_t vs[2] = {0, uint64_t{rows} * 16};
    // Bit 0 picks left or right and bit 1 top or bottom, giving the zigzag order a strip needs.
    for (int corner = 0; corner < 4; ++corner) {
      const int ix = corner & 1, iy = corner >> 1;
      const float dx = (xs[ix] - cx) * m_fScaleX;
      // Dividing by the aspect ratio before rotating and multiplying after it keeps the picture
      // from shearing on non-square pixels; without rotation the two cancel.
      const float dy = (ys[iy] - cy) * m_fScaleY / m_fAspectRatio;
      const float vx = posX + cx + dx * c - dy * s;
      const float vy = posY + cy + m_fAspectRatio * (dx * s + dy * c);
      p.AddQword(uint64_t{m_color.r} | (uint64_t{m_color.g} << 32),
                 uint64_t{m_color.b} | (uint64_t{0x80} << 32));
      p.AddQword(reg::Field(us[ix], 0, 14) | (reg::Field(vs[iy], 0, 14) << 32), 0);
      p.AddQword(ToXy(vx) | (ToXy(vy) << 32), 0);
    }
    p.CloseDirectGsPacket();
  }
  // The bands went through the texture cache's memory: every cached image
  // must upload again.
  TextureImage::InvalidateTMem();
  // On overflow or lack of room the caller's position stays put, so no partial packet becomes part
  // of the list.
  if (p.Overflowed()) return lpDl;
  spr->SetCurrentPtr(p.Get());
  const uint32_t packet = spr->GetPacketBytes();
  if (!spr->CopyTo(lpDl, RoomAt(lpDl))) return lpDl;
  return lpDl + packet / 4;
}

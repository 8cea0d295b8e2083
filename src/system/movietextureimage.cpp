/*
 * Plays a movie into a texture in three stages. SetMovie checks and attaches the data, and
 * PlayMovie zeroes m_nFrame, which makes the next decode build and start the input chain. Once per
 * frame ExecMovie reaches UpdateMovie, which decodes into m_lpRgb32 and copies the result,
 * macroblock by macroblock, into the next page of m_lpDLBuffer. FillDisplayList then emits
 * transfer settings and references to that page's fragments, so a page must stay unchanged until
 * the hardware has read it.
 */
#include "movietextureimage.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "platform/arena.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "platform/movie/ipu.h"
#include "scratchpad.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

namespace {

constexpr uint32_t kMBBytes = sizeof(MOVIEMB);
// The largest multiple of 16 whose quadword count still fits a DMA tag's 16 bits: 0xFFFF0 / 16 =
// 0xFFFF.
constexpr uint32_t kMaxFeedPiece = 0xFFFF0;
constexpr uint32_t kHeaderBytes = 16;

uint16_t RoundUp16(uint16_t v) { return static_cast<uint16_t>((uint32_t{v} + 15) & 0xFFF0u); }

// Bytes an append may take at dl: what is left of the display list's half
// when dl lies in it, else no limit (a caller's own buffer).
uint32_t RoomAt(const uint32_t* dl) {
  DisplayList* list = GetDL();
  if (list == nullptr) return 0xFFFFFFFFu;
  const auto* start = reinterpret_cast<const std::byte*>(list->GetStartPtr());
  const auto* cur = reinterpret_cast<const std::byte*>(list->GetCurrentPtr());
  const auto* p = reinterpret_cast<const std::byte*>(dl);
  if (p < start || p >= start + DisplayList::kHalfBytes) return 0xFFFFFFFFu;
  if (p < cur) return 0;
  const auto ahead = static_cast<uint32_t>(p - cur);
  // The gap between the list's position and dl is taken off: with 4096 bytes of room and dl 1024
  // bytes ahead, 3072 remain.
  return ahead >= list->GetRoom() ? 0 : list->GetRoom() - ahead;
}

}  // namespace

MovieTextureImage* MovieTextureImage::Create(uint16_t nWidth, uint16_t nHeight, bool bTMem) {
  auto* image = new MovieTextureImage(nWidth, nHeight, bTMem);
  image->m_nRefCount = 1;
  InsertList(image);
  return image;
}

bool MovieTextureImage::Destroy(TextureImage* image) { return TextureImage::Destroy(image); }

void MovieTextureImage::Init() {
  platform::Ipu& ipu = platform::TheIpu();
  while (ipu.Busy()) {
  }
  ipu.WriteCtrl(platform::Ipu::kCtrlReset);
  ipu.Command(0);
  while (ipu.Busy()) {
  }
}

void MovieTextureImage::ExecMovie() {
  for (TextureImageList& root : s_rootTextureImageList) {
    for (TextureImageList* n = root.m_lpNext; n != &root;) {
      TextureImageList* next = n->m_lpNext;
      if (n->m_lpTextureImage != nullptr && n->m_lpTextureImage->GetMovieTextureImage() != nullptr) {
        static_cast<MovieTextureImage*>(n->m_lpTextureImage)->UpdateMovie();
      }
      n = next;
    }
  }
}

MovieTextureImage::MovieTextureImage(uint16_t nWidth, uint16_t nHeight, bool bTMem)
    : TextureImage(RoundUp16(nWidth), RoundUp16(nHeight), reg::PSMCT32, bTMem, -1, 0, 0),
      m_MovieTIH(),
      m_lpBs(nullptr),
      m_nBsSize(0),
      m_nFrame(0),
      m_nFrameNum(0),
      m_fFrame(0.0f),
      m_fFrameRate(0.5f),
      m_lpToIpuDl(nullptr),
      m_nMovieStatus(STOP),
      m_nMovieWidth(RoundUp16(nWidth)),
      m_nMovieHeight(RoundUp16(nHeight)),
      m_nMaxMBX(RoundUp16(nWidth) / 16),
      m_nMaxMBY(RoundUp16(nHeight) / 16),
      m_nMBX(0),
      m_nMBY(0),
      m_lpRgb32(nullptr),
      m_lpDLBuffer(nullptr),
      m_bRepeat(0),
      m_nFeedBytes(0) {
  std::memset(&m_MovieTIH, 0, sizeof m_MovieTIH);
  m_lpTIH = &m_MovieTIH;
  const uint32_t numMB = static_cast<uint32_t>(m_nMaxMBX * m_nMaxMBY);
  const std::size_t rgbBytes = (std::size_t{numMB} + 1) * platform::Ipu::kMacroblockBytes;
  m_lpRgb32 = static_cast<uint8_t*>(HeapObject::operator new[](rgbBytes));
  std::memset(m_lpRgb32, 0, rgbBytes);
  m_lpToIpuDl = static_cast<uint32_t*>(HeapObject::operator new[](kToIpuDlBytes));
  std::memset(m_lpToIpuDl, 0, kToIpuDlBytes);
  // In 32-bit words, two fragments more than the largest picture: 320 x 240 gives 300 macroblocks,
  // so 302 * 1056 / 4 = 79728 words.
  m_lpDLBuffer = DLBuffer::Create((numMB * kMBBytes + 2 * kMBBytes) / 4, 2);
  // The fragments' tags are fixed; only their pixels change per picture.
  for (unsigned short page = 0; page < 2; ++page) {
    auto* base = reinterpret_cast<uint8_t*>(m_lpDLBuffer->GetBuffer(page));
    for (uint32_t i = 0; i < numMB; ++i) {
      MOVIEMB mb{};
      // DIRECT data must start on a quadword boundary, so the code sits in the last word, behind
      // three zero words that act as NOPs. The count 65 is the GIF tag plus 1024 / 16 pixel
      // quadwords.
      mb.VifCode[3] = reg::Vif(reg::kVifDirect, 0, 65);
      mb.GifTag[0] = reg::GifTagLo(64, 1, 0, 0, reg::kImage, 0);
      std::memcpy(base + std::size_t{i} * kMBBytes, &mb, kMBBytes);
    }
  }
}

MovieTextureImage::~MovieTextureImage() {
  platform::Ipu& ipu = platform::TheIpu();
  // Input transfers read m_lpToIpuDl and drawing reads the fragments by reference, so both must
  // end before the buffers are freed.
  ipu.StopDma();
  while (gs::SyncPath(0, 0) != 0) {
  }
  DLBuffer::Destroy(m_lpDLBuffer);
  m_lpDLBuffer = nullptr;
  HeapObject::operator delete[](m_lpRgb32);
  HeapObject::operator delete[](m_lpToIpuDl);
  m_lpTIH = nullptr;
}

void MovieTextureImage::SetFrameRate(float fRate) {
  // The negated test also turns NaN into 0; fRate < 0 would let it through.
  if (!(fRate >= 0.0f)) fRate = 0.0f;
  if (fRate > 60.0f) fRate = 60.0f;
  m_fFrameRate = fRate;
}

bool MovieTextureImage::SetMovie(const void* lpBs, uint32_t nBsSize) {
  ResetMovie();
  // The feed is read in whole quadwords, so the start must be aligned and the arena must hold the
  // size rounded up: 1000 bytes need 1008.
  if (lpBs == nullptr || nBsSize < kHeaderBytes ||
      (reinterpret_cast<std::uintptr_t>(lpBs) & 15) != 0 ||
      !platform::Arena::Contains(lpBs, (std::size_t{nBsSize} + 15) & ~std::size_t{15})) {
    return false;
  }
  const auto* b = static_cast<const uint8_t*>(lpBs);
  uint16_t w = 0, h = 0;
  uint32_t n = 0;
  std::memcpy(&w, b + 8, 2);
  std::memcpy(&h, b + 10, 2);
  std::memcpy(&n, b + 12, 4);
  if (w == 0 || h == 0 || (w & 15) != 0 || (h & 15) != 0 || w / 16 > m_nMaxMBX ||
      h / 16 > m_nMaxMBY || n == 0) {
    return false;
  }
  // The feed chain must fit one scratchpad page and its own buffer.
  const uint32_t stream = nBsSize - kHeaderBytes;
  // Rounded up: a stream of 2,000,000 bytes takes 2 pieces, and with the closing END tag 3 * 16 =
  // 48 bytes of chain.
  const uint32_t pieces = (stream + kMaxFeedPiece - 1) / kMaxFeedPiece;
  const uint32_t chainBytes = (pieces + 1) * 16;
  if (chainBytes > ScratchPad::kPageBytes || chainBytes > kToIpuDlBytes) return false;

  m_lpBs = b;
  m_nBsSize = nBsSize;
  m_fFrame = 0.0f;
  m_nMovieWidth = w;
  m_nMovieHeight = h;
  m_nFrameNum = n;
  m_nMBX = w / 16;
  m_nMBY = h / 16;
  // The visible size follows the movie, while m_nGSWidth stays as the image was made;
  // FillDisplayList takes the destination buffer width from it.
  m_gsHeapInfo.m_gsMipInfo[0].m_nWidth = w;
  m_gsHeapInfo.m_gsMipInfo[0].m_nHeight = h;
  return true;
}

void MovieTextureImage::ResetMovie() {
  m_lpBs = nullptr;
  m_nBsSize = 0;
}

// Playing after a pause starts again at the first picture. Without an attached movie the status
// still becomes PLAY, but UpdateMovie returns early.
void MovieTextureImage::PlayMovie(bool bRepeat) {
  m_nMovieStatus = PLAY;
  m_nFrame = 0;
  m_bRepeat = bRepeat ? 1 : 0;
}

void MovieTextureImage::PauseMovie() {
  if (m_nMovieStatus == PLAY) m_nMovieStatus = PAUSE;
}

void MovieTextureImage::StopMovie() {
  m_nMovieStatus = STOP;
  m_nFrame = 0;
  platform::Ipu& ipu = platform::TheIpu();
  ipu.StopDma();
  while (ipu.Busy()) {
  }
  ipu.WriteCtrl(platform::Ipu::kCtrlReset);
  while (ipu.Busy()) {
  }
  ipu.Command(0);
  while (ipu.Busy()) {
  }
}

void MovieTextureImage::UpdateMovie() {
  if (m_lpBs == nullptr || m_nMovieStatus != PLAY) return;
  // m_fFrame collects fractions of a picture: at rate 0.5 every second call decodes one, at 2.5
  // the calls decode 2 and 3 in turn. Of several decoded in one call, the last is the one shown.
  m_fFrame += m_fFrameRate;
  bool decoded = false;
  // A movie that paused at its end decodes no more in this step.
  while (m_fFrame >= 1.0f && m_nMovieStatus == PLAY) {
    DecodeMovieToMem();
    m_fFrame -= 1.0f;
    decoded = true;
  }
  // Pictures still owed when the movie paused at its end are dropped, so a later PlayMovie does
  // not decode them in a burst.
  if (m_fFrame >= 1.0f) m_fFrame = 0.0f;
  if (!decoded) return;

  // The page turns before writing because a display list may still reference the fragments of the
  // current one.
  m_lpDLBuffer->NextPage();
  auto* page = reinterpret_cast<uint8_t*>(m_lpDLBuffer->GetCurrentBuffer());
  ScratchPad* spr = GetSPR();
  const int numMB = m_nMBX * m_nMBY;
  for (int i = 0; i < numMB; ++i) {
    spr->Open();
    DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
    p.AddVif4(0, 0, 0, reg::Vif(reg::kVifDirect, 0, 65));
    p.AddQword(reg::GifTagLo(64, 1, 0, 0, reg::kImage, 0), 0);
    // The macroblock's pixels behind the header: the memory-to-scratchpad
    // channel's copy.
    std::memcpy(p.Get(), m_lpRgb32 + std::size_t{static_cast<uint32_t>(i)} * 1024, 1024);
    spr->SetCurrentPtr(p.Get() + 256);
    spr->CopyTo(page + std::size_t{static_cast<uint32_t>(i)} * kMBBytes, kMBBytes);
  }
  // Lets FillDisplayList upload again; otherwise a fixed-address image would keep the old picture.
  m_bFixTransEnd = 0;
}

bool MovieTextureImage::FillDisplayListToIPU() {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  uint32_t at = kHeaderBytes;
  while (at < m_nBsSize) {
    const uint32_t bytes = m_nBsSize - at < kMaxFeedPiece ? m_nBsSize - at : kMaxFeedPiece;
    // REF tags leave the bitstream in place, so it must stay there while the movie plays. Header
    // and full pieces are multiples of 16 bytes, which keeps each address aligned; the last
    // piece's count is rounded up to whole quadwords.
    p.AddQword(reg::DmaTag((bytes + 15) / 16, reg::kRef, platform::Arena::Addr32(m_lpBs + at)), 0);
    at += bytes;
  }
  p.AddQword(reg::DmaTag(0, reg::kEnd, 0), 0);
  if (p.Overflowed()) return false;
  spr->SetCurrentPtr(p.Get());
  return spr->CopyTo(m_lpToIpuDl, kToIpuDlBytes);
}

uint8_t MovieTextureImage::GetDecFlags() {
  platform::Ipu& ipu = platform::TheIpu();
  // The flags are the top byte of the result this command leaves. DecodeMovieToMem needs them
  // before it can start the picture.
  ipu.Command(0x40000000);
  while (ipu.Busy()) {
  }
  const auto flags = static_cast<uint8_t>(ipu.ReadCmd() >> 24);
  ipu.Command(0x40000008);
  while (ipu.Busy()) {
  }
  return flags;
}

void MovieTextureImage::DecodeMovieToMem() {
  platform::Ipu& ipu = platform::TheIpu();
  if (m_nFrame == 0) {
    if (!FillDisplayListToIPU()) return;
    ipu.WriteCtrl(platform::Ipu::kCtrlReset);
    ipu.Command(0);
    ipu.StartInput(platform::Arena::Addr32(m_lpToIpuDl));
    ipu.WriteCtrl(0);
  }
  // The counter wraps on the last picture: with 3 pictures it goes 1, 2, 0. A repeating movie
  // therefore rebuilds its feed on the next decode, and any other pauses.
  if (++m_nFrame == m_nFrameNum) {
    m_nFrame = 0;
    if (!m_bRepeat) m_nMovieStatus = PAUSE;
  }
  const int numMB = m_nMBX * m_nMBY;
  // One macroblock is 64 quadwords: 1023 * 64 = 65472 fits the 16-bit count, 1024 * 64 = 65536
  // would not.
  const int first = numMB < kMaxMBPerTransfer ? numMB : kMaxMBPerTransfer;
  ipu.StartOutput(platform::Arena::Addr32(m_lpRgb32), static_cast<uint32_t>(first) * 64);

  const uint8_t flags = GetDecFlags();
  // Bit 2 of the flags travels in bit 24 of the command, the others in bits 16 to 23 of the
  // control register: 0x85 gives control 0x810000 and command 0x11010000.
  ipu.WriteCtrl(static_cast<uint32_t>(flags & ~4u) << 16);
  ipu.Command(0x10010000u | (static_cast<uint32_t>((flags >> 2) & 1) << 24));
  while (ipu.Busy()) {
  }
  for (int done = first; done < numMB;) {
    const int n = numMB - done < kMaxMBPerTransfer ? numMB - done : kMaxMBPerTransfer;
    ipu.StartOutput(platform::Arena::Addr32(m_lpRgb32 + std::size_t{static_cast<uint32_t>(done)} * 1024),
                    static_cast<uint32_t>(n) * 64);
    done += n;
  }
  while (ipu.Busy()) {
  }
  ipu.Command(0x40000020);
  while (ipu.Busy()) {
  }
}

uint32_t* MovieTextureImage::FillDisplayList(uint32_t* dl, uint16_t page) {
  if (m_lpDLBuffer == nullptr) return dl;
  if (m_bTMem) {
    if (page >= s_nNumTMemPage || page + m_nNumTexPage > s_nNumTMemPage) return dl;
    // The upload replaces what the cache page held: the cache's record
    // says so, or an image believed in place would be drawn over it.
    SetTMemCacheReservedID(page, m_nNumTexPage, GetCacheID());
  } else {
    if (m_bFixTransEnd) return dl;
    m_bFixTransEnd = 1;
    page = 0;
  }
  // The GS counts buffer addresses in units of 64 words and buffer widths in units of 64 pixels: a
  // width of 640 gives 10.
  const uint32_t dbp = (m_nTexAddress + page * s_nwTMemPageSize) / 64;
  const uint32_t dbw = m_gsHeapInfo.m_gsMipInfo[0].m_nGSWidth / 64;
  const auto* frag = reinterpret_cast<const uint8_t*>(m_lpDLBuffer->GetCurrentBuffer());
  ScratchPad* spr = GetSPR();
  uint32_t* out = dl;
  bool ok = true;
  // Sends the staged packet to out, or to the engine's display list when dl was null. A failed
  // copy clears ok, which ends the loops; out then stays behind the last piece that was copied.
  auto flush = [&](DLPtr& p) {
    if (p.Overflowed()) {
      ok = false;
      return;
    }
    spr->SetCurrentPtr(p.Get());
    const uint32_t bytes = spr->GetPacketBytes();
    if (bytes == 0) return;
    if (out == nullptr) {
      ok = ok && spr->CopyToDL(GetDL());
    } else if (spr->CopyTo(out, RoomAt(out))) {
      out += bytes / 4;
    } else {
      ok = false;
    }
  };
  constexpr uint32_t kPieceBytes = 9 * 16;
  spr->Open();
  std::optional<DLPtr> p;
  p.emplace(spr->GetCurrentPtr(), spr->GetPageBytes());
  for (int y = 0; y < m_nMBY && ok; ++y) {
    for (int x = 0; x < m_nMBX && ok; ++x) {
      // Flushing before a macroblock that might not fit keeps its register writes and its REF tag
      // together in one scratchpad page.
      if (p->Size() + kPieceBytes > spr->GetPageBytes()) {
        flush(*p);
        spr->Open();
        p.emplace(spr->GetCurrentPtr(), spr->GetPageBytes());
      }
      p->OpenDirectGsPacket();
      p->AddAD(gs::BITBLTBUF, reg::BitBltBuf(0, 0, 0, dbp, dbw, m_gsHeapInfo.m_gsMipInfo[0].m_psm));
      p->AddAD(gs::TRXPOS, reg::TrxPos(0, 0, static_cast<uint64_t>(x) * 16, static_cast<uint64_t>(y) * 16));
      p->AddAD(gs::TRXREG, reg::TrxReg(16, 16));
      p->AddAD(gs::TRXDIR, 0);
      p->CloseDirectGsPacket();
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_nMBX) +
                            static_cast<std::size_t>(x);
      // Fragments lie row by row, so with 20 macroblocks per row x = 3, y = 2 is fragment 43 and
      // lands at pixel (48, 32). The 66 quadwords are the whole MOVIEMB: VIF code, GIF tag and 64
      // of pixels.
      p->AddQword(reg::DmaTag(66, reg::kRef, platform::Arena::Addr32(frag + i * kMBBytes)), 0);
    }
  }
  if (ok) {
    // TEXFLUSH has to follow the last upload, or the GS could go on drawing with texels cached
    // from the previous picture.
    p->OpenDmaTag(reg::kCnt);
    p->OpenDirect();
    p->OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p->AddAD(gs::TEXFLUSH, 0);
    p->CloseDirectGsPacket();
    flush(*p);
  }
  return dl == nullptr ? nullptr : out;
}

/*
 * Keeps a circular list of images that each receive one camera's picture, and builds the GS
 * packets that copy the drawn buffer into them. Create links an image into the list, and Destroy
 * unlinks it. StoreFB walks the list for a camera and has each matching enabled image append its
 * own capture. A capture is built in the scratchpad first and reaches the display list only once
 * it is complete.
 */
#include "fbtextureimage.h"

#include <cstring>

#include "displaylist.h"
#include "dlptr.h"
#include "framestate.h"
#include "graphsetting.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

FBTIList FBTextureImage::m_rootFBTIList;

FBTextureImage::FBTextureImage(Camera* lpCamera, uint16_t nWidth, uint16_t nHeight, uint8_t nPsm,
                               bool bTMem, int nTexAddress)
    : TextureImage(nWidth, nHeight, nPsm, bTMem, nTexAddress, 0, 0),
      m_FBTIH(),
      m_lpCamera(lpCamera),
      m_u0(0),
      m_v0(0),
      m_u1(0),
      m_v1(0),
      m_bEnable(1) {
  std::memset(&m_FBTIH, 0, sizeof m_FBTIH);
  // The base class works through this pointer into the object itself, so the destructor clears it
  // before the base destructor runs.
  m_lpTIH = &m_FBTIH;
}

FBTextureImage::~FBTextureImage() {
  // The header is the image's own: nothing counts on it.
  m_lpTIH = nullptr;
}

FBTextureImage* FBTextureImage::Create(Camera* lpCamera, uint16_t nWidth, uint16_t nHeight,
                                       uint8_t nPsm, bool bTMem, int nTexAddress) {
  auto* image = new FBTextureImage(lpCamera, nWidth, nHeight, nPsm, bTMem, nTexAddress);
  image->m_nRefCount = 1;
  InsertList(image);
  auto* node = new FBTIList;
  node->m_lpFBTextureImage = image;
  // The root's previous link is the last node, so linking in front of the root appends. In an
  // empty list that link is the root itself, and the same four writes still work.
  node->m_lpNext = &m_rootFBTIList;
  node->m_lpPrev = m_rootFBTIList.m_lpPrev;
  m_rootFBTIList.m_lpPrev->m_lpNext = node;
  m_rootFBTIList.m_lpPrev = node;
  return image;
}

bool FBTextureImage::Destroy(FBTextureImage* image) {
  if (image == nullptr) return false;
  FBTIList* node = m_rootFBTIList.m_lpNext;
  while (node != &m_rootFBTIList && node->m_lpFBTextureImage != image) node = node->m_lpNext;
  // The node is unlinked only once the base class reports success; on false the image stays listed
  // and is still captured.
  if (!TextureImage::Destroy(image)) return false;
  if (node != &m_rootFBTIList) {
    node->m_lpPrev->m_lpNext = node->m_lpNext;
    node->m_lpNext->m_lpPrev = node->m_lpPrev;
    delete node;
  }
  return true;
}

void FBTextureImage::Init() {
  m_rootFBTIList.m_lpNext = &m_rootFBTIList;
  m_rootFBTIList.m_lpPrev = &m_rootFBTIList;
}

void FBTextureImage::StoreFB(Camera* lpCamera) {
  for (FBTIList* n = m_rootFBTIList.m_lpNext; n != &m_rootFBTIList; n = n->m_lpNext) {
    FBTextureImage* image = n->m_lpFBTextureImage;
    if (image != nullptr && image->m_bEnable && image->m_lpCamera == lpCamera) {
      image->FillStoreFBDisplayList();
    }
  }
}

uint32_t* FBTextureImage::FillDisplayList(uint32_t* dl, uint16_t page) {
  (void)page;
  return dl;
}

void FBTextureImage::FillStoreFBDisplayList() {
  const int sw = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
  const int sh = systemMetrics.m_nMetrics[SystemMetrics::kHeight];
  const GSMIPINFO& level0 = m_gsHeapInfo.m_gsMipInfo[0];
  const uint64_t w = level0.m_nWidth, h = level0.m_nHeight;
  // GS window coordinates carry 4 fractional bits and are centred on 2048: a width of 640 gives
  // (2048 - 320) * 16 = 27648.
  const uint64_t ofx = static_cast<uint64_t>((0x800 - sw / 2) * 16);
  const uint64_t ofy = static_cast<uint64_t>((0x800 - sh / 2) * 16);
  GraphSetting::DBuff* db = GraphSetting::GetDB();
  // The buffer this frame's list draws into, as its display environment
  // shows it.
  const uint64_t dispfb = db->disp[(GetCurrentPage() & 1) ^ 1].dispfb;
  const uint64_t srcFbp = gs::field::dispfb::FBP.Get(dispfb);
  const uint64_t srcFbw = gs::field::dispfb::FBW.Get(dispfb);
  const uint64_t srcPsm = gs::field::dispfb::PSM.Get(dispfb);

  // The source rectangle; inclusive corners, so the far edges take one
  // more texel. All four 0: the whole screen, (0, 0) to (w - 1, h - 1).
  uint64_t u0 = m_u0, v0 = m_v0, u1 = m_u1, v1 = m_v1;
  if (u0 == 0 && v0 == 0 && u1 == 0 && v1 == 0) {
    u1 = static_cast<uint64_t>(sw - 1);
    v1 = static_cast<uint64_t>(sh - 1);
  }
  // The larger corner takes the extra texel, so mirrored rectangles work too: 0..639 becomes
  // 0..640, and 100..0 becomes 101..0.
  if (u0 > u1) ++u0; else ++u1;
  if (v0 > v1) ++v0; else ++v1;

  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDirectGsPacket();
  p.AddAD(gs::XYOFFSET_2, reg::XyOffset(ofx, ofy));
  p.AddAD(gs::FRAME_2, reg::Frame(m_nTexAddress / 2048, level0.m_nGSWidth / 64, level0.m_psm, 0));
  // Scissor bounds are inclusive; a zero size stays at 0 because the unsigned subtraction would
  // wrap.
  p.AddAD(gs::SCISSOR_2, reg::Scissor(0, w > 0 ? w - 1 : 0, 0, h > 0 ? h - 1 : 0));
  p.AddAD(gs::TEX1_2, 0x161);
  const gs::DrawEnv& draw0 = db->draw0;
  p.AddAD(gs::ZBUF_2,
          reg::Zbuf(gs::field::zbuf::ZBP.Get(draw0.zbuf1), gs::field::zbuf::PSM.Get(draw0.zbuf1), 1));
  p.AddAD(gs::TEST_2, 0x30000);
  p.AddAD(gs::TEXA, reg::Texa(0, 1, 0x80));
  p.AddAD(gs::ALPHA_2, reg::Alpha(0, 1, 2, 1, 0x80));
  p.AddAD(gs::PABE, 0);
  p.AddAD(gs::COLCLAMP, 1);
  p.AddAD(gs::CLAMP_2, 0);
  // The display register counts the buffer address in units of 2048 words and TEX0 in units of 64,
  // hence the factor 32.
  p.AddAD(gs::TEX0_2, reg::Tex0(srcFbp * 32, srcFbw, srcPsm, 10, 10, 0, 0, 0, 0, 0, 0, 1));
  p.AddAD(gs::PRIM, 0x356);
  p.CloseGifTag(false);
  // Two vertices follow, each as colour, texel position and window position. The XYZ2 write kicks
  // the vertex, so it has to come last.
  p.OpenGifTag(3, reg::kReglist, 0, 0, reg::kGifRgbaq | (reg::kGifUv << 4) | (reg::kGifXyz2 << 8));
  p.Add64(0x80808080u);
  p.Add64(reg::Uv(u0 * 16, v0 * 16));
  p.Add64(reg::Xyz(ofx - 8, ofy - 8, 0));
  p.Add64(0x80808080u);
  p.Add64(reg::Uv(u1 * 16, v1 * 16));
  p.Add64(reg::Xyz(ofx - 8 + w * 16, ofy - 8 + h * 16, 0));
  p.CloseDirectGsPacket();
  // An overflowed packet is dropped before the scratchpad pointer moves, so no partial packet is
  // copied to the display list.
  if (p.Overflowed()) return;
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
}

/*
 * Answers whether a screen point is still uncovered by reading back the depth buffer around it.
 * ZCheck stores a point, MakeDL builds the packet that copies the point's block into a small
 * video-memory buffer, and ZbufCapture brings that buffer into main memory for a later ZCheck. The
 * answer therefore lags behind the question. The flag, the buffer address and the block read back
 * are static, so they are shared by the whole program and serve one reader at a time.
 */
#include "stage/union/process/getzbufproc.h"

#include <algorithm>
#include <cmath>

#include "camera.h"
#include "dynamicmeshframe.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "material.h"
#include "mesh.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gsmem.h"
#include "platform/gs/storeimage.h"

namespace gs = platform::gs;

int GetZbufProc::m_ZBufReadFlag = 0;
int GetZbufProc::m_nGSAddress = 0;

namespace {
// The transfer bytes a pixel of the last read-back; 0 before any.
uint32_t s_nBytesPerPixel = 0;
}  // namespace

uint32_t* GetZbufProc::ZbufData() {
  // The function-local static makes the reservation happen once, on first use; OnDestroy leaves it
  // in place for the next instance.
  static uint32_t* data =
      static_cast<uint32_t*>(platform::Arena::Reserve("zbufData", kBlock * kBlock * sizeof(uint32_t), 64));
  return data;
}

void GetZbufProc::ZbufCapture() {
  if (m_ZBufReadFlag == 0) return;
  const auto psm = static_cast<uint32_t>(systemMetrics.m_nMetrics[SystemMetrics::kZPsm]);
  gs::StoreImage si;
  gs::SetDefStoreImage(&si, static_cast<uint32_t>(m_nGSAddress), 1, psm, 0, 0, kBlock, kBlock);
  const gs::PsmInfo* info = gs::FindPsm(psm);
  // A 24-bit format gives 3 bytes. An unknown format or a failed transfer leaves 0, which makes
  // ZbufDepth return 0 instead of reading an old block with the wrong layout.
  s_nBytesPerPixel = info != nullptr ? info->hostBits / 8u : 0u;
  if (gs::ExecStoreImage(si, platform::Arena::Addr32(ZbufData())) == 0) s_nBytesPerPixel = 0;
  // The block must have arrived before anyone reads it, so this spins until SyncPath reports 0.
  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::TheDma().SetTagTransfer(gs::Dma::kVif1, true);
}

GetZbufProc::GetZbufProc()
    : m_nScreenW(static_cast<unsigned>(systemMetrics.m_nMetrics[SystemMetrics::kWidth])),
      m_nScreenH(static_cast<unsigned>(systemMetrics.m_nMetrics[SystemMetrics::kHeight])) {
  SetProcessName("GetZbufProc");
}

GetZbufProc::GetZbufProc(Camera* lpMainCamera) : GetZbufProc() { m_lpCamera = lpMainCamera; }

GetZbufProc::~GetZbufProc() { OnDestroy(); }

GetZbufProc* GetZbufProc::CreateGetZbufProc(Process* lpProcess, Camera* lpMainCamera) {
  GetZbufProc* p = new GetZbufProc(lpMainCamera);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

bool GetZbufProc::OnCreate() {
  // Without a camera the process still lives, but it has no frame and Entry does nothing.
  if (m_lpCamera == nullptr) return true;
  // The depth buffer as the drawing environment has it: ZBP in 2048-word
  // pages, its storage mode in bits 24-27 (a depth mode, 0x30 up).
  const uint64_t zbuf = GraphSetting::GetDB()->draw0.zbuf1;
  // A page of 2048 words is 32 blocks of 64 words, the unit the copy packet needs: page 70 becomes
  // block 2240.
  m_gsZAddress = static_cast<unsigned>(zbuf & 0x1FF) * 32u;
  m_gsZPsm = 0x30u | static_cast<unsigned>((zbuf >> 24) & 0xF);
  const gs::PsmInfo* info = gs::FindPsm(m_gsZPsm);
  // A 24-bit depth still fills a 32-bit unit in video memory, so only 16-bit formats take 2 bytes;
  // an unknown one gets the larger size. The division by 4 turns bytes into words: 256 or 128 for
  // the block.
  const int bytes = info != nullptr && info->unitBits == 16 ? 2 : 4;
  m_pGSHeap = GSHeap::Alloc(bytes * kBlock * kBlock / 4);
  if (m_pGSHeap == nullptr) return true;
  m_gsBufAddress = m_pGSHeap->GetAddr() / 64u;
  m_lpMaterial = Material::Create();
  m_lpMaterial->m_nStatus = 0;
  m_pDMF = DynamicMeshFrame::Create(m_lpCamera, kPacketWords, 6, m_lpMaterial, nullptr, MeshFrame::PRI_NORMAL,
                                    MeshFrame::PP_TAIL);
  if (m_pDMF == nullptr) return true;
  // After everything else the camera draws.
  m_pDMF->ChangePriority(MeshFrame::PRI_LOW, MeshFrame::PP_HEAD);
  MakeDL();
  m_pDMF->Flip();
  // Set last, once the buffer and the first packet exist, so the early returns above do not start
  // a read-back.
  m_ZBufReadFlag = 1;
  m_nGSAddress = static_cast<int>(m_gsBufAddress);
  return true;
}

bool GetZbufProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool GetZbufProc::OnDestroy() {
  // The destructor calls this again. The test and the cleared pointers make a second call
  // harmless, and an instance that got no buffer does not switch off another's read-back.
  if (m_pDMF == nullptr && m_pGSHeap == nullptr) return true;
  m_ZBufReadFlag = 0;
  m_nGSAddress = 0;
  if (m_pDMF != nullptr) MeshFrame::Destroy(m_pDMF);
  m_pDMF = nullptr;
  if (m_lpMaterial != nullptr) Material::Destroy(m_lpMaterial);
  m_lpMaterial = nullptr;
  if (m_pGSHeap != nullptr) GSHeap::Free(m_pGSHeap);
  m_pGSHeap = nullptr;
  return true;
}

bool GetZbufProc::Entry() {
  if (m_pDMF == nullptr) return true;
  MakeDL();
  m_pDMF->Flip();
  return true;
}

void GetZbufProc::MakeDL() {
  DynamicMesh* mesh = m_pDMF != nullptr ? m_pDMF->GetDynamicMesh() : nullptr;
  if (mesh == nullptr) return;
  auto* w = mesh->GetWritePage();
  auto put64 = [&w](uint64_t v) {
    *w++ = static_cast<uint32_t>(v);
    *w++ = static_cast<uint32_t>(v >> 32);
  };
  // One GIF tag and five register writes. The two VIF codes travel in the upper half of the DMA
  // tag and are not counted.
  constexpr uint32_t kGifQwords = 1 + 5;
  put64(uint64_t{6} << 28 | kGifQwords);                      // RET, the packet's quadwords
  put64(uint64_t{0x50000000u | kGifQwords} << 32 | 0x11000000u);  // FLUSH, DIRECT
  put64(uint64_t{1} << 60 | uint64_t{1} << 15 | 5);           // NREG 1, PACKED, EOP, NLOOP 5
  put64(0xE);                                                 // A+D
  // Buffer width in units of 64 pixels, rounded up: 640 gives 10 and 500 gives 8.
  const uint64_t sbw = (m_nScreenW + 63) / 64;
  const uint64_t psm = m_gsZPsm;
  // The order matters: writing TRXDIR starts the transfer, so the addresses, position and size
  // must be set before it.
  const uint64_t regs[5][2] = {
      {0, 0x3F},  // TEXFLUSH
      {m_gsZAddress | sbw << 16 | psm << 24 | uint64_t{m_gsBufAddress} << 32 | uint64_t{1} << 48 | psm << 56, 0x50},
      {(m_zx & ~15u) | uint64_t{m_zy & ~15u} << 16, 0x51},  // TRXPOS: the stored point's block to (0, 0)
      {kBlock | uint64_t{kBlock} << 32, 0x52},              // TRXREG
      {2, 0x53},                                            // TRXDIR: local to local
  };
  for (const auto& r : regs) {
    put64(r[0]);
    put64(r[1]);
  }
}

bool GetZbufProc::ZCheck(const POINT3D* pPoint) {
  // Scales from the 640 by 448 layout to the real screen: x = 320 on a screen 512 wide becomes
  // 256.
  const float fx = pPoint->x * static_cast<float>(m_nScreenW) / 640.0f;
  const float fy = pPoint->y * static_cast<float>(m_nScreenH) / 448.0f;
  // Tested before the casts, because converting a NaN or an out-of-range float to unsigned is
  // undefined; the 65535 cap below serves the same end.
  if (!std::isfinite(fx) || !std::isfinite(fy)) return true;
  const unsigned px = fx > 0.0f ? static_cast<unsigned>(std::min(fx, 65535.0f)) : 0u;
  const unsigned py = fy > 0.0f ? static_cast<unsigned>(std::min(fy, 65535.0f)) : 0u;
  // x = W is already past the last column: its block would leave the buffer.
  if (px >= m_nScreenW || py >= m_nScreenH) return true;
  // Read before the new point is stored, since the block in memory belongs to the old one. A
  // stored x of 300 was copied from column 288, so it sits at 300 % 16 = 12.
  const uint32_t depth = ZbufDepth(m_zx % kBlock, m_zy % kBlock);
  m_zx = px;
  m_zy = py;
  return (depth & 0x00FFFFFFu) == 0;
}

// Joins the bytes lowest first. With 3 bytes a pixel, (3, 2) starts at (2 * 16 + 3) * 3 = 105.
uint32_t GetZbufProc::ZbufDepth(unsigned x, unsigned y) {
  if (x >= kBlock || y >= kBlock || s_nBytesPerPixel == 0) return 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(ZbufData());
  const uint32_t at = (y * kBlock + x) * s_nBytesPerPixel;
  uint32_t v = 0;
  for (uint32_t i = 0; i < s_nBytesPerPixel; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

void ZCapture() { GetZbufProc::ZbufCapture(); }

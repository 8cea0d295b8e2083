/*
 * Keeps a ring of past poses and draws the mesh once for each pose it shows. The update methods
 * write the ring: after the base update, each calls UpdateAITable, which picks the slot and has
 * SetAITable copy m_mtx and the joint matrices into it. FillDisplayList walks back from
 * m_nAIInfoTableIndex, the newest slot, and sends each pose a colour packet, a matrix packet and
 * the model. After Reset no copy is drawn until the next update.
 */
#include "afterimagemeshframe.h"

#include <cstring>

#include "camera.h"
#include "dlptr.h"
#include "material.h"
#include "mesh.h"
#include "motion.h"
#include "scratchpad.h"

namespace reg = platform::gs::reg;

namespace {

constexpr uint8_t kAlpha1 = 0x42;
constexpr uint32_t kColorAddr = 1014;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

}  // namespace

// Members are initialised in declaration order, so m_nMaxNumAIInfo must stay declared above
// m_lpAIInfoTable, whose size it gives.
AfterImageMeshFrame::AfterImageMeshFrame(Camera* lpCamera, unsigned short nImages,
                                         unsigned short nInterval, PRIORITY priority)
    : MeshFrame(lpCamera, priority),
      m_nMaxNumAIInfo(static_cast<uint32_t>(nImages == 0 ? 1 : nImages) * (nInterval == 0 ? 1 : nInterval)),
      m_nIntervalFrame(nInterval == 0 ? 1 : nInterval),
      m_lpAIInfoTable(new AIINFO[m_nMaxNumAIInfo]) {
  Reset();
}

AfterImageMeshFrame::~AfterImageMeshFrame() { delete[] m_lpAIInfoTable; }

AfterImageMeshFrame* AfterImageMeshFrame::Create(Camera* lpCamera, unsigned short nImages,
                                                 unsigned short nInterval, MeshFrame* lpParent,
                                                 PRIORITY priority, PRIPOS pos) {
  if (nImages == 0 || nInterval == 0) return nullptr;
  return InsertNew(new AfterImageMeshFrame(lpCamera, nImages, nInterval, priority), lpParent, pos);
}

void AfterImageMeshFrame::SetAITable(unsigned int i) {
  AIINFO& rec = m_lpAIInfoTable[i];
  rec.m_modelMtx = m_mtx;
  if (m_lpMotion != nullptr) {
    unsigned int n = m_lpMotion->GetNumJoint() + m_lpMotion->GetNumDynJoint();
    if (n > kMaxJoints) n = kMaxJoints;
    // Clears the slots first, so that a matrix the motion leaves unwritten is zero and not left
    // over from an older pose.
    std::memset(rec.m_motionMtx, 0, sizeof(float[4][4]) * n);
    m_lpMotion->GetCurrentMatrixes(rec.m_motionMtx, n);
    rec.m_nJoints = n;
  } else {
    std::memset(rec.m_motionMtx[0], 0, sizeof rec.m_motionMtx[0]);
    for (int d = 0; d < 4; ++d) rec.m_motionMtx[0][d][d] = 1.0f;
    rec.m_nJoints = 1;
  }
}

void AfterImageMeshFrame::UpdateAITable() {
  if (m_nNumUseAIInfo == 0) {
    // With 3 images at interval 2 the ring has 6 records: 0 and 1 are filled here, then the common
    // path below writes record 2. Count and index are both set to 1 because that path steps each
    // of them to 2.
    for (unsigned int i = 0; i < m_nIntervalFrame; ++i) SetAITable(i);
    m_nNumUseAIInfo = m_nIntervalFrame - 1u;
    m_nAIInfoTableIndex = m_nIntervalFrame - 1u;
  }
  if (m_nNumUseAIInfo < m_nMaxNumAIInfo) ++m_nNumUseAIInfo;
  m_nAIInfoTableIndex = (m_nAIInfoTableIndex + 1) % m_nMaxNumAIInfo;
  SetAITable(m_nAIInfoTableIndex);
}

void AfterImageMeshFrame::Update() {
  MeshFrame::Update();
  UpdateAITable();
}

void AfterImageMeshFrame::Update(Matrix* lpParent) {
  MeshFrame::Update(lpParent);
  UpdateAITable();
}

void AfterImageMeshFrame::DoUpdate(Matrix inherited) {
  MeshFrame::DoUpdate(inherited);
  UpdateAITable();
}

COLOR AfterImageMeshFrame::ColorAt(unsigned int k) const {
  if (m_nMaxNumAIInfo <= 1) return m_startColor;
  const float div = static_cast<float>(m_nMaxNumAIInfo - 1);
  auto mix = [&](uint8_t s, uint8_t e) {
    const int diff = static_cast<int>(e) - static_cast<int>(s);
    // The signed difference lets a channel fall: from 128 to 0 in a ring of 6, k = 4 gives 128 -
    // 512 / 5 = 25.6, cut to 25.
    const float c = static_cast<float>(s) + static_cast<float>(diff * static_cast<int>(k)) / div;
    return static_cast<uint8_t>(c);
  };
  return COLOR(mix(m_startColor.r, m_endColor.r), mix(m_startColor.g, m_endColor.g),
               mix(m_startColor.b, m_endColor.b), mix(m_startColor.a, m_endColor.a));
}

unsigned int AfterImageMeshFrame::ShownRecords(unsigned int* out, unsigned int max) const {
  unsigned int n = 0;
  int i = static_cast<int>(m_nAIInfoTableIndex);
  for (unsigned int k = 0; k < m_nNumUseAIInfo && n < max; k += m_nIntervalFrame) {
    out[n++] = static_cast<unsigned int>(i);
    i -= m_nIntervalFrame;
    // One wrap is enough, since the interval is never larger than the ring: with 6 records at
    // interval 2, index 1 steps to -1 and wraps to 5. FillDisplayList repeats this walk, so the
    // two must change together.
    if (i < 0) i += static_cast<int>(m_nMaxNumAIInfo);
  }
  return n;
}

void AfterImageMeshFrame::AffectAIMaterialColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (m_lpMesh == nullptr) return;
  Material* mat = m_lpMesh->GetMaterial();
  const int matAlpha = mat != nullptr ? mat->m_color.a : 128;
  const int alpha = a * matAlpha / 128;
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt);
  if (mat == nullptr || (mat->m_nStatus & 1) == 0) {
    p.OpenDirect();
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    // Blends as (Cs - Cd) x FIX + Cd with the copy's alpha as FIX, in bits 32 to 39, so the whole
    // copy fades by one value.
    p.AddAD(kAlpha1, 0x64u | static_cast<uint64_t>(alpha & 0xFF) << 32);
    p.CloseGifTag(true);
    p.CloseDirect();
  }
  p.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 1, kColorAddr));
  p.Add32(Bits(r / 128.0f));
  p.Add32(Bits(g / 128.0f));
  p.Add32(Bits(b / 128.0f));
  p.Add32(Bits(static_cast<float>(alpha) / 128.0f));
  p.CloseDmaTag();
  if (p.Overflowed()) return;
  SendPacket(spr, p.Get());
}

void AfterImageMeshFrame::FillAIModelMtxOnSPR(unsigned int i, unsigned int** cursor) {
  Matrix mv = m_lpAIInfoTable[i].m_modelMtx;
  // The record holds a world matrix and the camera is applied only at draw time, so older copies
  // keep their place in the world when the camera moves.
  if (m_lpViewingCamera != nullptr) mv.MulMatrixFromRight(&m_lpViewingCamera->m_mtx);
  // A DMA tag for 4 quadwords, then a FLUSH, which waits for VU1 to finish before the unpack
  // overwrites the matrix of the previous copy.
  const uint32_t head[4] = {0x10000004u, 0, 0x11000000u, 0x6C040000u | kModelViewAddr};
  std::memcpy(*cursor, head, 16);
  *cursor += 4;
  std::memcpy(*cursor, mv.m_element, 64);
  *cursor += 16;
}

void AfterImageMeshFrame::FillAIMotionMtxOnSPR(unsigned int i, unsigned int** cursor) {
  const AIINFO& rec = m_lpAIInfoTable[i];
  const uint32_t n = rec.m_nJoints;
  // A joint takes 4 quadwords, so 41 joints give 164, which fits the unpack's 8-bit count; from 64
  // joints on it would spill into the command bits.
  const uint32_t head[4] = {0x10000000u | 4 * n, 0, 0x11000000u, 0x6C000000u | (4 * n) << 16 | kJointAddr};
  std::memcpy(*cursor, head, 16);
  *cursor += 4;
  std::memcpy(*cursor, rec.m_motionMtx, 64u * n);
  *cursor += 16 * n;
}

void AfterImageMeshFrame::FillDisplayList() {
  if (m_lpMesh == nullptr) return;
  if (Material* mat = m_lpMesh->GetMaterial(); mat != nullptr) mat->FillDisplayList();
  int i = static_cast<int>(m_nAIInfoTableIndex);
  for (unsigned int k = 0; k < m_nNumUseAIInfo; k += m_nIntervalFrame) {
    const COLOR col = ColorAt(k);
    AffectAIMaterialColor(col.r, col.g, col.b, col.a);
    ScratchPad* spr = GetSPR();
    spr->Open();
    unsigned int* cursor = spr->GetCurrentPtr();
    FillAIModelMtxOnSPR(static_cast<unsigned int>(i), &cursor);
    FillAIMotionMtxOnSPR(static_cast<unsigned int>(i), &cursor);
    SendPacket(spr, cursor);
    FillModelDisplayListOnSPR(spr);
    i -= m_nIntervalFrame;
    if (i < 0) i += static_cast<int>(m_nMaxNumAIInfo);
  }
  // Frame's version, not MeshFrame's, because the loop has already drawn the mesh.
  Frame::FillDisplayList();
}

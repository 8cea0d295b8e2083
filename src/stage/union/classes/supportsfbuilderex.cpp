/*
 * Hands out sprites cut by table labels while sharing builders between calls. BuildSurfaceFrame
 * looks for a builder made for the same camera, headers and tables that still has room, makes and
 * records a new one if there is none, and lets it build the sprite. The builders own the sprites,
 * so destroying this object releases every sprite it returned.
 */
#include "stage/union/classes/supportsfbuilderex.h"

#include "system/surfaceframe.h"

SupportSFBuilderEx* SupportSFBuilderEx::CreateSupportSFBuilderEx() { return new SupportSFBuilderEx; }

bool SupportSFBuilderEx::Destroy(SupportSFBuilderEx* p) {
  if (p == nullptr) return false;
  delete p;
  return true;
}

SupportSFBuilderEx::~SupportSFBuilderEx() {
  for (unsigned int i = 0; i < m_vecSFBuilderExData.size(); ++i) {
    SFBuilderEx::Destroy(m_vecSFBuilderExData[i].m_pSFBuilderEx);
  }
  m_vecSFBuilderExData.clear();
}

SurfaceFrame* SupportSFBuilderEx::BuildSurfaceFrame(Camera* pCam, const SpriteSource& src,
                                                    int32_t nBinTxcLabel, int32_t nPosTxcLabel,
                                                    int32_t nSFStatus) {
  SFBuilderEx* builder = nullptr;
  for (unsigned int i = 0; i < m_vecSFBuilderExData.size() && builder == nullptr; ++i) {
    const SFBuilderExData& e = m_vecSFBuilderExData[i];
    // The match compares addresses, not contents or block sizes. A full builder is passed over, so
    // the 33rd sprite from one source starts a second builder with the same key.
    if (e.m_pCamera == pCam && e.m_pTexTIH == src.pTexTIHdr && e.m_pPalTIH == src.pPalTIHdr &&
        e.m_pBinTXC == src.pBinTxc && e.m_pPosTXC == src.pPosTxc &&
        e.m_pSFBuilderEx->GetSFNum() < SFBuilder::kMaxSF) {
      builder = e.m_pSFBuilderEx;
    }
  }
  if (builder == nullptr) {
    builder = SFBuilderEx::Create(pCam, src);
    if (builder == nullptr) return nullptr;
    SFBuilderExData e;
    e.m_pCamera = pCam;
    e.m_pTexTIH = src.pTexTIHdr;
    e.m_pPalTIH = src.pPalTIHdr;
    e.m_pBinTXC = src.pBinTxc;
    e.m_pPosTXC = src.pPosTxc;
    e.m_pSFBuilderEx = builder;
    // Until the entry is stored nothing else owns the new builder, so a failed push has to destroy
    // it.
    if (!m_vecSFBuilderExData.push_back(e)) {
      SFBuilderEx::Destroy(builder);
      return nullptr;
    }
  }
  SurfaceFrame* sf = builder->BuildSF(nBinTxcLabel, nPosTxcLabel);
  // The given status replaces the frame's whole status word. When a label is refused the builder
  // stays listed and serves the next matching call.
  if (sf != nullptr) sf->m_nStatus = static_cast<uint32_t>(nSFStatus);
  return sf;
}

SurfaceFrame* SupportSFBuilderEx::BuildSurfaceFrame(Camera* pCam, const ChunkLoad* pCL,
                                                    int32_t nTexBin, int32_t nPalBin,
                                                    int32_t nTxcBin, int32_t nTxpBin,
                                                    int32_t nBinTxcLabel, int32_t nPosTxcLabel,
                                                    int32_t nSFStatus) {
  // FromChunk would accept a negative index as a missing block, but this form requires all four,
  // the palette included.
  if (nTexBin < 0 || nPalBin < 0 || nTxcBin < 0 || nTxpBin < 0) return nullptr;
  return BuildSurfaceFrame(pCam, SpriteSource::FromChunk(pCL, nTexBin, nPalBin, nTxcBin, nTxpBin),
                           nBinTxcLabel, nPosTxcLabel, nSFStatus);
}

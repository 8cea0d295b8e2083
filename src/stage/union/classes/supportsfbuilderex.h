#pragma once
// Single sprites cut by TXC and POS-TXC labels, sharing one SFBuilderEx
// among all sprites of the same camera, atlas, palette and tables: the
// first cached builder of that key with room (fewer than 32 sprites) makes
// the sprite, else a new builder is appended. The sprites live until the
// whole support builder is destroyed.
#include <cstdint>

#include "stage/union/classes/sfbuilder.h"
#include "system/templatelib/vector.h"

class SupportSFBuilderEx : public HeapObject {
 public:
  struct SFBuilderExData {
    Camera* m_pCamera = nullptr;
    TEXTUREIMAGEHEADER* m_pTexTIH = nullptr;
    TEXTUREIMAGEHEADER* m_pPalTIH = nullptr;
    BIN_TXCINFO* m_pBinTXC = nullptr;
    POSBIN_TXCINFO* m_pPosTXC = nullptr;
    SFBuilderEx* m_pSFBuilderEx = nullptr;
  };

  static SupportSFBuilderEx* CreateSupportSFBuilderEx();
  static bool Destroy(SupportSFBuilderEx* p);
  virtual ~SupportSFBuilderEx();

  // Null when the tables or labels are refused (see SFBuilderEx).
  SurfaceFrame* BuildSurfaceFrame(Camera* pCam, const SpriteSource& src, int32_t nBinTxcLabel,
                                  int32_t nPosTxcLabel, int32_t nSFStatus);
  // The same with the four blocks taken from a chunk by label index.
  SurfaceFrame* BuildSurfaceFrame(Camera* pCam, const ChunkLoad* pCL, int32_t nTexBin,
                                  int32_t nPalBin, int32_t nTxcBin, int32_t nTxpBin,
                                  int32_t nBinTxcLabel, int32_t nPosTxcLabel, int32_t nSFStatus);
  unsigned int GetBuilderNum() const { return m_vecSFBuilderExData.size(); }
  SFBuilderEx* GetBuilder(unsigned int i) {
    return i < m_vecSFBuilderExData.size() ? m_vecSFBuilderExData[i].m_pSFBuilderEx : nullptr;
  }

 private:
  SupportSFBuilderEx() = default;
  orvane::vector<SFBuilderExData> m_vecSFBuilderExData;
};

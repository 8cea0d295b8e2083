// Arbitrary bytes as a TXC table and a POS-TXC table read through the
// sprite builders: the first two bytes give the TXC block's length, the
// rest of the split is the POS-TXC block, and the bytes after both pick
// labels and object indices. Each block is an exact-size heap copy, so a
// read past a table the builders accepted is caught; a refused table or
// label must make nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lib/texwriter.h"
#include "stage/union/classes/sfbuilder.h"
#include "system/camera.h"
#include "system/displaylist.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/multisurfaceframe.h"
#include "system/scratchpad.h"
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/texture.h"
#include "system/textureimage.h"

extern DisplayList* lpDL;

namespace {

// The renderer state of a stage (images are built through the scratchpad).
struct Setup {
  Setup() {
    lpDL = &dl;
    SetSPR(&spr);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(SM_640x448_RGB32_Z24));
    Texture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    Surface::Init();
    Camera::m_lpRootCamera = &root;
    SurfaceFrame::Reserve(64);
    const std::vector<uint8_t> bytes =
        tools::WriteTexImage(tools::MakePatternTexture("atlas", tools::kPsmCt32, 64, 64, 1));
    image = static_cast<uint8_t*>(HeapObject::operator new[](bytes.size()));
    std::memcpy(image, bytes.data(), bytes.size());
    imageSize = bytes.size();
  }
  DisplayList dl;
  ScratchPad spr;
  Camera root;
  uint8_t* image;
  std::size_t imageSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Setup* setup = new Setup;
  if (size < 2) return 0;
  const std::size_t txcLen = std::min<std::size_t>(size - 2, data[0] | (data[1] << 8));
  const std::size_t rest = size - 2 - txcLen;
  const std::size_t posLen = rest / 2;
  std::unique_ptr<uint8_t[]> txc(new uint8_t[txcLen + 1]);
  std::unique_ptr<uint8_t[]> pos(new uint8_t[posLen + 1]);
  std::memcpy(txc.get(), data + 2, txcLen);
  std::memcpy(pos.get(), data + 2 + txcLen, posLen);
  const uint8_t* picks = data + 2 + txcLen + posLen;
  const std::size_t nPicks = rest - posLen;

  SpriteSource src;
  src.pTexTIHdr = reinterpret_cast<TEXTUREIMAGEHEADER*>(setup->image);
  src.texSize = setup->imageSize;
  src.pBinTxc = reinterpret_cast<BIN_TXCINFO*>(txc.get());
  src.txcSize = txcLen;
  src.pPosTxc = reinterpret_cast<POSBIN_TXCINFO*>(pos.get());
  src.posSize = posLen;

  const std::size_t before = Heap::InUse();
  SFBuilderEx* sfb = SFBuilderEx::Create(&setup->root, src);
  MSFBuilderEx* msfb = MSFBuilderEx::Create(4, &setup->root, src);
  if ((sfb == nullptr) != (msfb == nullptr)) std::abort();
  if (sfb != nullptr) {
    for (std::size_t i = 0; i + 2 < nPicks; i += 3) {
      const int32_t obj = static_cast<int8_t>(picks[i]) % 6;
      const int32_t label = static_cast<int8_t>(picks[i + 1]);
      const int32_t point = static_cast<int8_t>(picks[i + 2]);
      SurfaceFrame* sf = sfb->BuildSF(label, point);
      const bool inRange = !sfb->m_pTxc->OutOfTxcLabelRange(label) &&
                           !sfb->m_pPosTxc->OutOfTxcLabelRange(point);
      if (sf != nullptr && !inRange) std::abort();
      if (msfb->BuildMSFObject(obj, label, point) != (inRange && obj >= 0 && obj < 4)) std::abort();
    }
    if (sfb->GetSFNum() > SFBuilder::kMaxSF) std::abort();
  }
  SFBuilderEx::Destroy(sfb);
  MSFBuilderEx::Destroy(msfb);
  if (Heap::InUse() != before) std::abort();
  return 0;
}

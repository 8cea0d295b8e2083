#include "platform/gs/moviedisplay.h"

#include <malloc.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/gs/dma.h"
#include "platform/gs/gs.h"

namespace platform::gs {

bool PutPictureOnDisplay(const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr) return false;
  return PutPictureOnDisplay(width, height, [rgba, width](int y, uint8_t* out) {
    const std::size_t bytes = static_cast<std::size_t>(width) * 4;
    std::memcpy(out, rgba + static_cast<std::size_t>(y) * bytes, bytes);
  });
}

bool PutPictureOnDisplay(int width, int height, const std::function<void(int y, uint8_t* rgba)>& row) {
  if (width <= 0 || height <= 0) return false;
  Gs& gs = SettledGs();
  const uint64_t pmode = gs.ReadPrivileged(PMODE);
  if ((pmode & 3) == 0) return false;
  // The size the display shows, read the way the display reads it (field or
  // frame mode, magnification).
  int shownWidth = 0, shownHeight = 0;
  gs.DisplaySize(&shownWidth, &shownHeight);
  if (shownWidth <= 0 || shownHeight <= 0) return false;
  const uint64_t dispfb = gs.ReadPrivileged((pmode & 2) != 0 ? DISPFB2 : DISPFB1);
  const uint32_t fbp = field::dispfb::FBP.Get(dispfb);
  const uint32_t fbw = field::dispfb::FBW.Get(dispfb);
  // The movie's pixels are 32-bit; a 16-bit buffer is left alone.
  if (fbw == 0 || field::dispfb::PSM.Get(dispfb) > 1) return false;
  const int w = shownWidth < static_cast<int>(fbw) * 64 ? shownWidth : static_cast<int>(fbw) * 64;
  const int h = shownHeight;

  gs.WriteRegister(BITBLTBUF, field::bitbltbuf::DBP.Put(uint64_t{fbp} * 32) | field::bitbltbuf::DBW.Put(fbw) |
                                  field::bitbltbuf::DPSM.Put(field::dispfb::PSM.Get(dispfb)));
  gs.WriteRegister(TRXPOS, field::trxpos::DSAX.Put(field::dispfb::DBX.Get(dispfb)) |
                               field::trxpos::DSAY.Put(field::dispfb::DBY.Get(dispfb)));
  gs.WriteRegister(TRXREG, field::trxreg::RRW.Put(static_cast<uint64_t>(w)) | field::trxreg::RRH.Put(static_cast<uint64_t>(h)));
  gs.WriteRegister(TRXDIR, 0);

  // Two 32-bit pixels per 64-bit word (a display width of odd pixels ends
  // its row inside a word, the next row's first pixel in its upper half).
  // The transfer takes its words a band of rows at a time, so the picture
  // is never held whole a second time.
  constexpr std::size_t kBandWords = 8192;
  std::vector<uint64_t> words;
  words.reserve(kBandWords + 1);
  uint64_t pending = 0;
  bool half = false;
  // One source row at a time: the rows shown come top first, so each is
  // made once however many display rows repeat it.
  std::vector<uint8_t> source(static_cast<std::size_t>(width) * 4);
  int sourceRow = -1;
  // Each shown column's source pixel, as a byte offset into the row: the
  // same for every row, so divided out once a picture, not once a pixel.
  std::vector<uint32_t> columns(static_cast<std::size_t>(w));
  for (int x = 0; x < w; ++x)
    columns[static_cast<std::size_t>(x)] = static_cast<uint32_t>(static_cast<int64_t>(x) * width / w) * 4;
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * height / h);
    if (sy != sourceRow) {
      row(sy, source.data());
      sourceRow = sy;
    }
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = source.data() + columns[static_cast<std::size_t>(x)];
      // Full alpha on the chip is 0x80.
      const uint64_t px = uint64_t{p[0]} | (uint64_t{p[1]} << 8) | (uint64_t{p[2]} << 16) | (uint64_t{0x80} << 24);
      if (half) {
        words.push_back(pending | (px << 32));
      } else {
        pending = px;
      }
      half = !half;
    }
    if (words.size() >= kBandWords) {
      gs.WriteImageData(words.data(), words.size());
      words.clear();
    }
  }
  if (half) words.push_back(pending);
  gs.WriteImageData(words.data(), words.size());
  return true;
}

void MakeRoomForMovie() {
  SettledGs().GiveBackZeroPages();
  // The C library keeps the pages of blocks freed in the middle of its
  // heaps (the stage before's buffers, behind a live block) resident;
  // trimming gives their whole pages back. No live block moves.
  malloc_trim(0);
}

}  // namespace platform::gs

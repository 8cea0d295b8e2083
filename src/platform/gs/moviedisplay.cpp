#include "platform/gs/moviedisplay.h"

#include <vector>

#include "platform/gs/gs.h"

namespace platform::gs {

bool PutPictureOnDisplay(const uint8_t* rgba, int width, int height) {
  if (rgba == nullptr || width <= 0 || height <= 0) return false;
  Gs& gs = TheGs();
  const uint64_t pmode = gs.ReadPrivileged(PMODE);
  if ((pmode & 3) == 0) return false;
  // The size the display shows, read the way the display reads it (field or
  // frame mode, magnification).
  const Picture shown = gs.Display();
  if (shown.width <= 0 || shown.height <= 0) return false;
  const uint64_t dispfb = gs.ReadPrivileged((pmode & 2) != 0 ? DISPFB2 : DISPFB1);
  const uint32_t fbp = field::dispfb::FBP.Get(dispfb);
  const uint32_t fbw = field::dispfb::FBW.Get(dispfb);
  // The movie's pixels are 32-bit; a 16-bit buffer is left alone.
  if (fbw == 0 || field::dispfb::PSM.Get(dispfb) > 1) return false;
  const int w = shown.width < static_cast<int>(fbw) * 64 ? shown.width : static_cast<int>(fbw) * 64;
  const int h = shown.height;

  // Two 32-bit pixels per 64-bit word; w is even (a multiple of 64 or the
  // display's width), so rows pack without a remainder.
  std::vector<uint64_t> words;
  words.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) / 2 + 1);
  uint64_t pending = 0;
  bool half = false;
  for (int y = 0; y < h; ++y) {
    const int sy = static_cast<int>(static_cast<int64_t>(y) * height / h);
    for (int x = 0; x < w; ++x) {
      const int sx = static_cast<int>(static_cast<int64_t>(x) * width / w);
      const uint8_t* p = rgba + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(sx)) * 4;
      // Full alpha on the chip is 0x80.
      const uint64_t px = uint64_t{p[0]} | (uint64_t{p[1]} << 8) | (uint64_t{p[2]} << 16) | (uint64_t{0x80} << 24);
      if (half) {
        words.push_back(pending | (px << 32));
      } else {
        pending = px;
      }
      half = !half;
    }
  }
  if (half) words.push_back(pending);

  gs.WriteRegister(BITBLTBUF, field::bitbltbuf::DBP.Put(uint64_t{fbp} * 32) | field::bitbltbuf::DBW.Put(fbw) |
                                  field::bitbltbuf::DPSM.Put(field::dispfb::PSM.Get(dispfb)));
  gs.WriteRegister(TRXPOS, field::trxpos::DSAX.Put(field::dispfb::DBX.Get(dispfb)) |
                               field::trxpos::DSAY.Put(field::dispfb::DBY.Get(dispfb)));
  gs.WriteRegister(TRXREG, field::trxreg::RRW.Put(static_cast<uint64_t>(w)) | field::trxreg::RRH.Put(static_cast<uint64_t>(h)));
  gs.WriteRegister(TRXDIR, 0);
  gs.WriteImageData(words.data(), words.size());
  return true;
}

}  // namespace platform::gs

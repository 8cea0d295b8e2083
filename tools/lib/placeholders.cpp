/*
 * Builds small headed files in memory and returns them by value. Each builder makes a zero-filled
 * buffer first and then writes fields at fixed offsets, so the bytes it leaves alone stay zero.
 */
#include "lib/placeholders.h"

#include <stdexcept>

namespace tools {

Bytes ModulePlaceholder(std::string_view fileName, uint32_t kind) {
  Bytes b(kModuleHeaderSize, 0);
  PutText(b, 0, "MODL", 4);
  PutU32(b, 4, 1);
  PutU32(b, 8, kind);
  PutU32(b, 12, static_cast<uint32_t>(b.size()));
  PutText(b, 16, fileName, 32);
  return b;
}

Bytes OverlayPlaceholder(int number) {
  if (number < 1 || number > 17) throw std::invalid_argument("overlay numbers run from 1 to 17");
  const OverlayInfo& info = kOverlays[number - 1];
  uint32_t address = info.group == 1 ? kOverlayRegion1 : kOverlayRegion2;
  Bytes b(kOverlayHeaderSize, 0);
  PutText(b, 0, "OVL", 3);
  b[3] = 1;
  PutU32(b, 4, static_cast<uint32_t>(number));
  PutU32(b, 8, address);
  PutU32(b, 12, 0);
  PutU32(b, 16, 0);
  PutU32(b, 20, 0);
  // Start equal to end makes the table empty: overlay 15 is in group 2, so both hold 0x1D67700 +
  // 64 = 0x1D67740.
  PutU32(b, 24, address + kOverlayHeaderSize);
  PutU32(b, 28, address + kOverlayHeaderSize);
  PutText(b, 32, info.fileName, 32);
  return b;
}

Bytes IconPlaceholder(std::string_view fileName) {
  Bytes b(kIconSize, 0);
  PutText(b, 0, "ICON", 4);
  PutU32(b, 4, 1);
  PutText(b, 8, fileName, 16);
  return b;
}

Bytes SoundDataPlaceholder(std::string_view fileName, std::size_t size) {
  // The name field ends at 12 + 20 = 32, so smaller requests grow to hold the header.
  if (size < 32) size = 32;
  Bytes b(size, 0);
  PutText(b, 0, "SNDD", 4);
  PutU32(b, 4, 1);
  PutU32(b, 8, static_cast<uint32_t>(size));
  PutText(b, 12, fileName, 20);
  return b;
}

}  // namespace tools

// The overlay file checks on arbitrary bytes, as a loaded file of that size
// for either region: the size check before the read and the header check
// after it. An accepted image must lie inside its region with its
// initialiser table inside the image.
#include "stage/overlay.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  const auto n = static_cast<uint32_t>(size);
  uint8_t header[overlay::kHeaderSize] = {};
  std::memcpy(header, data, size < sizeof header ? size : sizeof header);
  for (int group = 1; group <= 2; ++group) {
    const uint32_t block = (n + 2047u) & ~2047u;
    const char* sizeError = overlay::CheckFileSize(n, block < n ? n : block, group);
    const char* headerError = overlay::CheckHeader(header, n, group);
    if (headerError == nullptr) {
      const overlay::mwOverlayHeader h = overlay::ReadHeader(header);
      const uint64_t whole = uint64_t{64} + h.sz_text + h.sz_data + h.sz_bss;
      const uint64_t stored = uint64_t{64} + h.sz_text + h.sz_data;
      const uint64_t start = overlay::_overlay_group_addresses[group];
      if (sizeError != nullptr && n <= overlay::RegionSize(group)) __builtin_trap();
      if (whole > overlay::RegionSize(group) || stored > n) __builtin_trap();
      if (h._static_init < start + 64 || h._static_init_end > start + stored ||
          h._static_init > h._static_init_end) {
        __builtin_trap();
      }
    }
  }
  return 0;
}

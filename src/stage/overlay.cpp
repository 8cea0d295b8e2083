/*
 * Maps an overlay number to its group, file name and fixed memory region, and decides whether a
 * file and its header fit that region. Stage looks up the region when a load starts, calls
 * CheckFileSize once the file is open, and CheckHeader after the read and again before clearing
 * the zeroed data. The group, file name and region lookups stop the program on a bad number, while
 * the two checks return a message for the caller to report.
 */
#include "stage/overlay.h"

#include <cstring>

#include "platform/arena.h"
#include "platform/fatal.h"
#include "system/cdvd.h"

namespace overlay {

const uint32_t _overlay_group_addresses[kNumGroups] = {0x00100000, 0x01D04980, 0x01D67700};

// Group 1 is not a whole number of 2048-byte sectors: a file of the full 404,864 bytes takes 198
// sectors, or 405,504 bytes, which would run 640 bytes into group 2.
const uint32_t kOverlayGroupSizes[kNumGroups] = {
    0,
    0x00062D80,
    (platform::Arena::kFixedRegionEnd - 0x01D67700) & ~uint32_t{2047},
};

// Overlays 1 to 14 share group 1 and 15 to 17 share group 2, so two overlays of one group cannot
// be in memory together.
const uint8_t LINKSEGMENT_PS2_OVERLAYINFO_BLOCK[kNumOverlays] = {1, 1, 1, 1, 1, 1, 1, 1, 1,
                                                                 1, 1, 1, 1, 1, 2, 2, 2};

static_assert(0x01D04980 + 0x00062D80 == 0x01D67700, "group 2 starts right after group 1");

bool IsOverlayNo(int nBlockNo) { return nBlockNo >= 1 && nBlockNo <= kNumOverlays; }

int GroupOf(int nBlockNo) {
  if (!IsOverlayNo(nBlockNo)) {
    platform::Fatal("overlay number %d is not one of 1..%d", nBlockNo, kNumOverlays);
  }
  return LINKSEGMENT_PS2_OVERLAYINFO_BLOCK[nBlockNo - 1];
}

const char* FileNameOf(int nBlockNo) {
  if (!IsOverlayNo(nBlockNo)) {
    platform::Fatal("overlay number %d is not one of 1..%d", nBlockNo, kNumOverlays);
  }
  return Cdvd::OVBNoToOVLFileName(nBlockNo - 1);
}

std::byte* RegionOf(int group) {
  if (group < 1 || group >= kNumGroups) {
    platform::Fatal("overlay group %d has no region", group);
  }
  return static_cast<std::byte*>(
      platform::Arena::Fixed(_overlay_group_addresses[group], kOverlayGroupSizes[group]));
}

// Returns 0 for group 0 or an unknown group instead of stopping, so CheckFileSize turns down every
// file for it.
uint32_t RegionSize(int group) {
  if (group < 1 || group >= kNumGroups) {
    return 0;
  }
  return kOverlayGroupSizes[group];
}

mwOverlayHeader ReadHeader(const void* image) {
  mwOverlayHeader h;
  std::memcpy(&h, image, sizeof h);
  return h;
}

const char* CheckFileSize(uint32_t fileSize, uint32_t readBlockSize, int group) {
  const uint32_t region = RegionSize(group);
  if (fileSize < kHeaderSize) {
    return "the file is shorter than the 64-byte overlay header";
  }
  if (fileSize > region) {
    return "the file is larger than its overlay region";
  }
  if (readBlockSize < fileSize) {
    return "the file's read size is smaller than the file";
  }
  // The drive transfers whole sectors; the read may not run past the region
  // (into the other group's overlay or the heap above). The caller stages
  // such a read instead of reading in place, see Stage::IsOverlayBlockReady.
  return nullptr;
}

const char* CheckHeader(const void* image, uint32_t fileSize, int group) {
  const uint32_t region = RegionSize(group);
  if (region == 0) {
    return "the overlay group has no region";
  }
  // Must precede ReadHeader, which copies 64 bytes whatever the file size.
  if (fileSize < kHeaderSize) {
    return "the file is shorter than the 64-byte overlay header";
  }
  const mwOverlayHeader h = ReadHeader(image);
  const uint32_t start = _overlay_group_addresses[group];
  if (h.address != start) {
    return "the image is not linked for its overlay region (header address differs)";
  }
  // Sums in 64 bits: three 32-bit sizes cannot wrap there.
  const uint64_t stored = uint64_t{kHeaderSize} + h.sz_text + h.sz_data;
  const uint64_t whole = stored + h.sz_bss;
  if (whole > region) {
    return "header, code, data and zeroed data are larger than the overlay region";
  }
  if (fileSize < stored) {
    return "the file is shorter than the code and data its header names";
  }
  // The initialiser table: whole 4-byte entries inside the stored image.
  const uint64_t imageBegin = uint64_t{start} + kHeaderSize;
  // With start 0x01D04980, 0x100 bytes of code and 0x40 of data, stored is 0x180 and the table
  // must lie between 0x01D049C0 and 0x01D04B00.
  const uint64_t imageEnd = uint64_t{start} + stored;
  // This order test keeps the unsigned subtraction below from wrapping. An empty table, with both
  // ends equal, passes.
  if (h._static_init > h._static_init_end) {
    return "the initialiser table ends before it starts";
  }
  if (h._static_init < imageBegin || h._static_init_end > imageEnd) {
    return "the initialiser table lies outside the overlay's code and data";
  }
  if ((h._static_init - start) % 4 != 0 || (h._static_init_end - h._static_init) % 4 != 0) {
    return "the initialiser table is not made of whole 4-byte entries";
  }
  return nullptr;
}

}  // namespace overlay

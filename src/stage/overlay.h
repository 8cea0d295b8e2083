#pragma once
// Scene overlays: the file format, the two fixed regions they load into, and
// the check a loaded image must pass before anything uses it.
//
// An overlay file (".OVL") is a 64-byte header followed by the image linked
// for one of two fixed regions of the engine arena: sz_text bytes of code,
// then sz_data bytes of data; sz_bss zeroed bytes follow in memory. The file
// is read whole to its region start, so the header sits at the region start.
//
// The code an overlay stands for is compiled into the program (see
// overlayregistry.h); the image on the disc still has to be a sound image for
// its region, since a file that claims more than its region holds, or an
// initialiser table outside its image, would have the loader write or read
// outside the region.
#include <cstddef>
#include <cstdint>

#include "system/cdvd.h"

namespace overlay {

// The overlay numbers 1..17 that Stage::LoadOverlay takes.
constexpr int kNumOverlays = 17;
static_assert(kNumOverlays == Cdvd::kNumOverlays, "one count of overlays");
// Region groups: 0 is the program itself; overlays load into 1 and 2.
constexpr int kNumGroups = 3;
constexpr uint32_t kHeaderSize = 64;

// Arena offsets of the group regions, indexed by group.
extern const uint32_t _overlay_group_addresses[kNumGroups];
// Bytes each region holds (header, code, data and zeroed data), by group.
// Group 1 is exactly the largest group-1 overlay (404,864 bytes). Group 2
// runs from its start up to the end of the arena's fixed area, rounded down
// to whole disc sectors (2,721,792 bytes), so that a file that fits the
// region also fits as whole sectors.
extern const uint32_t kOverlayGroupSizes[kNumGroups];
// The group of overlay n is LINKSEGMENT_PS2_OVERLAYINFO_BLOCK[n - 1].
extern const uint8_t LINKSEGMENT_PS2_OVERLAYINFO_BLOCK[kNumOverlays];
// The file name of overlay n is Cdvd::OVBNoToOVLFileName(n - 1): the disc
// layer holds the one table of overlay file names (FileNameOf below).

// The in-file header, read in place at the region start. All fields are
// little-endian 32-bit values except the tags and the name.
struct mwOverlayHeader {
  char identifier[3];         // format tag, not checked
  uint8_t version;            // not checked
  uint32_t id;                // overlay identifier, not checked
  uint32_t address;           // the region start the image is linked for
  uint32_t sz_text;           // code bytes after the header
  uint32_t sz_data;           // initialised data after the code
  uint32_t sz_bss;            // zeroed bytes after the data, not in the file
  uint32_t _static_init;      // first entry of the initialiser table
  uint32_t _static_init_end;  // just past its last entry (4 bytes each)
  char name[32];
};
static_assert(sizeof(mwOverlayHeader) == kHeaderSize, "the overlay header is 64 bytes");
static_assert(offsetof(mwOverlayHeader, address) == 8, "header layout");
static_assert(offsetof(mwOverlayHeader, sz_bss) == 20, "header layout");
static_assert(offsetof(mwOverlayHeader, _static_init_end) == 28, "header layout");
static_assert(offsetof(mwOverlayHeader, name) == 32, "header layout");

// True for 1..17.
bool IsOverlayNo(int nBlockNo);
// Group (1 or 2), file name and region of overlay n; n must be 1..17.
int GroupOf(int nBlockNo);
const char* FileNameOf(int nBlockNo);
// The region's memory in the engine arena (group 1 or 2).
std::byte* RegionOf(int group);
uint32_t RegionSize(int group);

// Checks a file's size before it is read into the region of `group`: the
// whole file and the whole sectors it is read in must fit. Null when it
// may be read, else what is wrong.
const char* CheckFileSize(uint32_t fileSize, uint32_t readBlockSize, int group);

// Checks the header of an image of `fileSize` bytes loaded for `group`
// (the header is read from `image`, which holds at least 64 bytes when
// fileSize >= 64). Null when the image is sound, else what is wrong:
// the file is shorter than a header or than the code and data it names, the
// address is not the region's start, header + code + data + zeroed data
// exceed the region, or the initialiser table is not a whole number of
// entries inside the code and data.
const char* CheckHeader(const void* image, uint32_t fileSize, int group);

// Reads the header from the start of `image` (no alignment needed).
mwOverlayHeader ReadHeader(const void* image);

}  // namespace overlay

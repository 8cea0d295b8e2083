#pragma once
// Placeholders for what later work fills in: the input/output-processor
// modules and processor image, the scene overlays, the memory-card icons and
// the sound data. Each carries a small header of ours so the code that loads
// it can check that it got the file it asked for.
//
// Module / processor image (64 bytes):
//   0  "MODL"
//   4  u32 header version (1)
//   8  u32 kind (1 module, 2 processor image)
//   12 u32 file size
//   16 char[32] the file name it stands for ("LIBSD.IRX", "IOPRP255.IMG"),
//      zero-padded
//   48 16 bytes zero
//
// Overlay: the 64-byte overlay header, linked for the start of its region,
// with an empty image (no code, data or bss) and an empty static-initialiser
// table at the image's start:
//   0 "OVL" + version 1, 4 id (the overlay number), 8 region address,
//   12 text 0, 16 data 0, 20 bss 0, 24/28 initialiser table start = end =
//   address + 64, 32 name[32] (the file name)
//
// Icon: 63,912 bytes: "ICON", u32 version 1, char[16] name, zeros.
// Sound data: "SNDD", u32 version 1, u32 size, char[20] name, zeros.
#include <string>
#include <string_view>

#include "lib/bytes.h"

namespace tools {

constexpr uint32_t kModuleKindModule = 1;
constexpr uint32_t kModuleKindProcessorImage = 2;
constexpr std::size_t kModuleHeaderSize = 64;
Bytes ModulePlaceholder(std::string_view fileName, uint32_t kind);

// The seventeen overlays, by number (1..17): file name and region group.
struct OverlayInfo {
  const char* fileName;
  int group;
};
constexpr OverlayInfo kOverlays[17] = {
    {"FISHING.OVL", 1},  {"BAGPTGET.OVL", 1}, {"COMING.OVL", 1},   {"CHARASEL.OVL", 1},
    {"GAMEMENU.OVL", 1}, {"HOME.OVL", 1},     {"ITEMGET.OVL", 1},  {"LOGO.OVL", 1},
    {"SAVEAQUA.OVL", 1}, {"TITLE.OVL", 1},    {"TNMRANK.OVL", 1},  {"TNMINTRO.OVL", 1},
    {"UNICL.OVL", 1},    {"WTANK.OVL", 1},    {"TOURNAME.OVL", 2}, {"OPENING.OVL", 2},
    {"UNION2D.OVL", 2},
};
constexpr uint32_t kOverlayRegion1 = 0x1D04980;
constexpr uint32_t kOverlayRegion1Size = 0x62D80;
constexpr uint32_t kOverlayRegion2 = 0x1D67700;
constexpr std::size_t kOverlayHeaderSize = 64;
// The placeholder of overlay `number` (1..17).
Bytes OverlayPlaceholder(int number);

constexpr std::size_t kIconSize = 63912;
Bytes IconPlaceholder(std::string_view fileName);

Bytes SoundDataPlaceholder(std::string_view fileName, std::size_t size);

}  // namespace tools

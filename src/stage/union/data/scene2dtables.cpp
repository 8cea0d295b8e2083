#include "stage/union/data/scene2dtables.h"

#include <array>
#include <cstdint>

namespace {

// ---- gta_lost ----

constexpr SHORT2 gta_lost_DataTable[] = {
    {0, 0},                                                          // rotation 0, alpha 0
    {25, -136},  {768, 1024},                                        // plate: place, scale 3 x 4
    {256, -249}, {256, 256},                                         // message: place, scale 1
    {0, 2},  {0, 9},  {0, 19}, {0, 31},  {0, 44},                    // plate alpha, frames 14 ..
    {0, 58}, {0, 70}, {0, 80}, {0, 87},  {0, 89},                    // .. 23
    {0, 3},  {0, 13}, {0, 27}, {0, 45},  {0, 64},                    // message alpha, frames 14 ..
    {0, 82}, {0, 100}, {0, 114}, {0, 124}, {0, 128},                 // .. 23
};

constexpr int kLostFrames = 24;

constexpr std::array<I_RTS, kLostFrames> LostTrack(uint16_t tra, uint16_t scl, uint16_t alpha0) {
  std::array<I_RTS, kLostFrames> keys{};
  for (int f = 0; f < kLostFrames; ++f) {
    const uint16_t rot = f < 14 ? 0 : static_cast<uint16_t>(alpha0 + (f - 14));
    keys[static_cast<std::size_t>(f)] = {rot, tra, scl};
  }
  return keys;
}

constexpr auto gta_lost_gta_lost_back_Index = LostTrack(1, 2, 5);
constexpr auto gta_lost_gta_lost_Index = LostTrack(3, 4, 15);
constexpr const I_RTS* gta_lost_IndexTable[] = {gta_lost_gta_lost_back_Index.data(),
                                               gta_lost_gta_lost_Index.data()};

// ---- the name entry's panels ----
//
// Every panel unfolds the same way: over frames 0 .. 20 each piece grows
// from a sliver to its width while its alpha rises from 0 to 128, then it
// holds to frame 34. Pool: 21 rotation-and-alpha values, 21 scale values,
// then one place per piece.

constexpr int kPanelFrames = 35;
constexpr int kRamp = 21;

struct Place {
  int16_t x, y;  // layout point of the piece's pivot, table y up (screen y = -y)
};

template <std::size_t N>
struct Panel {
  std::array<SHORT2, 2 * kRamp + N> pool{};
  std::array<std::array<I_RTS, kPanelFrames>, N> tracks{};
};

template <std::size_t N>
constexpr Panel<N> MakePanel(const std::array<Place, N>& places, bool unfoldY) {
  Panel<N> p;
  for (int f = 0; f < kRamp; ++f) {
    p.pool[static_cast<std::size_t>(f)] = {0, static_cast<int16_t>(128 * f / (kRamp - 1))};
    const auto grow = static_cast<int16_t>(16 + 240 * f / (kRamp - 1));
    p.pool[static_cast<std::size_t>(kRamp + f)] =
        unfoldY ? SHORT2{256, grow} : SHORT2{grow, 256};
  }
  for (std::size_t i = 0; i < N; ++i) {
    p.pool[2 * kRamp + i] = {places[i].x, places[i].y};
    for (int f = 0; f < kPanelFrames; ++f) {
      const int r = f < kRamp ? f : kRamp - 1;
      p.tracks[i][static_cast<std::size_t>(f)] = {static_cast<uint16_t>(r),
                                                  static_cast<uint16_t>(2 * kRamp + i),
                                                  static_cast<uint16_t>(kRamp + r)};
    }
  }
  return p;
}

// Places follow the pieces' pivots in the name-entry chunk's tables
// (tools/lib/nameentrychunk.cpp draws them): every piece pivots at its
// centre.
constexpr auto kBox = MakePanel<2>({{{204, -304}, {436, -304}}}, true);
constexpr auto kFrame = MakePanel<4>({{{320, -178}, {320, -430}, {78, -304}, {562, -304}}}, false);
constexpr auto kLine = MakePanel<6>(
    {{{160, -92}, {480, -92}, {160, -162}, {480, -162}, {160, -171}, {480, -171}}}, false);
constexpr auto kPlate = MakePanel<2>({{{284, -128}, {92, -128}}}, false);
constexpr auto kTitle = MakePanel<4>({{{320, -44}, {150, -44}, {490, -44}, {320, -66}}}, false);

template <std::size_t N>
struct PanelTable {
  std::array<const I_RTS*, N> ptrs;
};

template <std::size_t N>
constexpr PanelTable<N> Pointers(const Panel<N>& p) {
  PanelTable<N> t{};
  for (std::size_t i = 0; i < N; ++i) t.ptrs[i] = p.tracks[i].data();
  return t;
}

constexpr auto nae_name_entry_box_IndexTable = Pointers(kBox);
constexpr auto nae_name_entry_frame_IndexTable = Pointers(kFrame);
constexpr auto nae_name_entry_line_IndexTable = Pointers(kLine);
constexpr auto nae_name_entry_plate_IndexTable = Pointers(kPlate);
constexpr auto nae_name_entry_title_IndexTable = Pointers(kTitle);

template <std::size_t N>
constexpr SceneS2 Describe(const Panel<N>& p, const PanelTable<N>& t) {
  return {t.ptrs.data(), static_cast<int>(N), p.pool.data(), static_cast<int>(p.pool.size()),
          kPanelFrames};
}

}  // namespace

const SceneS2 gta_lost = {gta_lost_IndexTable, 2, gta_lost_DataTable,
                          static_cast<int>(sizeof gta_lost_DataTable / sizeof gta_lost_DataTable[0]),
                          kLostFrames};

const SceneS2 nae_name_entry_box = Describe(kBox, nae_name_entry_box_IndexTable);
const SceneS2 nae_name_entry_frame = Describe(kFrame, nae_name_entry_frame_IndexTable);
const SceneS2 nae_name_entry_line = Describe(kLine, nae_name_entry_line_IndexTable);
const SceneS2 nae_name_entry_plate = Describe(kPlate, nae_name_entry_plate_IndexTable);
const SceneS2 nae_name_entry_title = Describe(kTitle, nae_name_entry_title_IndexTable);

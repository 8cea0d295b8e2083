/*
 * Checks the overlay region table and the two functions that judge an overlay file, using no disc
 * and no real image. Header turns six values into a 64-byte header, so a case can bend one field
 * and leave the others consistent. CheckHeader and CheckFileSize take sizes as plain numbers and
 * return null for a sound file or a reason text otherwise, which lets large files be tested
 * without allocating them.
 */
#include "stage/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/arena.h"

namespace {

using overlay::CheckFileSize;
using overlay::CheckHeader;

// Offsets from the arena base, not pointers. Region 1 fills the gap exactly: 0x01D67700 -
// 0x01D04980 = 0x62D80 = 404864.
constexpr uint32_t kGroup1 = 0x01D04980;
constexpr uint32_t kGroup2 = 0x01D67700;
constexpr uint32_t kRegion1 = 404864;

// The cases fill this by position, so the order of the members matters. init and initEnd are
// linked addresses, with initEnd one past the last table byte.
struct Fields {
  uint32_t address, text, data, bss, init, initEnd;
};

std::vector<uint8_t> Header(const Fields& f) {
  std::vector<uint8_t> h(64, 0);
  auto put = [&](std::size_t at, uint32_t v) {
    // Stores the low byte first whatever the host's byte order: 0x01D04980 becomes 80 49 D0 01.
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(h.data(), "OVL", 3);
  h[3] = 1;
  // The overlay number stays 1 even in headers checked against group 2, so CheckHeader must not
  // tie the number to the group.
  put(4, 1);
  put(8, f.address);
  put(12, f.text);
  put(16, f.data);
  put(20, f.bss);
  put(24, f.init);
  put(28, f.initEnd);
  std::memcpy(&h[32], "TEST.OVL", 8);
  return h;
}

TEST(OverlayRegions, TablesMatchTheFixedLayout) {
  EXPECT_EQ(overlay::_overlay_group_addresses[1], kGroup1);
  EXPECT_EQ(overlay::_overlay_group_addresses[2], kGroup2);
  EXPECT_EQ(overlay::RegionSize(1), kRegion1);
  // Group 2 follows group 1 directly, ends inside the fixed area and holds
  // whole sectors, so a file that fits it also fits as whole sectors.
  EXPECT_EQ(kGroup1 + overlay::RegionSize(1), kGroup2);
  EXPECT_LE(kGroup2 + overlay::RegionSize(2), platform::Arena::kFixedRegionEnd);
  EXPECT_EQ(overlay::RegionSize(2) % 2048, 0u);
  // Less than one sector may stay unused. With the two checks above this leaves a single possible
  // size, the largest multiple of 2048 that fits.
  EXPECT_GT(overlay::RegionSize(2), platform::Arena::kFixedRegionEnd - kGroup2 - 2048);
  EXPECT_EQ(overlay::RegionOf(1), platform::Arena::Base() + kGroup1);
  EXPECT_EQ(overlay::RegionOf(2), platform::Arena::Base() + kGroup2);

  // Overlays 1-14 load into the first region, 15-17 into the second.
  for (int n = 1; n <= 17; ++n) {
    EXPECT_EQ(overlay::GroupOf(n), n <= 14 ? 1 : 2) << n;
  }
  EXPECT_STREQ(overlay::FileNameOf(1), "FISHING.OVL");
  EXPECT_STREQ(overlay::FileNameOf(13), "UNICL.OVL");
  EXPECT_STREQ(overlay::FileNameOf(17), "UNION2D.OVL");
  EXPECT_FALSE(overlay::IsOverlayNo(0));
  EXPECT_FALSE(overlay::IsOverlayNo(18));
}

TEST(OverlayRegionsDeathTest, NumbersOutsideTheTableStop) {
  EXPECT_DEATH(overlay::GroupOf(0), "overlay number 0 is not one of 1..17");
  EXPECT_DEATH(overlay::FileNameOf(18), "overlay number 18");
}

TEST(OverlayHeader, AcceptsSoundImagesAndRejectsEveryBrokenField) {
  const uint32_t img1 = kGroup1 + 64;
  struct Case {
    const char* what;
    int group;
    Fields f;
    uint32_t fileSize;
    const char* error;  // substring of the reason, or null for a sound image
  };
  // The sizes count the 64-byte header: 64 + 400000 + 4000 = 404064, and 800 bytes of bss reach
  // 404864 exactly, while 801 are refused. In the wrapping case 0xFFFFFFF0 + 0x20 is 0x10 in 32
  // bits, so a 32-bit sum would look small. The table may end where the data ends but may not
  // reach into the bss.
  const Case cases[] = {
      {"empty placeholder", 1, {kGroup1, 0, 0, 0, img1, img1}, 64, nullptr},
      {"empty placeholder, group 2",
       2,
       {kGroup2, 0, 0, 0, kGroup2 + 64, kGroup2 + 64},
       64,
       nullptr},
      {"code, data, bss and a two-entry table",
       1,
       {kGroup1, 1000, 200, 300, img1 + 1000, img1 + 1008},
       1264,
       nullptr},
      {"table at the very end of the data",
       1,
       {kGroup1, 8, 8, 0, img1 + 8, img1 + 16},
       80,
       nullptr},
      {"exactly the region",
       1,
       {kGroup1, 400000, 4000, kRegion1 - 404064, img1, img1},
       404064,
       nullptr},
      {"one byte over the region",
       1,
       {kGroup1, 400000, 4000, kRegion1 - 404063, img1, img1},
       404064,
       "larger than the overlay region"},
      {"sizes that wrap in 32 bits",
       1,
       {kGroup1, 0xFFFFFFF0u, 0x20, 0, img1, img1},
       64,
       "larger than the overlay region"},
      {"bss alone too large",
       2,
       {kGroup2, 0, 0, 0xFFFFFFFFu, kGroup2 + 64, kGroup2 + 64},
       64,
       "larger than the overlay region"},
      {"linked for the other region",
       1,
       {kGroup2, 0, 0, 0, kGroup2 + 64, kGroup2 + 64},
       64,
       "not linked for its overlay region"},
      {"linked for nothing", 2, {0, 0, 0, 0, 64, 64}, 64, "not linked for its overlay region"},
      {"shorter than a header", 1, {kGroup1, 0, 0, 0, img1, img1}, 63, "shorter than the 64-byte"},
      {"shorter than its code and data",
       1,
       {kGroup1, 100, 100, 0, img1, img1},
       263,
       "shorter than the code and data"},
      {"table ends before it starts",
       1,
       {kGroup1, 16, 0, 0, img1 + 8, img1 + 4},
       80,
       "ends before it starts"},
      {"table before the image", 1, {kGroup1, 16, 0, 0, kGroup1, img1}, 80, "outside"},
      {"table past the image", 1, {kGroup1, 16, 0, 0, img1 + 12, img1 + 20}, 80, "outside"},
      {"table in the zeroed data", 1, {kGroup1, 16, 0, 64, img1 + 16, img1 + 20}, 80, "outside"},
      {"table address far away", 1, {kGroup1, 16, 0, 0, 0xFFFFFFF0u, 0xFFFFFFFCu}, 80, "outside"},
      {"half an entry", 1, {kGroup1, 16, 0, 0, img1, img1 + 6}, 80, "whole 4-byte entries"},
      {"misaligned table", 1, {kGroup1, 16, 0, 0, img1 + 2, img1 + 6}, 80, "whole 4-byte entries"},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> h = Header(c.f);
    // Only 64 bytes stand behind the pointer, whatever fileSize says, so CheckHeader must not read
    // beyond the header.
    const char* why = CheckHeader(h.data(), c.fileSize, c.group);
    if (c.error == nullptr) {
      EXPECT_EQ(why, nullptr) << c.what << ": " << why;
    } else {
      // Has to stop the test on null, because strstr below needs a real string.
      ASSERT_NE(why, nullptr) << c.what;
      EXPECT_NE(std::strstr(why, c.error), nullptr) << c.what << ": " << why;
    }
  }
}

TEST(OverlayHeader, FileSizeIsBoundedByTheRegionBeforeAnyRead) {
  // A file larger than its region is refused before a byte is read; one
  // that fits is accepted even when its last whole sector would run past
  // the region (the loader stages such a read).
  EXPECT_EQ(CheckFileSize(64, 2048, 1), nullptr);
  // 404864 bytes take 198 sectors, or 405504 bytes, which is 640 more than the region holds.
  EXPECT_EQ(CheckFileSize(kRegion1, 198 * 2048, 1), nullptr);
  EXPECT_NE(CheckFileSize(kRegion1 + 1, 198 * 2048, 1), nullptr);
  EXPECT_NE(CheckFileSize(overlay::RegionSize(2) + 1, overlay::RegionSize(2) + 2048, 2), nullptr);
  EXPECT_NE(CheckFileSize(63, 2048, 1), nullptr);
  // Refused because a read of 2048 bytes would not cover a file of 4096.
  EXPECT_NE(CheckFileSize(4096, 2048, 2), nullptr);
}

}  // namespace

// The movie player's read ring, the all-or-nothing two-area copy and the
// packet sources split at the ring's end.
#include "stage/sysmovie/readbuf.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using sysmovie::ReadBuf;

TEST(MovieReadBuf, PutAndGetWrap) {
  std::vector<uint8_t> mem(sysmovie::kReadBufSize);
  ReadBuf b;
  b.data = mem.data();
  sysmovie::readBufCreate(&b);
  uint8_t* p = nullptr;
  EXPECT_EQ(sysmovie::readBufBeginPut(&b, &p), 327680);
  EXPECT_EQ(p, mem.data());
  // Five units fill it; a sixth finds no room and leaves the pointer alone.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sysmovie::readBufEndPut(&b, sysmovie::kReadUnit), 65536);
  p = nullptr;
  EXPECT_EQ(sysmovie::readBufBeginPut(&b, &p), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(b.put, 0);
  // Release three units and a bit: the held bytes start mid-ring and wrap.
  EXPECT_EQ(sysmovie::readBufEndGet(&b, 3 * 65536 + 100), 3 * 65536 + 100);
  EXPECT_EQ(sysmovie::readBufBeginGet(&b, &p), 2 * 65536 - 100);
  EXPECT_EQ(p, mem.data() + 3 * 65536 + 100);
  EXPECT_EQ(sysmovie::readBufEndPut(&b, 65536), 65536);
  EXPECT_EQ(sysmovie::readBufBeginGet(&b, &p), 3 * 65536 - 100);
  EXPECT_EQ(p, mem.data() + 3 * 65536 + 100);
  // Counts are cut to what is there; negative counts do nothing.
  struct Case {
    bool put;
    int n, result;
  } cases[] = {{true, 1 << 30, 2 * 65536 + 100}, {true, 5, 0}, {false, -7, 0}, {false, 1 << 30, 327680}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.put ? sysmovie::readBufEndPut(&b, c.n) : sysmovie::readBufEndGet(&b, c.n), c.result);
    EXPECT_GE(b.count, 0);
    EXPECT_LE(b.count, b.size);
    EXPECT_GE(b.put, 0);
    EXPECT_LT(b.put, b.size);
  }
}

TEST(MovieReadBuf, CopyToTwoAreasAllOrNothing) {
  std::vector<uint8_t> src(20);
  std::iota(src.begin(), src.end(), uint8_t{1});
  struct Case {
    int d0, d1, s0, s1, copied;
  } cases[] = {
      {10, 10, 12, 8, 20},  // both sources over the first area's end
      {20, 0, 5, 15, 20},   // all in the first area
      {0, 20, 20, 0, 20},   // an empty first area
      {10, 9, 12, 8, 0},    // one byte short: nothing at all
      {4, 4, 0, 0, 0},      // nothing to copy
      {-3, 20, 7, 3, 10},   // a negative area counts as empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d0 << "," << c.d1 << " <- " << c.s0 << "," << c.s1);
    std::vector<uint8_t> a(32, 0xEE), b(32, 0xEE);
    EXPECT_EQ(sysmovie::copy2area(a.data(), c.d0, b.data(), c.d1, src.data(), c.s0, src.data() + c.s0, c.s1),
              c.copied);
    std::vector<uint8_t> out;
    const int first = std::max(c.d0, 0);
    for (int i = 0; i < 32; ++i) {
      if (i < first && a[i] != 0xEE) out.push_back(a[i]);
      if (i >= first) {
        EXPECT_EQ(a[i], 0xEE) << "written past the first area";
      }
    }
    for (int i = 0; i < 32; ++i) {
      if (i < c.d1 && b[i] != 0xEE) out.push_back(b[i]);
      if (i >= c.d1) {
        EXPECT_EQ(b[i], 0xEE) << "written past the second area";
      }
    }
    EXPECT_EQ(out, std::vector<uint8_t>(src.begin(), src.begin() + c.copied));
  }
}

TEST(MovieReadBuf, PacketSourcesSplitAtTheRingEnd) {
  std::vector<uint8_t> ring(64);
  std::iota(ring.begin(), ring.end(), uint8_t{0});
  struct Case {
    int offset, len, skip;
    int n0, n1, firstByte;
  } cases[] = {
      {10, 20, 0, 20, 0, 10},
      {50, 20, 0, 14, 6, 50},   // runs past the end
      {56, 12, 4, 4, 4, 60},    // PCM: sub-header inside, sound over the end
      {60, 12, 4, 8, 0, 0},     // PCM: the sub-header ends at the ring's end
      {62, 12, 4, 8, 0, 2},     // PCM: the sub-header itself wraps
      {20, 4, 4, 0, 0, -1},     // PCM of 4 bytes: no sound, never a negative length
      {20, 3, 4, 0, 0, -1},
      {20, 0, 0, 0, 0, -1},     // an empty video packet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.len << " skip " << c.skip);
    platform::MpegCbData p;
    p.ring = ring.data();
    p.ringSize = 64;
    p.data = ring.data() + c.offset;
    p.len = c.len;
    const sysmovie::SourceAreas s = sysmovie::PacketSource(p, c.skip);
    EXPECT_EQ(s.n0, c.n0);
    EXPECT_EQ(s.n1, c.n1);
    if (c.firstByte >= 0) {
      EXPECT_EQ(s.n0 > 0 ? *s.p0 : *s.p1, c.firstByte);
    }
    uint8_t a[8], b[32];
    const int copied = sysmovie::CopyPacket(p, c.skip, {a, 8, b, 32});
    EXPECT_EQ(copied, c.n0 + c.n1);
  }
}

TEST(MovieReadBuf, NoBytesPastTheFileEnd) {
  struct Case {
    int held, writerest, result;
  } cases[] = {{65536, 100000, 65536}, {65536, 40000, 40000}, {65536, 0, 0}, {65536, -2048, 0}, {0, 5, 0}};
  for (const Case& c : cases) EXPECT_EQ(sysmovie::DemuxableBytes(c.held, c.writerest), c.result);
}

}  // namespace

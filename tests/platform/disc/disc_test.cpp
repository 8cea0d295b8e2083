// The drive: readiness and status, file search, whole-sector reads that
// finish after a counted number of polls, and every way a read can fail.
#include "platform/disc/disc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::Disc;
using platform::DiscFileRecord;
using platform::DiscReadMode;
using platform::MemoryDiscImage;

// Byte i is seed + 13 * i, cut to 8 bits: seed 1 gives 1, 14, 27. A different seed per file lets a
// test tell whose data it got.
std::vector<uint8_t> Pattern(std::size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 13);
  return b;
}

// Each test starts with a small disc inserted and the drive started. DAVI.FBD is 6149 bytes, so it
// takes sectors 100 to 103 with the last only partly filled; MAIN.IRX sits in sector 200. The
// drive is a single shared instance, hence the reset on both sides.
class DiscTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Disc::Instance().Reset();
    auto img = std::make_unique<MemoryDiscImage>();
    ASSERT_TRUE(img->AddFile("\\PIKRA\\DAVI.FBD", 100, Pattern(3 * 2048 + 5, 1)));
    ASSERT_TRUE(img->AddFile("\\PIKRA\\SOUND\\MAIN.IRX", 200, Pattern(64, 2)));
    // Makes the disc longer than its files need, so 299 is the last readable sector; the
    // out-of-range cases below count on it.
    img->SetNumSectors(300);
    disc().Insert(std::move(img));
    disc().Init(Disc::kInitStart);
  }
  void TearDown() override { Disc::Instance().Reset(); }
  Disc& disc() { return Disc::Instance(); }
  DiscReadMode mode;
};

TEST_F(DiscTest, ReportsReadinessStatusAndType) {
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kReady);
  EXPECT_EQ(disc().Status(), Disc::kStatusPause);
  EXPECT_EQ(disc().DiskType(), Disc::kTypeConsoleDvd);

  // The two counts are used up separately: three DiskReady calls go by before Status is asked, and
  // it still reports its one seek.
  disc().NotReadyFor(2);
  disc().BusyStatusFor(1);
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kNotReady);
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kNotReady);
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kReady);
  EXPECT_EQ(disc().Status(), Disc::kStatusSeek);
  EXPECT_EQ(disc().Status(), Disc::kStatusPause);

  disc().Eject();
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kNotReady);
  EXPECT_EQ(disc().DiskType(), Disc::kTypeNone);
  DiscFileRecord rec;
  EXPECT_FALSE(disc().SearchFile(&rec, "\\PIKRA\\DAVI.FBD;1"));
  std::vector<uint8_t> buf(2048);
  EXPECT_FALSE(disc().Read(100, 1, buf.data(), mode));
}

TEST_F(DiscTest, NothingWorksBeforeInit) {
  // Undoes the start made in SetUp while leaving the image inserted, so the failures below come
  // from the drive's state and not from a missing disc.
  disc().Init(Disc::kInitShutdown);
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kNotReady);
  DiscFileRecord rec;
  EXPECT_FALSE(disc().SearchFile(&rec, "\\PIKRA\\DAVI.FBD;1"));
  std::vector<uint8_t> buf(2048);
  EXPECT_FALSE(disc().Read(100, 1, buf.data(), mode));
}

TEST_F(DiscTest, SearchFillsTheRecord) {
  DiscFileRecord rec;
  ASSERT_TRUE(disc().SearchFile(&rec, "\\PIKRA\\DAVI.FBD;1"));
  EXPECT_EQ(rec.lsn, 100u);
  EXPECT_EQ(rec.size, 3u * 2048 + 5);
  EXPECT_STREQ(rec.name, "DAVI.FBD;1");
  ASSERT_TRUE(disc().SearchFile(&rec, "cdrom0:\\PIKRA\\SOUND\\MAIN.IRX;1"));
  EXPECT_EQ(rec.lsn, 200u);
  EXPECT_EQ(rec.size, 64u);
  // A failed search must leave the caller's record alone; 77 is a marker no file on this disc uses
  // as its sector.
  DiscFileRecord untouched;
  untouched.lsn = 77;
  EXPECT_FALSE(disc().SearchFile(&untouched, "\\PIKRA\\NOPE.BIN;1"));
  EXPECT_FALSE(disc().SearchFile(&untouched, "\\PIKRA\\davi.fbd;1"));
  EXPECT_FALSE(disc().SearchFile(&untouched, ""));
  EXPECT_EQ(untouched.lsn, 77u);
  // Failed searches count too: two found and three refused, the empty path among them.
  EXPECT_EQ(disc().GetStats().searches, 5u);
}

TEST_F(DiscTest, ReadFinishesAfterItsPollsAndOnlyThenWritesTheBuffer) {
  // 2 fixed polls + 25 sectors at 10 per poll (3) = 5 polls.
  disc().SetLatency(2, 10);
  std::vector<uint8_t> buf(25 * 2048, 0xAB);
  ASSERT_TRUE(disc().Read(100, 25, buf.data(), mode));
  EXPECT_EQ(disc().Status(), Disc::kStatusRead);
  EXPECT_EQ(disc().DiskReady(Disc::kNonBlock), Disc::kNotReady);
  EXPECT_FALSE(disc().Read(150, 1, buf.data(), mode));  // busy: refused
  for (int i = 0; i < 4; ++i) {
    // Only Sync moves the read on. The Status and DiskReady calls above used up none of the five
    // polls, so four Syncs still answer 1 and the fifth answers 0.
    EXPECT_EQ(disc().Sync(Disc::kNonBlock), 1) << "poll " << i;
    EXPECT_EQ(buf[0], 0xAB);  // nothing lands before the read has finished
  }
  EXPECT_EQ(disc().Sync(Disc::kNonBlock), 0);
  EXPECT_EQ(disc().GetError(), Disc::kErrNone);
  std::vector<uint8_t> want = Pattern(3 * 2048 + 5, 1);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), buf.begin()));
  // The file fills 6149 of the 51200 bytes read. The rest, the tail of sector 103 and the unused
  // sectors 104 to 124, must come back as zeros over the 0xAB filler.
  EXPECT_TRUE(std::all_of(buf.begin() + static_cast<std::ptrdiff_t>(want.size()), buf.end(),
                          [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(disc().Sync(Disc::kNonBlock), 0);
  EXPECT_EQ(disc().Status(), Disc::kStatusPause);
  // The read refused while the drive was busy leaves no entry in the log.
  ASSERT_EQ(disc().ReadLog().size(), 1u);
  EXPECT_EQ(disc().ReadLog()[0].lsn, 100u);
  EXPECT_EQ(disc().ReadLog()[0].sectors, 25u);
  EXPECT_EQ(disc().GetStats().sectorsRead, 25u);
}

TEST_F(DiscTest, BlockingCallsFinishTheReadInside) {
  // 50 fixed polls plus one for the single sector make 51, so a call that polled just once could
  // not finish the read.
  disc().SetLatency(50, 1);
  std::vector<uint8_t> buf(2048);
  ASSERT_TRUE(disc().Read(200, 1, buf.data(), mode));
  EXPECT_EQ(disc().Sync(Disc::kBlock), 0);
  EXPECT_EQ(std::memcmp(buf.data(), Pattern(64, 2).data(), 64), 0);
  // Same read again, this time finished by DiskReady instead of Sync: both must complete it when
  // told to block.
  ASSERT_TRUE(disc().Read(200, 1, buf.data(), mode));
  EXPECT_EQ(disc().DiskReady(Disc::kBlock), Disc::kReady);
  EXPECT_FALSE(disc().IsReading());
}

TEST_F(DiscTest, FailuresAreReportedAndNeverWriteTheBuffer) {
  // With no latency a single non-blocking Sync ends the read, so each row needs just one.
  disc().SetLatency(0, 0);
  struct Case {
    const char* what;
    // The far row checks the range sum: 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, which would
    // pass as inside a 300-sector disc. The nearer row asks for 299 and 300, one sector too many.
    uint32_t lsn, sectors;
    void (*arm)(Disc&);
    // Tells the two kinds of failure apart: a read turned down at once returns false, while an
    // accepted one shows its error only through GetError after Sync. In rows with false the error
    // value is not checked.
    bool accepted;
    int error;
  } cases[] = {
      {"refused", 100, 1, [](Disc& d) { d.RefuseReads(1); }, false, Disc::kErrNone},
      {"media error", 100, 1, [](Disc& d) { d.FailReads(1); }, true, Disc::kErrRead},
      {"past the end", 299, 2, [](Disc&) {}, true, Disc::kErrOutOfRange},
      {"far past the end", 0xFFFFFFF0u, 0x20, [](Disc&) {}, true, Disc::kErrOutOfRange},
      {"zero sectors", 100, 0, [](Disc&) {}, false, Disc::kErrNone},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> buf(2 * 2048, 0x5A);
    c.arm(disc());
    bool accepted = disc().Read(c.lsn, c.sectors, buf.data(), mode);
    EXPECT_EQ(accepted, c.accepted) << c.what;
    if (accepted) {
      EXPECT_EQ(disc().Sync(Disc::kNonBlock), 0) << c.what;
      EXPECT_EQ(disc().GetError(), c.error) << c.what;
    }
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0x5A; })) << c.what;
    // The next read works again.
    ASSERT_TRUE(disc().Read(200, 1, buf.data(), mode)) << c.what;
    // An armed fault lasts for one read, so this one must succeed and the next row starts with
    // nothing left over.
    EXPECT_EQ(disc().Sync(Disc::kNonBlock), 0);
    EXPECT_EQ(disc().GetError(), Disc::kErrNone) << c.what;
  }
}

TEST_F(DiscTest, BreakAndEjectDropTheRunningRead) {
  disc().SetLatency(3, 0);
  std::vector<uint8_t> buf(2048, 0x11);
  int calls = 0;
  // A lambda can use a static without capturing it, so the callback needs no captures and still
  // reaches this test's counter.
  static int* s_calls;
  s_calls = &calls;
  disc().SetCallback([](int) { ++*s_calls; });

  ASSERT_TRUE(disc().Read(100, 1, buf.data(), mode));
  EXPECT_EQ(disc().Sync(Disc::kNonBlock), 1);
  EXPECT_TRUE(disc().Break());
  EXPECT_EQ(disc().GetError(), Disc::kErrAborted);
  EXPECT_EQ(disc().Sync(Disc::kNonBlock), 0);
  // Nothing is running any more, so there is nothing to break.
  EXPECT_FALSE(disc().Break());

  ASSERT_TRUE(disc().Read(100, 1, buf.data(), mode));
  disc().Eject();
  EXPECT_EQ(disc().Sync(Disc::kBlock), 0);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint8_t v) { return v == 0x11; }));
  EXPECT_EQ(calls, 0);
  // Only the explicit Break is counted; the read dropped by Eject is not. Neither of them called
  // the callback.
  EXPECT_EQ(disc().GetStats().readsBroken, 1u);
}

}  // namespace

// The drive shared between file requests and the sound driver's streaming:
// the hand-over takes the drive semaphore only when no file holds it, keeps
// it while the driver uses the drive, and gives it back; file requests wait
// meanwhile and carry on afterwards.
#include <gtest/gtest.h>

#include <string>

#include "sound/src/sdinterface.h"
#include "system/disc_fixture.h"
#include "system/sound.h"

namespace {

using testing_support::DiscFixture;
using testing_support::Pattern;

// The driver side: whether it wants the drive, whether it is using it, and
// what it was told.
struct FakeDriver {
  bool wants = false;
  int busyFor = 0;  // answers busy to this many queries once on the drive
  bool onDrive = false;
  std::string log;
};
FakeDriver g_driver;

int SetCdAccess(int flag) {
  g_driver.log += flag != 0 ? "A1 " : "A0 ";
  if (flag == 0) g_driver.onDrive = true;
  return g_driver.wants ? 1 : 0;
}

int GetCdAccessBusy() {
  g_driver.log += "B ";
  if (g_driver.onDrive && g_driver.busyFor > 0) {
    --g_driver.busyFor;
    return 1;
  }
  return 0;
}

const SdCdAccessDriver kDriver = {&SetCdAccess, &GetCdAccessBusy};

class DriveHandOverTest : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    g_driver = FakeDriver{};
    SdSetCdAccessDriver(&kDriver);
    SdSetEnterHookFunction(&EnterCDVDAccessSection);
    SdSetLeaveHookFunction(&LeaveCDVDAccessSection);
  }
  void TearDown() override {
    SdSetCdAccessDriver(nullptr);
    DiscFixture::TearDown();
  }
  // The system idle step's order: the hand-over, then one file step.
  static void Idle() {
    SdAccessCDVDFunction();
    CdvdFile::Drive();
  }
};

TEST_F(DriveHandOverTest, TheDriverGetsTheDriveOnlyWhenNoFileHoldsIt) {
  tools::Bytes big = Pattern(600 * 2048, 3);
  InsertDisc({{"\\PIKRA\\BIG.BIN", big}});
  platform::Disc::Instance().SetLatency(3, 64);
  CdvdFile* f = CdvdFile::Open("\\PIKRA\\BIG.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(f, nullptr);
  f->EnableInterleaveMode(true, 250);

  // Not wanted: the hand-over only asks.
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(g_driver.log, "A1 ");

  while (!f->IsOpenEnd()) Idle();
  tools::Bytes buf(f->GetReadBlockSize());
  ASSERT_TRUE(f->Read(buf.data()));
  while (f->GetState() != CFS_READING) Idle();

  // The file holds the drive for its first piece: the driver's request waits
  // in state 0 and is asked again on every step.
  g_driver.wants = true;
  g_driver.busyFor = 4;
  g_driver.log.clear();
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(g_driver.log, "A1 ");
  EXPECT_FALSE(g_driver.onDrive);

  // The piece ends and the file gives the drive back between pieces: the
  // driver takes it, and the file waits for it.
  while (SdGetAccessCDVDState() == 0) Idle();
  EXPECT_TRUE(g_driver.onDrive);
  EXPECT_EQ(SdGetAccessCDVDState(), 1);
  EXPECT_EQ(g_driver.log.substr(g_driver.log.size() - 8), "A1 A0 B ");
  CDVDFILE_STATE waitingAt = f->GetState();
  EXPECT_TRUE(waitingAt == CFS_QUERY_CDVD_OWNERSHIP || waitingAt == CFS_READ_LOCK);
  while (SdGetAccessCDVDState() == 1) {
    Idle();
    EXPECT_EQ(f->GetState(), CFS_READ_LOCK);
    EXPECT_FALSE(platform::Disc::Instance().IsReading());
  }
  EXPECT_EQ(SdGetAccessCDVDState(), 3);

  // The driver is done: it gives the drive back and the file goes on.
  g_driver.wants = false;
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  while (!f->IsReadEnd()) {
    Idle();
    ASSERT_FALSE(f->IsError());
  }
  EXPECT_EQ(buf, big);
  EXPECT_TRUE(DriveLockFree());
}

TEST_F(DriveHandOverTest, WithoutADriverTheHandOverDoesNothing) {
  SdSetCdAccessDriver(nullptr);
  g_driver.wants = true;
  for (int i = 0; i < 3; ++i) SdAccessCDVDFunction();
  EXPECT_EQ(g_driver.log, "");
  EXPECT_TRUE(DriveLockFree());
}

}  // namespace

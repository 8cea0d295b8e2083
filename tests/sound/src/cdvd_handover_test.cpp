// The drive shared between file requests and the sound driver's streaming,
// with the disc layer's own lock and drive: the hand-over takes the drive
// semaphore only when no file holds it, keeps it while the driver reads
// from the disc, and gives it back; file requests wait meanwhile and carry
// on afterwards.
#include <gtest/gtest.h>

#include <string>

#include "lib/sounddata.h"
#include "platform/clock.h"
#include "platform/sound/sounddriver.h"
#include "sound/src/sdinterface.h"
#include "system/disc_fixture.h"
#include "system/sound.h"

namespace {

using platform::Clock;
using platform::SoundDriver;
using testing_support::DiscFixture;
using testing_support::Pattern;

class DriveHandOverTest : public DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Clock::Reset();
    SdInterfaceExit();
    SoundDriver::Instance().Reset();  // reads the platform's drive
    SoundDriver::Instance().Start();
  }
  void TearDown() override {
    SdInterfaceExit();
    SoundDriver::Instance().Reset();
    Clock::Reset();
    DiscFixture::TearDown();
  }
  // The system idle step's order: the hand-over, then one file step.
  static void Idle() {
    SdAccessCDVDFunction();
    CdvdFile::Drive();
  }
  static std::string LastCall() {
    std::string text = SoundDriver::Instance().Record().Text();
    text.pop_back();
    std::string line = text.substr(text.rfind('\n') + 1);
    std::size_t space = line.find(' ', line.find_first_not_of(' '));
    return line.substr(space + 1);
  }
  // Start-up's sound steps, with the first load read from the disc.
  static void StartSound() {
    ASSERT_EQ(Sound::SdInterfaceInit(), 1);
    Sound::SdSetCDMode();
    Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
    Sound::SdMakeCDPos();
    Sound::SdFirstLoad();
    Sound::WaitFirstLoad();
  }
};

TEST_F(DriveHandOverTest, TheDriverGetsTheDriveOnlyWhenNoFileHoldsIt) {
  tools::Bytes big = Pattern(600 * 2048, 3);
  InsertDisc({{"\\PIKRA\\BIG.BIN", big}, {tools::kSampleSoundDataPath, tools::SampleSoundData()}});
  StartSound();
  ASSERT_EQ(SoundDriver::Instance().Snapshot().loadedBank[0], 0);
  platform::Disc::Instance().SetLatency(3, 64);
  CdvdFile* f = CdvdFile::Open("\\PIKRA\\BIG.BIN;1", BM_NONBLOCK, 0, 1, 0);
  ASSERT_NE(f, nullptr);
  f->EnableInterleaveMode(true, 250);

  // Not wanted: the hand-over only asks.
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(LastCall(), "0005 cd-access 1 -> 0");

  while (!f->IsOpenEnd()) Idle();
  tools::Bytes buf(f->GetReadBlockSize());
  ASSERT_TRUE(f->Read(buf.data()));
  while (f->GetState() != CFS_READING) Idle();

  // The file holds the drive for its first piece: the driver's load waits
  // in state 0 and is asked again on every step.
  Sound::SdLoad(2, 1);
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(LastCall(), "0005 cd-access 1 -> 1");
  EXPECT_FALSE(SoundDriver::Instance().Snapshot().granted);

  // The piece ends and the file gives the drive back between pieces: the
  // driver takes it, and the file waits for it.
  while (SdGetAccessCDVDState() == 0) Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 1);
  EXPECT_TRUE(SoundDriver::Instance().Snapshot().granted);
  EXPECT_EQ(LastCall(), "0206 cd-access-busy -> 1");
  CDVDFILE_STATE waitingAt = f->GetState();
  EXPECT_TRUE(waitingAt == CFS_QUERY_CDVD_OWNERSHIP || waitingAt == CFS_READ_LOCK);
  // The driver reads on the blanks; the file waits, and the drive reads
  // nothing for it meanwhile.
  int frames = 0;
  while (SdGetAccessCDVDState() == 1) {
    Clock::SyncV();
    Clock::SyncV();
    Idle();
    EXPECT_EQ(f->GetState(), CFS_READ_LOCK);
    EXPECT_FALSE(platform::Disc::Instance().IsReading());
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(SdGetAccessCDVDState(), 3);
  EXPECT_EQ(Sound::SdGetLoadInfo(), 0);
  EXPECT_EQ(SoundDriver::Instance().Snapshot().loadedBank[1], 2);

  // The driver is done: the drive goes back and the file goes on.
  Idle();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  while (!f->IsReadEnd()) {
    Idle();
    ASSERT_FALSE(f->IsError());
  }
  EXPECT_EQ(buf, big);
  EXPECT_TRUE(DriveLockFree());
  EXPECT_EQ(SoundDriver::Instance().Snapshot().refused, 0u);
}

TEST_F(DriveHandOverTest, BeforeTheInterfaceIsUpTheHandOverDoesNothing) {
  SdSetEnterHookFunction(&EnterCDVDAccessSection);
  SdSetLeaveHookFunction(&LeaveCDVDAccessSection);
  for (int i = 0; i < 3; ++i) SdAccessCDVDFunction();
  EXPECT_EQ(SoundDriver::Instance().Record().Calls(), 0u);
  EXPECT_TRUE(DriveLockFree());
}

TEST_F(DriveHandOverTest, AFailedBindInstallsNoHooks) {
  SoundDriver::Instance().FailBinds(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Sound::SdInterfaceInit(), -1);
  testing::internal::GetCapturedStdout();
  // Had the hooks gone in, a later interface would take the lock through
  // them; as it is, the step neither sends nor locks.
  for (int i = 0; i < 3; ++i) SdAccessCDVDFunction();
  EXPECT_TRUE(DriveLockFree());
  EXPECT_EQ(SoundDriver::Instance().Record().Calls(), 0u);
}

}  // namespace

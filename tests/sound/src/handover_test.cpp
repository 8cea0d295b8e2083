// The drive hand-over against the driver stand-in: the driver gets the drive
// only through the drive lock, keeps it while it reads, and gives it back;
// while a file request holds the lock the hand-over asks again every step.
#include <gtest/gtest.h>

#include <string>

#include "sound/sound_fixture.h"
#include "sound/src/sdinterface.h"
#include "system/semaphore.h"

namespace {

using platform::Clock;
using sound_testing::SoundFixture;

Semaphore* g_lock = nullptr;
int g_leaveRefusals = 0;

bool Enter() { return g_lock->Lock(false); }
bool Leave() {
  if (g_leaveRefusals > 0) {
    --g_leaveRefusals;
    return false;
  }
  return g_lock->Unlock();
}

class HandOverHooksTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    m_lock = std::make_unique<Semaphore>(1, 1);
    g_lock = m_lock.get();
    g_leaveRefusals = 0;
  }
  void TearDown() override {
    g_lock = nullptr;
    m_lock.reset();
    SoundFixture::TearDown();
  }
  // A frame of a stage: the idle step, then the two blanks a frame costs.
  static void Frame() {
    SdAccessCDVDFunction();
    Clock::SyncV();
    Clock::SyncV();
  }
  static bool LockFree() {
    if (!g_lock->Lock(false)) return false;
    g_lock->Unlock();
    return true;
  }

  std::unique_ptr<Semaphore> m_lock;
};

TEST_F(HandOverHooksTest, TheDriverStreamsUnderTheDriveLockAndGivesItBack) {
  ASSERT_LT(StartUp(), 100u);
  SdSetEnterHookFunction(&Enter);
  SdSetLeaveHookFunction(&Leave);

  // Nothing wanted: the step only asks, and from then on the engine has the
  // drive.
  SdAccessCDVDFunction();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(LastCall(), "0005 cd-access 1 -> 0");
  EXPECT_TRUE(LockFree());

  // A file request holds the lock when the driver asks: the hand-over stays
  // in state 0 and asks again on every step; the driver reads nothing.
  SdLoad(2, 1);
  ASSERT_TRUE(g_lock->Lock(false));
  uint64_t sectors = Storage().SectorsRead();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_EQ(Storage().SectorsRead(), sectors);
  EXPECT_NE(Lines().back().find("0005 cd-access 1 -> 1  (x5,"), std::string::npos) << Lines().back();
  EXPECT_EQ(SdGetLoadInfo(), 1);

  // The file gives the lock back: the hand-over takes it and lends the
  // drive, and keeps the lock until the driver is done.
  ASSERT_TRUE(g_lock->Unlock());
  SdAccessCDVDFunction();
  EXPECT_EQ(SdGetAccessCDVDState(), 1);
  std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[lines.size() - 3].find("0005 cd-access 1 -> 1"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 2].find("0005 cd-access 0 -> 1"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 1].find("0206 cd-access-busy -> 1"), std::string::npos);
  int frames = 0;
  while (SdGetAccessCDVDState() == 1) {
    EXPECT_FALSE(LockFree());
    Clock::SyncV();
    Clock::SyncV();
    SdAccessCDVDFunction();
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(SdGetAccessCDVDState(), 3);
  EXPECT_EQ(SdGetLoadInfo(), 0);
  EXPECT_EQ(Driver().Snapshot().loadedBank[1], 2);
  EXPECT_FALSE(Driver().Snapshot().granted);
  EXPECT_FALSE(LockFree());

  // A leave hook that cannot release keeps the step in state 3.
  g_leaveRefusals = 1;
  SdAccessCDVDFunction();
  EXPECT_EQ(SdGetAccessCDVDState(), 3);
  SdAccessCDVDFunction();
  EXPECT_EQ(SdGetAccessCDVDState(), 0);
  EXPECT_TRUE(LockFree());
}

TEST_F(HandOverHooksTest, WithoutHooksTheDriveIsLentAndTakenBackAllTheSame) {
  ASSERT_LT(StartUp(), 100u);
  SdAccessCDVDFunction();
  SdSet(0x2003);  // a voice: read from the drive
  SdAccessCDVDFunction();
  EXPECT_EQ(SdGetAccessCDVDState(), 1);
  EXPECT_EQ(SdVoiceReadCheck(), 1);
  int frames = 0;
  while (SdGetAccessCDVDState() != 0) {
    Frame();
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(SdVoiceReadCheck(), 0);
  EXPECT_EQ(SdVoiceBusyCheck(), 1);
}

TEST_F(HandOverHooksTest, BeforeInitialisationTheStepDoesNothing) {
  SdSetEnterHookFunction(&Enter);
  for (int i = 0; i < 3; ++i) SdAccessCDVDFunction();
  EXPECT_EQ(Calls(), 0u);
  EXPECT_TRUE(LockFree());
}

}  // namespace

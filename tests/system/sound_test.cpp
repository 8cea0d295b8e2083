// Sound: the voice-read watchdog and start-up's bounded wait for the first
// load, against the driver stand-in.
#include "system/sound.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/sound_fixture.h"

namespace {

using platform::Clock;
using sound_testing::SoundFixture;

class SoundTest : public SoundFixture {
 protected:
  static int WatchdogRequests() {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find("0003 set 0x410 ") != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(SoundTest, AVoiceReadPendingFor300FramesGetsTheWatchdogRequestOnThe150thAnd300th) {
  ASSERT_LT(StartUp(), 100u);
  // The engine keeps the drive: the voice can never be read.
  SdSetCdAccess(1);
  Sound::SdSet(0x2003);
  for (int frame = 1; frame <= 300; ++frame) {
    EXPECT_TRUE(Sound::CheckVoiceRead()) << frame;
    EXPECT_EQ(WatchdogRequests(), frame / 150) << frame;
    Clock::SyncV();
  }
  // A frame without a pending read starts the count again.
  Sound::SdSet(0x400);
  EXPECT_FALSE(Sound::CheckVoiceRead());
  Sound::SdSet(0x2003);
  for (int frame = 1; frame < 150; ++frame) EXPECT_TRUE(Sound::CheckVoiceRead());
  EXPECT_EQ(WatchdogRequests(), 2);
  EXPECT_TRUE(Sound::CheckVoiceRead());
  EXPECT_EQ(WatchdogRequests(), 3);
}

TEST_F(SoundTest, AVoiceThatIsReadInTimeNeedsNoWatchdog) {
  ASSERT_LT(StartUp(), 100u);
  Sound::SdSet(0x2003);
  int frames = 0;
  while (Sound::CheckVoiceRead()) {
    Clock::SyncV();
    ASSERT_LT(++frames, 150);
  }
  EXPECT_EQ(Sound::s_nVoiceReadWaitTime, 0);
  EXPECT_EQ(WatchdogRequests(), 0);
  EXPECT_EQ(Sound::SdVoiceBusyCheck(), 1);
}

TEST_F(SoundTest, StartUpWaitsForTheFirstLoadOneBlankAtATime) {
  ASSERT_EQ(Sound::SdInterfaceInit(), 1);
  Sound::SdSetCDMode();
  Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
  Sound::SdMakeCDPos();
  Sound::SdFirstLoad();
  uint32_t blanks = Sound::WaitFirstLoad();
  EXPECT_GT(blanks, 1u);
  EXPECT_EQ(Clock::Blanks(), blanks);
  EXPECT_EQ(Driver().Snapshot().loadedBank[0], 0);
  // One poll per blank: the folded line counts them.
  std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 3].find("0103 load-info -> 1  (x" + std::to_string(blanks - 1) + ", to blank " +
                                          std::to_string(blanks - 1) + ")"),
            std::string::npos)
      << lines[lines.size() - 3];
  EXPECT_EQ(LastCall(), "0103 load-info -> 0");
}

TEST_F(SoundTest, AFirstLoadThatCannotFinishStopsStartUpWithAMessage) {
  // The sound data is missing.
  Storage().FailReads(1);
  ASSERT_EQ(Sound::SdInterfaceInit(), 1);
  Sound::SdSetCDMode();
  Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
  Sound::SdMakeCDPos();
  Sound::SdFirstLoad();
  EXPECT_DEATH(Sound::WaitFirstLoad(), "the first sound load failed: the sound driver could not read its data");

  // The driver never gets the drive: the wait is bounded.
  SdSetCdAccess(1);
  Sound::SdMakeCDPos();
  Sound::SdFirstLoad();
  EXPECT_DEATH(Sound::WaitFirstLoad(), "the first sound load did not finish in 1800 blanks \\(the driver still answers 1\\)");

  // The interface never came up.
  SdInterfaceExit();
  EXPECT_DEATH(Sound::WaitFirstLoad(), "the first sound load was never sent: the sound driver interface is not bound");
}

TEST_F(SoundTest, AFirstLoadOfBrokenSoundDataSaysWhichFieldAtWhichByte) {
  // Directory entry 3 (bytes 112..127) of a kind that does not exist.
  tools::SoundBytes data = tools::SampleSoundData();
  data[112] = 9;
  data[113] = 0;
  Storage().Add(tools::kSampleSoundDataPath, data);
  ASSERT_EQ(Sound::SdInterfaceInit(), 1);
  Sound::SdSetCDMode();
  Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
  Sound::SdMakeCDPos();
  Sound::SdFirstLoad();
  EXPECT_DEATH(Sound::WaitFirstLoad(),
               "sound driver: data directory failed: sound data entry 3: unknown kind 9 \\(field at byte 112\\)"
               ".*the first sound load failed");
}

TEST_F(SoundTest, AFailedBindLeavesTheInterfaceDownAndIsReported) {
  Driver().FailBinds(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Sound::SdInterfaceInit(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sound Driver Interface Initialize Failure\n");
  EXPECT_FALSE(SdIsInterfaceReady());
  EXPECT_EQ(Sound::SdSet(1), kSdNotSent);
  EXPECT_EQ(Calls(), 0u);
}

}  // namespace

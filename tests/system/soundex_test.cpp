// SoundEx: the music watchdog, the staged load (a load asked for during
// another finishes that one first), and every forwarder of both classes
// reaching its command.
#include "system_davi/soundex.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sound/sound_fixture.h"
#include "system/core.h"
#include "system_davi/systemwork.h"

namespace {

using platform::Clock;
using sound_testing::SoundFixture;

class SoundExTest : public SoundFixture {
 protected:
  static int Count(const std::string& what) {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find(what) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST_F(SoundExTest, ContinuousMusicGetsTheCheckOnThe150thCallAndAFalseOnThe300th) {
  ASSERT_LT(StartUp(), 100u);
  SoundEx::SdSet(0x3000);  // a looping track
  for (int call = 1; call <= 600; ++call) {
    bool playing = SoundEx::CheckBGMUttering();
    int requests = Count("0003 set 0x407 ");
    if (call % 300 == 0) {
      EXPECT_FALSE(playing) << call;
    } else {
      EXPECT_TRUE(playing) << call;
    }
    // Requests on calls 150 and 450; none on 300 and 600.
    EXPECT_EQ(requests, (call + 150) / 300) << call;
    Clock::SyncV();
  }
  EXPECT_EQ(Driver().Snapshot().musicChecks, 2u);
  // Music that stops clears the count and the flag.
  SoundEx::SdSet(0x400);
  EXPECT_FALSE(SoundEx::CheckBGMUttering());
  EXPECT_EQ(Sound::s_nBGMReadWaitTime, 0);
  EXPECT_EQ(SoundEx::s_bBGMReCheck, 0);
}

TEST_F(SoundExTest, AStagedLoadSendsStopLoadAndPollThenPollsOncePerCall) {
  ASSERT_LT(StartUp(), 100u);
  uint64_t calls = Calls();
  EXPECT_FALSE(SoundEx::SdLoad(5, 0));
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(Calls(), calls + 3);
  EXPECT_NE(lines[lines.size() - 3].find("0003 set 0x400 0 0 0 -> 0"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 2].find("0102 load 5 0 -> 0"), std::string::npos);
  EXPECT_NE(lines[lines.size() - 1].find("0103 load-info -> 1"), std::string::npos);
  int frames = 1;
  while (!SoundEx::SdLoad(5, 0)) {
    Clock::SyncV();
    ASSERT_LT(++frames, 100);
  }
  EXPECT_EQ(SoundEx::s_nSdLoadID, 5);
  EXPECT_EQ(SoundEx::m_nSdLoadState, 0);
  EXPECT_EQ(Driver().Snapshot().loadedBank[0], 5);

  // The bank is in its slot: the same load now finishes on its first call,
  // and the call after that starts a new load.
  SoundEx::s_nSdLoadID = 0;
  EXPECT_TRUE(SoundEx::SdLoad(5, 0));
  EXPECT_EQ(SoundEx::s_nSdLoadID, 5);
  calls = Calls();
  EXPECT_FALSE(SoundEx::SdLoad(1, 0));
  EXPECT_EQ(Calls(), calls + 3);
}

TEST_F(SoundExTest, ALoadAskedForDuringAnotherFinishesThatOneFirstThenStarts) {
  ASSERT_LT(StartUp(), 100u);
  EXPECT_FALSE(SoundEx::SdLoad(1, 1));
  // A scene change asks for bank 2 while bank 1 is still being read. Each
  // call may report bank 2 only once bank 2 is in the slot.
  bool done = false;
  bool sawBank1Finished = false;
  for (int frame = 0; frame < 100 && !done; ++frame) {
    done = SoundEx::SdLoad(2, 1);
    int inSlot = Driver().Snapshot().loadedBank[1];
    if (SoundEx::s_nSdLoadID == 1) {
      sawBank1Finished = true;
      EXPECT_EQ(inSlot, 1);
    }
    EXPECT_EQ(done, inSlot == 2 && SoundEx::s_nSdLoadID == 2) << frame;
    Clock::SyncV();
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(sawBank1Finished);
  EXPECT_EQ(SoundEx::s_nSdLoadID, 2);
  // The driver got both loads, the second after the first had finished.
  std::string text = Driver().Record().Text();
  std::size_t load1 = text.find("0102 load 1 1"), bank1 = text.find("bank 1 loaded into slot 1");
  std::size_t load2 = text.find("0102 load 2 1"), bank2 = text.find("bank 2 loaded into slot 1");
  ASSERT_NE(load2, std::string::npos);
  EXPECT_LT(load1, bank1);
  EXPECT_LT(bank1, load2);
  EXPECT_LT(load2, bank2);
  EXPECT_EQ(Count("0102 load 2 1"), 1);
}

// A run that ends while a staged load is pending (a frame budget spent in a
// scene's first pictures) and a second power-on in the same process: the
// engine's start-up forgets the pending load, so the next scene's load of
// the same bank is sent and waited for. Kept, it would pass for finished on
// its first poll (the new driver has nothing loading) with the slot empty.
TEST_F(SoundExTest, ALoadLeftPendingIsForgottenAtTheNextPowerOn) {
  ASSERT_LT(StartUp(), 100u);
  ASSERT_FALSE(SoundEx::SdLoad(3, 2));
  ASSERT_EQ(SoundEx::m_nSdLoadState, 3);

  // Power-on: a new driver, then the engine's own start-up.
  SdInterfaceExit();
  Driver().Reset();
  Driver().SetStorage(&Storage());
  Driver().Start();
  InitSound();
  SystemWork::SetSoundOptionPort(nullptr);  // what InitSound set, for later tests

  int frames = 0;
  while (!SoundEx::SdLoad(3, 2)) {
    Clock::SyncV();
    ASSERT_LT(++frames, 100);
  }
  EXPECT_GT(frames, 0);
  EXPECT_EQ(Count("0102 load 3 2"), 1);
  EXPECT_EQ(Driver().Snapshot().loadedBank[2], 3);
}

TEST_F(SoundExTest, ALoadTheDriverCannotDoStopsTheProgramWithAMessage) {
  ASSERT_LT(StartUp(), 100u);
  EXPECT_DEATH(SoundEx::SdLoad(40, 0), "sound bank 40 could not be loaded into slot 0: the sound driver reports");
  SdInterfaceExit();
  EXPECT_DEATH(SoundEx::SdLoad(1, 0), "sound bank 1 could not be loaded into slot 0: the sound driver interface is not bound");
}

TEST_F(SoundExTest, EveryForwarderReachesItsCommand) {
  ASSERT_LT(StartUp(), 100u);
  struct Row {
    std::function<int()> call;
    const char* line;
  };
  const std::vector<Row> rows = {
      {[] { return Sound::SdSet(0x001); }, "0003 set 0x1 0 0 0"},
      {[] { return Sound::SdSetEx(0x406, 2, 0, 0); }, "0003 set 0x406 2 0 0"},
      {[] { return Sound::SdSetPos(0x1002, 9); }, "0003 set 0x1002 9 0 0"},
      {[] { return Sound::SdSetPosVol(0x1003, 9, 8); }, "0003 set 0x1003 9 8 0"},
      {[] { return Sound::SdSetCDMode(); }, "0100 cd-mode"},
      {[] { return Sound::SdSetCDHostIo("\\PIKRA\\SOUND"); }, "2001 host-io \"\\PIKRA\\SOUND\""},
      {[] { return Sound::SdLoad(0, 0); }, "0102 load 0 0"},
      {[] { return Sound::SdFirstLoad(); }, "0102 load 0 0"},
      {[] { return Sound::SdGetLoadInfo(); }, "0103 load-info"},
      {[] { return Sound::SdMakeCDPos(); }, "0104 make-cd-pos"},
      {[] { return Sound::SdVoiceBusyCheck(); }, "0202 voice-busy -1"},
      {[] { return Sound::SdVoiceBusyCheckEx(2); }, "0202 voice-busy 1"},
      {[] { return Sound::SdVoiceReadCheck(); }, "0203 voice-read -1"},
      {[] { return Sound::SdPlayBackCheck(0x1); }, "0204 playback 0x1"},
      {[] { return Sound::SdGetPlayBgm(); }, "0205 bgm-playing 2"},
      {[] { return SoundEx::SdGetCdStatus(); }, "000B cd-status 0"},
      {[] { return SoundEx::SdSetVolumeModeBgm(1); }, "0006 volume 0 1"},
      {[] { return SoundEx::SdSetVolumeModeSe(2); }, "0006 volume 1 2"},
      {[] { return SoundEx::SdSetVolumeModeAnnounce(3); }, "0006 volume 2 3"},
      {[] { return SoundEx::SdSetBoatSpeed(0xF, 4); }, "0007 boat-speed 0xF 4 0"},
      {[] { return SoundEx::SdSetBoatSpeed_VS1P(0xF, 5); }, "0007 boat-speed 0xF 5 1"},
      {[] { return SoundEx::SdSetBoatSpeed_VS2P(0xF, 6); }, "0007 boat-speed 0xF 6 2"},
      {[] { return SoundEx::SdChangeBoatMode_SOLO(1); }, "000A boat-mode 0 1"},
      {[] { return SoundEx::SdChangeBoatMode_VS1P(1); }, "000A boat-mode 1 1"},
      {[] { return SoundEx::SdChangeBoatMode_VS2P(0); }, "000A boat-mode 2 0"},
      {[] { return SoundEx::SdSetPauseVolDown(); }, "0009 pause-volume 0"},
      {[] { return SoundEx::SdSetPauseVolDownClr(); }, "0009 pause-volume 1"},
      {[] { return SoundEx::SdSetSurround(0x2, 1, 2, 3); }, "0008 surround 0x2 1 2 3"},
  };
  for (const Row& row : rows) {
    int answer = row.call();
    std::string line = LastCall();
    EXPECT_EQ(line.rfind(std::string(row.line) + " -> ", 0), 0u) << line;
    EXPECT_EQ(line.substr(line.find(" -> ") + 4), std::to_string(answer));
  }
  EXPECT_EQ(Driver().Snapshot().refused, 0u);
}

}  // namespace

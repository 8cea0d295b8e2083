// A short scripted run's sound-command record against the golden copy in
// tests/data/sound/golden_record.txt: start-up with the first load, then
// stage frames with the idle step's drive hand-over, a staged load, music,
// effects, a voice, the boat engine, a surround source, volumes, the pause
// lowering and the watchdogs. Run twice, it gives the same record.
//
// After a deliberate change to the protocol or the driver, regenerate the
// golden copy with ENGINE_UPDATE_GOLDEN=1 and review the difference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "golden.h"
#include "sound/sound_fixture.h"
#include "system_davi/soundex.h"

namespace {

using platform::Clock;
using sound_testing::SoundFixture;

const char* const kGolden = ENGINE_SOURCE_DIR "/tests/data/sound/golden_record.txt";

class GoldenRecordTest : public SoundFixture {
 protected:
  // Start-up, then 60 frames of a stage: the scene's requests, the idle
  // step, and the two blanks of the frame hand-over.
  static std::string Run() {
    EXPECT_EQ(Sound::SdInterfaceInit(), 1);
    Sound::SdSetCDMode();
    Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
    Sound::SdMakeCDPos();
    Sound::SdFirstLoad();
    Sound::WaitFirstLoad();

    bool loaded = false;
    for (int frame = 0; frame < 60; ++frame) {
      switch (frame) {
        case 0:
          // The option block applied: volumes (value × 8 / 255) and stereo.
          SoundEx::SdSetVolumeModeBgm(200 * 8 / 255);
          SoundEx::SdSetVolumeModeSe(255 * 8 / 255);
          SoundEx::SdSetVolumeModeAnnounce(128 * 8 / 255);
          SoundEx::SdSetEx(0x406, 2, 0, 0);
          break;
        case 10:
          SoundEx::SdSet(0x3000);
          SoundEx::SdSet(0x010);
          SoundEx::SdSetPos(0x1011, 40);
          break;
        case 14:
          SoundEx::SdSetPos(0x2002, 1);
          SoundEx::SdSetBoatSpeed(0x00F, 12);
          SoundEx::SdChangeBoatMode_SOLO(1);
          SoundEx::SdSetSurround(0x01F, 200, 90, 0);
          break;
        case 24:
          SoundEx::SdSetPauseVolDown();
          break;
        case 32:
          SoundEx::SdSetPauseVolDownClr();
          SoundEx::SdSetBoatSpeed(0x00F, 45);
          break;
        case 40:
          SoundEx::SdSetSurround(0x01F, 0, 0, 0);
          SoundEx::SdChangeBoatMode_SOLO(0);
          break;
        case 59:
          SoundEx::SdSet(0x400);
          break;
        default:
          break;
      }
      // The scene's staged load at its start, then its per-frame checks.
      if (frame >= 1 && !loaded) loaded = SoundEx::SdLoad(1, 1);
      if (frame >= 10) {
        Sound::CheckVoiceRead();
        SoundEx::CheckBGMUttering();
        SoundEx::SdPlayBackCheck(0x01F);
      }
      SdAccessCDVDFunction();
      Clock::SyncV();
      Clock::SyncV();
    }
    EXPECT_TRUE(loaded);
    return Driver().Record().Text();
  }
};

TEST_F(GoldenRecordTest, AShortScriptedRunGivesTheGoldenRecordEveryTime) {
  std::string first = Run();
  EXPECT_EQ(Driver().Snapshot().refused, 0u) << first;
  uint64_t hash = Driver().Record().Hash();

  // Again from power-on: the same record, byte for byte.
  TearDown();
  SetUp();
  std::string second = Run();
  EXPECT_EQ(second, first);
  EXPECT_EQ(Driver().Record().Hash(), hash);

  EXPECT_TRUE(golden::MatchesText(first, kGolden));
}

}  // namespace

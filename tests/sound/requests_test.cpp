// Every request the engine's code sends the sound driver, through the
// functions that send it, against the sample disc's sound data with the
// fishing scene's banks loaded its way (FishingSoundLoad): the start-up
// and staged loads, the control requests (the stop, the debug select's
// output defaults, mono and stereo, the two watchdogs), the interface's
// sounds, the lure's contact, retrieve and pop sounds and their fade-outs,
// played plain and positioned for either player, the lake's surround
// sources and the two requests its end sends, the angler's calls in his
// voice table, and the volume, boat, pause and query functions. The driver
// knows every one (none is refused as unknown) and, with the banks in,
// refuses none; a request that names nothing stays a refusal with its
// reason.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sound/sound_fixture.h"
#include "stage/tournament/process/fishingsoundload.h"
#include "stage/union/human/humanproc.h"

namespace {

using sound_testing::SoundFixture;

class RequestsTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    ASSERT_LT(StartUp(), 1000u);
    FishingSoundLoad load;
    int blanks = 0;
    while (!load.Step() && blanks < 1000) {
      Blanks(1);
      ++blanks;
    }
    ASSERT_TRUE(load.Done());
    for (const FishingSoundLoad::Bank& b : FishingSoundLoad::kBanks) {
      ASSERT_EQ(Driver().Snapshot().loadedBank[b.slot], b.bank) << "slot " << b.slot;
    }
  }
};

TEST_F(RequestsTest, TheDriverKnowsEveryRequestTheEngineSendsAndRefusesNone) {
  struct Request {
    std::string what;
    std::function<int()> send;
  };
  std::vector<Request> requests = {
      {"set-up: CD mode", [] { return SdSetCDMode(); }},
      {"set-up: host path", [] { return SdSetCDHostIo("\\PIKRA\\SOUND"); }},
      {"set-up: directory", [] { return SdMakeCDPos(); }},
      {"set-up: first load", [] { return SdFirstLoad(); }},
      {"staged load", [] { return SdLoad(3, 2); }},
      {"load state", [] { return SdGetLoadInfo(); }},
      {"stop everything", [] { return SdSet(0x400); }},
      {"debug select: output defaults", [] { return SdSet(0x401); }},
      {"mono", [] { return SdSet(0x405); }},
      {"stereo", [] { return SdSetEx(0x406, 2, 0, 0); }},
      {"music watchdog", [] { return SdSet(0x407); }},
      {"voice-read watchdog", [] { return SdSet(0x410); }},
      {"interface: key or decide", [] { return SdSet(0x1000); }},
      {"interface: cursor move", [] { return SdSet(0x1001); }},
      {"interface: delete or cancel", [] { return SdSet(0x103E); }},
      {"lake end: first request", [] { return SdSet(0x1056); }},
      {"lake end: second request", [] { return SdSet(0x1055); }},
      {"lake: a surround source", [] { return SdSetSurround(0x03F, 40, 90, 100); }},
      {"lake: is it playing", [] { return SdPlayBackCheck(0x03F); }},
      {"lake: the source silenced", [] { return SdSetSurround(0x03F, 64, 0, 255); }},
      {"volume: music", [] { return SdSetVolumeModeBgm(6); }},
      {"volume: effects", [] { return SdSetVolumeModeSe(7); }},
      {"volume: announcer", [] { return SdSetVolumeModeAnnounce(8); }},
      {"boat: engine, one player", [] { return SdSetBoatSpeed(0x00F, 12); }},
      {"boat: engine, first player", [] { return SdSetBoatSpeed_VS1P(0x00F, 3); }},
      {"boat: engine, second player", [] { return SdSetBoatSpeed_VS2P(0x00F, 31); }},
      {"boat: run, one player", [] { return SdChangeBoatMode_SOLO(1); }},
      {"boat: run, first player", [] { return SdChangeBoatMode_VS1P(1); }},
      {"boat: stop, second player", [] { return SdChangeBoatMode_VS2P(0); }},
      {"pause: lower", [] { return SdSetPauseVolDown(); }},
      {"pause: restore", [] { return SdSetPauseVolDownClr(); }},
      {"drive status", [] { return SdGetCdStatus(); }},
      {"drive busy", [] { return SdGetCdAccessBusy(); }},
      {"voice busy", [] { return SdVoiceBusyCheck(); }},
      {"voice read", [] { return SdVoiceReadCheck(); }},
      {"music playing", [] { return SdGetPlayBgm(); }},
      {"a voice from the disc", [] { return SdSetPos(0x2001, 3); }},
      {"music", [] { return SdSet(0x3001); }},
  };
  // The lure's sounds, plain (one player) and positioned (either player of
  // a versus game), then the fade-outs that end its loops.
  for (int id : {0x1014, 0x1015, 0x1016, 0x1017, 0x1018, 0x1019, 0x101A, 0x101E, 0x104D}) {
    char name[48];
    std::snprintf(name, sizeof name, "lure: 0x%X", id);
    requests.push_back({name, [id] { return SdSet(id); }});
    requests.push_back({std::string(name) + " first player", [id] { return SdSetPos(id, 1); }});
    requests.push_back({std::string(name) + " second player", [id] { return SdSetPos(id, 255); }});
  }
  for (uint32_t id : {0x80001016u, 0x8000101Eu, 0x80001017u}) {
    requests.push_back({"lure: fade-out", [id] { return SdSet(static_cast<int>(id)); }});
  }
  // Every call in the angler's voice table, plain and positioned, and the
  // busy query his steps make for one.
  for (int kind = 0; kind < HV_KINDS; ++kind) {
    for (int model = 0; model < kHumanModels; ++model) {
      const int id = g_aHumanVoiceTbl[kind][model];
      char name[48];
      std::snprintf(name, sizeof name, "angler: 0x%X", id);
      requests.push_back({name, [id] { return SdSet(id); }});
      requests.push_back({std::string(name) + " second player", [id] { return SdSetPos(id, 255); }});
      requests.push_back({std::string(name) + " busy", [id] { return SdVoiceBusyCheckEx(id); }});
      requests.push_back({std::string(name) + " fade-out", [id] {
                            return SdSet(static_cast<int>(0x80000000u | static_cast<uint32_t>(id)));
                          }});
    }
  }

  for (const Request& r : requests) {
    SCOPED_TRACE(r.what);
    const uint32_t refused = Driver().Snapshot().refused;
    const uint64_t calls = Calls();
    r.send();
    EXPECT_EQ(Calls(), calls + 1) << "nothing reached the driver";
    EXPECT_EQ(Driver().Snapshot().refused, refused) << LastCall();
    // The driver's voices (32) are never all taken by this list.
    Blanks(1);
  }
  const std::string record = Driver().Record().Text();
  EXPECT_EQ(record.find("unknown"), std::string::npos) << record;
  EXPECT_EQ(record.find(" ! "), std::string::npos) << record;
}

// The debug select's second request puts the output settings back to the
// driver's own, whatever the game had set; what plays goes on.
TEST_F(RequestsTest, TheOutputDefaultsRequestRestoresLevelsStereoAndThePause) {
  SdSetVolumeModeBgm(2);
  SdSetVolumeModeSe(0);
  SdSetVolumeModeAnnounce(5);
  SdSet(0x405);
  SdSetPauseVolDown();
  SdSet(0x00F);
  ASSERT_EQ(Driver().Snapshot().playingEffects, 1);
  ASSERT_FALSE(Driver().Snapshot().stereo);
  ASSERT_TRUE(Driver().Snapshot().pauseLowered);
  EXPECT_EQ(SdSet(0x401), 0);
  const platform::SoundDriver::State st = Driver().Snapshot();
  for (int level : st.levels) EXPECT_EQ(level, platform::SoundDriver::kMaxLevel);
  EXPECT_TRUE(st.stereo);
  EXPECT_FALSE(st.pauseLowered);
  EXPECT_EQ(st.playingEffects, 1);
  EXPECT_EQ(LastCall(), "0003 set 0x401 0 0 0 -> 0");
}

// A request for a sound no loaded bank holds is one line naming it, and
// the run goes on.
TEST_F(RequestsTest, ASoundOfNoLoadedBankIsOneLineNamingIt) {
  EXPECT_EQ(SdSet(0x1024), 0);
  EXPECT_EQ(LastCall(), "0003 set 0x1024 0 0 0 -> 0 ! effect 0x24 is in no loaded bank");
  EXPECT_EQ(SdSet(0x4099), 0);
  EXPECT_EQ(LastCall(), "0003 set 0x4099 0 0 0 -> 0 ! no loaded bank holds this voice");
}

}  // namespace

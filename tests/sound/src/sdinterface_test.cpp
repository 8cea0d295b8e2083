// The sound driver interface against the driver stand-in: binding, the wire
// format of every command and query, the clamps, the first load on virtual
// blanks, and the faults of the transfer mended (message sizes, bounded
// copies, paths that do not fit).
#include "sound/src/sdinterface.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/sound/sounddata.h"
#include "sound/sound_fixture.h"

namespace {

using platform::Clock;
using platform::SoundDriver;
using sound_testing::SampleData;
using sound_testing::SoundFixture;

class SdInterfaceTest : public SoundFixture {};

TEST_F(SdInterfaceTest, BindsOnceTheDriverRegistersThenSendsInitialisationOnce) {
  Driver().SetRegisterBinds(5);  // the module takes five binds to come up
  EXPECT_EQ(SdInterfaceInit(), 1);
  EXPECT_TRUE(SdIsInterfaceReady());
  EXPECT_EQ(Calls(), 1u);
  EXPECT_EQ(LastCall(), "0001 init -> 0");
  EXPECT_EQ(Driver().Last().sendSize, kSdMessageSize);
  EXPECT_EQ(Driver().Last().receiveSize, 16u);

  // A second initialisation answers -1 and sends nothing.
  EXPECT_EQ(SdInterfaceInit(), -1);
  EXPECT_TRUE(SdIsInterfaceReady());
  EXPECT_EQ(Calls(), 1u);
}

TEST_F(SdInterfaceTest, AFailedBindIsReportedAndNothingIsSentAfterIt) {
  Driver().FailBinds(1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(SdInterfaceInit(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sound Driver Interface Initialize Failure\n");
  EXPECT_FALSE(SdIsInterfaceReady());

  // Nothing reaches the driver: sets answer kSdNotSent, the load poll answers
  // a failed load rather than a finished one, other queries answer 0.
  EXPECT_EQ(SdSetCDMode(), kSdNotSent);
  EXPECT_EQ(SdFirstLoad(), kSdNotSent);
  EXPECT_EQ(SdSetCDHostIo("\\PIKRA\\SOUND"), kSdNotSent);
  EXPECT_EQ(SdGetLoadInfo(), kSdLoadFailed);
  EXPECT_EQ(SdVoiceBusyCheck(), 0);
  EXPECT_EQ(Calls(), 0u);
  // The hand-over stays off.
  for (int i = 0; i < 3; ++i) SdAccessCDVDFunction();
  EXPECT_EQ(Calls(), 0u);
}

TEST_F(SdInterfaceTest, ADriverThatNeverRegistersStopsStartUpWithAMessage) {
  Driver().SetRegisterBinds(kSdBindAttempts);  // one bind too many
  EXPECT_DEATH(SdInterfaceInit(), "sound driver did not register its server 0x610 in 100 binds");
  Driver().Reset();  // the module was never started
  EXPECT_DEATH(SdInterfaceInit(), "is MAIN.IRX loaded and started");
}

// Every command and query: the record line the driver gets (code, its name
// in the record, the words) and the answer the function returns. Rows run in
// order from a started interface with bank 0 loaded.
struct Row {
  const char* what;
  std::function<int()> call;
  const char* line;
  int answer;
};

TEST_F(SdInterfaceTest, EveryCommandAndQueryCarriesItsWordsAndReturnsTheDriversAnswer) {
  ASSERT_LT(StartUp(), 100u);
  const std::vector<Row> rows = {
      {"effect", [] { return SdSet(0x001); }, "0003 set 0x1 0 0 0 -> 0", 0},
      {"stereo", [] { return SdSetEx(0x406, 2, 0, 0); }, "0003 set 0x406 2 0 0 -> 0", 0},
      {"positional effect", [] { return SdSetPosVol(0x1002, 200, 90); }, "0003 set 0x1002 200 90 0 -> 0", 0},
      {"pan position", [] { return SdSetPos(0x1003, 7); }, "0003 set 0x1003 7 0 0 -> 0", 0},
      {"voice, side 1", [] { return SdSetPos(0x2005, 1); }, "0003 set 0x2005 0 1 0 -> 0", 0},
      {"voice, other side", [] { return SdSetPos(0x2006, 3); }, "0003 set 0x2006 0 2 0 -> 0", 0},
      {"music", [] { return SdSet(0x3001); }, "0003 set 0x3001 0 0 0 -> 0", 0},
      {"voice read, any", [] { return SdVoiceReadCheck(); }, "0203 voice-read -1 -> 1", 1},
      {"music volume", [] { return SdSetVolumeModeBgm(5); }, "0006 volume 0 5 -> 0", 0},
      {"effect volume above 8", [] { return SdSetVolumeModeSe(12); }, "0006 volume 1 8 -> 0", 0},
      {"effect volume below 0", [] { return SdSetVolumeModeSe(-3); }, "0006 volume 1 0 -> 0", 0},
      {"announcer volume", [] { return SdSetVolumeModeAnnounce(9); }, "0006 volume 2 8 -> 0", 0},
      {"boat speed below 0", [] { return SdSetBoatSpeed(0xF, -4); }, "0007 boat-speed 0xF 0 0 -> 0", 0},
      {"boat speed, player 1", [] { return SdSetBoatSpeed_VS1P(0xF, 17); }, "0007 boat-speed 0xF 17 1 -> 0", 0},
      {"boat speed above 31", [] { return SdSetBoatSpeed_VS2P(0xF, 40); }, "0007 boat-speed 0xF 31 2 -> 0", 0},
      {"boat on", [] { return SdChangeBoatMode_SOLO(1); }, "000A boat-mode 0 1 -> 0", 0},
      {"boat mode above 1", [] { return SdChangeBoatMode_VS1P(5); }, "000A boat-mode 1 1 -> 0", 0},
      {"boat mode below 0", [] { return SdChangeBoatMode_VS2P(-1); }, "000A boat-mode 2 0 -> 0", 0},
      {"surround", [] { return SdSetSurround(0x2, 64, 100, 3); }, "0008 surround 0x2 64 100 3 -> 0", 0},
      {"pause down", [] { return SdSetPauseVolDown(); }, "0009 pause-volume 0 -> 0", 0},
      {"pause restore", [] { return SdSetPauseVolDownClr(); }, "0009 pause-volume 1 -> 0", 0},
      {"effect plays", [] { return SdPlayBackCheck(0x1); }, "0204 playback 0x1 -> 1", 1},
      {"surround source plays", [] { return SdPlayBackCheck(0x2); }, "0204 playback 0x2 -> 1", 1},
      {"engine plays", [] { return SdPlayBackCheck(0xF); }, "0204 playback 0xF -> 1", 1},
      {"effect not played", [] { return SdPlayBackCheck(0x0); }, "0204 playback 0x0 -> 0", 0},
      {"voices not yet played", [] { return SdVoiceBusyCheck(); }, "0202 voice-busy -1 -> 0", 0},
      {"music starting", [] { return SdGetPlayBgm(); }, "0205 bgm-playing 2 -> 1", 1},
      {"driver wants the drive", [] { return SdGetCdStatus(); }, "000B cd-status 0 -> 2", 2},
      {"driver busy on the drive", [] { return SdGetCdAccessBusy(); }, "0206 cd-access-busy -> 1", 1},
      {"let the voices be read", [] { Blanks(8); return SdVoiceReadCheck(); }, "0203 voice-read -1 -> 0", 0},
      {"a voice plays", [] { return SdVoiceBusyCheck(); }, "0202 voice-busy -1 -> 1", 1},
      {"channel 1 as n = 0", [] { return SdVoiceBusyCheckEx(0); }, "0202 voice-busy 0 -> 1", 1},
      {"channel 1 as n = 1", [] { return SdVoiceBusyCheckEx(1); }, "0202 voice-busy 0 -> 1", 1},
      {"channel 2", [] { return SdVoiceBusyCheckEx(2); }, "0202 voice-busy 1 -> 1", 1},
      {"voice plays by id", [] { return SdPlayBackCheck(0x2006); }, "0204 playback 0x2006 -> 1", 1},
      {"music plays by id", [] { return SdPlayBackCheck(0x3001); }, "0204 playback 0x3001 -> 1", 1},
      {"take the drive", [] { return SdSetCdAccess(1); }, "0005 cd-access 1 -> 1", 1},
      {"not busy without it", [] { return SdGetCdAccessBusy(); }, "0206 cd-access-busy -> 0", 0},
      {"waiting for the drive", [] { return SdGetCdStatus(); }, "000B cd-status 0 -> 1", 1},
      {"lend the drive", [] { return SdSetCdAccess(0); }, "0005 cd-access 0 -> 1", 1},
      {"CD mode", [] { return SdSetCDMode(); }, "0100 cd-mode -> 0", 0},
      {"host path", [] { return SdSetCDHostIo("\\PIKRA\\SOUND"); }, "2001 host-io \"\\PIKRA\\SOUND\" -> 0", 0},
      {"load", [] { return SdLoad(3, 1); }, "0102 load 3 1 -> 0", 0},
      {"load pending", [] { return SdGetLoadInfo(); }, "0103 load-info -> 1", 1},
      {"first load", [] { return SdFirstLoad(); }, "0102 load 0 0 -> 0", 0},
      {"loads done", [] { Blanks(60); return SdGetLoadInfo(); }, "0103 load-info -> 0", 0},
      {"positions again", [] { return SdMakeCDPos(); }, "0104 make-cd-pos -> 0", 0},
      {"stop everything", [] { return SdSet(0x400); }, "0003 set 0x400 0 0 0 -> 0", 0},
      {"music stopped", [] { return SdGetPlayBgm(); }, "0205 bgm-playing 2 -> 0", 0},
      {"mono", [] { return SdSet(0x405); }, "0003 set 0x405 0 0 0 -> 0", 0},
      {"music check", [] { return SdSet(0x407); }, "0003 set 0x407 0 0 0 -> 0", 0},
      {"voice read watchdog", [] { return SdSet(0x410); }, "0003 set 0x410 0 0 0 -> 0", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    uint64_t before = Calls();
    EXPECT_EQ(row.call(), row.answer);
    EXPECT_EQ(LastCall(), row.line);
    EXPECT_GT(Calls(), before);
    // Sets and queries alike send the 64 bytes the message buffer holds and
    // take a 16-byte reply.
    EXPECT_EQ(Driver().Last().sendSize, kSdMessageSize);
    EXPECT_EQ(Driver().Last().receiveSize, 16u);
  }
  EXPECT_EQ(Driver().Snapshot().refused, 0u);
  EXPECT_EQ(Driver().Snapshot().levels[1], 0);
  EXPECT_FALSE(Driver().Snapshot().stereo);
}

TEST_F(SdInterfaceTest, MessagesCarryTheirWordsLittleEndianFromByteFour) {
  ASSERT_EQ(SdInterfaceInit(), 1);
  // Look at the bytes the driver gets through a storage-free request it
  // refuses (no bank is loaded): the record shows what it read.
  SdSetEx(0x0234, 0xBEEF, 0x0002, 0xFFFF);
  EXPECT_EQ(LastCall(), "0003 set 0x234 48879 2 65535 -> 0 ! effect 0x234 is in no loaded bank");
  // Negative words travel as two's complement.
  SdVoiceBusyCheck();
  EXPECT_EQ(LastCall(), "0202 voice-busy -1 -> 0");
  // The reply lands in the message buffer: word 0 the answer, word 1 the
  // driver's status (1: refused).
  SdSet(0x9000);
  std::span<const uint8_t> reply = SdReplyBuffer();
  EXPECT_EQ(reply[0] | reply[1] << 8 | reply[2] << 16 | reply[3] << 24, 0);
  EXPECT_EQ(reply[4], 1);
}

TEST_F(SdInterfaceTest, TheTransferNeverSendsMoreThanItsBufferHolds) {
  ASSERT_EQ(SdInterfaceInit(), 1);
  uint64_t calls = Calls();
  int reply = 7;
  // A query's old size, 512 bytes from the 64-byte message buffer: refused
  // before anything is read past the buffer.
  EXPECT_FALSE(SDIRemote(512, 0x103, {}, &reply));
  EXPECT_EQ(reply, 0);
  // Seven words do not fit the six the message carries.
  EXPECT_FALSE(SDIRemote(64, 0x003, {1, 2, 3, 4, 5, 6, 7}, &reply));
  // A buffer transfer gets only what its own buffer holds.
  uint8_t small[8] = {'\\', 'A', 0};
  EXPECT_FALSE(SDIRemote(64, 0x2001, {}, &reply, std::span<const uint8_t>(small, sizeof small)));
  EXPECT_TRUE(SDIRemote(8, 0x2001, {}, &reply, std::span<const uint8_t>(small, sizeof small)));
  EXPECT_EQ(Driver().Last().sendSize, 8u);
  // A transfer kind with no meaning sends nothing.
  EXPECT_FALSE(SDIRemote(64, 0x4003, {}, &reply));
  EXPECT_EQ(Calls(), calls + 1);
}

TEST_F(SdInterfaceTest, APathIsSentWholeWithItsTerminatorOrRefused) {
  ASSERT_EQ(SdInterfaceInit(), 1);
  std::string longest = "\\" + std::string(kSdPathMax - 1, 'D');
  EXPECT_EQ(SdSetCDHostIo(longest.c_str()), 0);
  EXPECT_EQ(Driver().Snapshot().hostPath, longest);
  EXPECT_EQ(Driver().Last().sendSize, kSdMessageSize);

  // One character more would leave no room for the terminator: refused,
  // nothing sent, the driver keeps the path it had.
  uint64_t calls = Calls();
  std::string tooLong = longest + "E";
  EXPECT_EQ(SdSetCDHostIo(tooLong.c_str()), kSdNotSent);
  std::string huge(1000, 'X');
  EXPECT_EQ(SdSetCDHostIo(huge.c_str()), kSdNotSent);
  EXPECT_EQ(SdSetCDHostIo(nullptr), kSdNotSent);
  EXPECT_EQ(Calls(), calls);
  EXPECT_EQ(Driver().Snapshot().hostPath, longest);

  // The driver, for its part, refuses a field without a terminator.
  uint8_t raw[kSdMessageSize];
  std::fill(std::begin(raw), std::end(raw), uint8_t{'A'});
  int reply = 0;
  EXPECT_TRUE(SDIRemote(kSdMessageSize, 0x2001, {}, &reply, raw));
  EXPECT_EQ(LastCall(), std::string("2001 host-io \"") + std::string(64, 'A') +
                            "\" -> 0 ! path without a terminator in its 64-byte field");
  EXPECT_EQ(Driver().Snapshot().hostPath, longest);
}

TEST_F(SdInterfaceTest, TheFirstLoadIsPolledOnceABlankUntilTheDriverHasReadItsBank) {
  BeginStartUp();
  EXPECT_EQ(SdGetLoadInfo(), 1);

  // What the driver has to read at 8 sectors a blank: the header sector,
  // the directory, then bank 0.
  namespace sd = platform::sounddata;
  sd::Directory dir;
  ASSERT_TRUE(sd::ParseDirectory(SampleData(), &dir, nullptr));
  const sd::Entry* bank0 = dir.Find(sd::kBank, 0);
  ASSERT_NE(bank0, nullptr);
  uint32_t dirSectors = static_cast<uint32_t>((sd::DirectoryBytes(static_cast<uint32_t>(dir.entries.size())) + 2047) / 2048);
  uint32_t sectors = 1 + dirSectors + (bank0->size + 2047) / 2048;
  uint32_t expected = (sectors + SoundDriver::kSectorsPerBlank - 1) / SoundDriver::kSectorsPerBlank;

  uint32_t polls = 0;
  while (SdGetLoadInfo() != 0) {
    ASSERT_LT(polls, 1000u);
    Clock::SyncV();
    ++polls;
  }
  EXPECT_EQ(polls, expected);
  EXPECT_EQ(Clock::Blanks(), expected);
  EXPECT_EQ(Driver().Snapshot().loadedBank[0], 0);
  EXPECT_EQ(Driver().Snapshot().rate, 22050u);
}

TEST_F(SdInterfaceTest, TheDriverRefusesWhatItCannotDoAndChangesNothing) {
  ASSERT_LT(StartUp(), 100u);
  struct Bad {
    std::function<int()> call;
    const char* why;
  };
  const std::vector<Bad> bad = {
      {[] { return SdSet(0x5001); }, "no sound class 0x5000"},
      {[] { return SdSet(0x0012); }, "effect 0x12 is in no loaded bank"},
      {[] { return SdSet(0x04FF); }, "unknown control request 0x4FF"},
      {[] { return SdSetEx(0x406, 3, 0, 0); }, "stereo with 3 channels"},
      {[] { return SdSetEx(0x0001, 0, 3, 0); }, "output side other than 0, 1 or 2"},
      {[] { return SdSetEx(0x1001, 300, 0, 0); }, "position or volume above 255"},
      {[] { return SdSet(0x2099); }, "voice 0x99 is not in the data"},
      {[] { return SdSet(0x3009); }, "music 0x9 is not in the data"},
      {[] { return SdLoad(64, 0); }, "bank other than 0..63"},
      {[] { return SdLoad(1, 4); }, "slot other than 0..3"},
      {[] { return SdLoad(40, 0); }, "bank 40 is not in the data"},
      {[] { return SdSetBoatSpeed(0x2001, 3); }, "engine sound is not an effect id"},
      {[] { return SdSetSurround(0x1030, 1, 2, 3); }, "effect 0x30 is in no loaded bank"},
      {[] { return SdVoiceBusyCheckEx(4); }, "voice channel other than -1, 0 or 1"},
      {[] { return SdPlayBackCheck(0x8000); }, "not a sound id"},
  };
  for (const Bad& b : bad) {
    uint32_t refused = Driver().Snapshot().refused;
    EXPECT_EQ(b.call(), 0);
    std::string line = LastCall();
    EXPECT_NE(line.find(std::string(" ! ") + b.why), std::string::npos) << line;
    EXPECT_EQ(Driver().Snapshot().refused, refused + 1) << line;
  }
  // A refused load is a failed one: the poll says so instead of "done".
  EXPECT_EQ(SdGetLoadInfo(), kSdLoadFailed);
  EXPECT_EQ(Driver().Snapshot().playingEffects, 0);
}

}  // namespace

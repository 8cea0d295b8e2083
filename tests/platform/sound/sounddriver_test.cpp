// The sound driver stand-in on its own, through raw remote calls: binding,
// message checks, the drive it reads only while lent, load failures, the
// lives of voices and music, the mixer's arithmetic, and the record.
#include "platform/sound/sounddriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/sounddata.h"
#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/sound/wavsink.h"

namespace {

using platform::Clock;
using platform::MemorySoundStorage;
using platform::RpcClient;
using platform::SoundDriver;
using platform::SoundRecord;

constexpr char kDataPath[] = "\\PIKRA\\SOUND\\SOUND.DAT";

class SoundDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Kernel::Reset();
    Clock::Reset();
    d().Reset();
  }
  void TearDown() override {
    d().Reset();
    Clock::Reset();
    platform::Kernel::Reset();
  }
  static SoundDriver& d() { return SoundDriver::Instance(); }

  void Bind() {
    d().InitRpc();
    d().Start();
    for (int i = 0; i < 10 && client.server == 0; ++i) ASSERT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
    ASSERT_EQ(client.server, SoundDriver::kServerId);
  }
  // One call with `words` from byte 4; returns the call result, *answer the
  // reply word 0.
  int Call(uint32_t fn, std::vector<int32_t> words = {}, uint32_t* answer = nullptr, std::size_t size = 64,
           std::size_t reply = 16) {
    std::vector<uint8_t> msg(size < 64 ? 64 : size, 0);
    for (std::size_t i = 0; i < words.size(); ++i) {
      uint32_t w = static_cast<uint32_t>(words[i]);
      for (int k = 0; k < 4; ++k) msg[4 * (i + 1) + static_cast<std::size_t>(k)] = static_cast<uint8_t>(w >> (8 * k));
    }
    std::vector<uint8_t> rx(reply < 16 ? 16 : reply, 0xEE);
    int r = d().Call(client, fn, std::span<const uint8_t>(msg.data(), size), std::span<uint8_t>(rx.data(), reply));
    if (answer != nullptr) *answer = static_cast<uint32_t>(rx[0] | rx[1] << 8 | rx[2] << 16 | rx[3] << 24);
    return r;
  }
  uint32_t Ask(uint32_t fn, std::vector<int32_t> words = {}) {
    uint32_t a = 0xDEAD;
    EXPECT_EQ(Call(fn, std::move(words), &a), 0);
    return a;
  }
  void HostPath(const char* path) {
    std::vector<uint8_t> msg(64, 0);
    std::copy(path, path + std::strlen(path), msg.begin());
    std::vector<uint8_t> rx(16);
    ASSERT_EQ(d().Call(client, SoundDriver::kHostIo, msg, rx), 0);
  }
  // Init, CD mode, path, positions and the first load, then blanks until the
  // load is done. Returns the blanks it took.
  int Boot(MemorySoundStorage* storage) {
    d().SetStorage(storage);
    Bind();
    Call(SoundDriver::kInit);
    Call(SoundDriver::kCdMode);
    HostPath("\\PIKRA\\SOUND");
    Call(SoundDriver::kMakeCdPos);
    Call(SoundDriver::kLoad, {0, 0});
    int blanks = 0;
    while (Ask(SoundDriver::kLoadInfo) == SoundDriver::kLoadBusy && blanks < 1000) {
      Clock::SyncV();
      ++blanks;
    }
    return blanks;
  }
  std::string LastLine() const {
    std::string text = d().Record().Text();
    text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  }

  RpcClient client;
};

TEST(SoundRecordTest, RunsOfIdenticalCallsFoldIntoOneLineAndTheHashIsFnv1a) {
  // Published FNV-1a 64 values.
  EXPECT_EQ(SoundRecord::Fnv1a(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(SoundRecord::Fnv1a("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(SoundRecord::Fnv1a("foobar"), 0x85944171f73967e8ull);

  SoundRecord r;
  r.Add(3, "0103 load-info -> 1");
  r.Add(4, "0103 load-info -> 1");
  r.Add(9, "0103 load-info -> 1");
  r.Add(9, "0103 load-info -> 0");
  r.Add(1234567, "x");
  const std::string expected = std::string(SoundRecord::kHeading) +
                               "      3 0103 load-info -> 1  (x3, to blank 9)\n"
                               "      9 0103 load-info -> 0\n"
                               "1234567 x\n";
  EXPECT_EQ(r.Text(), expected);
  EXPECT_EQ(r.Calls(), 5u);
  EXPECT_EQ(r.Hash(), SoundRecord::Fnv1a(expected));

  std::string path = ::testing::TempDir() + "sound_record_test.txt";
  ASSERT_TRUE(r.Write(path));
  std::ifstream f(path, std::ios::binary);
  std::stringstream back;
  back << f.rdbuf();
  EXPECT_EQ(back.str(), expected);
  std::remove(path.c_str());
  EXPECT_FALSE(r.Write("/nonexistent-dir/record.txt"));
}

TEST_F(SoundDriverTest, OnlyABoundClientReachesTheDriverOnceItsServerIsRegistered) {
  uint32_t a = 0;
  EXPECT_EQ(Call(SoundDriver::kInit, {}, &a), SoundDriver::kNotInitialised);
  d().InitRpc();
  EXPECT_EQ(Call(SoundDriver::kInit), SoundDriver::kNotBound);
  // Not started: binds succeed but never learn the server.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
  EXPECT_EQ(client.server, 0u);
  d().Start();
  d().SetRegisterBinds(2);
  EXPECT_EQ(d().Bind(&client, 0x611), 0);  // not the driver's server
  EXPECT_EQ(client.server, 0u);
  EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
  EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
  EXPECT_EQ(client.server, 0u);
  EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
  EXPECT_EQ(client.server, SoundDriver::kServerId);
  d().FailBinds(1);
  EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), SoundDriver::kBindFailed);
  EXPECT_EQ(client.server, SoundDriver::kServerId);  // a failed bind leaves the record alone
  EXPECT_EQ(d().Record().Calls(), 0u);

  // A reboot takes the module and its server away: the old binding reaches
  // nothing, not even the module started again, until it binds anew.
  EXPECT_EQ(Call(SoundDriver::kInit), 0);
  d().Stop();
  EXPECT_EQ(Call(SoundDriver::kInit), SoundDriver::kNotBound);
  d().Start();
  d().SetRegisterBinds(0);
  EXPECT_EQ(Call(SoundDriver::kInit), SoundDriver::kNotBound);
  EXPECT_FALSE(d().Snapshot().initialised);
  EXPECT_EQ(d().Bind(&client, SoundDriver::kServerId), 0);
  EXPECT_EQ(Call(SoundDriver::kInit), 0);
  EXPECT_EQ(d().Record().Calls(), 2u);
}

TEST_F(SoundDriverTest, MessagesAndRepliesOfTheWrongSizeAndUnknownCodesAreRefusedAndRecorded) {
  Bind();
  EXPECT_EQ(Call(SoundDriver::kInit), 0);
  uint32_t a = 0;
  // A set needs words 1..4: 20 bytes.
  EXPECT_EQ(Call(SoundDriver::kSet, {0x405}, &a, 19), SoundDriver::kBadSize);
  EXPECT_NE(LastLine().find("0003 set ! message of 19 bytes (needs 20..512)"), std::string::npos) << LastLine();
  EXPECT_EQ(Call(SoundDriver::kSet, {0x405}, &a, 20), 0);
  EXPECT_EQ(Call(SoundDriver::kLoadInfo, {}, &a, 513), SoundDriver::kBadSize);
  EXPECT_EQ(Call(SoundDriver::kLoadInfo, {}, &a, 512), 0);
  EXPECT_EQ(Call(SoundDriver::kLoadInfo, {}, &a, 64, 15), SoundDriver::kBadSize);
  EXPECT_NE(LastLine().find("reply area of 15 (needs 16..512)"), std::string::npos) << LastLine();
  EXPECT_EQ(Call(0x1001, {}, &a), SoundDriver::kUnknownFunction);
  EXPECT_NE(LastLine().find("1001 ? ! unknown function"), std::string::npos);
  EXPECT_EQ(Call(0x0203, {-1}, &a, 7), SoundDriver::kBadSize);
  EXPECT_EQ(d().Snapshot().refused, 5u);
  EXPECT_FALSE(d().Snapshot().stereo);  // only the well-sized mono request was carried out
}

TEST_F(SoundDriverTest, NothingButInitialisationIsCarriedOutBeforeIt) {
  Bind();
  uint32_t a = 1;
  EXPECT_EQ(Call(SoundDriver::kCdMode, {}, &a), 0);
  EXPECT_EQ(a, 0u);
  EXPECT_NE(LastLine().find("0100 cd-mode -> 0 ! the driver is not initialised"), std::string::npos);
  EXPECT_FALSE(d().Snapshot().cdMode);
  Call(SoundDriver::kInit);
  Call(SoundDriver::kCdMode);
  EXPECT_TRUE(d().Snapshot().cdMode);
  // Initialising again starts the driver over.
  Call(SoundDriver::kInit);
  EXPECT_FALSE(d().Snapshot().cdMode);
}

TEST_F(SoundDriverTest, TheDriverReadsOnlyWhileItHasTheDriveAtEightSectorsABlank) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SampleSoundData());
  d().SetStorage(&storage);
  Bind();
  Call(SoundDriver::kInit);
  Call(SoundDriver::kCdMode);
  HostPath("\\PIKRA\\SOUND");
  // The engine takes the drive before the driver asks for it: nothing is
  // read while it is withheld.
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {1}), 0u);
  Call(SoundDriver::kMakeCdPos);
  Call(SoundDriver::kLoad, {2, 0});
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {1}), 1u);  // it wants the drive now
  EXPECT_EQ(Ask(SoundDriver::kCdAccessBusy), 0u);
  EXPECT_EQ(Ask(SoundDriver::kCdStatus, {0}), SoundDriver::kCdWaiting);
  for (int i = 0; i < 10; ++i) Clock::SyncV();
  EXPECT_EQ(storage.SectorsRead(), 0u);
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), SoundDriver::kLoadBusy);

  // Lent: busy from the first answer, eight sectors a blank.
  Ask(SoundDriver::kSetCdAccess, {0});
  EXPECT_EQ(Ask(SoundDriver::kCdAccessBusy), 1u);
  EXPECT_EQ(Ask(SoundDriver::kCdStatus, {0}), SoundDriver::kCdReading);
  Clock::SyncV();
  EXPECT_EQ(storage.SectorsRead(), 8u);
  Clock::SyncV();
  EXPECT_EQ(storage.SectorsRead(), 16u);
  // Taken back mid-load: reading stops where it was.
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {1}), 1u);
  Clock::SyncV();
  EXPECT_EQ(storage.SectorsRead(), 16u);
  Ask(SoundDriver::kSetCdAccess, {0});
  int blanks = 0;
  while (Ask(SoundDriver::kCdAccessBusy) != 0 && blanks < 100) {
    Clock::SyncV();
    ++blanks;
  }
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), 0u);
  EXPECT_EQ(d().Snapshot().loadedBank[0], 2);
  EXPECT_EQ(Ask(SoundDriver::kCdStatus, {0}), SoundDriver::kCdIdle);
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {1}), 0u);  // nothing more to read
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {2}), 0u);
  EXPECT_NE(LastLine().find("drive flag other than 0 or 1"), std::string::npos);
}

TEST_F(SoundDriverTest, DataThatCannotBeReadFailsTheLoadAndSaysWhy) {
  // No data file on the disc.
  MemorySoundStorage empty;
  EXPECT_EQ(Boot(&empty), 0);
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), SoundDriver::kLoadFailed);
  EXPECT_EQ(Ask(SoundDriver::kCdStatus, {0}), SoundDriver::kCdError);
  std::string text = d().Record().Text();
  EXPECT_NE(text.find("event data directory failed: \\PIKRA\\SOUND\\SOUND.DAT;1 is not on the disc"), std::string::npos);
  EXPECT_NE(text.find("0102 load 0 0 -> 0 ! no data directory (make-cd-pos first)"), std::string::npos);

  // A drive that fails its reads.
  d().Reset();
  Clock::Reset();
  client = RpcClient{};
  MemorySoundStorage failing;
  failing.Add(kDataPath, tools::SampleSoundData());
  failing.FailReads(1);
  Boot(&failing);
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), SoundDriver::kLoadFailed);
  EXPECT_NE(d().Record().Text().find("event data directory failed: the drive could not read it"), std::string::npos);

  // A damaged bank: the directory is fine, the load of bank 0 fails.
  d().Reset();
  Clock::Reset();
  client = RpcClient{};
  tools::SoundBytes data = tools::SampleSoundData();
  platform::sounddata::Directory dir;
  ASSERT_TRUE(platform::sounddata::ParseDirectory(data, &dir, nullptr));
  data[dir.Find(platform::sounddata::kBank, 0)->offset] = 'X';
  MemorySoundStorage damaged;
  damaged.Add(kDataPath, data);
  EXPECT_LT(Boot(&damaged), 100);
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), SoundDriver::kLoadFailed);
  EXPECT_NE(d().Record().Text().find("event load of bank 0 into slot 0 failed: bank 0: no \"BANK\" magic"),
            std::string::npos);
  EXPECT_EQ(d().Snapshot().loadedBank[0], -1);
  // The next good load clears the failure.
  Call(SoundDriver::kLoad, {1, 0});
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), SoundDriver::kLoadBusy);
  for (int i = 0; i < 20; ++i) Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kLoadInfo), 0u);
  EXPECT_EQ(d().Snapshot().loadedBank[0], 1);
}

TEST_F(SoundDriverTest, AVoiceIsReadThenPlaysForItsLengthAndAStuckReadStartsOver) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SoundDataWriter(8000)
                             .AddBank(0, {{1, tools::Pcm(10, 1), false, 0}})
                             .AddVoice(3, tools::Pcm(1000, 100))     // 1000 samples at 8000 Hz
                             .AddVoice(4, tools::Pcm(20480, 100))    // 20 sectors
                             .Build());
  Boot(&storage);
  Call(SoundDriver::kSet, {0x2003, 0, 0, 0});
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {-1}), 1u);
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {0}), 1u);
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {1}), 0u);
  EXPECT_EQ(Ask(SoundDriver::kVoiceBusy, {-1}), 0u);
  Clock::SyncV();  // 2000 bytes: one sector, read on this blank, played from it
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {-1}), 0u);
  EXPECT_EQ(Ask(SoundDriver::kVoiceBusy, {0}), 1u);
  EXPECT_EQ(Ask(SoundDriver::kPlayBack, {0x2003}), 1u);
  // 8000 × 1001 / 60000 = 133.47 samples a blank: 1000 samples end during
  // the 8th blank of play (133 × 7 = 934 < 1000 ≤ 1067).
  int blanks = 1;
  while (Ask(SoundDriver::kVoiceBusy, {0}) != 0) {
    Clock::SyncV();
    ++blanks;
  }
  EXPECT_EQ(blanks, 8);

  // Without the drive a voice stays "being read"; the watchdog request
  // starts a read that has not come through over. Voice 4 is 20 sectors: a
  // blank of drive reads 8, and the retry reads all 20 again.
  Call(SoundDriver::kSet, {0x2004, 0, 2, 0});  // side 2: channel 1
  Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kSetCdAccess, {1}), 1u);
  uint64_t sectors = storage.SectorsRead();
  for (int i = 0; i < 5; ++i) Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {1}), 1u);
  Call(SoundDriver::kSet, {SoundDriver::kVoiceReadRetry, 0, 0, 0});
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {-1}), 1u);
  EXPECT_EQ(d().Snapshot().voiceReadRetries, 1u);
  Ask(SoundDriver::kSetCdAccess, {0});
  for (int i = 0; i < 3; ++i) Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kVoiceRead, {-1}), 0u);
  EXPECT_EQ(Ask(SoundDriver::kVoiceBusy, {1}), 1u);
  EXPECT_EQ(storage.SectorsRead() - sectors, 20u);
}

TEST_F(SoundDriverTest, MusicStreamsAheadOfPlayStallsWithoutTheDriveAndEndsOrLoops) {
  MemorySoundStorage storage;
  // 8000 Hz: 80,000 samples (160,000 bytes, 10 s) once; 4000 looping from 1000.
  storage.Add(kDataPath, tools::SoundDataWriter(8000)
                             .AddBank(0, {{1, tools::Pcm(10, 1), false, 0}})
                             .AddMusic(0, tools::Pcm(80000, 50), 0xFFFFFFFFu)
                             .AddMusic(1, tools::Pcm(4000, 60), 1000)
                             .Build());
  Boot(&storage);
  Call(SoundDriver::kSet, {0x3000, 0, 0, 0});
  EXPECT_EQ(Ask(SoundDriver::kBgmPlaying, {2}), 1u);  // starting counts as playing
  EXPECT_EQ(Ask(SoundDriver::kPlayBack, {0x3000}), 0u);
  // 32 KB = 16 sectors start it: two blanks.
  Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kPlayBack, {0x3000}), 0u);
  Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kPlayBack, {0x3000}), 1u);
  // It reads no more than 128 KB ahead of play: the driver stops asking.
  for (int i = 0; i < 10; ++i) Clock::SyncV();
  EXPECT_EQ(Ask(SoundDriver::kCdAccessBusy), 0u);
  // Without the drive the read-ahead runs out and play waits.
  Ask(SoundDriver::kSetCdAccess, {1});
  for (int i = 0; i < 600 && d().Snapshot().musicStalls == 0; ++i) Clock::SyncV();
  EXPECT_GT(d().Snapshot().musicStalls, 0u);
  EXPECT_EQ(Ask(SoundDriver::kBgmPlaying, {2}), 1u);
  Call(SoundDriver::kSet, {SoundDriver::kMusicCheck, 0, 0, 0});
  EXPECT_EQ(d().Snapshot().musicChecks, 1u);
  // Lent again, it plays to its end and stops.
  Ask(SoundDriver::kSetCdAccess, {0});
  int blanks = 0;
  while (Ask(SoundDriver::kBgmPlaying, {2}) != 0 && blanks < 2000) {
    Clock::SyncV();
    ++blanks;
  }
  EXPECT_LT(blanks, 2000);
  EXPECT_EQ(Ask(SoundDriver::kBgmPlaying, {1}), 0u);
  EXPECT_NE(LastLine().find("music channel other than 2"), std::string::npos);

  // A looping track is still playing long after its length.
  Call(SoundDriver::kSet, {0x3001, 0, 0, 0});
  for (int i = 0; i < 300; ++i) Clock::SyncV();  // 5 s of a half-second track
  EXPECT_EQ(Ask(SoundDriver::kPlayBack, {0x3001}), 1u);
  Call(SoundDriver::kSet, {SoundDriver::kStopAll, 0, 0, 0});
  EXPECT_EQ(Ask(SoundDriver::kBgmPlaying, {2}), 0u);
}

TEST_F(SoundDriverTest, TheMixerAppliesVolumePanSidePauseAndMonoAndSaturates) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SoundDataWriter(8000)
                             .AddBank(0, {{1, tools::Pcm(800, 1000), false, 0}, {2, tools::Pcm(800, 30000), true, 0}})
                             .Build());
  Boot(&storage);
  // 8000 × 1001 / 60000 = 133.47: the coming blank holds 133 or 134 frames.
  std::vector<int16_t> silent = d().PeekMix();
  ASSERT_TRUE(silent.size() == 2 * 133 || silent.size() == 2 * 134) << silent.size();
  EXPECT_TRUE(std::all_of(silent.begin(), silent.end(), [](int16_t v) { return v == 0; }));

  struct Case {
    std::vector<std::vector<int32_t>> setup;  // (function, words...) calls
    int16_t left, right;
  };
  const std::vector<Case> cases = {
      {{{SoundDriver::kSet, 0x001, 0, 0, 0}}, 1000, 1000},
      {{{SoundDriver::kSet, 0x001, 0, 1, 0}}, 1000, 0},                  // left side only
      {{{SoundDriver::kSet, 0x001, 0, 2, 0}}, 0, 1000},                  // right side only
      {{{SoundDriver::kSet, 0x1001, 0, 0, 0}}, 1000, 1000},              // no position: both sides
      // Hard left: pan gains (254×256+127)/255 = 255 and (256+127)/255 = 1.
      {{{SoundDriver::kSet, 0x1001, 1, 0, 0}}, 996, 3},
      {{{SoundDriver::kSet, 0x1001, 255, 0, 0}}, 0, 1000},               // hard right
      // Centre, volume word 127 (gain 128): pan gains (127×256+127)/255 = 127
      // and (128×256+127)/255 = 129, so 128×127/256 = 63 and 128×129/256 =
      // 64, and 1000×63/256 = 246, 1000×64/256 = 250.
      {{{SoundDriver::kSet, 0x1001, 128, 127, 0}}, 246, 250},
      {{{SoundDriver::kVolume, 1, 4}, {SoundDriver::kSet, 0x001, 0, 0, 0}}, 500, 500},
      {{{SoundDriver::kPauseVolume, 0}, {SoundDriver::kSet, 0x001, 0, 0, 0}}, 250, 250},
      {{{SoundDriver::kSet, 0x405, 0, 0, 0}, {SoundDriver::kSet, 0x1001, 0, 0, 0}}, 1000, 1000},  // mono
      {{{SoundDriver::kSet, 0x001, 0, 0, 0}, {SoundDriver::kSet, 0x001, 0, 0, 0}}, 2000, 2000},
      {{{SoundDriver::kSet, 0x002, 0, 0, 0}, {SoundDriver::kSet, 0x002, 0, 0, 0}}, 32767, 32767},
      {{{SoundDriver::kBoatSpeed, 0x002, 15, 0}, {SoundDriver::kBoatMode, 0, 1}}, 15000, 15000},  // 30000 × 16/32
      // Surround sources: left/right 1 .. 127 (64 the centre, 1 hard left),
      // front/back 127 ahead down to 1 behind at half, distance 0 at the
      // source to 255 silent; values past 127 count as 127.
      {{{SoundDriver::kSurround, 0x001, 64, 127, 0}}, 500, 500},
      {{{SoundDriver::kSurround, 0x001, 1, 127, 0}}, 1000, 0},
      {{{SoundDriver::kSurround, 0x001, 127, 127, 0}}, 0, 1000},
      {{{SoundDriver::kSurround, 0x001, 255, 255, 0}}, 0, 1000},
      {{{SoundDriver::kSurround, 0x001, 127, 1, 0}}, 0, 503},     // behind: 128/254 of ahead
      {{{SoundDriver::kSurround, 0x001, 64, 64, 0}}, 375, 375},   // side on: 191/254
      {{{SoundDriver::kSurround, 0x001, 127, 127, 127}}, 0, 500}, // half way to the range
      {{{SoundDriver::kSurround, 0x001, 1, 127, 255}}, 0, 0},     // out of range: silent
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Call(SoundDriver::kSet, {SoundDriver::kStopAll, 0, 0, 0});
    Call(SoundDriver::kSet, {SoundDriver::kStereo, 2, 0, 0});
    Call(SoundDriver::kVolume, {1, 8});
    Call(SoundDriver::kPauseVolume, {1});
    for (const std::vector<int32_t>& c : cases[i].setup) {
      Call(static_cast<uint32_t>(c[0]), std::vector<int32_t>(c.begin() + 1, c.end()));
    }
    std::vector<int16_t> mix = d().PeekMix();
    ASSERT_GE(mix.size(), 2u);
    EXPECT_EQ(mix[0], cases[i].left);
    EXPECT_EQ(mix[1], cases[i].right);
  }
  EXPECT_EQ(d().Snapshot().refused, 0u);

  // 800 samples of a one-shot effect end within the 6th blank (133.47 a
  // blank: 5 blanks hold 667, 6 hold 800 or 801).
  Call(SoundDriver::kSet, {SoundDriver::kStopAll, 0, 0, 0});
  Call(SoundDriver::kSet, {0x001, 0, 0, 0});
  int blanks = 0;
  while (Ask(SoundDriver::kPlayBack, {0x001}) != 0) {
    Clock::SyncV();
    ++blanks;
  }
  EXPECT_EQ(blanks, 6);
}

// A sink that keeps what it was given.
class RecordingSink : public platform::AudioSink {
 public:
  bool Open(uint32_t rate, std::string* error) override {
    if (refuse) {
      *error = "refused";
      return false;
    }
    ++opens;
    this->rate = rate;
    open = true;
    return true;
  }
  bool IsOpen() const override { return open; }
  void Queue(const int16_t* s, std::size_t frames) override {
    samples.insert(samples.end(), s, s + 2 * frames);
    ++blanks;
  }
  void Close() override { open = false; }

  bool refuse = false;
  bool open = false;
  int opens = 0;
  uint32_t rate = 0;
  int blanks = 0;
  std::vector<int16_t> samples;
};

TEST_F(SoundDriverTest, TheAudioSinkOpensOnceTheRateIsKnownAndTakesWhatEachBlankMixes) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SampleSoundData());
  RecordingSink sink;
  std::string error;
  EXPECT_TRUE(d().SetAudioSink(&sink, &error)) << error;
  EXPECT_FALSE(d().AudioOpen());  // no data directory yet
  Boot(&storage);
  EXPECT_TRUE(d().AudioOpen()) << d().Record().Text();
  EXPECT_EQ(sink.opens, 1);
  EXPECT_NE(sink.rate, 0u);
  EXPECT_EQ(sink.rate, d().Snapshot().rate);
  Call(SoundDriver::kSet, {0x001, 0, 0, 0});
  // What the coming blank mixes is what the sink is handed for it.
  const std::vector<int16_t> expected = d().PeekMix();
  const std::size_t before = sink.samples.size();
  Clock::SyncV();
  ASSERT_EQ(sink.samples.size() - before, expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sink.samples.begin() + static_cast<long>(before)));
  EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }));
  // Removing the sink closes it; nothing more reaches it.
  EXPECT_TRUE(d().SetAudioSink(nullptr, &error));
  EXPECT_FALSE(sink.open);
  EXPECT_FALSE(d().AudioOpen());
  const int blanks = sink.blanks;
  Clock::SyncV();
  EXPECT_EQ(sink.blanks, blanks);
}

TEST_F(SoundDriverTest, ASinkThatRefusesIsDroppedAndTheRunGoesOn) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SampleSoundData());
  RecordingSink sink;
  sink.refuse = true;
  std::string error;
  EXPECT_TRUE(d().SetAudioSink(&sink, &error));  // the rate is not known yet
  Boot(&storage);
  EXPECT_FALSE(d().AudioOpen());
  EXPECT_NE(d().Record().Text().find("audio output: refused"), std::string::npos) << d().Record().Text();
  EXPECT_EQ(sink.blanks, 0);
  // Asked again once the rate is known, it refuses at once.
  EXPECT_FALSE(d().SetAudioSink(&sink, &error));
  EXPECT_EQ(error, "refused");
}

TEST_F(SoundDriverTest, TheWavSinkWritesTheMixedSoundAsPcm) {
  MemorySoundStorage storage;
  storage.Add(kDataPath, tools::SampleSoundData());
  const std::string path = ::testing::TempDir() + "sounddriver_test.wav";
  std::vector<int16_t> mixed;
  {
    platform::WavSink wav(path);
    std::string error;
    ASSERT_TRUE(d().SetAudioSink(&wav, &error));
    Boot(&storage);
    ASSERT_TRUE(wav.IsOpen());
    const uint64_t framesBefore = wav.Frames();
    Call(SoundDriver::kSet, {0x001, 0, 0, 0});
    for (int i = 0; i < 5; ++i) {
      const std::vector<int16_t> m = d().PeekMix();
      mixed.insert(mixed.end(), m.begin(), m.end());
      Clock::SyncV();
    }
    EXPECT_EQ(wav.Frames() - framesBefore, mixed.size() / 2);
    d().SetAudioSink(nullptr, &error);  // closes: the header gets its sizes
    EXPECT_TRUE(wav.Good());
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u + 2 * mixed.size());
  auto u32 = [&](std::size_t o) {
    return static_cast<uint32_t>(bytes[o] | bytes[o + 1] << 8 | bytes[o + 2] << 16 | bytes[o + 3] << 24);
  };
  auto u16 = [&](std::size_t o) { return static_cast<uint16_t>(bytes[o] | bytes[o + 1] << 8); };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u16(20), 1u);  // PCM
  EXPECT_EQ(u16(22), 2u);  // stereo
  EXPECT_EQ(u32(24), d().Snapshot().rate);
  EXPECT_EQ(u32(28), d().Snapshot().rate * 4);
  EXPECT_EQ(u16(32), 4u);
  EXPECT_EQ(u16(34), 16u);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(u32(40), bytes.size() - 44);
  // The last frames written are the ones the five blanks mixed.
  const std::size_t tail = bytes.size() - 2 * mixed.size();
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(u16(tail + 2 * i)), mixed[i]) << "sample " << i;
  }
  std::remove(path.c_str());
}

}  // namespace

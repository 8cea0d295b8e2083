// The angler's calls and the lure's retrieve loops through the engine's
// sound functions against the sample disc's fishing banks: which requests
// the driver plays or refuses (and why), the fade-out that ends a loop, and
// the busy answer the per-voice query gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "sound/sound_fixture.h"

namespace {

using sound_testing::SoundFixture;

class VoicesFadesTest : public SoundFixture {
 protected:
  // Start-up, then banks 2 and 3 (the fishing banks) into slots 1 and 2.
  void SetUp() override {
    SoundFixture::SetUp();
    ASSERT_LT(StartUp(), 1000u);
    SdLoad(2, 1);
    SdLoad(3, 2);
    int blanks = 0;
    while (SdGetLoadInfo() != 0 && blanks < 1000) {
      Blanks(1);
      ++blanks;
    }
    ASSERT_EQ(SdGetLoadInfo(), 0);
    ASSERT_EQ(Driver().Snapshot().loadedBank[1], 2);
    ASSERT_EQ(Driver().Snapshot().loadedBank[2], 3);
  }
  // The largest sample of the mix the coming blank plays.
  static int Peak() {
    int peak = 0;
    for (int16_t s : Driver().PeekMix()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }
};

TEST_F(VoicesFadesTest, CallsAndLoopsPlayFromTheFishingBanksAndBadIdsAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::function<int()> send;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a call, both sides", [] { return SdSet(0x4067); }, "0003 set 0x4067 0 0 0 -> 0"},
      {"a call, player one's side", [] { return SdSetPos(0x4098, 1); }, "0003 set 0x4098 0 1 0 -> 0"},
      {"a call, player two's side", [] { return SdSetPos(0xD00F, 255); }, "0003 set 0xD00F 0 2 0 -> 0"},
      {"crankbait loop", [] { return SdSet(0x1016); }, "0003 set 0x1016 0 0 0 -> 0"},
      {"spinner blade loop", [] { return SdSetPos(0x1017, 1); }, "0003 set 0x1017 1 0 0 -> 0"},
      {"surface blade loop", [] { return SdSet(0x101E); }, "0003 set 0x101E 0 0 0 -> 0"},
      {"knock on cover, to the left", [] { return SdSetPos(0x1014, 1); }, "0003 set 0x1014 1 0 0 -> 0"},
      {"tick on the bottom", [] { return SdSetPos(0x1015, 128); }, "0003 set 0x1015 128 0 0 -> 0"},
      {"a pop, to the right", [] { return SdSetPos(0x101A, 255); }, "0003 set 0x101A 255 0 0 -> 0"},
      {"a falling spinner's clink", [] { return SdSet(0x104D); }, "0003 set 0x104D 0 0 0 -> 0"},
      {"loop fade-out", [] { return SdSet(static_cast<int>(0x80001016u)); }, "0003 set 0x80001016 0 0 0 -> 0"},
      {"fade of a loop not playing", [] { return SdSet(static_cast<int>(0x8000101Fu)); },
       "0003 set 0x8000101F 0 0 0 -> 0"},
      {"call past the table", [] { return SdSet(0x4099); },
       "0003 set 0x4099 0 0 0 -> 0 ! no loaded bank holds this voice"},
      {"call past the 0xD000 set", [] { return SdSet(0xD010); },
       "0003 set 0xD010 0 0 0 -> 0 ! no loaded bank holds this voice"},
      {"call on no side", [] { return SdSetEx(0x4067, 0, 3, 0); },
       "0003 set 0x4067 0 3 0 -> 0 ! output side other than 0, 1 or 2"},
      {"fade of a streamed voice", [] { return SdSet(static_cast<int>(0x80002005u)); },
       "0003 set 0x80002005 0 0 0 -> 0 ! fade-out of 0x2005: only effects and banked voices fade"},
      {"fade of an effect number past 0x3FF", [] { return SdSet(static_cast<int>(0x80000400u)); },
       "0003 set 0x80000400 0 0 0 -> 0 ! fade-out of 0x400: only effects and banked voices fade"},
      {"fade with id bits above 0xFFFF", [] { return SdSet(static_cast<int>(0x80010016u)); },
       "0003 set 0x80010016 0 0 0 -> 0 ! id above 0xFFFF"},
      {"no such class", [] { return SdSet(0x5000); }, "0003 set 0x5000 0 0 0 -> 0 ! no sound class 0x5000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.send(), 0) << c.what;
    EXPECT_EQ(LastCall(), c.line) << c.what;
  }

  // Every call the angler's tables name is in the banks.
  const uint64_t refused = Driver().Snapshot().refused;
  for (int id = 0x4067; id <= 0x4098; ++id) {
    SdSet(0x400);
    SdSet(id);
    EXPECT_EQ(SdPlayBackCheck(static_cast<uint16_t>(id)), 1) << std::hex << id;
  }
  for (int id = 0xD000; id <= 0xD00F; ++id) {
    SdSet(0x400);
    SdSet(id);
    EXPECT_EQ(SdPlayBackCheck(static_cast<uint16_t>(id)), 1) << std::hex << id;
  }
  EXPECT_EQ(Driver().Snapshot().refused, refused);
}

TEST_F(VoicesFadesTest, TheLuresOneShotsAreHeardAndEndByThemselvesWhileItsLoopsGoOn) {
  struct Case {
    int id;
    bool loops;
  };
  const Case cases[] = {{0x1014, false}, {0x1015, false}, {0x1016, true}, {0x1017, true}, {0x1018, false},
                        {0x1019, false}, {0x101A, false}, {0x101E, true}, {0x104D, false}};
  const uint64_t refused = Driver().Snapshot().refused;
  for (const Case& c : cases) {
    SdSet(0x400);
    Blanks(1);
    SdSetPos(c.id, 128);
    EXPECT_EQ(SdPlayBackCheck(static_cast<uint16_t>(c.id)), 1) << std::hex << c.id;
    EXPECT_GT(Peak(), 1000) << std::hex << c.id;
    Blanks(30);  // half a second: longer than any one-shot
    EXPECT_EQ(SdPlayBackCheck(static_cast<uint16_t>(c.id)), c.loops ? 1 : 0) << std::hex << c.id;
  }
  EXPECT_EQ(Driver().Snapshot().refused, refused);
}

TEST_F(VoicesFadesTest, AFadeOutEndsOnlyItsLoopWithinAQuarterSecondFallingAllTheWay) {
  SdSet(0x1016);
  SdSet(0x101E);
  Blanks(120);  // loops: two seconds on, both still play
  ASSERT_EQ(SdPlayBackCheck(0x1016), 1);
  ASSERT_EQ(SdPlayBackCheck(0x101E), 1);

  // A quarter second of 22,050 Hz is 5512 samples; a blank holds 367.87, so
  // the loop ends within the 15th blank. A second request does not restart
  // the fade.
  SdSet(static_cast<int>(0x80001016u));
  Blanks(7);
  SdSet(static_cast<int>(0x80001016u));
  int blanks = 7;
  while (SdPlayBackCheck(0x1016) != 0 && blanks < 100) {
    Blanks(1);
    ++blanks;
  }
  EXPECT_EQ(blanks, 15);
  EXPECT_EQ(SdPlayBackCheck(0x101E), 1);

  // The other loop alone: its level falls blank by blank to silence.
  const int before = Peak();
  ASSERT_GT(before, 1000);
  SdSet(static_cast<int>(0x8000101Eu));
  std::vector<int> peaks;
  for (int i = 0; i < 16; ++i) {
    peaks.push_back(Peak());
    Blanks(1);
  }
  EXPECT_LE(peaks[0], before);
  EXPECT_LT(peaks[7], peaks[0] * 9 / 10);  // the blades flutter: a loose bound
  EXPECT_LT(peaks[13], peaks[0] / 4);
  EXPECT_EQ(peaks[15], 0);
  EXPECT_EQ(SdPlayBackCheck(0x101E), 0);
}

TEST_F(VoicesFadesTest, TheBusyQueryAnswersForTheCallItNamesWhileItPlays) {
  EXPECT_EQ(SdVoiceBusyCheckEx(0x4067), 0);
  EXPECT_EQ(LastCall(), "0202 voice-busy 16486 -> 0");  // the id less one
  SdSetPos(0x4067, 255);
  EXPECT_NE(SdVoiceBusyCheckEx(0x4067), 0);
  EXPECT_EQ(SdVoiceBusyCheckEx(0x4068), 0);
  EXPECT_EQ(SdVoiceBusyCheckEx(0xD000), 0);
  // The streamed channels keep their own answers.
  EXPECT_EQ(SdVoiceBusyCheck(), 0);
  EXPECT_EQ(SdVoiceBusyCheckEx(1), 0);
  // 0x4067 is 2646 samples (0.12 s): 7 blanks hold 2575, 8 hold 2943.
  int blanks = 0;
  while (SdVoiceBusyCheckEx(0x4067) != 0 && blanks < 100) {
    Blanks(1);
    ++blanks;
  }
  EXPECT_EQ(blanks, 8);
  SdSet(0xD003);
  EXPECT_NE(SdVoiceBusyCheckEx(0xD003), 0);
  // An id that is no voice is refused (and so not busy).
  EXPECT_EQ(SdVoiceBusyCheckEx(0x1016), 0);
  EXPECT_EQ(LastCall(),
            "0202 voice-busy 4117 -> 0 ! voice channel other than -1, 0 or 1, and 0x1016 (the word plus one) is not a voice");
}

}  // namespace

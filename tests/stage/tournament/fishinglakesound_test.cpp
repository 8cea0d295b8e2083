// The fishing scene's lake ambience: placed from the listener against the
// four shores (the nearest decides), out of range in the lake's middle,
// nothing sent before it is made or with a view without direction, playing
// once placed in range with the fishing banks in, and ended once.
#include "stage/tournament/process/fishinglakesound.h"

#include <gtest/gtest.h>

#include <string>

#include "sound/sound_fixture.h"
#include "system_davi/soundex.h"

namespace {

using sound_testing::SoundFixture;

class FishingLakeSoundTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    ASSERT_LT(StartUp(), 1000u);
    // Polled through the staged load itself, as the scene does, so that
    // it ends with nothing pending.
    int blanks = 0;
    while (!SoundEx::SdLoad(3, 2) && blanks < 1000) {
      Blanks(1);
      ++blanks;
    }
    ASSERT_EQ(SoundEx::m_nSdLoadState, 0);
    ASSERT_EQ(Driver().Snapshot().loadedBank[2], 3);
  }
  static std::string Surround() {
    const std::string line = LastCall();
    return line.rfind("0008 surround ", 0) == 0 ? line.substr(0, line.find(" ->")) : "(none: " + line + ")";
  }
};

TEST_F(FishingLakeSoundTest, PlacesTheAmbienceAgainstTheNearestShore) {
  FishingLakeSound sound;
  const POINT3D boat(512, 0, 768, 1), north(512, 0, 0, 1), east(1024, 0, 768, 1), middle(512, 0, 512, 1);

  // Not made yet: nothing sent.
  const std::size_t before = Lines().size();
  EXPECT_FALSE(sound.Place(boat, north));
  EXPECT_EQ(Lines().size(), before);

  sound.Create();
  ASSERT_TRUE(sound.IsCreated());
  // 256 from the south shore (half the range: 127), behind the listener
  // looking north (front/back 1), straight behind (centred).
  EXPECT_TRUE(sound.Place(boat, north));
  EXPECT_EQ(Surround(), "0008 surround 0x3F 64 1 127");
  // Turned east: the shore is side on, the pan at the end of its scale
  // (the scale's 127 end, as the bearing turns (1, 0, 0) into x' = -1).
  EXPECT_TRUE(sound.Place(boat, east));
  EXPECT_EQ(Surround(), "0008 surround 0x3F 127 64 127");
  EXPECT_TRUE(sound.Playing());
  // In the middle every shore is the whole range away: out of range, the
  // playing source silenced once, then nothing more sent.
  EXPECT_FALSE(sound.Place(middle, north));
  EXPECT_EQ(Surround(), "0008 surround 0x3F 64 0 255");
  EXPECT_FALSE(sound.Playing());
  const std::size_t silenced = Lines().size();
  EXPECT_FALSE(sound.Place(middle, north));
  EXPECT_EQ(Lines().size(), silenced);
  // Back in range it plays again; a view without a direction sends
  // nothing.
  EXPECT_TRUE(sound.Place(boat, north));
  EXPECT_TRUE(sound.Playing());
  const std::size_t lines = Lines().size();
  EXPECT_FALSE(sound.Place(boat, boat));
  EXPECT_EQ(Lines().size(), lines);
  EXPECT_EQ(sound.GetInRange(), 3);
  EXPECT_EQ(sound.GetPlacements(), 5);

  // Ending sends the two closing sounds, once.
  sound.End();
  const auto ended = Lines();
  ASSERT_GE(ended.size(), 2u);
  EXPECT_NE(ended[ended.size() - 2].find("set 0x1056"), std::string::npos) << ended[ended.size() - 2];
  EXPECT_NE(ended.back().find("set 0x1055"), std::string::npos) << ended.back();
  EXPECT_FALSE(sound.IsCreated());
  sound.End();
  EXPECT_EQ(Lines().size(), ended.size());

  // Switched off: nothing is made, nothing sent.
  FishingLakeSound::SetEnabled(false);
  FishingLakeSound off;
  off.Create();
  EXPECT_FALSE(off.IsCreated());
  FishingLakeSound::SetEnabled(true);
}

}  // namespace

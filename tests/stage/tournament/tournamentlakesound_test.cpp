// The lake's surround placement: distance value, nearest source (earlier on
// a tie), bearing into pan and front/back, the out-of-range and bad-argument
// answers, and the two requests that end the surround sources.
#include "stage/tournament/process/tournamentlakesound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "sound/sound_fixture.h"

namespace {

using sound_testing::SoundFixture;
using S = TournamentLakeSound::Surround;

// The expected numbers follow from short sums. Distance is length / range * 255, cut to a whole
// number and capped at 255, and then the added volume, with 0 as the floor: 50 of 100 gives 127,
// and 127 − 200 gives 0. At 150 the cap comes first, so −10 leaves 245 and the source counts as in
// range. Pan is 64 − 63x' and front/back is 64 − 63z', so x' = 1 gives pan 1 and x' = −1 gives
// 127.
TEST(LakeSurround, DistanceBearingAndRangeByTable) {
  const POINT3D origin(0, 0, 0, 1);
  const POINT3D ahead(0, 0, -1, 1), right(1, 0, 0, 1), left(-1, 0, 0, 1), back(0, 0, 1, 1);
  // NaN compares false with every number, so a check written as range <= 0 lets it through; the
  // two NaN rows need the neutral answer 64, 64, 255.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    POINT3D src[2];
    int num;
    POINT3D look;
    float dist, add;
    S want;
  } cases[] = {
      // A source straight ahead (−z) has bearing 0: (x', z') is Look itself.
      {"50 of 100", {{0, 0, -50, 1}}, 1, ahead, 100, 0, {64, 127, 127, true}},
      {"50 of 100, −200 added", {{0, 0, -50, 1}}, 1, ahead, 100, -200, {64, 127, 0, true}},
      {"150 of 100: out of range", {{0, 0, -150, 1}}, 1, ahead, 100, 0, {64, 64, 255, false}},
      {"150 of 100, −10 added", {{0, 0, -150, 1}}, 1, ahead, 100, -10, {64, 127, 245, true}},
      {"x' = 1", {{0, 0, -50, 1}}, 1, right, 100, 0, {1, 64, 127, true}},
      {"x' = −1", {{0, 0, -50, 1}}, 1, left, 100, 0, {127, 64, 127, true}},
      {"z' = 1", {{0, 0, -50, 1}}, 1, back, 100, 0, {64, 1, 127, true}},
      {"at the source: AddVolume alone", {{0, 0, 0, 1}}, 1, right, 100, 30, {1, 64, 30, true}},
      {"nearer second source wins", {{0, 0, -90, 1}, {0, 0, -20, 1}}, 2, ahead, 100, 0, {64, 127, 51, true}},
      {"no source", {{0, 0, -50, 1}}, 0, ahead, 100, 0, {64, 64, 255, false}},
      {"range 0", {{0, 0, -50, 1}}, 1, ahead, 0, 0, {64, 64, 255, false}},
      {"negative range", {{0, 0, -50, 1}}, 1, ahead, -5, 0, {64, 64, 255, false}},
      {"NaN range", {{0, 0, -50, 1}}, 1, ahead, nan, 0, {64, 64, 255, false}},
      {"NaN source", {{nan, 0, -50, 1}}, 1, ahead, 100, 0, {64, 64, 255, false}},
  };
  for (const Case& c : cases) {
    const S got = TournamentLakeSound::Compute(c.num, c.src, &origin, &c.look, c.dist, c.add);
    EXPECT_EQ(got.pan, c.want.pan) << c.what;
    EXPECT_EQ(got.frontBack, c.want.frontBack) << c.what;
    EXPECT_EQ(got.distance, c.want.distance) << c.what;
    EXPECT_EQ(got.inRange, c.want.inRange) << c.what;
  }
  // With a count of 1 the null array has to be noticed before the first source is read.
  EXPECT_EQ(TournamentLakeSound::Compute(1, nullptr, &origin, &ahead, 100, 0).inRange, false);
}

TEST(LakeSurround, MirroredSourcesPanOppositeAndTiesKeepTheFirst) {
  const POINT3D origin(0, 0, 0, 1), ahead(0, 0, -1, 1);
  const POINT3D west[1] = {{-40, 0, 0, 1}}, east[1] = {{40, 0, 0, 1}};
  const S w = TournamentLakeSound::Compute(1, west, &origin, &ahead, 100, 0);
  const S e = TournamentLakeSound::Compute(1, east, &origin, &ahead, 100, 0);
  // Mirrored bearings give 64 − 63 and 64 + 63, which add up to 128.
  EXPECT_EQ(w.pan + e.pan, 128);
  EXPECT_NE(w.pan, e.pan);
  // Either side is accepted here: the test fixes the symmetry, not which end of the scale is west.
  EXPECT_TRUE(w.pan == 1 || w.pan == 127) << int(w.pan);
  EXPECT_NEAR(w.frontBack, 64, 1) << "side on; cos of a quarter turn in float truncates to 63 or 64";
  // Equal distances: the earlier source decides the direction.
  const POINT3D tie[2] = {{-40, 0, 0, 1}, {40, 0, 0, 1}};
  // Had the later source won, this would be the east pan, which was shown above to differ.
  EXPECT_EQ(TournamentLakeSound::Compute(2, tie, &origin, &ahead, 100, 0).pan, w.pan);
}

class LakeSurroundSound : public SoundFixture {};

TEST_F(LakeSurroundSound, SendsItsSettingAndEndsTheSourcesOnDestroy) {
  ASSERT_LT(StartUp(), 100u);
  TournamentLakeSound* s = TournamentLakeSound::CreateTournamentLakeSound();
  const POINT3D origin(0, 0, 0, 1), ahead(0, 0, -1, 1);
  const POINT3D src[1] = {{0, 0, -50, 1}};
  EXPECT_TRUE(s->SetSurround(0x21, 1, src, &origin, &ahead, 100, 0));
  // rfind with position 0 is a starts-with test, so whatever the log prints after the arrow is
  // left open.
  EXPECT_EQ(LastCall().rfind("0008 surround 0x21 64 127 127 -> ", 0), 0u) << LastCall();
  // The source is 50 away with a range of 10. The result is false, yet the neutral setting is
  // still sent, so the sound does not keep an earlier direction.
  EXPECT_FALSE(s->SetSurround(0x22, 1, src, &origin, &ahead, 10, 0));
  EXPECT_EQ(LastCall().rfind("0008 surround 0x22 64 64 255 -> ", 0), 0u) << LastCall();
  EXPECT_FALSE(s->SetSurround(0x23, 0, src, &origin, &ahead, 100, 0));
  EXPECT_EQ(LastCall().rfind("0008 surround 0x23 64 64 255 -> ", 0), 0u) << LastCall();
  s->PlayBackCheck(0x70021);
  EXPECT_EQ(LastCall().rfind("0204 playback 0x21 ", 0), 0u) << LastCall();

  // Destroying null sends the same two requests in the same order. The real object goes first and
  // is not used again.
  for (TournamentLakeSound* p : {s, static_cast<TournamentLakeSound*>(nullptr)}) {
    const std::size_t before = Lines().size();
    EXPECT_TRUE(TournamentLakeSound::Destroy(p));
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_NE(lines[before].find("set 0x1056"), std::string::npos) << lines[before];
    EXPECT_NE(lines[before + 1].find("set 0x1055"), std::string::npos) << lines[before + 1];
  }
}

}  // namespace

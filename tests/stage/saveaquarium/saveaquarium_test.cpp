// The aquarium save keeps the outing's catches in the home aquarium: the
// live well's fish go into the tank's empty places, heaviest first, and a
// full tank trades its lightest fish for a heavier catch, which goes back
// into the well; nothing is lost or copied twice.
#include "stage/saveaquarium/saveaquariumstage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system_davi/livewell.h"

namespace {

FishingResult Caught(std::uint32_t grams) {
  FishingResult r;
  r.m_nFishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
  r.m_weights.SetGram(grams);
  return r;
}

template <typename Table>
std::vector<std::uint32_t> Grams(const Table& t) {
  std::vector<std::uint32_t> g;
  for (const FishingResult& r : t.m_afish) {
    if (r.m_weights.GetGram() != 0) g.push_back(r.m_weights.GetGram());
  }
  return g;
}

TEST(SaveAquarium, KeepsTheCatchesInTheTank) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> well, tank;
    int kept;
    std::vector<std::uint32_t> wellAfter, tankAfter;
  };
  const Case cases[] = {
      {"an empty well", {}, {700, 300}, 0, {}, {700, 300}},
      {"into empty places", {400, 1250}, {700}, 2, {}, {1250, 700, 400}},
      {"a full tank trades its lightest",
       {50, 1500},
       {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000},
       1,
       {100, 50},
       {1500, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
      {"the last empty place, then trades",
       {1200, 1100, 90},
       {100, 200, 300, 400, 500, 600, 700, 800, 900},
       2,
       {100, 90},
       {1200, 1100, 900, 800, 700, 600, 500, 400, 300, 200}},
      {"a full well into a nearly full tank",
       {10, 20, 30, 40, 50},
       {100, 200, 300, 400, 500, 600, 700, 800},
       2,
       {30, 20, 10},
       {800, 700, 600, 500, 400, 300, 200, 100, 50, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LiveWellTable well;
    WaterTankTable tank;
    for (std::uint32_t g : c.well) {
      const FishingResult r = Caught(g);
      ASSERT_TRUE(well.PushBack(&r));
    }
    for (std::size_t i = 0; i < c.tank.size(); ++i) tank.m_afish[i] = Caught(c.tank[i]);
    EXPECT_EQ(SaveAquariumStage::KeepCatches(&well, &tank), c.kept);
    EXPECT_EQ(Grams(well), c.wellAfter);
    EXPECT_EQ(Grams(tank), c.tankAfter);
    EXPECT_EQ(well.GetFishNum(), c.wellAfter.size());
    EXPECT_EQ(tank.GetFishNum(), c.tankAfter.size());
  }
  WaterTankTable tank;
  LiveWellTable well;
  EXPECT_EQ(SaveAquariumStage::KeepCatches(nullptr, &tank), 0);
  EXPECT_EQ(SaveAquariumStage::KeepCatches(&well, nullptr), 0);
}

}  // namespace

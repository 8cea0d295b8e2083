// The tour the stand-in scenes follow: a pick takes the entry after the
// picking stage's next appearance, passing over the stages the stage
// classes force, and a stage off the tour goes on to EXITAPP_STAGE.
#include "stage/stage/tour.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class TourTest : public ::testing::Test {
 protected:
  void TearDown() override { Tour::Select(TOUR_DEFAULT); }
};

using Pick = std::pair<STAGE_NO, STAGE_NO>;  // the picking stage, what it gets

TEST_F(TourTest, EachPickingStageGetsItsNextStageInOrder) {
  struct Case {
    TOUR_KIND kind;
    std::vector<Pick> picks;
  } cases[] = {
      // The picks of the default tour's stand-ins; the forced stages between
      // them (logo, movies, introduction, item, points, coming soon, and the
      // water tank's successor) are passed over.
      {TOUR_DEFAULT,
       {{UNIONCHUNKLOAD_STAGE, LOGO_STAGE},
        {TITLE_STAGE, MOVIE_STAGE},
        {TITLE_STAGE, OPENINGDEMO_STAGE},
        {OPENINGDEMO_STAGE, CHARACTORSELECT_STAGE},
        {CHARACTORSELECT_STAGE, GAMEMENU_STAGE},
        {GAMEMENU_STAGE, HOME_STAGE},
        {HOME_STAGE, TNMINTRO_STAGE},
        {TOURNAMENT_STAGE, TNMRANK_STAGE},
        {TNMRANK_STAGE, ITEMGET_STAGE},
        {TITLE_STAGE, WATERTANK_STAGE},
        {WATERTANK_STAGE, GAMEMENU_STAGE},
        {GAMEMENU_STAGE, SAVEAQUARIUM_STAGE},
        {SAVEAQUARIUM_STAGE, DEBUGSELECT_STAGE},
        // Started by the debug select, off the tour: the end.
        {HOME_STAGE, EXITAPP_STAGE},
        {UNIONCHUNKLOAD_STAGE, EXITAPP_STAGE}}},
      {TOUR_VARIETY,
       {{UNIONCHUNKLOAD_STAGE, GAMEMENU_STAGE}, {GAMEMENU_STAGE, ITEMGET_STAGE}, {TITLE_STAGE, EXITAPP_STAGE}}},
      {TOUR_WARNING,
       {{UNIONCHUNKLOAD_STAGE, TITLE_STAGE}, {TITLE_STAGE, COMINGSOON_STAGE}, {TITLE_STAGE, EXITAPP_STAGE}}},
  };
  for (const Case& c : cases) {
    Tour::Select(c.kind);
    EXPECT_EQ(Tour::Current(), c.kind);
    int i = 0;
    for (const Pick& p : c.picks) {
      EXPECT_EQ(Tour::PickNext(p.first), p.second) << Tour::Name(c.kind) << " pick " << i;
      ++i;
    }
  }
}

TEST_F(TourTest, TheDefaultTourVisitsEveryStageAndEnds) {
  int n = 0;
  const STAGE_NO* list = Tour::List(TOUR_DEFAULT, &n);
  ASSERT_GT(n, 0);
  EXPECT_EQ(list[0], UNIONCHUNKLOAD_STAGE);
  EXPECT_EQ(list[n - 1], EXITAPP_STAGE);
  bool seen[EXITAPP_STAGE + 1] = {};
  for (int i = 0; i < n; ++i) seen[list[i]] = true;
  for (int s = 0; s <= EXITAPP_STAGE; ++s) EXPECT_TRUE(seen[s]) << StageName(s);
}

TEST_F(TourTest, NamesParseBackAndOthersAreRefused) {
  for (int k = 0; k < MAX_NUM_TOUR; ++k) {
    TOUR_KIND kind = MAX_NUM_TOUR;
    ASSERT_TRUE(Tour::Parse(Tour::Name(static_cast<TOUR_KIND>(k)), &kind));
    EXPECT_EQ(kind, k);
  }
  TOUR_KIND kind = TOUR_WARNING;
  for (const char* bad : {"", "Default", "defaults", "varietyx"}) {
    EXPECT_FALSE(Tour::Parse(bad, &kind)) << bad;
    EXPECT_EQ(kind, TOUR_WARNING);
  }
  EXPECT_EQ(Tour::Name(MAX_NUM_TOUR), nullptr);
}

TEST_F(TourTest, AnEmptyListEndsEveryPick) {
  Tour::SelectList(nullptr, 5);
  EXPECT_EQ(Tour::PickNext(UNIONCHUNKLOAD_STAGE), EXITAPP_STAGE);
  const STAGE_NO one[] = {EXITAPP_STAGE};
  Tour::SelectList(one, 1);
  EXPECT_EQ(Tour::PickNext(EXITAPP_STAGE), EXITAPP_STAGE);
}

}  // namespace

// Movie names to disc or host searches, and the player's read turns.
#include "stage/sysmovie/strfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MovieStrFile, NamesToSearches) {
  struct Case {
    const char* name;
    bool onCD;
    const char* search;
  } cases[] = {
      {"cdrom0:\\PIKRA\\MOVIE\\OPENING.PSS;1", true, "\\PIKRA\\MOVIE\\OPENING.PSS;1"},  // as written
      {"cdrom0:/pikra/movie/dolby.pss", true, "\\PIKRA\\MOVIE\\DOLBY.PSS;1"},
      {"host0:movie/a.pss", false, "host0:movie/a.pss"},
      {"host1:x:y.pss", false, "host1:x:y.pss"},  // split at the first colon only
      {"movie/a.pss", false, "host0:movie/a.pss"},
      {"cdrom0:", true, ";1"},
  };
  for (const Case& c : cases) {
    const sysmovie::StrFileName n = sysmovie::strFileName(c.name);
    EXPECT_EQ(n.isOnCD, c.onCD) << c.name;
    EXPECT_EQ(n.search, c.search) << c.name;
  }
}

TEST(MovieStrFile, ReadTurns) {
  std::vector<uint8_t> mem(sysmovie::kReadBufSize);
  struct Case {
    int held;      // bytes already in the ring
    int readrest;  // file bytes not yet read
    bool onDisc;
    int returns;   // what the back end returns
    sysmovie::ReadTurn turn;
    int restAfter;
    int heldAfter;
  } cases[] = {
      {327680 - 60000, 100000, true, 65536, sysmovie::ReadTurn::kNone, 100000, 327680 - 60000},  // 60,000 free
      {327680 - 65536, 100000, true, 65536, sysmovie::ReadTurn::kRead, 34464, 327680},            // exactly one unit
      {0, 100000, false, 65536, sysmovie::ReadTurn::kRead, 34464, 65536},
      {0, 30000, true, 65536, sysmovie::ReadTurn::kRead, -35536, 65536},   // whole sectors past the end
      {0, 30000, false, 30000, sysmovie::ReadTurn::kRead, 0, 30000},        // the host file ends
      {0, 100000, false, 40000, sysmovie::ReadTurn::kMisaligned, 100000, 0},  // short in the middle
      {0, 100000, false, -1, sysmovie::ReadTurn::kFailed, 100000, 0},
      {0, 100000, true, 0, sysmovie::ReadTurn::kFailed, 100000, 0},
      {0, 0, true, 65536, sysmovie::ReadTurn::kNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " held, " << c.readrest << " left, returns " << c.returns);
    sysmovie::ReadBuf b;
    b.data = mem.data();
    sysmovie::readBufCreate(&b);
    sysmovie::readBufEndPut(&b, c.held);
    int rest = c.readrest;
    int asked = -1;
    uint8_t* at = nullptr;
    const sysmovie::ReadTurn t = sysmovie::ReadOneUnit(&b, &rest, c.onDisc, [&](uint8_t* p, int n) {
      asked = n;
      at = p;
      return c.returns;
    });
    EXPECT_EQ(t, c.turn);
    EXPECT_EQ(rest, c.restAfter);
    EXPECT_EQ(b.count, c.heldAfter);
    if (asked >= 0) {
      EXPECT_EQ(asked, 65536);
      EXPECT_EQ((at - mem.data()) % 65536, 0);  // reads start on a unit
    }
  }
}

}  // namespace

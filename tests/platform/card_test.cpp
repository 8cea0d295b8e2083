#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "card_helpers.h"
#include "platform/card/card.h"

using platform::Card;
using platform::CardError;
using platform::CardStatus;
using platform::HostCard;

TEST(HostCard, MissingDirectoryIsNoCard) {
  HostCard card(FreshCardDir("nocard") + "/absent");
  EXPECT_EQ(card.Type(), Card::kTypeNone);
  EXPECT_EQ(card.Open("/A/B", Card::kModeRead), CardError(CardStatus::NoCard));
  platform::CardEntry e[1];
  EXPECT_EQ(card.List("/A/*", e, 1), CardError(CardStatus::NoCard));
}

TEST(HostCard, NamesAreCheckedBeforeTheHostSeesThem) {
  HostCard card(FreshCardDir("names"));
  const char* bad[] = {"", "/", "/../x", "/a/../../x", "/.hidden", "/a//b", "/with space",
                       "/0123456789012345678901234567890123", "/a*", "/a/b/c/d/e"};
  for (const char* p : bad) EXPECT_EQ(card.MakeDir(p), CardError(CardStatus::BadName)) << p;
  EXPECT_EQ(card.MakeDir("/SAVE-1"), 0);
  EXPECT_EQ(card.MakeDir("SAVE-1"), CardError(CardStatus::Exists));
  EXPECT_EQ(card.Open("/SAVE-1/F", Card::kModeRead), CardError(CardStatus::NotFound));
  EXPECT_EQ(card.Open("/SAVE-1/F", 0), CardError(CardStatus::BadMode));
}

TEST(HostCard, ReadsWritesSeeksAndLists) {
  const std::string dir = FreshCardDir("io");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  int h = card.Open("/D/F", Card::kModeWrite | Card::kModeCreate);
  ASSERT_GE(h, 0);
  EXPECT_EQ(card.Seek(h, 10, 0), 10);
  EXPECT_EQ(card.Write(h, "xyz", 3), 3);
  EXPECT_EQ(card.Read(h, nullptr, 0), CardError(CardStatus::BadMode)) << "write-only";
  EXPECT_TRUE(ReadHostFile(dir + "/D/F").empty()) << "nothing reaches the host before the close";
  EXPECT_EQ(card.Close(h), 0);
  EXPECT_EQ(card.Close(h), CardError(CardStatus::NotOpen));

  h = card.Open("/D/F", Card::kModeRead);
  ASSERT_GE(h, 0);
  char buf[32];
  EXPECT_EQ(card.Seek(h, -4, 2), 9);
  EXPECT_EQ(card.Read(h, buf, 32), 4) << "short at the end of the file";
  EXPECT_EQ(std::memcmp(buf, "\0xyz", 4), 0);
  EXPECT_EQ(card.Read(h, buf, 32), 0);
  EXPECT_EQ(card.Seek(h, -20, 1), CardError(CardStatus::NoSpace));
  EXPECT_EQ(card.Close(h), 0);

  int handles[Card::kMaxOpen];
  for (int& x : handles) x = card.Open("/D/F", Card::kModeRead);
  EXPECT_EQ(card.Open("/D/F", Card::kModeRead), CardError(CardStatus::TooManyOpen));
  for (int x : handles) card.Close(x);

  h = card.Open("/D/F", Card::kModeWrite);
  EXPECT_EQ(card.Seek(h, static_cast<int>(Card::kCapacity), 0), static_cast<int>(Card::kCapacity));
  EXPECT_EQ(card.Write(h, "x", 1), CardError(CardStatus::NoSpace));
  EXPECT_EQ(card.Abandon(h), 0);
  EXPECT_EQ(ReadHostFile(dir + "/D/F").size(), 13u);

  ASSERT_EQ(card.WriteFile("/D/G1", "1", 1), 0);
  ASSERT_EQ(card.WriteFile("/D/G2", "22", 2), 0);
  std::ofstream(dir + "/D/.G3.tmp") << "left by a crash";
  platform::CardEntry e[8];
  ASSERT_EQ(card.List("/D/G*", e, 8), 2);
  EXPECT_STREQ(e[0].m_szName, "G1");
  EXPECT_EQ(e[1].m_nSize, 2u);
  EXPECT_EQ(card.List("/D/*", e, 8), 3) << "temporaries are never listed";
  EXPECT_EQ(card.List("/D/*", e, 1), 1);
  EXPECT_EQ(card.List("/NONE/*", e, 8), 0);
  EXPECT_EQ(card.Delete("/D/G1"), 0);
  EXPECT_EQ(card.Delete("/D/G1"), CardError(CardStatus::NotFound));
}

TEST(HostCard, ACrashDuringCommitLeavesTheOldOrTheNewFile) {
  const std::string dir = FreshCardDir("crash");
  HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/D"), 0);
  ASSERT_EQ(card.WriteFile("/D/F", "old-contents", 12), 0);
  const std::vector<std::uint8_t> oldBytes = ReadHostFile(dir + "/D/F");

  const struct {
    HostCard::CrashPoint at;
    bool newExpected;
  } cases[] = {
      {HostCard::CrashPoint::AfterTempWrite, false},
      {HostCard::CrashPoint::AfterTempSync, false},
      {HostCard::CrashPoint::AfterRename, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(card.WriteFile("/D/F", "old-contents", 12), 0);
    const int h = card.Open("/D/F", Card::kModeWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(card.Write(h, "NEW", 3), 3);
    card.SimulateCrash(c.at);
    EXPECT_LT(card.Close(h), 0);
    const std::vector<std::uint8_t> now = ReadHostFile(dir + "/D/F");
    const std::string text(now.begin(), now.end());
    EXPECT_EQ(text, c.newExpected ? "NEW-contents" : "old-contents");
    // The next open sees a whole file, never the temporary.
    const int r = card.Open("/D/F", Card::kModeRead);
    char buf[16] = {};
    EXPECT_EQ(card.Read(r, buf, 16), 12);
    card.Close(r);
  }
  (void)oldBytes;
}

/*
 * Drives MemoryCard against a card kept in a host directory and reads the resulting files back
 * from disk. A request method only queues a command and returns whether it was accepted; Execute
 * then carries it out, and GetResult, GetError and IsOpen report the outcome. One command can be
 * pending at a time, so each accepted request is followed by Execute before the next.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "card_helpers.h"
#include "system/memorycard.h"

namespace {
const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

// Delivers half of the bytes asked for and returns that count, so a copy that ignores the count
// would store a partial file.
int ShortDisc(const char*, void* dst, std::uint32_t size) {
  std::memset(dst, 7, size / 2);
  return static_cast<int>(size / 2);
}
// Fills the buffer with the first letter of the name, which lets the copied file show which name
// reached the reader.
int FullDisc(const char* name, void* dst, std::uint32_t size) {
  std::memset(dst, name[0], size);
  return static_cast<int>(size);
}
}  // namespace

TEST(MemoryCardQueue, RefusesWhileBusyAndKeepsThePendingCommand) {
  const std::string dir = FreshCardDir("queue");
  platform::HostCard card(dir);
  ASSERT_EQ(card.MakeDir("/SAVE"), 0);
  MemoryCard mc(&card);

  char buf[8] = {};
  EXPECT_FALSE(mc.Seek(0, 0)) << "no file open";
  EXPECT_FALSE(mc.Read(buf, 8));
  EXPECT_FALSE(mc.Write(buf, 8));
  EXPECT_FALSE(mc.Close());

  // The four refusals above must leave nothing pending, or this request would be turned down as
  // busy.
  ASSERT_TRUE(mc.Open(U("/SAVE/DATA"), 0x202));
  EXPECT_TRUE(mc.IsBusy());
  EXPECT_FALSE(mc.CopyFromCD("/SAVE/X", "ICON_N.ICO", 16)) << "a pending command is never replaced";
  EXPECT_FALSE(mc.GetInfo());
  mc.Execute();
  ASSERT_TRUE(mc.IsOpen());
  EXPECT_FALSE(mc.Open(U("/SAVE/OTHER"), 1)) << "one file at a time";

  // The file is still empty, so the seek goes past its end. Writing 4 bytes at offset 4 then gives
  // the size of 8 checked below.
  ASSERT_TRUE(mc.Seek(4, 0));
  EXPECT_FALSE(mc.Write("abcd", 4)) << "write while a seek is pending";
  mc.Execute();
  EXPECT_EQ(mc.GetResult(), 4) << "the seek ran with its own parameters";
  ASSERT_TRUE(mc.Write("abcd", 4));
  mc.Execute();
  EXPECT_EQ(mc.GetResult(), 4);
  ASSERT_TRUE(mc.Close());
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_NONE);
  EXPECT_FALSE(mc.IsOpen());
  const std::vector<std::uint8_t> f = ReadHostFile(dir + "/SAVE/DATA");
  ASSERT_EQ(f.size(), 8u);
  EXPECT_EQ(std::memcmp(f.data() + 4, "abcd", 4), 0);

  const std::string longName(70, 'A');
  EXPECT_FALSE(mc.Open(U(longName.c_str()), 1)) << "names are never cut";
  EXPECT_FALSE(mc.IsBusy());
}

TEST(MemoryCardQueue, ExecutorAnswersAsTheSaveStepsExpect) {
  const std::string dir = FreshCardDir("executor");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  sceMcIconSys icon = {};
  std::strcpy(icon.m_szTitle, "Lake save");

  // One command both makes the directory and writes icon.sys into it.
  ASSERT_TRUE(mc.CreateIconDir("/SAVE", &icon));
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_NONE);
  EXPECT_EQ(mc.GetType(), platform::Card::kTypeCard);
  EXPECT_EQ(ReadHostFile(dir + "/SAVE/icon.sys").size(), sizeof icon);
  ASSERT_TRUE(mc.CreateIconDir("/SAVE", &icon));
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_ILLEGALFILENAME) << "an existing directory is usable";

  sceMcTblGetDir table[4] = {};
  // A name that matches nothing is a count of 0, not an error.
  ASSERT_TRUE(mc.GetDir(U("/SAVE/DATA"), 1, table));
  mc.Execute();
  EXPECT_EQ(mc.GetResult(), 0);
  ASSERT_TRUE(mc.GetDir(U("/SAVE/*"), 4, table));
  mc.Execute();
  EXPECT_EQ(mc.GetResult(), 1);
  EXPECT_STREQ(table[0].m_szEntryName, "icon.sys");

  ASSERT_TRUE(mc.Open(U("/SAVE/NONE"), 1));
  mc.Execute();
  EXPECT_LT(mc.GetResult(), 0);
  EXPECT_FALSE(mc.IsOpen());

  MemoryCard::SetDiscReader(nullptr);
  ASSERT_TRUE(mc.CopyFromCD("/SAVE/icon_n.ico", "ICON_N.ICO", 100));
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_HOSTERROR) << "no disc, no copy";
  MemoryCard::SetDiscReader(ShortDisc);
  ASSERT_TRUE(mc.CopyFromCD("/SAVE/icon_n.ico", "ICON_N.ICO", 100));
  mc.Execute();
  EXPECT_NE(mc.GetError(), MemoryCard::ERROR_NONE) << "a short disc read is no copy";
  EXPECT_TRUE(ReadHostFile(dir + "/SAVE/icon_n.ico").empty());
  MemoryCard::SetDiscReader(FullDisc);
  ASSERT_TRUE(mc.CopyFromCD("/SAVE/icon_n.ico", "ICON_N.ICO", 100));
  mc.Execute();
  EXPECT_EQ(mc.GetResult(), 100);
  EXPECT_EQ(ReadHostFile(dir + "/SAVE/icon_n.ico"), std::vector<std::uint8_t>(100, 'I'));
  // The reader is set on the class rather than on mc, so it is cleared here to keep it from
  // reaching later tests.
  MemoryCard::SetDiscReader(nullptr);
  EXPECT_FALSE(mc.CopyFromCD("/SAVE/big", "BIG", MemoryCard::kMaxCopySize + 1));

  ASSERT_TRUE(mc.Delete("/SAVE/icon_n.ico"));
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_NONE);

  // A pulled card: no card, and any open file goes with it.
  ASSERT_TRUE(mc.Open(U("/SAVE/icon.sys"), 1));
  mc.Execute();
  ASSERT_TRUE(mc.IsOpen());
  std::filesystem::remove_all(dir);
  // The request is still accepted, because the loss of the card is noticed during Execute, which
  // also drops the open file.
  ASSERT_TRUE(mc.Seek(0, 0));
  mc.Execute();
  EXPECT_EQ(mc.GetError(), MemoryCard::ERROR_NOMEMORYCARD);
  EXPECT_EQ(mc.GetType(), platform::Card::kTypeNone);
  EXPECT_FALSE(mc.IsOpen());

  // Without a card object, requests still queue and the failure is reported through GetError.
  MemoryCard none(nullptr);
  ASSERT_TRUE(none.GetInfo());
  none.Execute();
  EXPECT_EQ(none.GetError(), MemoryCard::ERROR_NOMEMORYCARD);
}

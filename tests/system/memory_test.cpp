#include "system/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(MemoryFunctions, FillZeroAndForwardCopy) {
  unsigned char buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  FillMemory(buf + 1, 3, 0xEE);
  const unsigned char filled[8] = {1, 0xEE, 0xEE, 0xEE, 5, 6, 7, 8};
  EXPECT_EQ(std::memcmp(buf, filled, 8), 0);
  ZeroMemory(buf + 6, 2);
  EXPECT_EQ(buf[5], 6);
  EXPECT_EQ(buf[6], 0);
  EXPECT_EQ(buf[7], 0);
  FillMemory(buf, 0, 0x11);  // nothing
  EXPECT_EQ(buf[0], 1);

  char text[] = "abcdef";
  CopyMemory(text + 3, "XYZ", 3);
  EXPECT_STREQ(text, "abcXYZ");
  // Lowest address first: a destination one byte above its source repeats
  // the first byte (callers never overlap, but the order is the contract).
  char smear[] = "abcd";
  CopyMemory(smear + 1, smear, 3);
  EXPECT_STREQ(smear, "aaaa");
}

TEST(MemoryFunctions, Strings) {
  struct Case {
    const char* a;
    const char* b;
    int cmp;
  };
  const Case cases[] = {
      {"abc", "abc", 0},  {"", "", 0},         {"a", "b", -1},
      {"b", "a", 1},      {"ab", "abc", -99},  {"abc", "ab", 99},
      {"\x80", "a", -225},  // characters compare as signed bytes
      {"a", "\xff", 98},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrCmp(c.a, c.b), c.cmp) << '"' << c.a << "\" vs \"" << c.b << '"';
  }

  EXPECT_EQ(StrLen(""), 0);
  EXPECT_EQ(StrLen("DAVI.FBD"), 8);
  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  StrCpy(buf, "LOGO");
  EXPECT_STREQ(buf, "LOGO");
  EXPECT_EQ(buf[5], 'x');  // terminator copied, nothing beyond
  EXPECT_EQ(StrCat(buf, ".OVL"), buf);
  EXPECT_STREQ(buf, "LOGO.OVL");
  EXPECT_EQ(buf[9], 'x');
  StrCat(buf, "");
  EXPECT_STREQ(buf, "LOGO.OVL");
}

}  // namespace

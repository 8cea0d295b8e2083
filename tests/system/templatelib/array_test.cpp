/*
 * Checks that a fixed-capacity pointer array refuses a push when full, refills from slot 0 after a
 * count reset, and leaves its pointees alone when destroyed.
 */
#include "system/templatelib/array.h"

#include <gtest/gtest.h>

namespace {

struct Counted {
  static inline int destroyed = 0;
  ~Counted() { ++destroyed; }
};

TEST(OrvaneArray, FullArrayRefusesAndKeepsItsCount) {
  orvane::array<int*, 256> a;
  EXPECT_EQ(a.m_nNumElement, 0u);
  // One more than the capacity, so the refused 257th push still offers a valid address.
  static int values[257];
  for (int i = 0; i < 256; ++i) {
    EXPECT_TRUE(a.push_back(&values[i])) << i;
  }
  EXPECT_FALSE(a.push_back(&values[256]));
  EXPECT_EQ(a.m_nNumElement, 256u);
  EXPECT_EQ(a[0], &values[0]);
  EXPECT_EQ(a.at(255), &values[255]);

  // The owner empties it by resetting the count; slots are reused from 0.
  a.m_nNumElement = 0;
  EXPECT_TRUE(a.push_back(&values[256]));
  EXPECT_EQ(a[0], &values[256]);
  a[0] = nullptr;
  EXPECT_EQ(a.at(0), nullptr);
}

TEST(OrvaneArray, ArrayOfPointersNeverDeletesWhatItHolds) {
  Counted::destroyed = 0;
  Counted objects[3];
  {
    auto* a = new orvane::array<Counted*, 4>;
    for (Counted& c : objects) {
      a->push_back(&c);
    }
    delete a;  // through its virtual destructor
  }
  // Checked before objects leaves scope, because its own three destructors then raise the count to
  // 3.
  EXPECT_EQ(Counted::destroyed, 0);
}

}  // namespace

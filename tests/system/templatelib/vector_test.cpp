#include "system/templatelib/vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "system/collision/jalgorithm.h"
#include "system/heap.h"

namespace {

static_assert(!std::is_copy_constructible_v<orvane::vector<int>>);
static_assert(!std::is_copy_assignable_v<orvane::vector<int>>);

// An element with a constructor and a destructor that records which slot
// objects were destroyed, in order.
std::vector<const void*> g_destroyed;
int g_vecConstructed = 0;
struct Tracked {
  Tracked() { ++g_vecConstructed; }
  Tracked(const Tracked&) = default;
  Tracked& operator=(const Tracked&) = default;
  virtual ~Tracked() { g_destroyed.push_back(this); }
  float key = -1.0f;
};

class VectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Heap::Clear();
    g_destroyed.clear();
    g_vecConstructed = 0;
  }
  void TearDown() override { Heap::Clear(); }
};

// Heap bytes one block of a vector<T> takes (header and rounding included).
template <class T>
std::size_t BlockBytes() {
  return (sizeof(typename orvane::vector<T>::array_list) + 15) / 16 * 16 + 32;
}

std::ptrdiff_t Distance(const void* a, const void* b) {
  return reinterpret_cast<std::intptr_t>(b) - reinterpret_cast<std::intptr_t>(a);
}

TEST_F(VectorTest, FirstBlockIsInlineAndTheSixtyFourthElementAppendsTheNext) {
  orvane::vector<int> v;
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.block_count(), 1u);
  v.clear();
  EXPECT_EQ(Heap::InUse(), 0u);

  for (int i = 0; i < 63; ++i) {
    ASSERT_TRUE(v.push_back(i * 10));
  }
  EXPECT_EQ(v.block_count(), 1u);
  EXPECT_EQ(v.tail_offset(), 63);
  EXPECT_EQ(Heap::InUse(), 0u);  // short vectors cost no heap

  EXPECT_TRUE(v.push_back(630));
  EXPECT_EQ(v.size(), 64u);
  EXPECT_EQ(v.block_count(), 2u);
  EXPECT_EQ(v.tail_offset(), 0);
  EXPECT_GT(Heap::InUse(), 0u);

  for (int i = 64; i < 200; ++i) {
    v.push_back(i * 10);
  }
  EXPECT_EQ(v.block_count(), 4u);
  EXPECT_EQ(v.tail_offset(), 8);
  // Element 63 ends the inline block, 64 starts the first heap block and
  // 200 is slot 8 of the fourth block.
  EXPECT_FALSE(Heap::Contains(&v[63]));
  EXPECT_EQ(&v[63] - &v[0], 63);
  EXPECT_TRUE(Heap::Contains(&v[64]));
  EXPECT_TRUE(Heap::Contains(&v[199]));
  EXPECT_EQ(&v[199] - &v[192], 7);
  EXPECT_NE(Distance(&v[191], &v[192]), 4);  // a new block starts at 192
  for (unsigned int i = 0; i < v.size(); ++i) {
    ASSERT_EQ(v[i], static_cast<int>(i) * 10);
  }
  EXPECT_EQ(v.at(150), 1500);

  v.clear();
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.block_count(), 1u);
  EXPECT_EQ(Heap::InUse(), 0u);  // all three blocks back
  EXPECT_TRUE(Heap::Check());
}

TEST_F(VectorTest, ConstructedTypesLiveAndDieABlockAtATime) {
  {
    orvane::vector<Tracked> v;
    EXPECT_EQ(g_vecConstructed, 64);  // the inline block
    Tracked t;
    for (int i = 0; i < 200; ++i) {
      t.key = static_cast<float>(i);
      v.push_back(t);
    }
    EXPECT_EQ(g_vecConstructed, 1 + 4 * 64);  // t, then every slot of 4 blocks
    const Tracked* tail = &v[192];
    const Tracked* second = &v[64];
    const Tracked* inlineFirst = &v[0];
    g_destroyed.clear();

    v.clear();
    // 3 blocks x 64 slots, the tail block first, each from slot 63 down.
    ASSERT_EQ(g_destroyed.size(), 3u * 64u);
    EXPECT_EQ(g_destroyed.front(), tail + 63);
    EXPECT_EQ(g_destroyed[63], tail);
    EXPECT_EQ(g_destroyed.back(), second);
    // The inline slots stay alive with their contents.
    EXPECT_EQ(inlineFirst->key, 0.0f);
    EXPECT_EQ(v.at(5).key, 5.0f);
    g_destroyed.clear();
  }
  // t, then the vector: its inline slots, last first.
  ASSERT_EQ(g_destroyed.size(), 65u);
  EXPECT_GT(g_destroyed[1], g_destroyed[64]);
  EXPECT_EQ(Heap::InUse(), 0u);
}

TEST_F(VectorTest, IteratorsCompareByIndexAndWalkBlocks) {
  orvane::vector<int> a;
  orvane::vector<int> b;
  EXPECT_TRUE(a.begin() == a.end());
  b.push_back(1);
  EXPECT_TRUE(a.begin() == b.begin());  // the same index, different vectors
  for (int i = 0; i < 130; ++i) {
    a.push_back(i);
  }
  int sum = 0;
  for (auto it = a.begin(); it != a.end(); ++it) {
    sum += *it;
  }
  EXPECT_EQ(sum, 129 * 130 / 2);
  auto it = a.begin() + 100;
  EXPECT_EQ(*it, 100);
  EXPECT_EQ(*(it - 1), 99);
  EXPECT_EQ(a.end() - a.begin(), 130);
}

TEST_F(VectorTest, AFailedBlockIsSoughtAgainAndNeverWrittenPast) {
  struct Guarded {
    orvane::vector<int> v;
    int guard = 0x5A5A5A5A;
  } g;
  void* all = Heap::operator new(Heap::kBlockSize - 32);
  ASSERT_NE(all, nullptr);
  for (int i = 0; i < 64; ++i) {
    ASSERT_TRUE(g.v.push_back(i));  // the 64th is stored; its block is not
  }
  EXPECT_EQ(g.v.block_count(), 1u);
  EXPECT_EQ(g.v.tail_offset(), 64);
  EXPECT_FALSE(g.v.push_back(64));  // no room anywhere: refused
  EXPECT_EQ(g.v.size(), 64u);
  EXPECT_EQ(g.guard, 0x5A5A5A5A);

  Heap::operator delete(all);
  EXPECT_TRUE(g.v.push_back(64));
  EXPECT_EQ(g.v.size(), 65u);
  EXPECT_EQ(g.v.block_count(), 2u);
  EXPECT_EQ(g.v[64], 64);
  EXPECT_EQ(g.v[63], 63);
  EXPECT_EQ(g.guard, 0x5A5A5A5A);
}

TEST_F(VectorTest, BlocksFromBeforeAHeapClearAreDroppedUntouched) {
  orvane::vector<int> v;
  for (int i = 0; i < 100; ++i) {
    v.push_back(i);
  }
  Heap::Clear();
  // Someone else now owns the memory the vector's block was in.
  auto* other = static_cast<unsigned char*>(Heap::operator new(4096));
  std::fill(other, other + 4096, 0xEE);

  v.clear();  // no free of the stale block (that would be fatal) ...
  EXPECT_EQ(v.size(), 0u);
  EXPECT_EQ(v.block_count(), 1u);
  EXPECT_TRUE(std::all_of(other, other + 4096, [](unsigned char c) { return c == 0xEE; }));
  EXPECT_TRUE(Heap::Check());

  for (int i = 0; i < 100; ++i) {
    v.push_back(i);
  }
  Heap::Clear();
  other = static_cast<unsigned char*>(Heap::operator new(4096));
  std::fill(other, other + 4096, 0xEE);
  EXPECT_TRUE(v.push_back(7));  // ... nor a write into it
  EXPECT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 7);
  EXPECT_TRUE(std::all_of(other, other + 4096, [](unsigned char c) { return c == 0xEE; }));
  for (int i = 0; i < 100; ++i) {
    v.push_back(i);
  }
  Heap::Clear();
  // and the destructor at the end of the scope frees nothing stale.
}

orvane::vector<Tracked> g_longLived;

TEST_F(VectorTest, LongLivedVectorsGiveTheirBlocksBackBeforeTheHeapIsEmptied) {
  orvane::vector<int> local;   // outside the heap, like a static
  orvane::vector<int> inlineOnly;
  for (int i = 0; i < 100; ++i) {
    g_longLived.push_back(Tracked());
    local.push_back(i);
  }
  for (int i = 0; i < 10; ++i) {
    inlineOnly.push_back(i);
  }
  // A vector inside the heap dies with it and is left alone.
  void* mem = Heap::operator new(sizeof(orvane::vector<int>));
  auto* inHeap = new (mem) orvane::vector<int>;
  for (int i = 0; i < 100; ++i) {
    inHeap->push_back(i);
  }
  const std::size_t before = Heap::InUse();
  g_destroyed.clear();

  orvane::ReleaseVectorBlocks();
  EXPECT_EQ(g_longLived.size(), 0u);
  EXPECT_EQ(g_longLived.block_count(), 1u);
  EXPECT_EQ(g_destroyed.size(), 64u);  // its heap block's slots
  EXPECT_EQ(local.size(), 0u);
  EXPECT_EQ(inlineOnly.size(), 10u);  // nothing of it was in the heap
  EXPECT_EQ(inlineOnly[9], 9);
  EXPECT_EQ(inHeap->size(), 100u);
  EXPECT_EQ(Heap::InUse(), before - BlockBytes<Tracked>() - BlockBytes<int>());
  EXPECT_TRUE(Heap::Check());

  inHeap->~vector();
  Heap::operator delete(mem);
  EXPECT_EQ(Heap::InUse(), 0u);
}

// --- algorithms over vector ranges ----------------------------------------

struct Keyed {
  float key = 0;
  char id = 0;
  bool operator<(const Keyed& o) const { return key < o.key; }
};

TEST_F(VectorTest, BubbleSortAndMaxElementOverVectorRanges) {
  orvane::vector<float> f;
  for (float x : {5.0f, 1.0f, 3.0f}) {
    f.push_back(x);
  }
  orvane::j_bubble_sort(f.begin(), f.end());
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 3.0f);
  EXPECT_EQ(f[2], 5.0f);

  orvane::vector<float> one;
  one.push_back(4.0f);
  orvane::j_bubble_sort(one.begin(), one.end());
  EXPECT_EQ(one[0], 4.0f);

  // Equal keys are never swapped with each other, yet the sort is not
  // stable: worked by hand from the pairwise rule.
  struct Case {
    const char* in;
    const char* out;
  };
  for (Case c : {Case{"2a1b2c", "1b2a2c"}, Case{"2a2b1c", "1c2b2a"}}) {
    orvane::vector<Keyed> v;
    for (const char* p = c.in; *p != '\0'; p += 2) {
      v.push_back(Keyed{static_cast<float>(p[0] - '0'), p[1]});
    }
    orvane::j_bubble_sort(v.begin(), v.end());
    std::string got;
    for (auto it = v.begin(); it != v.end(); ++it) {
      got += static_cast<char>('0' + static_cast<int>(it->key));
      got += it->id;
    }
    EXPECT_EQ(got, c.out) << c.in;
  }

  // Across blocks: the same order as the standard sort.
  orvane::vector<int> many;
  std::vector<int> expect;
  uint32_t seed = 99;
  for (int i = 0; i < 150; ++i) {
    seed = seed * 1566083941u + 1;
    many.push_back(static_cast<int>(seed >> 20));
    expect.push_back(static_cast<int>(seed >> 20));
  }
  orvane::j_bubble_sort(many.begin(), many.end());
  std::sort(expect.begin(), expect.end());
  for (unsigned int i = 0; i < many.size(); ++i) {
    ASSERT_EQ(many[i], expect[i]);
  }

  orvane::vector<int> counts;
  for (int x : {3, 7, 7, 2}) {
    counts.push_back(x);
  }
  auto best = orvane::j_max_element(counts.begin(), counts.end());
  EXPECT_EQ(best - counts.begin(), 1);  // the first of the two 7s
  orvane::vector<int> none;
  EXPECT_TRUE(orvane::j_max_element(none.begin(), none.end()) == none.begin());
}

}  // namespace

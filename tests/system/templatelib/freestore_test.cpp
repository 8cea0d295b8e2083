#include "system/templatelib/freestore.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Each test uses a pool of its own, so their states never meet.
using Pool = FreeStore<100, 16, 64>;  // 1024 bytes

uint8_t* Unit(uint32_t i) { return Pool::Base() + i * 16; }

class FreeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { Pool::Init(); }
  static bool Whole() { return Pool::FreeRunCount() == 1 && Pool::LargestFreeRun() == 1024; }
};

TEST_F(FreeStoreTest, FrontOfTheFirstFittingRunIsHandedOut) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Pool::Base()) % 16, 0u);
  EXPECT_EQ(Pool::Alloc(1), Unit(0));
  EXPECT_EQ(Pool::Alloc(16), Unit(1));
  EXPECT_EQ(Pool::Alloc(17), Unit(2));  // two units
  EXPECT_EQ(Pool::Alloc(0), Unit(4));   // a zero size still takes one unit
  EXPECT_EQ(Pool::Alloc(0), Unit(5));
  EXPECT_EQ(Pool::LargestFreeRun(), 1024u - 6 * 16);
}

TEST_F(FreeStoreTest, WholePoolAndOversizedRequests) {
  EXPECT_EQ(Pool::Alloc(1025), nullptr);
  EXPECT_EQ(Pool::Alloc(SIZE_MAX), nullptr);
  EXPECT_EQ(Pool::Alloc(0xFFFFFFF8u), nullptr);  // would round to 0 in 32 bits
  EXPECT_TRUE(Whole());
  void* all = Pool::Alloc(1024);
  EXPECT_EQ(all, Unit(0));
  EXPECT_EQ(Pool::FreeRunCount(), 0u);
  EXPECT_EQ(Pool::Alloc(1), nullptr);
  EXPECT_EQ(Pool::Alloc(0), nullptr);
  Pool::Free(all);
  EXPECT_TRUE(Whole());
}

TEST_F(FreeStoreTest, FreedRunsMergeWithBothNeighbours) {
  void* a = Pool::Alloc(32);
  void* b = Pool::Alloc(48);
  void* c = Pool::Alloc(16);
  Pool::Free(b);
  EXPECT_EQ(Pool::FreeRunCount(), 2u);
  Pool::Free(a);  // a and b become one run of 80 bytes
  EXPECT_EQ(Pool::FreeRunCount(), 2u);
  EXPECT_EQ(Pool::Alloc(80), Unit(0));
  Pool::Free(Unit(0));
  Pool::Free(c);  // everything merges back
  EXPECT_TRUE(Whole());
}

TEST_F(FreeStoreTest, ARunOneByteTooSmallIsPassedOver) {
  void* a = Pool::Alloc(32);
  void* fence = Pool::Alloc(16);
  Pool::Free(a);  // a 32-byte hole at the start
  EXPECT_EQ(Pool::Alloc(33), Unit(3));  // rounded to 48: goes after the fence
  EXPECT_EQ(Pool::Alloc(32), Unit(0));  // the hole fits exactly
  (void)fence;
}

TEST_F(FreeStoreTest, StrayFreesAreIgnored) {
  void* a = Pool::Alloc(32);
  void* b = Pool::Alloc(32);
  int local = 0;
  const uint32_t freeRuns = Pool::FreeRunCount();
  const uint32_t largest = Pool::LargestFreeRun();
  Pool::Free(nullptr);
  Pool::Free(&local);                           // not from the pool
  Pool::Free(Unit(1));                          // inside a's run
  Pool::Free(static_cast<uint8_t*>(b) + 3);     // misaligned
  Pool::Free(Pool::Base() + 1024);              // one past the end
  Pool::Free(Unit(20));                         // inside the free tail
  EXPECT_EQ(Pool::FreeRunCount(), freeRuns);
  EXPECT_EQ(Pool::LargestFreeRun(), largest);
  Pool::Free(a);
  Pool::Free(a);  // double free
  EXPECT_EQ(Pool::Alloc(32), a);
  EXPECT_EQ(Pool::Alloc(16), Unit(4));  // b is still held

  // A pointer from before a Clear is stale, never a live run.
  Pool::Clear();
  void* x = Pool::Alloc(16);
  Pool::Free(b);
  EXPECT_EQ(Pool::LargestFreeRun(), 1024u - 16);
  Pool::Free(x);
  EXPECT_TRUE(Whole());
}

// An object whose size depends on the build (pointers), pooled by sizeof.
struct Pooled;
using ObjectPool = FreeStore<101, 16, 3 * FreeStoreUnits(sizeof(void*) * 5)>;
int g_constructed = 0;
struct Pooled : FreeStoreObject<ObjectPool> {
  Pooled() { ++g_constructed; }
  void* links[5] = {};
};

TEST(FreeStoreObjectTest, PoolSizedFromTheObjectHoldsExactlyThatManyAndRefusesMore) {
  ObjectPool::Init();
  g_constructed = 0;
  Pooled* p[3];
  for (Pooled*& q : p) {
    q = new Pooled;
    ASSERT_NE(q, nullptr);
  }
  EXPECT_EQ(new Pooled, nullptr);  // full: null, and no constructor ran
  EXPECT_EQ(g_constructed, 3);
  delete p[1];
  Pooled* again = new Pooled;
  EXPECT_EQ(again, p[1]);
  delete again;
  delete p[0];
  delete p[2];
  EXPECT_EQ(ObjectPool::LargestFreeRun(), ObjectPool::kBytes);
}

#if defined(ENGINE_ASAN)
TEST(FreeStoreDeathTest, SanitizerCatchesUseAfterFree) {
  EXPECT_DEATH(
      {
        Pool::Init();
        auto* p = static_cast<volatile char*>(Pool::Alloc(20));
        Pool::Free(const_cast<char*>(p));
        p[0] = 1;
      },
      "use-after-poison");
}
#endif

}  // namespace

#include "system/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/asan.h"

namespace {

using Head = Heap::HeapHeadInfo;

std::byte* At(std::size_t offset) { return Heap::Block() + offset; }

// Frees a pointer the compiler must not reason about: the death tests hand
// the heap bad pointers on purpose.
void FreeOpaque(void* p) {
  asm volatile("" : "+r"(p));
  Heap::operator delete(p);
}

// Every test starts from an empty heap and leaves one behind.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { Heap::Clear(); }
  void TearDown() override { Heap::Clear(); }

  static bool OneWholeFreeBlock() {
    Head* root = Heap::GetRootHeap();
    Head* first = root->m_lpNext;
    return reinterpret_cast<std::byte*>(first) == Heap::Block() && first->m_lpNext == root &&
           root->m_lpPrev == first && first->m_nSize == Heap::kBlockSize &&
           !first->m_bOccupied && Heap::InUse() == 0 && Heap::Check();
  }
};

using HeapDeathTest = HeapTest;

TEST_F(HeapTest, TheHeapObjectIsTheHeap) {
  // The one object: its operators hand out and take back the heap's blocks,
  // and it is a HeapSingleton carrying the block marker.
  void* p = theHeap.operator new(64);
  EXPECT_EQ(p, At(32));
  EXPECT_TRUE(Heap::Contains(p));
  theHeap.operator delete(p);
  EXPECT_TRUE(OneWholeFreeBlock());
  const HeapSingleton& single = theHeap;
  EXPECT_EQ(single.m_nSig, Heap::kMarker);
}

TEST_F(HeapTest, BlocksAreCarvedFromTheStartInAddressOrder) {
  // After a Clear the first block starts the heap; a zero-byte request
  // still takes a header-sized block and gives a usable pointer.
  void* zero = Heap::operator new(0);
  EXPECT_EQ(zero, At(32));
  void* a = Heap::operator new(1);  // 16 + 32 = 48 bytes
  EXPECT_EQ(a, At(32 + 32));
  void* b = Heap::operator new(100);  // 112 + 32 = 144 bytes
  EXPECT_EQ(b, At(32 + 48 + 32));
  EXPECT_EQ(Heap::InUse(), 32u + 48u + 144u);
  for (void* p : {zero, a, b}) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
  }
  EXPECT_TRUE(Heap::Check());
  Heap::operator delete(nullptr);  // ignored
  EXPECT_EQ(Heap::InUse(), 224u);
}

TEST_F(HeapTest, ARemainderOfAHeaderOrLessIsHandedOutWithTheBlock) {
  // A hole of 128 bytes at the start, held in place by a second block.
  void* hole = Heap::operator new(96);  // 128-byte block
  void* fence = Heap::operator new(0);
  Heap::operator delete(hole);
  ASSERT_EQ(Heap::InUse(), 32u);

  // 64 bytes need 96: the 32 left over cannot hold a block, so the whole
  // hole goes, and the next block comes after the fence.
  void* whole = Heap::operator new(64);
  EXPECT_EQ(whole, hole);
  EXPECT_EQ(Heap::InUse(), 32u + 128u);
  EXPECT_EQ(Heap::operator new(0), At(128 + 32 + 32));
  Heap::operator delete(whole);

  // 48 bytes need 80: the 48 left over become a free block of their own.
  void* split = Heap::operator new(48);
  EXPECT_EQ(split, hole);
  EXPECT_EQ(Heap::operator new(0), At(80 + 32));
  EXPECT_TRUE(Heap::Check());
  (void)fence;
}

TEST_F(HeapTest, FirstFitTakesTheLowestHoleThatFits) {
  void* p[6];
  for (void*& q : p) {
    q = Heap::operator new(256);
  }
  Heap::operator delete(p[1]);  // 288-byte hole
  Heap::operator delete(p[3]);
  Heap::operator delete(p[4]);  // merged: 576-byte hole
  EXPECT_TRUE(Heap::Check());
  EXPECT_EQ(Heap::operator new(300), p[3]);  // too big for the first hole
  EXPECT_EQ(Heap::operator new(10), p[1]);
}

TEST_F(HeapTest, FreeingInAnyOrderEndsInOneWholeBlock) {
  constexpr int kCount = 40;
  // Orders: forward, backward, odd then even, and a fixed shuffle.
  std::vector<std::vector<int>> orders(4);
  for (int i = 0; i < kCount; ++i) {
    orders[0].push_back(i);
    orders[1].push_back(kCount - 1 - i);
  }
  for (int i = 1; i < kCount; i += 2) orders[2].push_back(i);
  for (int i = 0; i < kCount; i += 2) orders[2].push_back(i);
  orders[3] = orders[0];
  uint32_t seed = 12345;
  for (int i = kCount - 1; i > 0; --i) {
    seed = seed * 1566083941u + 1;
    std::swap(orders[3][i], orders[3][seed % static_cast<uint32_t>(i + 1)]);
  }
  for (const auto& order : orders) {
    std::vector<void*> blocks;
    for (int i = 0; i < kCount; ++i) {
      blocks.push_back(Heap::operator new(static_cast<std::size_t>(i * 37 % 500)));
    }
    for (int k = 0; k < kCount; ++k) {
      Heap::operator delete(blocks[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]);
      ASSERT_TRUE(Heap::Check()) << "after freeing " << k + 1 << " blocks";
    }
    EXPECT_TRUE(OneWholeFreeBlock());
  }
}

// The heap must pick exactly the block a plain walk of the address-ordered
// free list picks. A model of that walk over a map of blocks, driven by a
// long seeded run of allocations and frees across many parts of the heap.
TEST_F(HeapTest, ChoosesTheSameBlocksAsAWalkOfTheFreeList) {
  struct Block {
    uint32_t size;
    bool free;
  };
  std::map<uint32_t, Block> model{{0u, Block{Heap::kBlockSize, true}}};
  auto modelAlloc = [&model](std::size_t size) -> int64_t {
    const auto need = static_cast<uint32_t>((size + 15) / 16 * 16 + 32);
    for (auto& [offset, b] : model) {
      if (!b.free || b.size < need) continue;
      if (b.size - need > 32) {
        model[offset + need] = Block{b.size - need, true};
        b.size = need;
      }
      b.free = false;
      return offset + 32;
    }
    return -1;
  };
  auto modelFree = [&model](uint32_t offset) {
    auto it = model.find(offset - 32);
    it->second.free = true;
    if (it != model.begin() && std::prev(it)->second.free) {
      std::prev(it)->second.size += it->second.size;
      it = std::prev(model.erase(it));
    }
    auto next = std::next(it);
    if (next != model.end() && next->second.free) {
      it->second.size += next->second.size;
      model.erase(next);
    }
  };

  // Phases of a run: growing (mostly allocations, so the end of the heap
  // keeps being carved), steady, and shrinking (mostly frees, so the block
  // that runs to the end is freed into again and again and merges with the
  // holes below it), then growing once more over the holes left.
  struct Phase {
    int steps;
    uint32_t allocPercent;
  };
  const Phase phases[] = {{6000, 55}, {3000, 50}, {4000, 30}, {3000, 70}};
  std::vector<void*> live;
  uint32_t seed = 2024;
  auto rnd = [&seed] {
    seed = seed * 1566083941u + 1;
    return seed >> 8;
  };
  int step = 0;
  for (const Phase& phase : phases) {
    for (int end = step + phase.steps; step < end; ++step) {
      if (live.empty() || rnd() % 100 < phase.allocPercent) {
        // Mostly small objects, now and then a large one (to cross chunks
        // and to fail to fit in the holes).
        std::size_t size = rnd() % 10 == 0 ? rnd() % 40000 : rnd() % 600;
        void* p = Heap::operator new(size);
        int64_t expect = modelAlloc(size);
        const int64_t got =
            p == nullptr ? -1 : static_cast<int64_t>(static_cast<std::byte*>(p) - Heap::Block());
        ASSERT_EQ(got, expect) << "step " << step << " size " << size;
        if (p != nullptr) live.push_back(p);
      } else {
        std::size_t k = rnd() % live.size();
        modelFree(static_cast<uint32_t>(static_cast<std::byte*>(live[k]) - Heap::Block()));
        Heap::operator delete(live[k]);
        live[k] = live.back();
        live.pop_back();
      }
      if (step % 500 == 0) {
        ASSERT_TRUE(Heap::Check()) << "step " << step;
      }
    }
  }
  EXPECT_TRUE(Heap::Check());
  // Freed to the last block, the heap is one whole block again.
  for (void* p : live) {
    modelFree(static_cast<uint32_t>(static_cast<std::byte*>(p) - Heap::Block()));
    Heap::operator delete(p);
  }
  EXPECT_EQ(model.size(), 1u);
  EXPECT_TRUE(OneWholeFreeBlock());
}

TEST_F(HeapTest, OversizedRequestsAreRefusedBeforeNarrowing) {
  // Sizes that would wrap to a tiny block if cut to 32 bits.
  for (std::size_t size : {std::size_t{0x100000010}, std::size_t{0xFFFFFFF0}, SIZE_MAX,
                           std::size_t{Heap::kBlockSize - 31}}) {
    EXPECT_EQ(Heap::operator new(size), nullptr) << size;
  }
  EXPECT_TRUE(OneWholeFreeBlock());
  // The largest request takes the whole block; then nothing is left.
  void* all = Heap::operator new(Heap::kBlockSize - 32);
  EXPECT_EQ(all, At(32));
  EXPECT_EQ(Heap::operator new(0), nullptr);
  Heap::operator delete(all);
  EXPECT_TRUE(OneWholeFreeBlock());
}

TEST_F(HeapTest, ClearForgetsEverythingAndZeroesWhatWasUsed) {
  // Pages given back (the default) and pages kept and written over.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "pages kept" : "pages given back");
    Heap::SetKeepPages(keep);
    uint32_t epoch = Heap::Epoch();
    auto* big = static_cast<unsigned char*>(Heap::operator new(3 << 20));
    std::memset(big, 0xAB, 3 << 20);
    auto* small = static_cast<unsigned char*>(Heap::operator new(40));
    std::memset(small, 0xCD, 40);
    Heap::Clear();
    EXPECT_EQ(Heap::Epoch(), epoch + 1);
    EXPECT_TRUE(OneWholeFreeBlock());
    auto* all = static_cast<unsigned char*>(Heap::operator new(Heap::kBlockSize - 32));
    ASSERT_EQ(static_cast<void*>(all), At(32));
    EXPECT_EQ(std::count(all, all + Heap::kBlockSize - 32, 0), Heap::kBlockSize - 32);
    // Written over again and cleared: what is handed out next reads as
    // zeros once more.
    std::memset(all, 0x5A, 1 << 20);
    Heap::Clear();
    auto* again = static_cast<unsigned char*>(Heap::operator new(1 << 20));
    ASSERT_EQ(static_cast<void*>(again), At(32));
    EXPECT_EQ(std::count(again, again + (1 << 20), 0), 1 << 20);
    Heap::Clear();
  }
  Heap::SetKeepPages(false);
}

TEST_F(HeapTest, InUseAndHighWaterFollowTheBlocks) {
  Heap::ResetHighWater();
  EXPECT_EQ(Heap::HighWater(), 0u);
  void* a = Heap::operator new(100);  // 144
  void* b = Heap::operator new(200);  // 240
  EXPECT_EQ(Heap::InUse(), 384u);
  Heap::operator delete(a);
  EXPECT_EQ(Heap::InUse(), 240u);
  EXPECT_EQ(Heap::HighWater(), 384u);
  Heap::ResetHighWater();
  EXPECT_EQ(Heap::HighWater(), 240u);
  Heap::Clear();
  EXPECT_EQ(Heap::InUse(), 0u);
  EXPECT_EQ(Heap::HighWater(), 240u);  // a Clear is not a reset of the peak
  (void)b;
}

TEST_F(HeapDeathTest, BadFreesStopWithAMessage) {
  void* a = Heap::operator new(64);
  void* b = Heap::operator new(64);
  void* c = Heap::operator new(64);
  FreeOpaque(b);
  // b sits between two handed-out blocks: its header is still there.
  EXPECT_DEATH(FreeOpaque(b), "double free");
  FreeOpaque(a);  // merges b into a: b's header is gone
  EXPECT_DEATH(FreeOpaque(b), "finds no block header");
  int local = 0;
  EXPECT_DEATH(FreeOpaque(&local), "never handed out");
  EXPECT_DEATH(FreeOpaque(static_cast<char*>(c) + 8), "never handed out");

  // A stale pointer from before a Clear.
  Heap::Clear();
  void* d = Heap::operator new(64);
  (void)d;
  EXPECT_DEATH(FreeOpaque(c), "finds no block header");

  // A header that an overrun has written over.
  auto* h = reinterpret_cast<Head*>(static_cast<std::byte*>(d) - 32);
  ENGINE_UNPOISON(h, 32);
  h->m_nSize = 40;
  EXPECT_DEATH(FreeOpaque(d), "corrupted block header");
  h->m_nSize = 96;
  h->m_lpNext = nullptr;
  EXPECT_DEATH(FreeOpaque(d), "corrupted block header");
  h->m_lpNext = h;
  ENGINE_POISON(h, 32);
  Heap::operator delete(d);
  EXPECT_TRUE(Heap::Check());
}

#if defined(ENGINE_ASAN)
TEST_F(HeapDeathTest, SanitizerCatchesUseAfterFreeAndOverrunInsideTheHeap) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(Heap::operator new(64));
        Heap::operator delete(const_cast<char*>(p));
        p[0] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(Heap::operator new(20));
        p[19] = 1;  // the last byte asked for is fine
        p[20] = 1;
      },
      "use-after-poison");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(Heap::operator new(20));
        Heap::Clear();
        p[0] = 1;
      },
      "use-after-poison");
}

// Clear poisons again only what the stage used, so whatever a stage
// touched, from a few bytes to the very end of the block, must read as
// poisoned after it: every granule past the first header, after each of
// these stages in turn (the deepest first, so a shallow one follows it).
TEST_F(HeapTest, ClearLeavesEveryFreeByteOfTheBlockPoisoned) {
  struct Stage {
    const char* name;
    std::vector<uint32_t> sizes;  // allocated in order; every other one freed
  };
  const std::vector<Stage> stages = {
      {"the whole block", {Heap::kBlockSize - 64}},
      {"to the end in pieces", {Heap::kBlockSize / 2, Heap::kBlockSize / 4, Heap::kBlockSize / 4 - 128}},
      {"a few small blocks", {16, 100, 4000, 20}},
      {"nothing", {}},
      {"one big block", {3u << 20}},
  };
  const auto allPoisoned = [] {
    for (std::size_t at = Heap::kHeaderSize; at < Heap::kBlockSize; at += 8) {
      if (__asan_address_is_poisoned(At(at)) == 0) return false;
    }
    return __asan_region_is_poisoned(At(0), Heap::kHeaderSize) == nullptr;
  };
  for (const Stage& st : stages) {
    std::vector<void*> kept;
    for (std::size_t i = 0; i < st.sizes.size(); ++i) {
      auto* p = static_cast<char*>(Heap::operator new(st.sizes[i]));
      ASSERT_NE(p, nullptr) << st.name;
      p[0] = 1;
      p[st.sizes[i] - 1] = 1;
      if (i % 2 == 1) {
        Heap::operator delete(p);
      } else {
        kept.push_back(p);
      }
    }
    Heap::Clear();
    EXPECT_TRUE(allPoisoned()) << st.name;
    EXPECT_TRUE(OneWholeFreeBlock()) << st.name;
  }
}
#endif

// --- HeapObject ----------------------------------------------------------

struct Plain : HeapObject {
  int value = 7;
};
static_assert(sizeof(Plain) == sizeof(int), "the heap base adds nothing to a class");

int g_destroyed = 0;
struct Counted : HeapObject {
  virtual ~Counted() { ++g_destroyed; }
  double payload[3] = {};
};

struct alignas(64) Wide : HeapObject {
  unsigned char bytes[100];
};

TEST_F(HeapTest, EngineObjectsLiveInTheHeap) {
  auto* p = new Plain;
  EXPECT_TRUE(Heap::Contains(p));
  EXPECT_EQ(p->value, 7);
  std::size_t one = Heap::InUse();
  EXPECT_GT(one, 0u);
  delete p;
  EXPECT_EQ(Heap::InUse(), 0u);

  g_destroyed = 0;
  auto* many = new Counted[5];
  EXPECT_TRUE(Heap::Contains(many));
  delete[] many;
  EXPECT_EQ(g_destroyed, 5);
  EXPECT_EQ(Heap::InUse(), 0u);

  auto* w = new Wide;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 64, 0u);
  EXPECT_TRUE(Heap::Contains(w));
  delete w;
  auto* ws = new Wide[3];
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ws) % 64, 0u);
  delete[] ws;
  EXPECT_EQ(Heap::InUse(), 0u);
  EXPECT_TRUE(Heap::Check());

  // Placement construction still works on engine classes.
  alignas(Plain) unsigned char buffer[sizeof(Plain)];
  auto* placed = new (buffer) Plain;
  EXPECT_EQ(placed->value, 7);
  EXPECT_FALSE(Heap::Contains(placed));
}

struct Huge : HeapObject {
  unsigned char bytes[1 << 20];
};

TEST_F(HeapDeathTest, RunningOutOfHeapStopsOrGivesNullOnRequest) {
  void* all = Heap::operator new(Heap::kBlockSize - 32);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(new (std::nothrow) Plain, nullptr);
  EXPECT_EQ(new (std::nothrow) Wide, nullptr);
  EXPECT_DEATH(new Plain, "engine heap exhausted: no block for 4 bytes");
  Heap::Clear();
  EXPECT_DEATH(new Huge[30], "engine heap exhausted");
}

}  // namespace

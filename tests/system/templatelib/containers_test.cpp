#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <vector>

#include "system/cdvdlist.h"
#include "system/heap.h"
#include "system/templatelib/auto_array_ptr.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/templatelib/list.h"
#include "system/templatelib/loopbuf.h"

namespace {

static_assert(!std::is_copy_constructible_v<orvane::auto_shared_ptr<int>>);
static_assert(!std::is_copy_assignable_v<orvane::auto_shared_ptr<int>>);
static_assert(!std::is_copy_constructible_v<orvane::auto_array_ptr<int>>);
static_assert(!std::is_copy_assignable_v<orvane::auto_array_ptr<int>>);
static_assert(!std::is_copy_constructible_v<orvane::list<int>>);

// --- auto_shared_ptr -------------------------------------------------------

std::vector<int> g_destroyedIds;

class Made : public HeapObject {
 public:
  static Made* Create(int id) { return new Made(id); }
  static void Destroy(Made* p) {
    g_destroyedIds.push_back(p->m_id);
    delete p;
  }
  int m_id;

 private:
  explicit Made(int id) : m_id(id) {}
  ~Made() = default;
};

class ContainersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Heap::Clear();
    g_destroyedIds.clear();
  }
  void TearDown() override { Heap::Clear(); }
};

TEST_F(ContainersTest, SharedHandleReleasesItsOneObjectThroughDestroy) {
  { orvane::auto_shared_ptr<Made> empty; }
  EXPECT_TRUE(g_destroyedIds.empty());  // never given an object: nothing

  {
    orvane::auto_shared_ptr<Made> a(Made::Create(1));
    EXPECT_EQ(a->m_id, 1);
    a = Made::Create(2);  // replacing destroys the previous object
    EXPECT_EQ(g_destroyedIds, std::vector<int>{1});
    orvane::auto_shared_ptr<Made> b(std::move(a));  // moved, not copied
    EXPECT_EQ(a.get(), nullptr);
    Made* kept = orvane::auto_shared_ptr<Made>(Made::Create(3)).release();
    Made::Destroy(kept);
    b.reset(b.get());  // the same object again: kept, not destroyed
  }
  EXPECT_EQ(g_destroyedIds, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(Heap::InUse(), 0u);
}

int g_elementsDestroyed = 0;
struct Element : HeapObject {
  ~Element() { ++g_elementsDestroyed; }
  int value = 0;
};

TEST_F(ContainersTest, ArrayHandleIsOneArrayDelete) {
  g_elementsDestroyed = 0;
  {
    orvane::auto_array_ptr<Element> a(new Element[5]);
    a[4].value = 9;
    EXPECT_TRUE(Heap::Contains(a.get()));
  }
  EXPECT_EQ(g_elementsDestroyed, 5);  // each element once
  EXPECT_EQ(Heap::InUse(), 0u);
  EXPECT_TRUE(Heap::Check());
}

// --- list ------------------------------------------------------------------

TEST_F(ContainersTest, ListAppendsWalksAndFreesEverything) {
  {
    orvane::list<int> empty;
    EXPECT_GT(Heap::InUse(), 0u);  // the sentinel
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(empty.begin() == empty.end());
  }
  EXPECT_EQ(Heap::InUse(), 0u);  // an empty list frees only its sentinel

  {
    orvane::list<int> l;
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(l.push_back(i));
    }
    EXPECT_EQ(l.size(), 5u);
    auto it = l.begin();
    auto was = it++;
    EXPECT_EQ(*was, 1);
    EXPECT_EQ(*it, 2);
    it = l.erase(it);  // takes 2 out
    EXPECT_EQ(*it, 3);
    std::vector<int> seen;
    for (int v : l) {
      seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 5}));
    EXPECT_TRUE(l.erase(l.end()) == l.end());
  }
  EXPECT_EQ(Heap::InUse(), 0u);
  EXPECT_TRUE(Heap::Check());
}

TEST_F(ContainersTest, ListRefusesWhenTheHeapIsFull) {
  orvane::list<int> l;
  void* all = Heap::operator new(Heap::kBlockSize - Heap::InUse() - 32);
  ASSERT_NE(all, nullptr);
  EXPECT_FALSE(l.push_back(1));
  EXPECT_EQ(l.size(), 0u);
  Heap::operator delete(all);
  EXPECT_TRUE(l.push_back(1));
}

using ContainersDeathTest = ContainersTest;

TEST_F(ContainersDeathTest, ListOutlivingTheHeapIsCaught) {
  auto* l = new orvane::list<int>;  // a list that lives outside the heap
  l->push_back(1);
  Heap::Clear();
  EXPECT_DEATH(l->push_back(2), "after the engine heap was emptied");
  delete l;  // forgets its nodes: nothing stale is freed
  EXPECT_TRUE(Heap::Check());
}

// --- loopbuf ---------------------------------------------------------------

// A cached motion frame: four fields name it, the rest is payload.
struct Frame {
  uint32_t m_nSig = 0;
  uint32_t m_nKey = 0;
  uint8_t m_bReverse = 0;
  uint8_t m_bEnableTrans = 0;
  float payload[4] = {};
  bool operator==(const Frame& o) const {
    return m_nSig == o.m_nSig && m_nKey == o.m_nKey && m_bReverse == o.m_bReverse &&
           m_bEnableTrans == o.m_bEnableTrans;
  }
};

Frame Key(uint32_t sig, uint32_t key) {
  Frame f;
  f.m_nSig = sig;
  f.m_nKey = key;
  return f;
}

TEST(LoopBufTest, NewestFirstAndOnlyAmongStoredEntries) {
  orvane::loopbuf<Frame, 64> ring;
  EXPECT_EQ(ring.top(), -1);
  EXPECT_EQ(ring.find(Frame()), nullptr);

  // A key of zeros must not match the slots that were never written.
  Frame* slot = ring.next();
  EXPECT_EQ(ring.top(), 0);
  *slot = Key(7, 1);
  ring.push(Key(7, 2));
  EXPECT_EQ(ring.find(Frame()), nullptr);
  EXPECT_EQ(ring.find(Key(7, 1)), slot);
  EXPECT_EQ(ring.find(Key(7, 2)), &ring[1]);
  Frame reversed = Key(7, 2);
  reversed.m_bReverse = 1;
  EXPECT_EQ(ring.find(reversed), nullptr);

  // A zero key that was really stored is found.
  ring.push(Frame());
  EXPECT_EQ(ring.find(Frame()), &ring[2]);

  // 65 stores: the 65th overwrites slot 0, and the first key is gone.
  orvane::loopbuf<Frame, 64> full;
  for (uint32_t i = 1; i <= 65; ++i) {
    full.push(Key(1, i));
  }
  EXPECT_EQ(full.top(), 0);
  EXPECT_EQ(full.find(Key(1, 1)), nullptr);
  EXPECT_EQ(full.find(Key(1, 65)), &full[0]);
  EXPECT_EQ(full.find(Key(1, 2)), &full[1]);  // the oldest still held
  // The newest match wins when a key was stored twice.
  full.push(Key(1, 64));
  EXPECT_EQ(full.find(Key(1, 64)), &full[1]);
}

// --- cdvdlist ----------------------------------------------------------------

struct File {
  int id;
};
using NodePool = FreeStore<102, 16, 3 * FreeStoreUnits(sizeof(orvane::cdvdlist<File*, FreeStore<102, 16, 1>>::Node))>;
using FileList = orvane::cdvdlist<File*, NodePool>;

TEST(CdvdListTest, SharedSentinelSurvivesTheListAndAFullPoolRefuses) {
  NodePool::Init();
  File a{1}, b{2}, c{3}, d{4};
  {
    FileList list;
    EXPECT_TRUE(FileList::empty());
    EXPECT_TRUE(FileList::add(&a));
    EXPECT_TRUE(FileList::add(&b));
    EXPECT_TRUE(list.add(&c));  // every object shares the one list
    EXPECT_FALSE(FileList::add(&d));  // the pool is full: refused
    EXPECT_EQ(FileList::count(), 3u);
    EXPECT_EQ(FileList::first()->m_key, &a);

    // Removal by identity: the node of b, whatever else matches it.
    FileList::Node* nb = FileList::find(&b);
    ASSERT_NE(nb, nullptr);
    EXPECT_TRUE(FileList::remove(nb));
    EXPECT_FALSE(FileList::remove(nb));  // no longer listed
    EXPECT_EQ(FileList::find(&b), nullptr);
    EXPECT_EQ(FileList::first()->m_lpNext->m_key, &c);
    EXPECT_TRUE(FileList::add(&d));  // its unit came back
    EXPECT_EQ(FileList::root()->m_lpPrev->m_key, &d);
  }
  // The list object's destructor deleted every node and left the sentinel
  // linked to itself, so the list is still usable.
  EXPECT_EQ(NodePool::LargestFreeRun(), NodePool::kBytes);
  EXPECT_TRUE(FileList::empty());
  EXPECT_EQ(FileList::count(), 0u);
  EXPECT_EQ(FileList::first(), FileList::root());
  EXPECT_TRUE(FileList::add(&a));
  EXPECT_EQ(FileList::count(), 1u);
  EXPECT_TRUE(FileList::remove(FileList::first()));
  EXPECT_EQ(a.id, 1);  // the files themselves are never deleted
}

}  // namespace

#include "system/process.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "system/heap.h"

namespace {

std::vector<std::string> g_events;
int g_live = 0;

// A process that logs its handlers and its deletion; handlers can be given
// behaviour per case.
class P : public Process {
 public:
  explicit P(const char* name) {
    SetProcessName(name);
    ++g_live;
  }
  ~P() override {
    --g_live;
    g_events.push_back(std::string("delete ") + GetProcessName());
  }
  bool OnCreate() override {
    g_events.push_back(std::string("create ") + GetProcessName());
    return onCreate ? onCreate(this) : true;
  }
  bool OnIdle() override {
    g_events.push_back(std::string("idle ") + GetProcessName());
    return onIdle ? onIdle(this) : true;
  }
  bool OnDestroy() override {
    g_events.push_back(std::string("destroy ") + GetProcessName());
    return true;
  }

  std::function<bool(P*)> onCreate;
  std::function<bool(P*)> onIdle;
};

P* Make(const char* name, Process* parent = nullptr, PRIORITY pri = PRI_NORMAL, PRIPOS pos = PP_TAIL) {
  P* p = new P(name);
  p->Create(parent, pri, pos);
  return p;
}

// The names of a node's children in sibling order, checking the links on
// the way: both directions agree and every child finds its parent.
std::vector<std::string> Children(Process* parent) {
  std::vector<std::string> names;
  Process* prev = nullptr;
  for (Process* c = parent->GetChild(); c != nullptr; c = c->GetNextSibling()) {
    EXPECT_EQ(c->GetPrevSibling(), prev);
    EXPECT_EQ(c->GetParent(), parent) << c->GetProcessName();
    names.push_back(c->GetProcessName());
    prev = c;
  }
  return names;
}

std::vector<std::string> Walk() {
  g_events.clear();
  Process::TranslateMessage();
  return g_events;
}

using Names = std::vector<std::string>;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    g_live = 0;
    heapBefore = Heap::InUse();
    Process::Init();
    root = Process::GetRootProcess();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    EXPECT_EQ(g_live, 0) << "processes neither deleted nor reachable";
    EXPECT_EQ(Heap::InUse(), heapBefore) << "process memory not given back to the engine heap";
  }
  Process* root = nullptr;
  std::size_t heapBefore = 0;
};

TEST_F(ProcessTest, ChildrenStandInDescendingPriorityHeadOrTailAmongEquals) {
  struct Insert {
    const char* name;
    PRIORITY pri;
    PRIPOS pos;
  } inserts[] = {
      {"a", PRI_NORMAL, PP_TAIL}, {"b", PRI_NORMAL, PP_TAIL}, {"c", PRI_HIGH, PP_TAIL},
      {"d", PRI_LOW, PP_TAIL},    {"e", PRI_NORMAL, PP_HEAD}, {"f", PRI_NORMAL, PP_TAIL},
      {"g", PRI_LOW, PP_HEAD},    {"h", PRI_YET, PP_TAIL},    {"i", PRI_ABOVENORMAL, PP_HEAD},
  };
  for (const Insert& in : inserts) {
    EXPECT_TRUE(Heap::Contains(Make(in.name, nullptr, in.pri, in.pos)));
  }
  EXPECT_EQ(Children(root), (Names{"c", "i", "e", "a", "b", "f", "g", "d", "h"}));
  EXPECT_EQ(Walk(), (Names{"create c", "create i", "create e", "create a", "create b", "create f", "create g",
                           "create d", "create h"}));
}

// OnCreate in the first walk that reaches a process, OnIdle from the next. A
// process inserted ahead of the walk's position is reached in the same walk;
// one inserted behind it waits for the next walk.
TEST_F(ProcessTest, NewProcessesRunFromTheFirstWalkThatReachesThem) {
  P* a = Make("a", nullptr, PRI_NORMAL);
  a->onCreate = [](P* self) {
    Make("ahead", nullptr, PRI_LOW);         // after a among root's children
    Make("behind", nullptr, PRI_HIGH);       // before a
    Make("child", self, PRI_NORMAL);         // a's children are walked after a
    return true;
  };
  EXPECT_EQ(Walk(), (Names{"create a", "create child", "create ahead"}));
  EXPECT_EQ(Walk(), (Names{"create behind", "idle a", "idle child", "idle ahead"}));
  EXPECT_EQ(Walk(), (Names{"idle behind", "idle a", "idle child", "idle ahead"}));
}

TEST_F(ProcessTest, FalseFromIdleSkipsChildrenForThatWalkAndPauseSkipsOnlyTheNode) {
  static int frame = 0;
  frame = 0;
  P* parent = Make("parent");
  Make("child", parent);
  P* other = Make("other", nullptr, PRI_LOW);
  P* paused = Make("paused", other);
  Make("grandchild", paused);
  parent->onIdle = [](P*) { return frame != 2; };

  frame = 1;
  EXPECT_EQ(Walk(), (Names{"create parent", "create child", "create other", "create paused", "create grandchild"}));
  frame = 2;
  other->Pause(true);
  paused->Pause(true);
  EXPECT_EQ(Walk(), (Names{"idle parent", "idle grandchild"}));
  frame = 3;
  EXPECT_EQ(Walk(), (Names{"idle parent", "idle child", "idle grandchild"}));

  Process::PauseAll(true);
  EXPECT_EQ(Walk(), Names{});
  Process::PauseAll(false);
  EXPECT_EQ(Walk(), (Names{"idle parent", "idle child", "idle other", "idle paused", "idle grandchild"}));
}

TEST_F(ProcessTest, ChangePriorityMovesOnlyOnChangeAndKeepsTheChildren) {
  P* a = Make("a");
  P* b = Make("b");
  Make("c");
  EXPECT_FALSE(b->ChangePriority(PRI_NORMAL, PP_HEAD));
  EXPECT_EQ(Children(root), (Names{"a", "b", "c"}));
  EXPECT_TRUE(b->ChangePriority(PRI_HIGH, PP_TAIL));
  EXPECT_EQ(Children(root), (Names{"b", "a", "c"}));
  EXPECT_TRUE(b->ChangePriority(PRI_NORMAL, PP_TAIL));
  EXPECT_EQ(Children(root), (Names{"a", "c", "b"}));
  b->ToOldestSibling();
  EXPECT_EQ(Children(root), (Names{"b", "a", "c"}));

  // The only child of its parent, with children of its own.
  P* only = Make("only", a);
  Make("x", only);
  Make("y", only);
  EXPECT_TRUE(only->ChangePriority(PRI_HIGH, PP_TAIL));
  EXPECT_EQ(Children(a), (Names{"only"}));
  EXPECT_EQ(Children(only), (Names{"x", "y"}));
  only->ToOldestSibling();
  EXPECT_EQ(Children(only), (Names{"x", "y"}));

  // The root has no siblings to move among.
  EXPECT_TRUE(root->ChangePriority(PRI_LOW, PP_TAIL));
  EXPECT_EQ(Process::GetRootProcess(), root);
}

TEST_F(ProcessTest, DangleHandsTheParentToTheNextSibling) {
  P* a = Make("a");
  Make("b");
  Make("c");
  P* kid = Make("kid", a);
  a->Dangle();
  EXPECT_EQ(Children(root), (Names{"b", "c"}));
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(Children(a), (Names{"kid"}));
  EXPECT_EQ(kid->GetParent(), a);
  delete a;  // takes its subtree
  EXPECT_EQ(g_live, 2);
}

// Destroyed in its own OnCreate: stays destroyed, a second destroy in the
// same walk does nothing, and it is deleted once, after the walk.
TEST_F(ProcessTest, DestroyInsideOnCreateAndTwiceInOneWalk) {
  P* a = Make("a");
  a->onCreate = [](P* self) {
    self->DestroyProcess();
    self->DestroyProcess();
    EXPECT_EQ(self->GetState(), Process::kDestroyed);
    return true;
  };
  Make("kid", a);
  EXPECT_EQ(Walk(), (Names{"create a", "delete a", "delete kid"}));
  EXPECT_EQ(root->GetChild(), nullptr);
}

// OnDestroy runs for running processes only, the subtree is shut down with
// it, nothing destroyed runs again, and deletion waits for the walk's end.
TEST_F(ProcessTest, DestroyShutsTheSubtreeDownAndDeletesAfterTheWalk) {
  P* a = Make("a", nullptr, PRI_HIGH);
  P* victim = Make("victim");
  Make("x", victim);
  Make("y", victim);
  Make("after", nullptr, PRI_LOW);
  Walk();
  Make("fresh", victim);  // never walked: no OnDestroy
  a->onIdle = [victim](P*) {
    victim->DestroyProcess();
    return true;
  };
  EXPECT_EQ(Walk(), (Names{"idle a", "destroy victim", "destroy x", "destroy y", "idle after", "delete victim",
                           "delete x", "delete y", "delete fresh"}));
  EXPECT_EQ(Children(root), (Names{"a", "after"}));
}

TEST_F(ProcessTest, DestroyingTheRootDuringAWalkLeavesNoRoot) {
  P* a = Make("a");
  Walk();
  a->onIdle = [](P*) {
    Process::GetRootProcess()->DestroyProcess();
    return true;
  };
  EXPECT_FALSE(Process::TranslateMessage());
  EXPECT_EQ(Process::GetRootProcess(), nullptr);
  EXPECT_EQ(g_live, 0);
  EXPECT_FALSE(Process::TranslateMessage());
}

// Only 256 destroyed processes are recorded per walk. The rest stay linked,
// destroyed, run no handler, and are deleted with an ancestor or by Clear.
TEST_F(ProcessTest, FullDeadListLeavesTheRestLinkedUntilAnAncestorGoes) {
  P* holder = Make("holder", nullptr, PRI_LOW);
  static std::vector<P*> victims;
  victims.clear();
  for (int i = 0; i < 300; ++i) {
    victims.push_back(Make("victim", holder));
  }
  P* killer = Make("killer", nullptr, PRI_HIGH);
  Walk();
  killer->onIdle = [](P* self) {
    for (P* v : victims) {
      v->DestroyProcess();
    }
    self->onIdle = nullptr;
    return true;
  };
  Walk();
  EXPECT_EQ(g_live, 2 + 44);
  int linked = 0;
  for (Process* c = holder->GetChild(); c != nullptr; c = c->GetNextSibling()) {
    EXPECT_EQ(c->GetState(), Process::kDestroyed);
    ++linked;
  }
  EXPECT_EQ(linked, 44);
  EXPECT_EQ(Walk(), (Names{"idle killer", "idle holder"}));

  holder->DestroyProcess();  // between walks: recorded, then forgotten
  EXPECT_EQ(Walk(), Names{"idle killer"});
  EXPECT_EQ(g_live, 2 + 44);
  killer->onIdle = [holder](P*) {
    holder->DestroyProcess();  // already destroyed: not recorded again
    return true;
  };
  Walk();
  EXPECT_EQ(g_live, 2 + 44);  // Clear deletes them (checked in TearDown)
}

TEST_F(ProcessTest, AncestorRecordedInTheSameWalkTakesTheRestWithIt) {
  P* holder = Make("holder", nullptr, PRI_LOW);
  static std::vector<P*> victims;
  victims.clear();
  for (int i = 0; i < 255; ++i) {
    victims.push_back(Make("victim", holder));
  }
  Make("last", holder);
  P* tail = Make("tail", holder);
  P* killer = Make("killer", nullptr, PRI_HIGH);
  Walk();
  killer->onIdle = [holder, tail](P* self) {
    for (P* v : victims) {
      v->DestroyProcess();
    }
    holder->DestroyProcess();  // the 256th entry: takes "last" and "tail"
    tail->DestroyProcess();    // already destroyed with its parent
    self->onIdle = nullptr;
    return true;
  };
  Walk();
  EXPECT_EQ(g_live, 1);
  EXPECT_EQ(Children(root), (Names{"killer"}));
}

// A process created under one destroyed earlier in the same walk, and then
// destroyed itself, sits inside the subtree of an earlier entry of the dead
// list; it must be deleted exactly once.
TEST_F(ProcessTest, EntryInsideAnEarlierEntrysSubtreeIsDeletedOnce) {
  P* doomed = Make("doomed", nullptr, PRI_LOW);
  P* killer = Make("killer", nullptr, PRI_HIGH);
  Walk();
  killer->onIdle = [doomed](P* self) {
    doomed->DestroyProcess();
    P* late = Make("late", doomed);
    late->DestroyProcess();
    self->onIdle = nullptr;
    return true;
  };
  Names events = Walk();
  EXPECT_EQ(events, (Names{"idle killer", "destroy doomed", "delete doomed", "delete late"}));
  EXPECT_EQ(g_live, 1);
}

// AddLastChild and AddChild on a parent without children link the newcomer
// as its only child and leave the newcomer's own children with it.
TEST_F(ProcessTest, AddChildAndAddLastChildKeepEveryChild) {
  P* parent = Make("parent");
  P* n = new P("n");
  n->AddLastChild(new P("n1"));
  parent->AddLastChild(n);
  EXPECT_EQ(Children(parent), (Names{"n"}));
  EXPECT_EQ(Children(n), (Names{"n1"}));

  P* empty = Make("empty");
  P* m = new P("m");
  m->AddLastChild(new P("m1"));
  empty->AddChild(m);
  EXPECT_EQ(Children(empty), (Names{"m"}));
  EXPECT_EQ(Children(m), (Names{"m1"}));

  // Interposed above existing children: they become the newcomer's.
  P* mid = new P("mid");
  parent->AddChild(mid);
  EXPECT_EQ(Children(parent), (Names{"mid"}));
  EXPECT_EQ(Children(mid), (Names{"n"}));
  EXPECT_EQ(Children(n), (Names{"n1"}));

  // A newcomer with children of its own keeps them, and the adopted ones
  // are merged in by priority after their equals.
  P* top = new P("top");
  P* high = new P("high");
  high->Create(top, PRI_HIGH, PP_TAIL);
  P* low = new P("low");
  low->Create(top, PRI_LOW, PP_TAIL);
  P* extra = Make("extra", empty, PRI_HIGH);
  (void)extra;
  EXPECT_EQ(Children(empty), (Names{"extra", "m"}));
  empty->AddChild(top);
  EXPECT_EQ(Children(empty), (Names{"top"}));
  // m was linked without Create and so still has PRI_YET (-1): last.
  EXPECT_EQ(Children(top), (Names{"high", "extra", "low", "m"}));
  EXPECT_EQ(Children(m), (Names{"m1"}));
  EXPECT_EQ(g_live, 11);
}

TEST_F(ProcessTest, SendMessageRunsOneNodeAndItsChildrenButNotItsSiblings) {
  P* a = Make("a");
  Make("a1", a);
  Make("b");
  EXPECT_TRUE(Process::SendMessage(a));
  EXPECT_EQ(g_events, (Names{"create a", "create a1"}));
  EXPECT_TRUE(Process::SendMessage(nullptr)) << "null is an empty walk";
  EXPECT_EQ(Walk(), (Names{"idle a", "idle a1", "create b"}));
}

TEST_F(ProcessTest, ShutDownRunsOnDestroyForRunningProcessesOnly) {
  P* a = Make("a");
  Make("a1", a);
  Walk();
  Make("fresh", a);
  g_events.clear();
  Process::ShutDown();
  EXPECT_EQ(g_events, (Names{"destroy a", "destroy a1"}));
  EXPECT_EQ(Walk(), Names{});
  g_events.clear();
  Process::Clear();
  EXPECT_EQ(g_events, (Names{"delete a", "delete a1", "delete fresh"}));
  EXPECT_EQ(Process::TranslateMessage(), false);
}

TEST(ProcessWithoutRoot, CreateWithNoParentAndNoRootIsFatal) {
  Process::Clear();
  Process p;
  EXPECT_DEATH(p.Create(nullptr, PRI_NORMAL, PP_TAIL), "created without a parent while there is no root");
}

}  // namespace

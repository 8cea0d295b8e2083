/*
 * Checks that the creators build what their arguments ask for and give all their heap memory back.
 * One test lets scoped handles release the lure and line objects; the other builds a fish creator
 * from three species masks, looks up every set and kind, then ends it by Destroy and by a heap
 * clear. Both share the global heap and read its use count, so the fixture empties it around each
 * test.
 */
#include <gtest/gtest.h>

#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/heap.h"
#include "system/templatelib/auto_shared_ptr.h"

namespace {

class CreatorsTest : public ::testing::Test {
 protected:
  // Heap::InUse() counts the whole heap, so leftovers from an earlier test would spoil the checks
  // for zero.
  void SetUp() override { Heap::Clear(); }
  void TearDown() override { Heap::Clear(); }
};

TEST_F(CreatorsTest, HandlesReleaseLureAndLineObjectsThroughTheirDestroy) {
  const auto kind = static_cast<LURE_KIND>(38);
  const auto rig = static_cast<RIG_KIND>(2);
  {
    orvane::auto_shared_ptr<Line> line(Line::Create(nullptr, 1, 0x4000000));
    orvane::auto_shared_ptr<LureModelCreator> model(LureModelCreator::Create(
        kind, rig, nullptr, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u));
    orvane::auto_shared_ptr<LureAppendModelCreator> parts(
        LureAppendModelCreator::Create(nullptr, kind, rig));
    orvane::auto_shared_ptr<LureAppendMotion> hook(LureAppendMotion::Create(
        nullptr, kind, rig, LURE_APPEND_KIND_BACK_HOOK));
    EXPECT_EQ(model->GetRigKind(), rig);
    EXPECT_EQ(hook->GetLureAppendObjKind(), LURE_APPEND_KIND_BACK_HOOK);
    // Proves the objects live in this heap; otherwise the zero count after the scope would say
    // nothing about their release.
    EXPECT_TRUE(Heap::Contains(line.get()) && Heap::Contains(model.get()) &&
                Heap::Contains(parts.get()) && Heap::Contains(hook.get()));
  }
  EXPECT_EQ(Heap::InUse(), 0u);
  // A null pointer is accepted by each Destroy, and Line's reports success for it.
  EXPECT_TRUE(Line::Destroy(nullptr));
  LureModelCreator::Destroy(nullptr);
  LureAppendModelCreator::Destroy(nullptr);
  LureAppendMotion::Destroy(nullptr);
}

TEST_F(CreatorsTest, FishCreatorBuildsTheMaskedSpeciesAndIsTheSingleton) {
  FishCreator* creator = FishCreator::Create(
      nullptr, static_cast<CREATE_FISH_FLAG>(CFF_NORTHAN_LARGEMOUTH_DAVI | CFF_CHANNEL_CATFISH),
      static_cast<CREATE_FISH_FLAG>(0), CFF_BLUEGILL);
  EXPECT_EQ(FishCreator::GetFishCreator(), creator);
  EXPECT_EQ(FishOperatorProc::GetFishCreator(), creator);

  int built = 0;
  for (unsigned int set = 0; set < 3; ++set) {
    for (unsigned int kind = 0; kind < 7; ++kind) {
      FishModelCreator* m = creator->GetFishModelCreator(static_cast<FISH_KIND>(kind), set);
      // Each mask fills its own set: two flags in the first give kinds 0 and 6 in set 0, the empty
      // second gives none, and the third gives kind 4 in set 2.
      const bool wanted = (set == 0 && (kind == 0 || kind == 6)) || (set == 2 && kind == 4);
      ASSERT_EQ(m != nullptr, wanted) << "set " << set << " kind " << kind;
      if (m != nullptr) {
        ++built;
        EXPECT_EQ(static_cast<unsigned int>(m->GetFishKind()), kind);
        EXPECT_EQ(static_cast<unsigned int>(m->GetFishTexKind()), set);
      }
    }
  }
  EXPECT_EQ(built, 3);
  // Kind 0 exists in set 0, so the null here comes from the set being one past the last.
  EXPECT_EQ(creator->GetFishModelCreator(static_cast<FISH_KIND>(0), 3), nullptr);

  FishCreator::Destroy(creator);  // releases every model creator
  EXPECT_EQ(Heap::InUse(), 0u);
  EXPECT_EQ(FishCreator::GetFishCreator(), nullptr);
  EXPECT_EQ(FishOperatorProc::GetFishCreator(), nullptr);

  // Destroying nothing still clears both references.
  FishOperatorProc::SetFishCreator(reinterpret_cast<FishCreator*>(&built));
  FishCreator::Destroy(nullptr);
  EXPECT_EQ(FishOperatorProc::GetFishCreator(), nullptr);

  // A stage that ends without Destroy: once the heap is emptied neither
  // reference hands out the dead creator.
  FishCreator::Create(nullptr, CFF_BLUEGILL, static_cast<CREATE_FISH_FLAG>(0), static_cast<CREATE_FISH_FLAG>(0));
  // Shows the reference was set, so the nulls below come from the clear.
  ASSERT_NE(FishCreator::GetFishCreator(), nullptr);
  Heap::Clear();
  EXPECT_EQ(FishCreator::GetFishCreator(), nullptr);
  EXPECT_EQ(FishOperatorProc::GetFishCreator(), nullptr);
}

}  // namespace

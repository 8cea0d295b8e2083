// The one-sprite 2D object over a chunk: built hidden, faded in and out by
// its ramp (a fade time of 0 is ready at once), or shown and hidden by its
// looping scene on the first step; blocks it cannot use leave no sprite.
#include <gtest/gtest.h>

#include "lib/chunkwriter.h"
#include "lib/layouttables.h"
#include "lib/ui2dpictures.h"
#include "stage/union/process/fadealphaproc.h"
#include "stage/union/process/obj2dproc.h"
#include "stage/union/ui2d_testutil.h"
#include "system/surfaceframe.h"

namespace {

using ui2d::ProcessRoot;

class Obj2d : public ui2d::DiscStage {
 protected:
  void SetUp() override {
    ui2d::DiscStage::SetUp();
    const tools::Canvas c = tools::MessageTexture({"HELLO"}, 128, 32);
    InsertDiscWithArchive({{"OBJ2D.CHK", tools::ChunkWriter()
                                             .Add("TEX", tools::WriteTexImage(c.Image("tex")))
                                             .Add("PAL", tools::WriteTexImage(c.Palette("pal")))
                                             .Add("TXC", tools::WriteTxcTable({{0, 0, 64, 32, 32, 16}}))
                                             .Add("POS", tools::WritePosTxcTable({{320, 224}}))
                                             .Build()}});
    // A label's place in this table is its block number, and Data() refers to the blocks as 0 to
    // 3. Reordering one without the other would hand the object the wrong blocks.
    static const CHUNKLABEL labels[] = {{"TEX", CT_TEX}, {"PAL", CT_TEX}, {"TXC", CT_BIN}, {"POS", CT_BIN}};
    cl = LoadChunk("OBJ2D.CHK", 4, labels);
  }
  Obj2dData Data(float inSec, float outSec) const {
    // The empty braces clear the fields not set below, such as the scene and loop switches, so a
    // test sets only what it changes.
    Obj2dData d{};
    d.m_unTexTIHdr = 0;
    d.m_unPalTIHdr = 1;
    d.m_unTxcInfo = 2;
    d.m_unPosTxcInfo = 3;
    d.m_fFadeInSec = inSec;
    d.m_fFadeOutSec = outSec;
    d.m_unStatus = 0x34;
    d.m_fMin = 0;
    d.m_fMax = 128;
    return d;
  }
  ChunkLoad* cl = nullptr;
};

TEST_F(Obj2d, FadesInAndOutByItsRamp) {
  const Obj2dData d = Data(0.5f, 0.2f);
  Obj2dProc* o = Obj2dProc::Create(Process::GetRootProcess(), &stage.root(), cl, &d, false);
  ASSERT_NE(o->GetSF(), nullptr);
  EXPECT_FALSE(o->GetSF()->IsEnabled()) << "created hidden";
  EXPECT_EQ(o->GetSF()->m_nStatus, 0x34u);
  EXPECT_FLOAT_EQ(o->GetSF()->t.x, 320);
  // The sprite is enabled by the call itself, before any walk has run the ramp.
  o->FadeIn();
  EXPECT_TRUE(o->GetSF()->IsEnabled());
  int frames = 0;
  for (; frames < 100 && !o->m_bReady; ++frames) ProcessRoot::Walk();
  EXPECT_EQ(frames, 16) << "15 ramp steps, seen the frame after";
  EXPECT_EQ(o->GetSF()->m_color.a, 128);
  o->FadeOut();
  for (frames = 0; frames < 100 && !o->m_bEnd; ++frames) ProcessRoot::Walk();
  // The ramp runs 30 steps a second: 0.2 s is 6 steps, and the end is noticed one frame later,
  // giving 7.
  EXPECT_EQ(frames, 7);
  EXPECT_FALSE(o->GetSF()->IsEnabled());
  EXPECT_EQ(o->GetStep(), Obj2dProc::END);
}

TEST_F(Obj2d, NoFadeTimeIsReadyOnTheFirstStep) {
  const Obj2dData d = Data(0.0f, 0.0f);
  Obj2dProc* o = Obj2dProc::Create(Process::GetRootProcess(), &stage.root(), cl, &d, true);
  o->FadeIn();
  ProcessRoot::Walk();
  // Ready means only that the wait is over, not that the sprite can be seen: its alpha is still 0
  // here.
  EXPECT_TRUE(o->m_bReady);
  EXPECT_EQ(o->GetSF()->m_color.a, 0) << "the ramp's value, never run";
  o->FadeOut();
  ProcessRoot::Walk(2);
  EXPECT_TRUE(o->m_bEnd) << "a fade-out time of 0 ends at once";
}

TEST_F(Obj2d, ALoopingSceneShowsAndHidesOnTheFirstStep) {
  static const FLOAT3 pool[] = {{0, 0, 0}, {320, -224, 0}, {1, 1, 1}, {1, 0, 0}};
  // Each key picks rotation, translation, scale and alpha from the pool by index. All three keys
  // are the same, so the scene holds still.
  static const I_RTSM keys[] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}};
  static const I_RTSM* table[] = {keys};
  Obj2dData d = Data(0, 0);
  d.m_bScene = 1;
  d.m_bLoop = 1;
  d.m_scene = {table, 1, pool, 4, 3};
  Obj2dProc* o = Obj2dProc::Create(Process::GetRootProcess(), &stage.root(), cl, &d, false);
  ASSERT_NE(o->GetScene(), nullptr);
  o->FadeIn();
  ProcessRoot::Walk();
  // A looping scene has no last frame to wait for, so one step is enough to report ready, and
  // likewise the end after FadeOut.
  EXPECT_TRUE(o->m_bReady);
  EXPECT_TRUE(o->GetSF()->IsEnabled());
  o->FadeOut();
  ProcessRoot::Walk();
  EXPECT_TRUE(o->m_bEnd);
  EXPECT_FALSE(o->GetSF()->IsEnabled());

  // A scene past its pool is not played: the object fades by its ramp.
  Obj2dData bad = d;
  // The keys use pool entries up to index 3, but a size of 2 allows only 0 and 1. The scene is
  // refused while the sprite is still built.
  bad.m_scene.nDataNum = 2;
  Obj2dProc* p = Obj2dProc::Create(Process::GetRootProcess(), &stage.root(), cl, &bad, false);
  EXPECT_EQ(p->GetScene(), nullptr);
  ASSERT_NE(p->GetSF(), nullptr);
}

TEST_F(Obj2d, BlocksItCannotUseLeaveNoSprite) {
  Obj2dData d = Data(0.5f, 0.5f);
  d.m_nTxcLabel = 1;  // the table has one label
  Obj2dProc* o = Obj2dProc::Create(Process::GetRootProcess(), &stage.root(), cl, &d, false);
  EXPECT_EQ(o->GetSF(), nullptr);
  // The fade keeps its timing without a sprite. At 0.5 s it is ready after about 16 frames, within
  // the 20 walked, so a caller waiting on m_bReady is not stuck.
  o->FadeIn();
  ProcessRoot::Walk(20);
  EXPECT_TRUE(o->m_bReady);
}

}  // namespace

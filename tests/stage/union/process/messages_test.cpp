// The message displays: the ticker's line rectangles, spacing, movement
// and wrap (and the refused ticker of no lines), the lost-lures notice's
// fades, and golden pictures of both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "lib/ui2dpictures.h"
#include "stage/union/process/msglostallluresproc.h"
#include "stage/union/process/msgscrollproc.h"
#include "stage/union/process/scenesfproc.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/ui2d_testutil.h"
#include "system/multisurfaceframe.h"

namespace {

using sprite2d::HeapImage;
using sprite2d::Pixel;
using sprite2d::Stage2D;
using ui2d::ProcessRoot;

// Src() hands out bare pointers to headers that tex and pal own, so a Ticker must stay alive as
// long as the process created from it still draws.
struct Ticker {
  explicit Ticker(const std::vector<std::string>& lines, uint16_t lineHeight = 32)
      : canvas(tools::MessageTexture(lines, 512, lineHeight)),
        tex(canvas.Image("message")),
        pal(canvas.Palette("messagepal")) {}
  SpriteSource Src() const {
    SpriteSource s;
    s.pTexTIHdr = tex.header();
    s.pPalTIHdr = pal.header();
    return s;
  }
  // Members are initialised in this order, whatever order the constructor lists. The canvas must
  // come first because both images are made from it.
  tools::Canvas canvas;
  HeapImage tex;
  HeapImage pal;
};

TEST(MsgScrollProc, LinesAbutRunAndWrap) {
  // The pictures outlive the processes that draw them.
  Stage2D stage;
  Ticker two({"THE LAKE IS CALM TODAY  *", "CAST NEAR THE WEEDS  *"});
  tools::Canvas tall(256, 64);
  HeapImage tallTex(tall.Image("tall"));
  ProcessRoot root;
  MsgScrollProc* p = MsgScrollProc::Create(Process::GetRootProcess(), &stage.root(), two.Src(), 2, 300);
  ASSERT_NE(p, nullptr);
  MultiSurfaceFrame* msf = p->GetMSF();
  const MultiSurfaceFrame::OBJECTINFO* line1 = msf->GetObjectInfo(1);
  EXPECT_EQ((std::vector<float>{line1->m_u0, line1->m_v0, line1->m_u1, line1->m_v1}),
            (std::vector<float>{0, 32, 509, 63}));
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 664);
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->x, 664 + 509);
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->y, 300);
  p->Entry();
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 662);

  // The last line's left edge must pass -(24 + 512) before the wrap.
  const int toWrap = (1173 + 536) / 2;
  for (int i = 1; i < toWrap; ++i) p->Entry();
  EXPECT_FLOAT_EQ(msf->GetPosition(1)->x, 1173 - 2.0f * toWrap);
  p->Entry();
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 664) << "wrapped";

  // Stopped, the lines stay; restarted, they begin at the right again.
  p->Entry();
  p->EndScrollMsg();
  p->Entry();
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 662);
  // The restart resets the positions inside the call itself, so 664 is seen without a further
  // step.
  p->StartScrollMsg();
  EXPECT_FLOAT_EQ(msf->GetPosition(0)->x, 664);
  p->EnableMsg(false);
  EXPECT_FALSE(msf->GetObjectInfo(0)->m_bEnable);

  // Three lines of 64 rows: 21 each, the last row in none.
  SpriteSource s;
  s.pTexTIHdr = tallTex.header();
  MsgScrollProc* q = MsgScrollProc::Create(Process::GetRootProcess(), &stage.root(), s, 3, 0);
  const MultiSurfaceFrame::OBJECTINFO* last = q->GetMSF()->GetObjectInfo(2);
  EXPECT_EQ((std::vector<float>{last->m_v0, last->m_v1}), (std::vector<float>{42, 62}));
  EXPECT_EQ(MsgScrollProc::Create(Process::GetRootProcess(), &stage.root(), s, 0, 0), nullptr);
}

TEST(MsgScrollProc, GoldenTicker) {
  Stage2D stage;
  Ticker two({"THE LAKE IS CALM TODAY  *", "CAST NEAR THE WEEDS  *"});
  // Locals are destroyed in reverse order. Declared after the stage and the ticker, the root goes
  // first, while the images its processes draw from still exist.
  ProcessRoot root;
  MsgScrollProc* p = MsgScrollProc::Create(Process::GetRootProcess(), &stage.root(), two.Src(), 2, 200);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 300; ++i) ProcessRoot::Walk();
  // The first walk only creates it: line 0 now starts at 664 - 2 x 299.
  EXPECT_FLOAT_EQ(p->GetMSF()->GetPosition(0)->x, 66);
  const platform::gs::Picture pic = stage.Draw({&stage.root()});
  EXPECT_TRUE(golden::MatchesPicture(pic, "2d/ticker.png"));
}

class LostLures : public ui2d::DiscStage {
 protected:
  void SetUp() override {
    ui2d::DiscStage::SetUp();
    for (int i = 0; i < 61; ++i) {
      names.push_back(testing_support::Format("UNIGJ%03lld", i));
    }
    // The c_str() pointers are taken only once names is complete. Growing the vector moves its
    // strings, which would leave earlier pointers dangling; for the same reason names must not
    // change while labels is in use.
    for (const std::string& n : names) labels.push_back({n.c_str(), CT_BIN});
    InsertDiscWithArchive({{"UNIGAMEJ.CHK", tools::InGame2DChunk()}});
    cl = LoadChunk("UNIGAMEJ.CHK", 61, labels.data());
  }
  std::vector<std::string> names;
  std::vector<CHUNKLABEL> labels;
  ChunkLoad* cl = nullptr;
};

// Frames walked until the notice's fade has ended (at most 100).
int WalkWhileFading(const MsgLostAllLuresProc* p) {
  int frames = 0;
  // The fade is tested before each walk, so a notice that is not fading gives 0. The limit turns a
  // fade that never ends into a wrong count instead of a hang.
  for (; p->IsFadeMsgLostAllLures() && frames < 100; ++frames) ProcessRoot::Walk();
  return frames;
}

TEST_F(LostLures, FadesInToItsAlphasAndBackToNothing) {
  MsgLostAllLuresProc* p = MsgLostAllLuresProc::Create(Process::GetRootProcess(), cl, &stage.root());
  ProcessRoot::Walk(2);
  ASSERT_NE(p->GetScene(), nullptr);
  MultiSurfaceFrame* msf = p->GetBuilder()->GetMSF();
  EXPECT_FALSE(msf->IsEnabled()) << "hidden until the first fade in";
  EXPECT_EQ(msf->GetObjectInfo(0)->m_nStatus, 0x34u);

  p->FadeInMsgLostAllLures();
  EXPECT_TRUE(p->IsFadeMsgLostAllLures());
  EXPECT_TRUE(msf->IsEnabled());
  int frames = WalkWhileFading(p);
  EXPECT_EQ(frames, 23);
  // The two sprites stop at different alphas, 89 and 128, so a single end value for the whole
  // notice would not pass.
  EXPECT_EQ(msf->GetObjectInfo(0)->m_nAlpha, 89);
  EXPECT_EQ(msf->GetObjectInfo(1)->m_nAlpha, 128);
  EXPECT_EQ((std::vector<float>{msf->GetPosition(0)->x, msf->GetPosition(0)->y,
                                msf->GetObjectInfo(0)->m_scale.x, msf->GetObjectInfo(0)->m_scale.y}),
            (std::vector<float>{25, 136, 3, 4}));
  EXPECT_TRUE(golden::MatchesPicture(stage.Draw({&stage.root()}), "2d/lost_lures.png"));

  p->FadeOutMsgLostAllLures();
  EXPECT_TRUE(p->IsFadeMsgLostAllLures());
  frames = WalkWhileFading(p);
  // Back to frame 0 takes one step more: the end is passing below 0.
  EXPECT_EQ(frames, 24);
  EXPECT_EQ(msf->GetObjectInfo(0)->m_nAlpha, 0);
  EXPECT_EQ(msf->GetObjectInfo(1)->m_nAlpha, 0);
  // Fading out leaves the frame enabled: the notice is invisible only because both alphas are 0.
  // The scene frame is also held at exactly 0, although the last step passed below it.
  EXPECT_TRUE(msf->IsEnabled());
  EXPECT_FLOAT_EQ(p->GetScene()->GetSceneFrame(), 0.0f);
}

// Create still returns a process when the blocks are absent, but no builder is made. A fade
// request must then start nothing, or a caller waiting for the fade to finish would wait forever.
TEST_F(LostLures, AChunkWithoutItsBlocksShowsNothing) {
  static const CHUNKLABEL none[] = {{"NOSUCH", CT_BIN}};
  ChunkLoad* empty = LoadChunk("UNIGAMEJ.CHK", 1, none);
  MsgLostAllLuresProc* p = MsgLostAllLuresProc::Create(Process::GetRootProcess(), empty, &stage.root());
  ProcessRoot::Walk(2);
  EXPECT_EQ(p->GetBuilder(), nullptr);
  p->FadeInMsgLostAllLures();
  EXPECT_FALSE(p->IsFadeMsgLostAllLures());
}

}  // namespace

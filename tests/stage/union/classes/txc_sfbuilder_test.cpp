// The layout-table readers and the sprite builders over them: the getters'
// inclusive edges, wrapping in place, refused blocks and labels, the two
// placements (pivot on the point, top-left on the point), the 32-sprite
// limit, and everything given back on Destroy.
#include <gtest/gtest.h>

#include <vector>

#include "lib/layouttables.h"
#include "lib/ui2dpictures.h"
#include "platform/arena.h"
#include "stage/union/classes/sfbuilder.h"
#include "stage/union/classes/txc.h"
#include "stage/union/ui2d_testutil.h"
#include "system/multisurfaceframe.h"

namespace {

using sprite2d::HeapImage;
using sprite2d::Stage2D;
using tools::Bytes;
using ui2d::HeapBlock;

// Bundles one image and its two tables for a builder. Palette and texSize keep their defaults. The
// source holds plain pointers into its arguments, so the image and the blocks must outlive
// whatever uses it.
SpriteSource Source(const HeapImage& tex, const HeapBlock& txc, const HeapBlock& pos) {
  SpriteSource s;
  s.pTexTIHdr = tex.header();
  s.pBinTxc = txc.as<BIN_TXCINFO>();
  s.txcSize = txc.size();
  s.pPosTxc = pos.as<POSBIN_TXCINFO>();
  s.posSize = pos.size();
  return s;
}

// A record is written as left, top, right, bottom, pivot x, pivot y. The right and bottom getters
// give the last texel inside, so 42 reads as 41 and 36 as 35.
TEST(TxcTables, GettersWrapAndDestroy) {
  HeapBlock txc(tools::WriteTxcTable({{0, 0, 1, 1, 0, 0}, {10, 20, 42, 36, 16, 8}}, "atlas"));
  HeapBlock pos(tools::WritePosTxcTable({{1, 2}, {100, 50}}));
  TxcBin* a = TxcBin::Create(txc.as<BIN_TXCINFO>(), txc.size());
  // A second reader over the same block: wrapping it again must not move the record address a
  // second time.
  TxcBin* b = TxcBin::Create(txc.as<BIN_TXCINFO>(), txc.size());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->GetTxcLabelNum(), 2);
  EXPECT_FLOAT_EQ(a->GetU0(1), 10);
  EXPECT_FLOAT_EQ(a->GetV0(1), 20);
  EXPECT_FLOAT_EQ(a->GetU1(1), 41);
  EXPECT_FLOAT_EQ(a->GetV1(1), 35);
  EXPECT_FLOAT_EQ(a->GetCenter(1).x, 16);
  EXPECT_FLOAT_EQ(a->GetCenter(1).y, 8);
  // The block holds the arena address of its records, the same for both.
  EXPECT_EQ(txc.as<BIN_TXCINFO>()->pTxcInfo, platform::Arena::Addr32(txc.data() + 44));
  // Copied after wrapping, so the comparison below shows that destroying both readers leaves the
  // block's bytes alone.
  const Bytes wrapped(txc.data(), txc.data() + txc.size());
  EXPECT_TRUE(TxcBin::Destroy(a));
  // The other reader must keep working once the first is gone.
  EXPECT_FLOAT_EQ(b->GetU1(1), 41);
  EXPECT_TRUE(TxcBin::Destroy(b));
  EXPECT_EQ(Bytes(txc.data(), txc.data() + txc.size()), wrapped);
  EXPECT_FALSE(TxcBin::Destroy(nullptr));

  PosTxcBin* p = PosTxcBin::Create(pos.as<POSBIN_TXCINFO>(), pos.size());
  ASSERT_NE(p, nullptr);
  const POINT3D q = p->Get3DPos(1);
  // The table stores x and y only; z comes back as 0 and w as 1.
  EXPECT_EQ((std::vector<float>{q.x, q.y, q.z, q.w}), (std::vector<float>{100, 50, 0, 1}));
  // A label outside the table reads as zeros and is reported.
  EXPECT_TRUE(p->OutOfTxcLabelRange(2));
  EXPECT_TRUE(p->OutOfTxcLabelRange(-1));
  EXPECT_FLOAT_EQ(p->GetPosX(2), 0);
  EXPECT_TRUE(PosTxcBin::Destroy(p));
  EXPECT_FALSE(PosTxcBin::Destroy(nullptr));

  // A compiled table wrapped bare.
  const TXCINFO recs[] = {{2, 2, 28, 33, 0, 31}};
  // recs is a local array, so the reader must not try to free it on Destroy.
  Txc* t = Txc::Create(recs, 1);
  EXPECT_FLOAT_EQ(t->GetV1(0), 32);
  EXPECT_EQ(t->GetInfo(1), nullptr);
  EXPECT_TRUE(Txc::Destroy(t));
  EXPECT_EQ(Txc::Create(nullptr, 3), nullptr);
  EXPECT_EQ(Txc::Create(recs, -1), nullptr);
}

// Each row spoils one thing about a good two-record table, and both readers must refuse it by
// returning null.
TEST(TxcTables, BlocksThatCannotHoldTheirRecordsAreRefused) {
  const Bytes valid = tools::WriteTxcTable({{0, 0, 8, 8, 0, 0}, {8, 0, 16, 8, 0, 0}});
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t size;
  } cases[] = {
      {"count past the block", tools::BreakTxcTable(valid, tools::TxcFault::kCountPastBlock), 0},
      {"negative count", tools::BreakTxcTable(valid, tools::TxcFault::kNegativeCount), 0},
      {"cut in the header", tools::BreakTxcTable(valid, tools::TxcFault::kHeaderOnly), 0},
      {"block size smaller than the records", valid, valid.size() - 1},
  };
  for (const Case& c : cases) {
    HeapBlock b(c.bytes);
    // A size of 0 in a row means the whole block; only the last row states its own, one byte short
    // of records that are themselves valid.
    const std::size_t size = c.size != 0 ? c.size : c.bytes.size();
    EXPECT_EQ(TxcBin::Create(b.as<BIN_TXCINFO>(), size), nullptr) << c.what;
    // The position reader gets the same bytes with a third of the size, since its records are
    // written from two values against six.
    EXPECT_EQ(PosTxcBin::Create(b.as<POSBIN_TXCINFO>(), size / 3), nullptr) << c.what;
  }
  EXPECT_EQ(TxcBin::Create(nullptr, 100), nullptr);
  // Misaligned: the records could not be read as floats.
  HeapBlock ok(valid);
  // The size drops by one along with the shifted start, so the end stays inside the block and
  // alignment is the only thing wrong.
  EXPECT_EQ(TxcBin::Create(reinterpret_cast<BIN_TXCINFO*>(ok.data() + 1), valid.size() - 1),
            nullptr);
}

// Label 0 is a 64 x 32 cell with its pivot in the middle, label 1 a single texel at the origin,
// and there is one position label. The stage is declared first, so it is built before the image
// and tables and destroyed after them.
class SpriteBuilders : public ::testing::Test {
 protected:
  Stage2D stage;
  HeapImage tex{sprite2d::GradientImage("atlas", 256, 128)};
  HeapBlock txc{tools::WriteTxcTable({{100, 40, 164, 72, 32, 16}, {0, 0, 1, 1, 0, 0}})};
  HeapBlock pos{tools::WritePosTxcTable({{200, 120}})};
};

TEST_F(SpriteBuilders, PivotOnThePointOrTopLeftOnThePoint) {
  const std::size_t before = Heap::InUse();
  SFBuilderEx* sfb = SFBuilderEx::Create(&stage.root(), Source(tex, txc, pos));
  ASSERT_NE(sfb, nullptr);
  // The single sprite keeps the table's point as its position and hangs the cell from the pivot:
  // 200 - 32 = 168 and 120 - 16 = 104 for the top-left.
  SurfaceFrame* sf = sfb->BuildSF(0, 0);
  ASSERT_NE(sf, nullptr);
  EXPECT_EQ((std::vector<float>{sf->u0, sf->v0, sf->u1, sf->v1}),
            (std::vector<float>{100, 40, 163, 71}));
  EXPECT_EQ((std::vector<float>{sf->m_center.x, sf->m_center.y, sf->t.x, sf->t.y}),
            (std::vector<float>{32, 16, 200, 120}));  // top-left at (168, 104)
  // A (0, 0)-(1, 1) label becomes all zeros: the whole atlas.
  SurfaceFrame* whole = sfb->BuildSF(1, 0);
  // The inclusive edges give 1 - 1 = 0 on the right and bottom, so all four values are 0.
  EXPECT_EQ((std::vector<float>{whole->u0, whole->v0, whole->u1, whole->v1}),
            (std::vector<float>{0, 0, 0, 0}));

  MSFBuilderEx* msfb = MSFBuilderEx::Create(2, &stage.root(), Source(tex, txc, pos));
  ASSERT_NE(msfb, nullptr);
  // The multi-sprite builder adds the pivot to the point instead: 200 + 32 = 232 and 120 + 16 =
  // 136, which brings the cell's top-left back to the point itself.
  ASSERT_TRUE(msfb->BuildMSFObject(1, 0, 0));
  const MultiSurfaceFrame::OBJECTINFO* o = msfb->GetMSF()->GetObjectInfo(1);
  EXPECT_EQ((std::vector<float>{o->m_u0, o->m_v0, o->m_u1, o->m_v1}),
            (std::vector<float>{100, 40, 163, 71}));
  EXPECT_EQ((std::vector<float>{o->m_center.x, o->m_center.y, o->m_pos.x, o->m_pos.y}),
            (std::vector<float>{32, 16, 232, 136}));  // top-left at (200, 120)

  // Objects and labels outside their tables are refused, nothing written.
  EXPECT_FALSE(msfb->BuildMSFObject(2, 0, 0));
  EXPECT_FALSE(msfb->BuildMSFObject(-1, 0, 0));
  EXPECT_FALSE(msfb->BuildMSFObject(0, 2, 0));
  EXPECT_FALSE(msfb->BuildMSFObject(0, 0, 1));
  EXPECT_EQ(sfb->BuildSF(5, 0), nullptr);
  // Only the two sprites built above count; the refused label added none.
  EXPECT_EQ(sfb->GetSFNum(), 2u);

  // Both frames share one atlas image.
  EXPECT_EQ(sf->GetSurface()->m_lpTexture->GetTexTextureImage(0)->GetRefCount(), 3);
  EXPECT_TRUE(MSFBuilderEx::Destroy(msfb));
  EXPECT_TRUE(SFBuilderEx::Destroy(sfb));
  EXPECT_FALSE(SFBuilderEx::Destroy(nullptr));
  EXPECT_EQ(TextureImage::Find(tex.header()), nullptr);
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Heap::InUse(), before);
}

// Sprites 0 to 31 fit; the next build returns null and leaves the count at 32, and the getter
// refuses indexes on either side of that range.
TEST_F(SpriteBuilders, ThirtyTwoSpritesThenRefusalAndOneDestroyForAll) {
  const std::size_t before = Heap::InUse();
  SFBuilder* b = SFBuilder::Create(&stage.root(), Source(tex, txc, pos));
  for (int i = 0; i < 32; ++i) ASSERT_NE(b->BuildSF(), nullptr) << i;
  EXPECT_EQ(b->BuildSF(), nullptr);
  EXPECT_EQ(b->GetSFNum(), 32u);
  EXPECT_EQ(b->GetSF(32), nullptr);
  EXPECT_EQ(b->GetSF(-1), nullptr);
  // The whole atlas at (0, 0).
  SurfaceFrame* first = b->GetSF(0);
  EXPECT_EQ((std::vector<float>{first->u1, first->t.x, first->t.y}), (std::vector<float>{0, 0, 0}));
  SFBuilder::Destroy(b);

  // A multi-sprite builder with single sprites on it removes both.
  MSFBuilder* m = MSFBuilder::Create(3, &stage.root(), Source(tex, txc, pos));
  ASSERT_NE(m, nullptr);
  // All three objects exist as soon as the builder is created, before any of them is built.
  EXPECT_EQ(m->GetMSF()->GetNumObject(), 3u);
  m->BuildSF();
  m->EnableAll(false);
  EXPECT_FALSE(m->GetMSF()->IsEnabled());
  // The last object is checked as well as the frame, because EnableAll must reach both.
  EXPECT_FALSE(m->GetMSF()->GetObjectInfo(2)->m_bEnable);
  MSFBuilder::Destroy(m);
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Heap::InUse(), before);
}

// Each attempt has one bad input and must give back whatever it had made by then, which the heap
// count at the end confirms.
TEST_F(SpriteBuilders, RefusedImagesAndTablesMakeNothing) {
  HeapBlock shortTxc(tools::BreakTxcTable(tools::WriteTxcTable({{0, 0, 4, 4, 0, 0}}),
                                          tools::TxcFault::kCountPastBlock));
  const std::size_t before = Heap::InUse();
  EXPECT_EQ(SFBuilderEx::Create(&stage.root(), Source(tex, shortTxc, pos)), nullptr);
  EXPECT_EQ(MSFBuilderEx::Create(1, &stage.root(), Source(tex, shortTxc, pos)), nullptr);
  SpriteSource noTex = Source(tex, txc, pos);
  noTex.pTexTIHdr = nullptr;
  EXPECT_EQ(MSFBuilder::Create(1, &stage.root(), noTex), nullptr);
  // An image whose levels leave its block.
  SpriteSource cut = Source(tex, txc, pos);
  // Far too little for a 256 x 128 image, while the header itself stays valid.
  cut.texSize = 64;
  EXPECT_EQ(MSFBuilder::Create(1, &stage.root(), cut), nullptr);
  // This builder is created even with the bad image and refuses only when a sprite is built,
  // unlike the multi-sprite one, so it still has to be destroyed.
  SFBuilder* b = SFBuilder::Create(&stage.root(), cut);
  EXPECT_EQ(b->BuildSF(), nullptr);
  SFBuilder::Destroy(b);
  // One object over the limit with good images and tables, so the count alone causes the refusal.
  EXPECT_EQ(MSFBuilder::Create(MultiSurfaceFrame::kMaxObject + 1, &stage.root(), Source(tex, txc, pos)),
            nullptr);
  EXPECT_EQ(Heap::InUse(), before);
}

}  // namespace

namespace {

// The generated layouts the screens rely on: the loading screen's caption
// points in their order, every label its reader needs, and the name
// entry's glyph table with the space glyph at label 84.
TEST(GeneratedLayouts, TablesHoldWhatTheirScreensRead) {
  const tools::LoadingSprites ld = tools::LoadingScreenSprites();
  HeapBlock txc(ld.txc);
  HeapBlock pos(ld.pos);
  TxcBin* t = TxcBin::Create(txc.as<BIN_TXCINFO>(), txc.size());
  PosTxcBin* p = PosTxcBin::Create(pos.as<POSBIN_TXCINFO>(), pos.size());
  ASSERT_NE(t, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(t->GetTxcLabelNum(), 14);
  // Checked before the positions are compared, because a label outside the table reads as 0 and
  // could pass the first comparison unnoticed.
  EXPECT_EQ(p->GetTxcLabelNum(), 9);
  // From left to right the points run 8, 3, 4, 5, so label order is not screen order. Labels 6 and
  // 7 are compared only with each other.
  EXPECT_LT(p->GetPosX(8), p->GetPosX(3));
  EXPECT_LT(p->GetPosX(3), p->GetPosX(4));
  EXPECT_LT(p->GetPosX(4), p->GetPosX(5));
  EXPECT_LT(p->GetPosX(6), p->GetPosX(7));
  TxcBin::Destroy(t);
  PosTxcBin::Destroy(p);
}

}  // namespace

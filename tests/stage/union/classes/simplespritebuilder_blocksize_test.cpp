// The sprite builder given the block sizes a chunk loader hands out: an
// image cut short inside its block (its header still claiming the whole
// image) is refused with nothing left made; the intact one is made.
#include <gtest/gtest.h>

#include "lib/gfxsamples.h"
#include "lib/texwriter.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/simplespritebuilder.h"
#include "system/disc_fixture.h"
#include "system/surfaceframe_testutil.h"

namespace {

// Returns a copy of the first sample block with this label. An unknown label marks the test as
// failed but does not stop it, and the caller goes on with empty bytes.
tools::Bytes Sample(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

using SpriteBlockSizeTest = testing_support::DiscFixture;

TEST_F(SpriteBlockSizeTest, AnImageLeavingItsBlockMakesNothing) {
  const tools::Bytes tex = Sample("TXT8");
  InsertDiscWithArchive({{"SPRITES.CHK", tools::ChunkWriter()
                                             .Add("TEXOK", tex)
                                             .Add("TEXCUT", tools::BreakTexImage(tex, tools::TexFault::kTruncated))
                                             .Add("PAL", Sample("PLT8"))
                                             .Build()}});
  // These values index the loaded chunks, so their order must match the labels below.
  enum : uint32_t { kTexOk, kTexCut, kPal };
  static const CHUNKLABEL labels[] = {{"TEXOK", CT_TEX}, {"TEXCUT", CT_TEX}, {"PAL", CT_PAL}};
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("SPRITES.CHK", 3, labels);
  // Stops the test if loading fails, since everything below reads headers and sizes from the
  // loaded chunks.
  ASSERT_NE(DriveUntil([&] { return load->LoadChunkData(); }), -1);

  sprite2d::Stage2D stage;
  // Taken with the chunks loaded and the stage built, so only the builder and what it makes can
  // change the count.
  const std::size_t before = Heap::InUse();
  SimpleSpriteBuilder* b = SimpleSpriteBuilder::Create();
  auto tx = [&](uint32_t i) { return load->GetTextureImageHeader(i); };
  auto size = [&](uint32_t i) { return load->GetChunkDataSize(i); };
  // The palette is intact here, so the refusal comes from the cut image alone.
  EXPECT_EQ(b->CreateSurfaceFrame(true, &stage.root(), tx(kTexCut), size(kTexCut), tx(kPal), size(kPal)), nullptr);
  // Now the image is good and the cut block stands in the palette's place, so the call fails only
  // after the image was made and has to undo that step.
  EXPECT_EQ(b->CreateSurfaceFrame(true, &stage.root(), tx(kTexOk), size(kTexOk), tx(kTexCut), size(kTexCut)),
            nullptr);
  EXPECT_EQ(tx(kTexOk)->m_nRefCount, 0) << "the image made before the palette failed is released";
  EXPECT_EQ(b->m_pSurfaceFrameVect.size(), 0u);
  // The same builder and image succeed after two refusals, so neither left anything behind that
  // blocks a later call.
  EXPECT_NE(b->CreateSurfaceFrame(true, &stage.root(), tx(kTexOk), size(kTexOk), tx(kPal), size(kPal)), nullptr);
  SimpleSpriteBuilder::Destroy(b);
  // Checked while the chunks are still loaded, because they are part of the earlier count.
  EXPECT_EQ(Heap::InUse(), before);
  ChunkLoad::Destroy(load);
}

}  // namespace

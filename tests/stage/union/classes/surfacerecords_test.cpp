// The sprite records the scene overlays keep in arrays: one array delete
// releases every piece each record holds, frames before surfaces before
// textures, and leaves the sprite tree and the heap as before.
#include <gtest/gtest.h>

#include "stage/union/classes/surfacebuilder.h"
#include "stage/union/process/pathanimeproc.h"
#include "system/heap.h"
#include "system/surfaceframe_testutil.h"
#include "system/templatelib/auto_array_ptr.h"

namespace {

using sprite2d::Stage2D;

// Every record is filled inside an inner scope and nothing is destroyed by hand, so the two checks
// after the scope see only what the array deletes released.
TEST(SurfaceRecords, AnArrayOfRecordsReleasesEveryPieceItHolds) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  // Taken once the stage exists, so the stage's own allocations are part of the baseline.
  const std::size_t before = Heap::InUse();
  {
    orvane::auto_array_ptr<SurfaceBuilder::Surface_t> built(new SurfaceBuilder::Surface_t[3]);
    const SB_SURFACETYPE kinds[3] = {SB_SURFACEF, SB_MULTISURFACEF, SB_PRIMSURFACEF};
    for (int i = 0; i < 3; ++i) {
      SurfaceBuilder::Surface_t& r = built.get()[i];
      EXPECT_EQ(r.m_pCamera, nullptr);
      // A new record already reads as SB_SURFACEF, so the type must be set along with the matching
      // frame pointer for the other two kinds.
      EXPECT_EQ(r.m_SurfaceType, SB_SURFACEF);
      r.m_smpTexture = Texture::Create(nullptr, nullptr);
      r.m_smpSurface = Surface::Create(r.m_smpTexture.get());
      r.m_pCamera = &stage.root();
      r.m_SurfaceType = kinds[i];
      r.m_nObjectNum = 4;
      r.m_nObjectTableIdx = i;
      // One frame pointer is filled per record and the other two stay unset, so releasing a record
      // must cope with both.
      switch (kinds[i]) {
        case SB_SURFACEF:
          r.m_smpSurfaceF = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
          break;
        case SB_MULTISURFACEF:
          r.m_smpMSF = MultiSurfaceFrame::Create(4, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
          break;
        case SB_PRIMSURFACEF:
          r.m_smpPrimSF = PrimSurfaceFrameEx::Create(4, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
          break;
      }
    }
    EXPECT_NE(SurfaceFrame::GetRoot()->m_lpChild, nullptr);

    // Declared after the first array, so it is deleted first, while the first array's frames are
    // still in the tree.
    orvane::auto_array_ptr<PathAnimeProc::Surface_t> path(new PathAnimeProc::Surface_t[2]);
    for (int i = 0; i < 2; ++i) {
      PathAnimeProc::Surface_t& r = path.get()[i];
      r.m_smpTexture = Texture::Create(nullptr, nullptr);
      r.m_smpSurface = Surface::Create(r.m_smpTexture.get());
      r.m_smpSurfaceF = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
    }
  }
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Heap::InUse(), before);
}

}  // namespace

// The sample motions from the sample disc's archive, through the chunk
// loader scene code uses: the blocks it hands out, with their sizes, make
// motions that play; a label that leads to another kind of block makes none.
#include <gtest/gtest.h>

#include <memory>

#include "lib/motionsamples.h"
#include "stage/union/classes/chunkload.h"
#include "system/disc_fixture.h"
#include "system/motionex.h"

namespace {

class MotionChunkLoadTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Motion::ClearFrameDataCache();
  }
  void TearDown() override {
    Motion::ClearFrameDataCache();
    DiscFixture::TearDown();
  }
};

TEST_F(MotionChunkLoadTest, TheLoadersBlocksMakeMotionsThatPlay) {
  InsertDiscWithArchive({{tools::kMotionSampleChunkName, tools::MotionSampleChunkFile()}});
  static const CHUNKLABEL labels[] = {
      {tools::kMotionSampleSkeleton, CT_JIF}, {tools::kMotionSampleLoop, CT_MOT},
      {tools::kMotionSampleOneKey, CT_MOT},   {tools::kMotionSampleTwoKey, CT_MOT}};
  std::unique_ptr<ChunkLoad> load(new ChunkLoad());
  load->SetChunkLoadInfo(tools::kMotionSampleChunkName, 4, labels);
  ASSERT_GE(DriveUntil([&] { return load->LoadChunkData(); }), 0);

  JOINTINFO* ji = load->GetJointInfo(0);
  for (uint32_t i = 1; i < 4; ++i) {
    std::unique_ptr<MotionEx> m(MotionEx::Create(ji, load->GetChunkDataSize(0), load->GetMotionData(i),
                                                 load->GetChunkDataSize(i)));
    ASSERT_NE(m, nullptr) << labels[i].m_lpszLabelName;
    EXPECT_EQ(m->GetNumJoint(), 7u);
    for (int frame = 0; frame < 40; ++frame) m->Repeat(true, true);
    // The hips stand 10 above the origin in every sample.
    EXPECT_NEAR(m->GetJointMatrix(0)->m_element[3][1], 10.0f, 0.6f) << labels[i].m_lpszLabelName;
  }
  // A motion label given as the skeleton is refused.
  testing::internal::CaptureStderr();
  EXPECT_EQ(MotionEx::Create(reinterpret_cast<JOINTINFO*>(load->GetMotionData(1)), load->GetChunkDataSize(1),
                             load->GetMotionData(2), load->GetChunkDataSize(2)),
            nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no motion"), std::string::npos);
}

}  // namespace

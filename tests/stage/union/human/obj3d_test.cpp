// The motion-packet script over the sample motions (MLOOP 31 frames,
// MONEKEY 8, MTWOKEY 16 on the seven-bone skeleton): blends by speed, play
// once, backwards once, loops, a label code playing to its end first, the
// armed rate change kept out of the packets, and a bad label skipped.
#include <gtest/gtest.h>

#include <memory>

#include "lib/motionsamples.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/human/obj3d.h"
#include "system/disc_fixture.h"
#include "system/motionex.h"

namespace {

// Drives the packet script of Obj3d one call at a time on a real chunk read from a fixture disc. A
// test fills a small packet array, hands its first entry to ChangeMotionPacket with a fresh
// MotionWork, then calls Step and watches the step code, the packet pointer and the main motion's
// data and frame. A packet's label field holds either a motion's position in the chunk or an
// O3D_CODE, and m_wStep carries both kinds too. The constants below are positions in the label
// list of SetUp, where 0 is the skeleton.
constexpr unsigned int kLoop = 1, kOneKey = 2, kTwoKey = 3;
constexpr unsigned int Code(O3D_CODE c) { return static_cast<unsigned int>(c); }

class Obj3dScriptTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    // The frame cache is static, so it is emptied here and in TearDown to keep one test's frame
    // data from reaching the next.
    Motion::ClearFrameDataCache();
    InsertDiscWithArchive({{tools::kMotionSampleChunkName, tools::MotionSampleChunkFile()}});
    // The order fixes the label numbers used by the tests, and the count passed below must match
    // this list.
    static const CHUNKLABEL labels[] = {
        {tools::kMotionSampleSkeleton, CT_JIF}, {tools::kMotionSampleLoop, CT_MOT},
        {tools::kMotionSampleOneKey, CT_MOT},   {tools::kMotionSampleTwoKey, CT_MOT}};
    m_load.reset(new ChunkLoad());
    m_load->SetChunkLoadInfo(tools::kMotionSampleChunkName, 4, labels);
    ASSERT_GE(DriveUntil([&] { return m_load->LoadChunkData(); }), 0);
    // Both motions start on kOneKey, so a change to another motion shows in the data pointer and a
    // skipped change leaves it as it was.
    m_main.reset(Make(kOneKey));
    m_blend.reset(Make(kOneKey));
    ASSERT_TRUE(m_main && m_blend);
  }
  void TearDown() override {
    // The motions point into the loader's chunk data, so they go before the loader.
    m_main.reset();
    m_blend.reset();
    m_load.reset();
    Motion::ClearFrameDataCache();
    DiscFixture::TearDown();
  }
  MotionEx* Make(unsigned int label) {
    return MotionEx::Create(m_load->GetJointInfo(0), m_load->GetChunkDataSize(0), m_load->GetMotionData(label),
                            m_load->GetChunkDataSize(label));
  }
  bool Step(MotionWork& w) { return m_obj.ExecuteMotion(m_load.get(), m_main.get(), m_blend.get(), w, true); }
  // Calls until the step returns true; the number of calls, or -1.
  int CallsUntilTrue(MotionWork& w, int max = 200) {
    for (int i = 1; i <= max; ++i) {
      if (Step(w)) return i;
    }
    return -1;
  }

  std::unique_ptr<ChunkLoad> m_load;
  std::unique_ptr<MotionEx> m_main, m_blend;
  Obj3d m_obj;
};

TEST_F(Obj3dScriptTest, BlendSpeedSetsTheCallsOfAChange) {
  const struct {
    float speed;
    int calls;
  } cases[] = {{1.0f, 1}, {0.5f, 2}, {0.25f, 4}, {0.3f, 4}, {2.0f, 1}};
  for (const auto& c : cases) {
    MotionPacket mp[2];
    Obj3d::SetMotionPacket(&mp[0], kLoop, 0.0f, 1.0f, c.speed);
    Obj3d::SetMotionPacket(&mp[1], Code(O3D_REPEAT_MOTION), 0, 0, 0);
    MotionWork w;
    EXPECT_TRUE(Step(w)) << "a new work is stopped";
    Obj3d::ChangeMotionPacket(w, &mp[0]);
    for (int i = 1; i <= c.calls; ++i) {
      EXPECT_FALSE(Step(w));
      // The main motion already has the new data on the first call, not only when the blend is
      // over.
      EXPECT_EQ(m_main->GetMotionData(), m_load->GetMotionData(kLoop));
      EXPECT_EQ(w.m_wStep, i < c.calls ? Code(O3D_BLEND_MOTION) : Code(O3D_REPEAT_MOTION)) << c.speed << " call " << i;
    }
    EXPECT_EQ(w.m_pMP, &mp[1]);
  }
}

TEST_F(Obj3dScriptTest, OnceBackwardsAndLoopEndAsTheirCodesSay) {
  const struct {
    O3D_CODE code;
    float start;
    int trueAfter;  // calls after the change until the first true
    bool stopsAfter;
  } cases[] = {
      // Frames 0..30 at two a call: the 15th play reaches 30, the 16th
      // passes the end; the loop wraps when the 15th passes its last index.
      {O3D_PLAY_MOTION, 0.0f, 16, true},
      {O3D_REVERSE_MOTION, 30.0f, 16, true},
      {O3D_REPEAT_MOTION, 0.0f, 15, false},
  };
  for (const auto& c : cases) {
    MotionPacket mp[2];
    Obj3d::SetMotionPacket(&mp[0], kLoop, c.start, 1.0f, 1.0f);
    Obj3d::SetMotionPacket(&mp[1], Code(c.code), 0, 0, 0);
    MotionWork w;
    Obj3d::ChangeMotionPacket(w, &mp[0]);
    EXPECT_FALSE(Step(w));  // the change and its one-call blend
    EXPECT_EQ(CallsUntilTrue(w), c.trueAfter) << c.code;
    if (c.stopsAfter) {
      EXPECT_EQ(w.m_wStep, Code(O3D_STOP_MOTION));
      const float frame = m_main->GetFrameCtr();
      EXPECT_TRUE(Step(w));
      EXPECT_EQ(m_main->GetFrameCtr(), frame) << "stopped: nothing moves";
    } else {
      EXPECT_EQ(w.m_wStep, Code(O3D_REPEAT_MOTION));
      // Fifteen calls of two frames cover the 30 frames from first to last index, so each round
      // takes the same count.
      EXPECT_EQ(CallsUntilTrue(w), 15) << "the loop wraps again";
    }
  }
}

TEST_F(Obj3dScriptTest, ALabelCodePlaysToTheEndThenBlendsOn) {
  MotionPacket mp[3];
  Obj3d::SetMotionPacket(&mp[0], kLoop, 0.0f, 1.0f, 1.0f);
  Obj3d::SetMotionPacket(&mp[1], kTwoKey, 2.0f, 1.0f, 0.5f);
  Obj3d::SetMotionPacket(&mp[2], Code(O3D_PLAY_MOTION), 0, 0, 0);
  MotionWork w;
  Obj3d::ChangeMotionPacket(w, &mp[0]);
  EXPECT_FALSE(Step(w));
  // While the first motion plays, the step holds the next motion's label itself instead of a code.
  EXPECT_EQ(w.m_wStep, kTwoKey);
  int calls = 0;
  // The limit of 100 ends the loop if the change never comes.
  while (m_main->GetMotionData() == m_load->GetMotionData(kLoop) && calls < 100) {
    EXPECT_FALSE(Step(w));
    ++calls;
  }
  EXPECT_EQ(calls, 17) << "16 plays past the end, then the change";
  EXPECT_EQ(w.m_wStep, Code(O3D_BLEND_MOTION));
  EXPECT_EQ(m_main->GetFrameCtr(), 2.0f);
  // The changing call was the first half of the blend at speed 0.5; this second one completes it
  // and moves on to the play code.
  EXPECT_FALSE(Step(w));
  EXPECT_EQ(w.m_wStep, Code(O3D_PLAY_MOTION));
  EXPECT_EQ(w.m_pMP, &mp[2]);
}

TEST_F(Obj3dScriptTest, AnArmedRateChangeIsNotWrittenBack) {
  MotionPacket mp[2];
  Obj3d::SetMotionPacket(&mp[0], kLoop, 0.0f, 0.5f, 1.0f);
  Obj3d::SetMotionPacket(&mp[1], Code(O3D_REPEAT_MOTION), 0, 0, 0);
  // Set once for both rounds, since the change stays armed after a restart.
  m_obj.m_bChangeFrameRate = 1;
  m_obj.m_fMultipleRate = 2.0f;
  m_obj.m_fChangeStartFrame = 4.0f;
  for (int restart = 0; restart < 2; ++restart) {
    MotionWork w;
    Obj3d::ChangeMotionPacket(w, &mp[0]);
    Step(w);
    // The packet's 0.5 times 2.0 gives 1.0, and frame 4 replaces the packet's 0. Were the product
    // stored in the packet, the second round would give 2.0.
    EXPECT_EQ(m_main->m_fFrameRate, 1.0f) << "restart " << restart;
    EXPECT_EQ(m_main->GetFrameCtr(), 4.0f);
    EXPECT_EQ(mp[0].m_fRate, 0.5f);
    EXPECT_EQ(mp[0].m_fFrameCtr, 0.0f);
  }
}

TEST_F(Obj3dScriptTest, ALabelThatIsNoMotionIsSkippedWithAMessage) {
  for (unsigned int bad : {0u, 9u}) {  // the skeleton's label; past the list
    MotionPacket mp[2];
    Obj3d::SetMotionPacket(&mp[0], bad, 0.0f, 1.0f, 1.0f);
    Obj3d::SetMotionPacket(&mp[1], Code(O3D_PLAY_MOTION), 0, 0, 0);
    MotionWork w;
    Obj3d::ChangeMotionPacket(w, &mp[0]);
    // Capture has to begin before the step that prints, and reading the text ends it, so each
    // round starts its own.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Step(w));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is not a motion of this part"), std::string::npos);
    EXPECT_EQ(m_main->GetMotionData(), m_load->GetMotionData(kOneKey)) << "unchanged";
    // The same call that drops the bad packet moves on to the next one.
    EXPECT_EQ(w.m_wStep, Code(O3D_PLAY_MOTION));
  }
  // Blending clamps its rate and reports the end at 0 or below.
  EXPECT_FALSE(Obj3d::BlendMotion(m_main.get(), m_blend.get(), 0.5f, true, true));
  EXPECT_TRUE(Obj3d::BlendMotion(m_main.get(), m_blend.get(), -3.0f, true, true));
  EXPECT_FALSE(Obj3d::BlendMotion(m_main.get(), m_blend.get(), 7.0f, true, true));
  // Here the rate comes before the frame, the reverse of SetMotionPacket, and the change is
  // immediate, with no packet or blend.
  Obj3d::ChangeMotion(m_main.get(), m_load->GetMotionData(kTwoKey), m_load->GetChunkDataSize(kTwoKey), 0.5f, 3.0f);
  EXPECT_EQ(m_main->GetMotionData(), m_load->GetMotionData(kTwoKey));
  EXPECT_EQ(m_main->GetFrameCtr(), 3.0f);
  EXPECT_EQ(m_main->m_fFrameRate, 0.5f);
}

}  // namespace

// The image-unit movie in a sprite: its load steps, the sprite shown after
// five frames of decoding, the loop by reload, another movie on request,
// names that do not fit, a file that is not there, and a golden picture of
// the sprite.
#include "stage/movie/ipumovieproc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden.h"
#include "lib/ipumovie.h"
#include "platform/movie/ipu.h"
#include "stage/union/ui2d_testutil.h"
#include "system/camera.h"
#include "system/movietextureimage.h"
#include "system/surfaceframe.h"

namespace {

constexpr const char* kMovieA = "\\PIKRA\\MOVIE\\MENU.IPU;1";
constexpr const char* kMovieB = "\\PIKRA\\MOVIE\\OTHER.IPU;1";

class IpuMovie : public ui2d::DiscStage {
 protected:
  void SetUp() override {
    ui2d::DiscStage::SetUp();
    MovieTextureImage::Init();
    InsertDisc({{"\\PIKRA\\MOVIE\\MENU.IPU", tools::WriteIpuMovie(64, 64, 3, tools::kIpuFlagAlternateScan)},
                {"\\PIKRA\\MOVIE\\OTHER.IPU", tools::WriteIpuMovie(32, 32, 2, tools::kIpuFlagTableOne)}});
  }
  // One frame: the file layer's idle step, the walk, the movie step.
  static void Frame() {
    CdvdFile::Drive();
    ui2d::ProcessRoot::Walk();
    MovieTextureImage::ExecMovie();
  }
  // Frames until the process reaches `step`; the frames taken, or -1.
  static int Until(IpuMovieProc* p, IpuMovieProc::IPUMOVIELDSTEP step, int max = 2000) {
    for (int i = 0; i < max; ++i) {
      if (p->GetStep() == step) return i;
      Frame();
    }
    return -1;
  }
};

TEST_F(IpuMovie, LoadsShowsLoopsAndSwitches) {
  IpuMovieProc* p = IpuMovieProc::Create(Process::GetRootProcess(), kMovieA, 64, 64);
  ASSERT_NE(p, nullptr);
  ASSERT_GE(Until(p, IpuMovieProc::IML_ENABLE), 0);
  EXPECT_FALSE(p->IsLoadMovie());
  EXPECT_FALSE(p->GetSurfaceFrame()->IsEnabled());
  // Shown on the sixth frame in the step: five frames to decode first.
  for (int i = 0; i < 5; ++i) {
    Frame();
    EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_ENABLE) << i;
  }
  Frame();
  EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_PLAYIDLE);
  EXPECT_TRUE(p->IsLoadMovie());
  EXPECT_TRUE(p->GetSurfaceFrame()->IsEnabled());
  EXPECT_EQ(p->GetMovieTextureImage()->GetMBX(), 4);

  // Three pictures at half a picture a frame: the end comes, the same file
  // loads again, and the sprite stays shown meanwhile.
  ASSERT_GE(Until(p, IpuMovieProc::IML_RESET, 20), 1);
  EXPECT_FALSE(p->IsLoadMovie());
  EXPECT_TRUE(p->GetSurfaceFrame()->IsEnabled());
  EXPECT_EQ(std::string(p->GetFileName()), kMovieA);
  ASSERT_GE(Until(p, IpuMovieProc::IML_PLAYIDLE), 1);
  EXPECT_EQ(platform::TheIpu().FaultCount(), 0u) << platform::TheIpu().LastFault();

  // Another movie during play: one frame in the reset step, then its load.
  EXPECT_TRUE(p->ResetMovieFile(kMovieB));
  EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_RESET);
  Frame();
  EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_OPEN);
  ASSERT_GE(Until(p, IpuMovieProc::IML_PLAYIDLE), 1);
  EXPECT_EQ(p->GetMovieTextureImage()->GetMBX(), 2);

  // A name of 260 characters does not fit its 260-byte field with its end.
  const std::string longName(260, 'A');
  EXPECT_FALSE(p->ResetMovieFile(longName.c_str()));
  EXPECT_EQ(std::string(p->GetFileName()), kMovieB);
  EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_PLAYIDLE);
  EXPECT_EQ(IpuMovieProc::Create(Process::GetRootProcess(), longName.c_str(), 64, 64), nullptr);
  EXPECT_EQ(IpuMovieProc::Create(Process::GetRootProcess(), nullptr, 64, 64), nullptr);
  const std::string longest(259, 'A');
  IpuMovieProc* q = IpuMovieProc::Create(Process::GetRootProcess(), longest.c_str(), 64, 64);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(std::string(q->GetFileName()), longest);

  // Destroyed right after a reset: its file was closed once, by the reset.
  EXPECT_TRUE(p->ResetMovieFile(kMovieA));
  p->DestroyProcess();
  q->DestroyProcess();
  Frame();
}

TEST_F(IpuMovie, AMissingFileIsGivenUpWithoutShowing) {
  IpuMovieProc* p = IpuMovieProc::Create(Process::GetRootProcess(), "\\PIKRA\\MOVIE\\NONE.IPU;1", 64, 64);
  for (int i = 0; i < 400; ++i) Frame();
  EXPECT_EQ(p->GetStep(), IpuMovieProc::IML_OPENIDLE);
  EXPECT_FALSE(p->GetSurfaceFrame()->IsEnabled());
  EXPECT_FALSE(p->IsLoadMovie());
}

TEST_F(IpuMovie, GoldenSprite) {
  IpuMovieProc* p = IpuMovieProc::Create(Process::GetRootProcess(), kMovieA, 64, 64);
  ASSERT_GE(Until(p, IpuMovieProc::IML_PLAYIDLE), 0);
  p->SetPosition(POINT3D(200, 120, 0));
  EXPECT_TRUE(golden::MatchesPicture(stage.Draw({p->GetCamera()}), "2d/ipu_movie_sprite.png"));
}

}  // namespace

// Movie images: geometry of the buffers, movie data that is refused, the
// pace of decoding, repeat and pause at the end, the decoded picture as the
// chip shows it after the upload, and the texture cache's record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dlbuffer.h"
#include "fades_testutil.h"
#include "movietextureimage.h"
#include "platform/arena.h"
#include "platform/movie/ipu.h"
#include "platform/movie/testsource.h"
#include "lib/ipumovie.h"

namespace {

using namespace fadetest;

// Movie data copied into the engine heap (16-byte aligned), freed at the end.
class MovieData {
 public:
  explicit MovieData(const std::vector<uint8_t>& bytes)
      : m_size(static_cast<uint32_t>(bytes.size())) {
    m_p = static_cast<uint8_t*>(HeapObject::operator new[]((bytes.size() + 15) & ~std::size_t{15}));
    std::memcpy(m_p, bytes.data(), bytes.size());
  }
  ~MovieData() { HeapObject::operator delete[](m_p); }
  MovieData(const MovieData&) = delete;
  MovieData& operator=(const MovieData&) = delete;
  uint8_t* data() const { return m_p; }
  uint32_t size() const { return m_size; }

 private:
  uint8_t* m_p;
  uint32_t m_size;
};

// A decoded pixel within lossy coding's reach of the generated one: far
// closer than the pictures' hues are to each other.
::testing::AssertionResult Near(const platform::Rgba8& got, const platform::Rgba8& want) {
  for (int c = 0; c < 3; ++c) {
    const int g = (&got.r)[c], w = (&want.r)[c];
    if (std::abs(g - w) > 40) {
      return ::testing::AssertionFailure() << "channel " << c << ": " << g << " for " << w;
    }
  }
  return ::testing::AssertionSuccess();
}

// The pixel of the decoded RGB32 buffer, by picture coordinates.
platform::Rgba8 Decoded(const MovieTextureImage* m, int x, int y) {
  const int mb = (y / 16) * m->GetMBX() + x / 16;
  const uint8_t* p = m->GetRgb32() + mb * 1024 + ((y % 16) * 16 + x % 16) * 4;
  return {p[0], p[1], p[2], p[3]};
}

class MovieTexture : public ::testing::Test {
 protected:
  MovieTexture() : m_screen(SM_640x224_RGB32_Z24) { MovieTextureImage::Init(); }
  Screen m_screen;
};

TEST_F(MovieTexture, BuffersAreSizedByMacroblocks) {
  MovieTextureImage* m = MovieTextureImage::Create(128, 128, false);
  EXPECT_EQ(m->GetMaxMBX(), 8);
  EXPECT_EQ(m->GetMaxMBY(), 8);
  EXPECT_EQ(m->GetMovieDLBuffer()->GetWordSize(), 17424u) << "(64 x 1056 + 2112) / 4";
  EXPECT_EQ(m->GetMovieDLBuffer()->GetNumBuffer(), 2);
  EXPECT_EQ(m->GetMovieTextureImage(), m);
  EXPECT_EQ(m->GetTextureImage(), nullptr);
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::STOP);
  // Sizes are rounded up to whole macroblocks.
  MovieTextureImage* odd = MovieTextureImage::Create(40, 17, false);
  EXPECT_EQ(odd->GetMaxMBX(), 3);
  EXPECT_EQ(odd->GetMaxMBY(), 2);
  EXPECT_TRUE(MovieTextureImage::Destroy(odd));
  EXPECT_TRUE(MovieTextureImage::Destroy(m));
}

TEST_F(MovieTexture, MovieDataThatDoesNotFitIsRefused) {
  MovieTextureImage* m = MovieTextureImage::Create(64, 64, false);
  MovieData good(tools::WriteIpuMovie(64, 32, 2, 0));
  EXPECT_TRUE(m->SetMovie(good.data(), good.size()));
  EXPECT_EQ(m->GetMBX(), 4);
  EXPECT_EQ(m->GetMBY(), 2);
  EXPECT_EQ(m->GetFrameNum(), 2u);
  EXPECT_EQ(m->GetGSHeapInfo().m_gsMipInfo[0].m_nHeight, 32);

  struct Case {
    const char* what;
    uint16_t w, h;
    uint32_t n;
  };
  const Case cases[] = {{"wider than the image", 80, 16, 1},
                        {"taller than the image", 16, 80, 1},
                        {"not whole macroblocks", 24, 16, 1},
                        {"no width", 0, 16, 1},
                        {"no pictures", 16, 16, 0}};
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = tools::WriteIpuMovie(16, 16, 1, 0);
    std::memcpy(&bytes[8], &c.w, 2);
    std::memcpy(&bytes[10], &c.h, 2);
    std::memcpy(&bytes[12], &c.n, 4);
    MovieData d(bytes);
    EXPECT_FALSE(m->SetMovie(d.data(), d.size())) << c.what;
  }
  EXPECT_FALSE(m->SetMovie(good.data(), 15)) << "shorter than the header";
  EXPECT_FALSE(m->SetMovie(good.data() + 8, good.size() - 8)) << "misaligned";
  std::vector<uint8_t> outside = tools::WriteIpuMovie(16, 16, 1, 0);
  EXPECT_FALSE(m->SetMovie(outside.data(), static_cast<uint32_t>(outside.size())))
      << "not in the engine arena";
  EXPECT_FALSE(m->SetMovie(nullptr, 64));
  // A refused movie leaves none attached: playing does nothing.
  m->PlayMovie(false);
  const uint64_t before = platform::TheIpu().PicturesDecoded();
  for (int i = 0; i < 4; ++i) m->UpdateMovie();
  EXPECT_EQ(platform::TheIpu().PicturesDecoded(), before);
  EXPECT_TRUE(MovieTextureImage::Destroy(m));
}

TEST_F(MovieTexture, PaceRepeatAndPause) {
  MovieTextureImage* m = MovieTextureImage::Create(32, 32, false);
  MovieData d(tools::WriteIpuMovie(32, 32, 3, 0));
  ASSERT_TRUE(m->SetMovie(d.data(), d.size()));
  platform::Ipu& ipu = platform::TheIpu();

  // Rate 0.5: a picture every second step.
  m->PlayMovie(false);
  std::vector<uint32_t> frames;
  for (int i = 0; i < 5; ++i) {
    m->UpdateMovie();
    frames.push_back(m->GetFrame());
  }
  EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 1, 2, 2}));
  EXPECT_TRUE(Near(Decoded(m, 20, 5), platform::TestPicturePixel(1, 32, 32, 20, 5)));
  // The third picture ends the movie: it wraps to 0 and pauses.
  m->UpdateMovie();
  EXPECT_EQ(m->GetFrame(), 0u);
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::PAUSE);
  const uint64_t decoded = ipu.PicturesDecoded();
  m->UpdateMovie();
  EXPECT_EQ(ipu.PicturesDecoded(), decoded) << "paused";
  for (int x : {0, 17, 31}) {
    const platform::Rgba8 want = platform::TestPicturePixel(2, 32, 32, x, 9);
    const platform::Rgba8 got = Decoded(m, x, 9);
    EXPECT_TRUE(Near(got, want)) << x;
    EXPECT_EQ(got.a, 0x80);
  }

  // Rate 2: two pictures per step; a repeating movie wraps and rebuilds
  // its feed (the stream starts again at its first picture).
  m->SetFrameRate(2.0f);
  m->PlayMovie(true);
  m->UpdateMovie();
  EXPECT_EQ(m->GetFrame(), 2u);
  EXPECT_EQ(ipu.PicturesDecoded(), decoded + 2);
  m->UpdateMovie();
  EXPECT_EQ(m->GetFrame(), 1u) << "pictures 2 and 0";
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::PLAY);
  EXPECT_TRUE(Near(Decoded(m, 3, 3), platform::TestPicturePixel(0, 32, 32, 3, 3)));
  EXPECT_EQ(ipu.FaultCount(), 0u) << ipu.LastFault();

  // Pause and stop.
  m->PauseMovie();
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::PAUSE);
  m->StopMovie();
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::STOP);
  EXPECT_EQ(m->GetFrame(), 0u);
  m->PauseMovie();
  EXPECT_EQ(m->GetStatus(), MovieTextureImage::STOP) << "only a playing movie pauses";
  // A rate that is no number does not spin.
  m->SetFrameRate(std::numeric_limits<float>::infinity());
  m->PlayMovie(true);
  m->UpdateMovie();
  EXPECT_EQ(m->GetFrame(), 0u) << "60 pictures of 3: back at the start";
  EXPECT_TRUE(MovieTextureImage::Destroy(m));
}

// The decoded picture uploaded macroblock by macroblock and drawn: the chip
// shows the generated picture's pixels. ExecMovie advances every movie image.
TEST_F(MovieTexture, UploadShowsThePicture) {
  MovieTextureImage* m = MovieTextureImage::Create(64, 48, false);
  MovieData d(tools::WriteIpuMovie(64, 48, 4, tools::kIpuFlagAlternateScan | tools::kIpuFlagTableOne));
  ASSERT_TRUE(m->SetMovie(d.data(), d.size()));
  m->SetFrameRate(1.0f);
  m->PlayMovie(true);
  MovieTextureImage::ExecMovie();
  MovieTextureImage::ExecMovie();  // picture 1
  m_screen.Frame([&] {
    EXPECT_EQ(m->FillDisplayList(nullptr, 0), nullptr);
    const uint32_t used = GetDL()->GetUsedBytes();
    EXPECT_EQ(m->FillDisplayList(nullptr, 0), nullptr);
    EXPECT_EQ(GetDL()->GetUsedBytes(), used) << "a resident image uploads once per picture";
    DrawImage(m, 100, 50);
  });
  gs::Picture pic = m_screen.Drawn();
  for (int x : {0, 8, 15, 16, 23, 40, 63}) {
    for (int y : {0, 8, 15, 16, 31, 47}) {
      // The upload is exact: the chip shows the decoded pixels.
      const platform::Rgba8 t = Decoded(m, x, y);
      EXPECT_EQ(At(pic, 100 + x, 50 + y), (Rgb{t.r, t.g, t.b})) << x << "," << y;
      // The one-line grey stripe at 31 loses its colour to the chroma its
      // 2 x 2 pixels share.
      if (y != 31) {
        EXPECT_TRUE(Near(t, platform::TestPicturePixel(1, 64, 48, x, y))) << x << "," << y;
      }
    }
  }
  MovieTextureImage::ExecMovie();
  const uint32_t before = GetDL()->GetUsedBytes();
  m->FillDisplayList(nullptr, 0);
  EXPECT_GT(GetDL()->GetUsedBytes(), before) << "a new picture uploads again";
  EXPECT_TRUE(MovieTextureImage::Destroy(m));
}

// A cached movie image overwrites its cache page at every draw; the
// cache's record says so, so a texture that was there uploads again.
TEST_F(MovieTexture, CachedUploadIsRecordedInTheCache) {
  TEXTUREIMAGEHEADER* header = MakeImage(64, 32);
  TextureImage* tex = TextureImage::Create(header, true, -1);
  MovieTextureImage* m = MovieTextureImage::Create(64, 64, true);
  ASSERT_TRUE(m->IsTMem());
  EXPECT_EQ(m->GetTexAddress(), tex->GetTexAddress()) << "both at cache page 0";
  MovieData d(tools::WriteIpuMovie(64, 64, 1, 0));
  ASSERT_TRUE(m->SetMovie(d.data(), d.size()));
  m->PlayMovie(true);
  m->SetFrameRate(1.0f);
  m->UpdateMovie();
  m_screen.Frame([&] {
    tex->FillDisplayList(nullptr, 0);
    m->FillDisplayList(nullptr, 0);
    DrawImage(m, 0, 0);
    const uint32_t before = GetDL()->GetUsedBytes();
    tex->FillDisplayList(nullptr, 0);
    EXPECT_GT(GetDL()->GetUsedBytes(), before) << "the texture uploads again";
    DrawImage(tex, 100, 0);
  });
  gs::Picture pic = m_screen.Drawn();
  EXPECT_EQ(At(pic, 110, 20), Texel(10, 20));
  const platform::Rgba8 t = Decoded(m, 40, 40);
  EXPECT_EQ(At(pic, 40, 40), (Rgb{t.r, t.g, t.b}));
  EXPECT_TRUE(Near(t, platform::TestPicturePixel(0, 64, 64, 40, 40)));
  EXPECT_TRUE(MovieTextureImage::Destroy(m));
  EXPECT_TRUE(TextureImage::Destroy(tex));
  FreeImage(header);
}

}  // namespace

// The MPEG-2 video decoder behind the platform interface, on streams our
// encoder and stream writer make: a whole movie through the demultiplexer,
// pictures against their generated source, and the streams it must refuse.
#include "platform/movie/mpegvideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/mpegencoder.h"
#include "lib/sampledisc.h"
#include "platform/movie/mpegdemux.h"
#include "platform/movie/testsource.h"
#include "stage/sysmovie/readbuf.h"

namespace {

tools::PssInput Encode(int w, int h, int count, int first = 0) {
  tools::PssInput in;
  std::string error;
  EXPECT_TRUE(tools::EncodeMovie(w, h, count, first, 0, &in, &error)) << error;
  return in;
}

double Distance(const platform::DecodedPicture& p, uint32_t picture) {
  return platform::TestPictureDistance(p, picture);
}

int TakeVideo(const platform::MpegCbData& p, void* user) {
  const sysmovie::SourceAreas s = sysmovie::PacketSource(p, 0);
  auto* d = static_cast<platform::MpegVideoDecoder*>(user);
  return d->Feed(s.p0, static_cast<std::size_t>(s.n0)) && d->Feed(s.p1, static_cast<std::size_t>(s.n1)) ? 1 : 0;
}

TEST(MpegVideo, MovieThroughDemuxAndDecoder) {
  tools::PssInput in;
  std::string error;
  ASSERT_TRUE(tools::EncodeMovie(96, 64, 14, 0, 24576, &in, &error)) << error;
  EXPECT_EQ(in.pictureStarts.size(), 14u);
  const std::vector<uint8_t> file = tools::WritePss(in);

  platform::MpegVideoDecoder decoder;
  platform::MpegDemux demux;
  ASSERT_TRUE(demux.AddCallback(platform::kMpegStreamVideo, 0, &TakeVideo, &decoder));
  // Through a ring that wraps: 8 KB, read 4 KB at a time.
  std::vector<uint8_t> ring(8192);
  std::size_t read = 0;
  int put = 0, count = 0;
  std::vector<platform::DecodedPicture> pictures;
  while (read < file.size() || count > 0) {
    const int n = static_cast<int>(std::min<std::size_t>({4096, ring.size() - static_cast<std::size_t>(count), file.size() - read}));
    for (int i = 0; i < n; ++i) ring[static_cast<std::size_t>((put + i) % 8192)] = file[read + static_cast<std::size_t>(i)];
    put = (put + n) % 8192;
    count += n;
    read += static_cast<std::size_t>(n);
    count -= demux.DemuxPssRing(ring.data() + (put - count + 8192) % 8192, count, ring.data(), 8192);
    ASSERT_NE(demux.LastStop(), platform::DemuxStop::kMalformed) << demux.LastError();
    platform::DecodedPicture p;
    while (decoder.Receive(&p)) pictures.push_back(p);
    if (n == 0 && demux.LastStop() == platform::DemuxStop::kNeedMore) break;
  }
  ASSERT_TRUE(decoder.Finish());
  platform::DecodedPicture p;
  while (decoder.Receive(&p)) pictures.push_back(p);
  EXPECT_FALSE(decoder.Failed()) << decoder.Error();
  ASSERT_EQ(pictures.size(), 14u);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pictures[i].width, 96);
    EXPECT_EQ(pictures[i].height, 64);
    EXPECT_LT(Distance(pictures[i], static_cast<uint32_t>(i)), 6.0);
    // A neighbouring picture is much further off: the order is right.
    if (i > 0) {
      EXPECT_GT(Distance(pictures[i], static_cast<uint32_t>(i - 1)), Distance(pictures[i], static_cast<uint32_t>(i)));
    }
  }
}

int TakePcm(const platform::MpegCbData& p, void* user) {
  const sysmovie::SourceAreas s = sysmovie::PacketSource(p, platform::kPcmSubHeaderBytes);
  auto* pcm = static_cast<std::vector<uint8_t>*>(user);
  pcm->insert(pcm->end(), s.p0, s.p0 + s.n0);
  pcm->insert(pcm->end(), s.p1, s.p1 + s.n1);
  return 1;
}

TEST(MpegVideo, SampleDiscMoviesDecode) {
  const std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
  struct Want {
    const char* path;
    std::size_t pictures;
    uint32_t first;
  } wants[] = {{"\\PIKRA\\MOVIE\\DOLBY.PSS", 12, 0}, {"\\PIKRA\\MOVIE\\OPENING.PSS", 24, 100}};
  for (const Want& w : wants) {
    SCOPED_TRACE(w.path);
    const auto it = std::find_if(files.begin(), files.end(), [&](const tools::DiscFile& f) { return f.path == w.path; });
    ASSERT_NE(it, files.end());
    std::vector<uint8_t> file = it->data;
    platform::MpegVideoDecoder decoder;
    std::vector<uint8_t> pcm;
    platform::MpegDemux demux;
    ASSERT_TRUE(demux.AddCallback(platform::kMpegStreamVideo, 0, &TakeVideo, &decoder));
    ASSERT_TRUE(demux.AddCallback(platform::kMpegStreamPcm, 0, &TakePcm, &pcm));
    const int n = static_cast<int>(file.size());
    EXPECT_EQ(demux.DemuxPssRing(file.data(), n, file.data(), n), n);
    ASSERT_TRUE(decoder.Finish());
    std::vector<platform::DecodedPicture> pictures;
    platform::DecodedPicture p;
    while (decoder.Receive(&p)) pictures.push_back(p);
    ASSERT_EQ(pictures.size(), w.pictures);
    EXPECT_EQ(pictures.front().width, 640);
    EXPECT_EQ(pictures.front().height, 448);
    EXPECT_LT(Distance(pictures.front(), w.first), 6.0);
    EXPECT_LT(Distance(pictures.back(), w.first + static_cast<uint32_t>(w.pictures) - 1), 6.0);
    // The sound: its 40-byte header, then more than the sound processor's
    // 24,576-byte buffer, so the display can start.
    ASSERT_GE(pcm.size(), 40u + 24576u);
    EXPECT_EQ(std::string(pcm.begin(), pcm.begin() + 4), "SShd");
    EXPECT_EQ(std::string(pcm.begin() + 32, pcm.begin() + 36), "SSbd");
  }
}

// A whole stream fed at once is decoded as its pictures are taken, not
// ahead (ten pictures decoded at once would be ten buffers held), and
// comes out whole and in order.
TEST(MpegVideo, FedPicturesAreDecodedAsTheyAreTaken) {
  const tools::PssInput in = Encode(64, 48, 10);
  platform::MpegVideoDecoder d;
  ASSERT_TRUE(d.Feed(in.video.data(), in.video.size()));
  ASSERT_TRUE(d.Finish());
  EXPECT_EQ(d.PicturesDecoded(), 0);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    platform::DecodedPicture p;
    ASSERT_TRUE(d.Receive(&p)) << d.Error();
    EXPECT_LE(d.PicturesDecoded(), i + 2);
    EXPECT_EQ(p.width, 64);
    EXPECT_LT(Distance(p, static_cast<uint32_t>(i)), 6.0);
  }
  platform::DecodedPicture p;
  EXPECT_FALSE(d.Receive(&p));
  EXPECT_FALSE(d.Failed()) << d.Error();
  EXPECT_FALSE(d.Feed(in.video.data(), 4));  // finished
}

TEST(MpegVideo, RefusedStreams) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    // Handed out before the fault shows (the library gives a stream's
    // last picture only with the next one, here the faulty one).
    int goodPictures;
  };
  tools::PssInput a = Encode(64, 48, 2);
  tools::PssInput b = Encode(32, 32, 2);
  // No end code between the two. Cut by erase, not a shrinking resize:
  // GCC 12 under link-time optimisation takes resize's growing path for
  // reachable and warns of an overflow (-Wstringop-overflow) it cannot have.
  a.video.erase(a.video.end() - 4, a.video.end());
  std::vector<uint8_t> change = a.video;
  change.insert(change.end(), b.video.begin(), b.video.end());
  const Case cases[] = {
      {"size change", change, 1},
      {"too large", Encode(736, 576, 1).video, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MpegVideoDecoder d;
    d.Feed(c.stream.data(), c.stream.size());
    d.Finish();
    platform::DecodedPicture p;
    int n = 0;
    while (d.Receive(&p)) ++n;
    EXPECT_EQ(n, c.goodPictures);
    EXPECT_TRUE(d.Failed());
    EXPECT_FALSE(d.Error().empty());
    EXPECT_FALSE(d.Feed(c.stream.data(), 4));  // stays failed
  }
  // Garbage decodes to nothing and never to a picture of some size.
  std::vector<uint8_t> garbage(5000);
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  platform::MpegVideoDecoder d;
  d.Feed(garbage.data(), garbage.size());
  d.Finish();
  platform::DecodedPicture p;
  EXPECT_FALSE(d.Receive(&p));
}

TEST(MpegVideo, YuvToRgbaCorners) {
  struct Case {
    int y, u, v;
    uint8_t r, g, b;
  } cases[] = {{16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255}, {0, 0, 0, 0, 135, 0}, {255, 255, 255, 255, 125, 255}};
  for (const Case& c : cases) {
    uint8_t px[4];
    platform::YuvToRgba(c.y, c.u, c.v, px);
    EXPECT_EQ(px[0], c.r);
    EXPECT_EQ(px[1], c.g);
    EXPECT_EQ(px[2], c.b);
    EXPECT_EQ(px[3], 0xFF);
  }
}

// A picture is shown only when its planes hold exactly its size: an odd
// size rounds the half planes up, and planes a byte short or long, or a
// size of nothing, give no rows at all.
TEST(MpegVideo, PlanesMustHoldThePicture) {
  struct Case {
    int width, height;
    std::size_t bytes;
    bool holds;
  } cases[] = {{4, 2, 8 + 2 * 2, true},   {3, 3, 9 + 2 * 4, true},  {3, 3, 9 + 2 * 4 - 1, false},
               {3, 3, 9 + 2 * 4 + 1, false}, {0, 2, 0, false},        {2, -1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    platform::DecodedPicture p;
    p.width = c.width;
    p.height = c.height;
    p.yuv.assign(c.bytes, 128);
    EXPECT_EQ(p.HoldsPlanes(), c.holds);
    const std::vector<uint8_t> rgba = p.Rgba();
    EXPECT_EQ(rgba.size(), c.holds ? static_cast<std::size_t>(c.width * c.height * 4) : 0u);
  }
}

}  // namespace

// The intra decode against FFmpeg's own decoder of image-unit pictures: on
// every coding choice our encoder makes (both scans, both tables, both
// scales, escapes, DCT type bits, DC precisions), each pixel the image unit
// gives is within 2 per channel of FFmpeg's picture, converted the same way.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/ipumovie.h"
#include "platform/movie/mpegintra.h"
#include "platform/movie/mpegvideo.h"
#include "platform/movie/testsource.h"

namespace {

// FFmpeg's picture as RGBA macroblocks in raster order, like the unit's.
bool FfmpegDecode(const std::vector<uint8_t>& coded, int w, int h, std::vector<uint8_t>* out) {
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_IPU);
  if (codec == nullptr) return false;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = w;
  c->height = h;
  // With several threads FFmpeg may hold a frame back and ask for more packets; one thread gives
  // the frame for the one packet sent.
  c->thread_count = 1;
  c->flags |= AV_CODEC_FLAG_BITEXACT;
  bool ok = avcodec_open2(c, codec, nullptr) == 0;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  if (ok) {
    // av_new_packet adds the zeroed padding that FFmpeg's bit readers may read past the end, which
    // coded does not have.
    ok = av_new_packet(pkt, static_cast<int>(coded.size())) == 0;
    if (ok) std::memcpy(pkt->data, coded.data(), coded.size());
  }
  // Another pixel format counts as failure, since the loop below reads three planes with chroma
  // halved both ways.
  ok = ok && avcodec_send_packet(c, pkt) == 0 && avcodec_receive_frame(c, f) == 0 && f->format == AV_PIX_FMT_YUV420P;
  if (ok) {
    out->assign(static_cast<std::size_t>(w) * h * 4, 0);
    const int mbx = w / 16;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Macroblocks of 16 * 16 * 4 = 1024 bytes follow one another, so w and h must be multiples
        // of 16. With w = 64, pixel (20, 17) is in macroblock 1 * 4 + 1 = 5, at byte 5 * 1024 + (1
        // * 16 + 4) * 4 = 5200.
        uint8_t* o = out->data() + ((y / 16) * mbx + x / 16) * 1024 + ((y % 16) * 16 + x % 16) * 4;
        platform::YuvToRgba(f->data[0][y * f->linesize[0] + x], f->data[1][(y / 2) * f->linesize[1] + x / 2],
                            f->data[2][(y / 2) * f->linesize[2] + x / 2], o);
      }
    }
  }
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&c);
  return ok;
}

TEST(IpuOracle, IdecMatchesFfmpegWithinTwo) {
  struct Case {
    const char* name;
    uint8_t flags;
    int quant;
    uint32_t picture;
  } cases[] = {
      {"zigzag, table zero, escapes", 0, 1, 0},
      {"alternate scan", tools::kIpuFlagAlternateScan, 2, 1},
      {"table one", tools::kIpuFlagTableOne, 2, 2},
      {"non-linear scale", tools::kIpuFlagNonLinear, 4, 3},
      {"DCT type bits, DC precision 1", tools::kIpuFlagDtd | 1, 3, 4},
      {"everything, DC precision 2", 0x76, 1, 5},
      {"coarse, DC precision 3", 3, 20, 6},
  };
  const int w = 64, h = 48;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const platform::Rgba8 p = platform::TestPicturePixel(c.picture, w, h, x, y);
        std::memcpy(&rgba[(static_cast<std::size_t>(y) * w + x) * 4], &p, 4);
      }
    }
    const std::vector<uint8_t> coded = tools::EncodeIpuPicture(rgba.data(), w, h, c.flags, c.quant);
    std::vector<uint8_t> want;
    ASSERT_TRUE(FfmpegDecode(coded, w, h, &want));
    // FFmpeg gets the flags byte inside the picture, but our decoder is told the settings, so they
    // are unpacked here from the same byte; its low two bits are the DC precision.
    platform::mpeg::IntraParams p;
    p.dcPrecision = c.flags & 3;
    p.dtd = (c.flags & tools::kIpuFlagDtd) != 0;
    p.alternateScan = (c.flags & tools::kIpuFlagAlternateScan) != 0;
    p.tableOne = (c.flags & tools::kIpuFlagTableOne) != 0;
    p.nonLinear = (c.flags & tools::kIpuFlagNonLinear) != 0;
    // Decoding starts at bit 8, past the flags byte.
    uint64_t bit = 8;
    std::vector<uint8_t> got;
    std::string why;
    ASSERT_TRUE(platform::mpeg::DecodeIntraMacroblocks(coded.data(), coded.size() * 8, &bit, p, 1000, &got, &why))
        << why;
    // The loop indexes want by the size of got, so unequal lengths must stop the test here; 64 by
    // 48 gives 12288 bytes in both.
    ASSERT_EQ(got.size(), want.size());
    int worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (i % 4 == 3) continue;
      worst = std::max(worst, std::abs(got[i] - want[i]));
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace

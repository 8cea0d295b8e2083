#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/ipumovie.h"
#include "lib/mpegencoder.h"
#include "lib/sampledisc.h"
#include "platform/movie/mpegdemux.h"
#include "platform/movie/mpegintra.h"
#include "platform/movie/mpegvideo.h"
#include "platform/movie/testsource.h"
#include "platform/sound/soundprocessor.h"
#include "stage/sysmovie/movieplayback.h"
#include "stage/sysmovie/readbuf.h"

// Movie pictures per second through the demultiplexer and the decoder,
// against the 29.97 a movie plays at: the sample disc's OPENING.PSS
// (24 pictures, 640 x 448) demultiplexed and decoded whole per iteration.
static int TakeVideo(const platform::MpegCbData& p, void* user) {
  const sysmovie::SourceAreas s = sysmovie::PacketSource(p, 0);
  auto* d = static_cast<platform::MpegVideoDecoder*>(user);
  return d->Feed(s.p0, static_cast<std::size_t>(s.n0)) && d->Feed(s.p1, static_cast<std::size_t>(s.n1)) ? 1 : 0;
}

// The sample disc's OPENING.PSS; empty when it is missing.
static std::vector<uint8_t> OpeningPss() {
  const std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
  const auto it = std::find_if(files.begin(), files.end(),
                               [](const tools::DiscFile& f) { return f.path == "\\PIKRA\\MOVIE\\OPENING.PSS"; });
  return it == files.end() ? std::vector<uint8_t>{} : it->data;
}

static void BM_MoviePicturesPerSecond(benchmark::State& state) {
  std::vector<uint8_t> file = OpeningPss();
  if (file.empty()) {
    state.SkipWithError("no OPENING.PSS on the sample disc");
    return;
  }
  const int n = static_cast<int>(file.size());
  int64_t pictures = 0;
  for (auto _ : state) {
    platform::MpegVideoDecoder decoder;
    platform::MpegDemux demux;
    demux.AddCallback(platform::kMpegStreamVideo, 0, &TakeVideo, &decoder);
    demux.DemuxPssRing(file.data(), n, file.data(), n);
    decoder.Finish();
    platform::DecodedPicture p;
    while (decoder.Receive(&p)) ++pictures;
  }
  state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
  state.counters["needed_per_s"] = 29.97;
}
BENCHMARK(BM_MoviePicturesPerSecond)->Unit(benchmark::kMillisecond);

// The whole player (reading, demultiplexing, decoding, the sound feed and
// the display on blanks that pass at once) on OPENING.PSS: pictures shown
// per second of work, against the 29.97 it must keep up with.
namespace {
class BenchHost : public sysmovie::MovieHost {
 public:
  explicit BenchHost(const std::vector<uint8_t>& f) : file_(f) {}
  int Read(uint8_t* dst, int n) override {
    const std::size_t take = std::min(file_.size() - pos_, static_cast<std::size_t>(n));
    std::copy_n(file_.data() + pos_, take, dst);
    pos_ += take;
    return static_cast<int>(take);
  }
  uint32_t HeldButtons() override { return 0; }
  int WaitBlank() override { return static_cast<int>(++blanks_ & 1); }
  void ShowPicture(const platform::DecodedPicture&) override {}

 private:
  const std::vector<uint8_t>& file_;
  std::size_t pos_ = 0;
  uint64_t blanks_ = 0;
};
}  // namespace

static void BM_PlayerPicturesPerSecond(benchmark::State& state) {
  const std::vector<uint8_t> file = OpeningPss();
  if (file.empty()) {
    state.SkipWithError("no OPENING.PSS on the sample disc");
    return;
  }
  int64_t shown = 0;
  for (auto _ : state) {
    BenchHost host(file);
    sysmovie::MovieOptions o;
    o.name = "OPENING.PSS";
    o.fileSize = static_cast<int>(file.size());
    o.onDisc = false;
    shown += sysmovie::PlayMovie(&host, o).shown;
  }
  platform::SoundProcessor::Instance().Reset();
  state.counters["pictures_per_s"] = benchmark::Counter(static_cast<double>(shown), benchmark::Counter::kIsRate);
  state.counters["needed_per_s"] = 29.97;
}
BENCHMARK(BM_PlayerPicturesPerSecond)->Unit(benchmark::kMillisecond);

// The image unit's intra decode: macroblocks per second on a 128 x 128
// picture of the menu movie's kind (alternate scan, table one).
static void BM_IdecMacroblocksPerSecond(benchmark::State& state) {
  std::vector<uint8_t> rgba(128 * 128 * 4);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      const platform::Rgba8 c = platform::TestPicturePixel(3, 128, 128, x, y);
      std::copy_n(&c.r, 4, &rgba[(static_cast<std::size_t>(y) * 128 + static_cast<std::size_t>(x)) * 4]);
    }
  }
  const uint8_t flags = tools::kIpuFlagAlternateScan | tools::kIpuFlagTableOne;
  const std::vector<uint8_t> coded = tools::EncodeIpuPicture(rgba.data(), 128, 128, flags, 2);
  platform::mpeg::IntraParams p;
  p.alternateScan = p.tableOne = true;
  int64_t mbs = 0;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    uint64_t bit = 8;
    std::string why;
    if (!platform::mpeg::DecodeIntraMacroblocks(coded.data(), coded.size() * 8, &bit, p, 64, &out, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    mbs += static_cast<int64_t>(out.size() / 1024);
  }
  state.counters["macroblocks_per_s"] = benchmark::Counter(static_cast<double>(mbs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdecMacroblocksPerSecond)->Unit(benchmark::kMicrosecond);

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/mpegencoder.h"
#include "lib/sampledisc.h"
#include "platform/movie/mpegdemux.h"
#include "platform/movie/mpegvideo.h"
#include "stage/sysmovie/readbuf.h"

// Movie pictures per second through the demultiplexer and the decoder,
// against the 29.97 a movie plays at: the sample disc's OPENING.PSS
// (24 pictures, 640 x 448) demultiplexed and decoded whole per iteration.
static int TakeVideo(const platform::MpegCbData& p, void* user) {
  const sysmovie::SourceAreas s = sysmovie::PacketSource(p, 0);
  auto* d = static_cast<platform::MpegVideoDecoder*>(user);
  return d->Feed(s.p0, static_cast<std::size_t>(s.n0)) && d->Feed(s.p1, static_cast<std::size_t>(s.n1)) ? 1 : 0;
}

static void BM_MoviePicturesPerSecond(benchmark::State& state) {
  const std::vector<tools::DiscFile> files = tools::SampleDiscFiles();
  const auto it = std::find_if(files.begin(), files.end(),
                               [](const tools::DiscFile& f) { return f.path == "\\PIKRA\\MOVIE\\OPENING.PSS"; });
  if (it == files.end()) {
    state.SkipWithError("no OPENING.PSS on the sample disc");
    return;
  }
  std::vector<uint8_t> file = it->data;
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

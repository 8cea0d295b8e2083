// Plays arbitrary bytes as a whole movie file through the demultiplexer
// into the platform's MPEG-2 video decoder, as the player feeds it: video
// packets fed as they come, the stream finished, every picture taken. No
// picture may come out larger than 720 x 576 or with planes of a wrong
// size, and a failed decoder must stay failed. Every picture is turned into
// RGBA a row at a time, as the player shows it, into one row buffer: the
// whole picture as one fresh block (1.6 MB at the largest size) was mapped
// and faulted in anew for every picture under the sanitizers. The picture
// taken is one kept for the process, as the player keeps its own; its
// buffer is reused when large enough, and every take sets its size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/movie/mpegdemux.h"
#include "platform/movie/mpegvideo.h"
#include "stage/sysmovie/readbuf.h"

namespace {

int TakeVideo(const platform::MpegCbData& p, void* user) {
  const sysmovie::SourceAreas s = sysmovie::PacketSource(p, 0);
  auto* d = static_cast<platform::MpegVideoDecoder*>(user);
  d->Feed(s.p0, static_cast<std::size_t>(s.n0));
  d->Feed(s.p1, static_cast<std::size_t>(s.n1));
  return 1;  // a failed decoder ends the movie; the pass goes on harmlessly
}

void Check(const platform::DecodedPicture& p) {
  if (p.width <= 0 || p.height <= 0 || p.width > platform::MpegVideoDecoder::kMaxWidth ||
      p.height > platform::MpegVideoDecoder::kMaxHeight || !p.HoldsPlanes()) {
    std::abort();
  }
  static std::vector<uint8_t> row(platform::MpegVideoDecoder::kMaxWidth * 4);
  for (int y = 0; y < p.height; ++y) p.RgbaRow(y, row.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  platform::MpegVideoDecoder decoder;
  platform::MpegDemux demux;
  demux.AddCallback(platform::kMpegStreamVideo, 0, &TakeVideo, &decoder);
  const int n = static_cast<int>(file.size());
  demux.DemuxPssRing(file.data(), n, file.data(), n);
  decoder.Finish();
  static platform::DecodedPicture p;
  int pictures = 0;
  while (decoder.Receive(&p) && pictures < 1000) {
    Check(p);
    ++pictures;
  }
  if (decoder.Failed() && (decoder.Feed(file.data(), 1) || decoder.Receive(&p))) std::abort();
  return 0;
}

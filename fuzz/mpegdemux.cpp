// Demultiplexes arbitrary bytes as a program stream through a ring of a
// size, a start and a read size taken from the first four bytes, with
// callbacks that refuse packets at random and copy what they take into
// two small areas. Nothing may be read outside the ring, no packet may lie
// outside it, and every pass must consume no more than it was given.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/movie/mpegdemux.h"
#include "stage/sysmovie/readbuf.h"

namespace {

struct Sink {
  uint32_t random = 1;
  uint8_t area0[3000];
  uint8_t area1[5000];

  static int Take(const platform::MpegCbData& p, void* user) {
    auto* self = static_cast<Sink*>(user);
    if (p.data < p.ring || p.data >= p.ring + p.ringSize || p.len <= 0 || p.len > p.ringSize) std::abort();
    self->random ^= self->random << 13;
    self->random ^= self->random >> 17;
    self->random ^= self->random << 5;
    if ((self->random & 3) == 0) return 0;
    const int skip = p.type == platform::kMpegStreamPcm ? platform::kPcmSubHeaderBytes : 0;
    sysmovie::CopyPacket(p, skip, {self->area0, sizeof self->area0, self->area1, sizeof self->area1});
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  const int ringSize = 64 + ((data[0] | (data[1] << 8)) % 70000);
  const int start = (data[2] * 257) % ringSize;
  const int chunk = 1 + (data[3] * 331) % ringSize;
  data += 4;
  size -= 4;

  Sink sink;
  sink.random = 0x9E3779B9u ^ static_cast<uint32_t>(size);
  platform::MpegDemux demux;
  demux.AddCallback(platform::kMpegStreamVideo, 0, &Sink::Take, &sink);
  demux.AddCallback(platform::kMpegStreamPcm, 0, &Sink::Take, &sink);

  std::vector<uint8_t> ring(static_cast<std::size_t>(ringSize));
  std::size_t read = 0;
  int put = start;
  int count = 0;
  int idle = 0;
  while (idle < 64) {
    const std::size_t room = static_cast<std::size_t>(ringSize - count);
    int n = static_cast<int>(std::min({room, static_cast<std::size_t>(chunk), size - read}));
    for (int i = 0; i < n; ++i) ring[static_cast<std::size_t>((put + i) % ringSize)] = data[read + i];
    put = (put + n) % ringSize;
    count += n;
    read += static_cast<std::size_t>(n);
    const int get = (put - count + ringSize) % ringSize;
    const int used = demux.DemuxPssRing(ring.data() + get, count, ring.data(), ringSize);
    if (used < 0 || used > count) std::abort();
    count -= used;
    if (demux.LastStop() == platform::DemuxStop::kMalformed) break;
    idle = (n == 0 && used == 0) ? idle + 1 : 0;
    if (count == 0 && read == size) break;
  }
  return 0;
}

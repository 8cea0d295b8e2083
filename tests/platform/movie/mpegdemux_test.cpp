// The program-stream demultiplexer over a wrapping ring: whole streams
// through rings of many sizes and split points, refusals, and each broken
// stream the writer makes.
#include "platform/movie/mpegdemux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/psswriter.h"
#include "stage/sysmovie/readbuf.h"

namespace {

using platform::DemuxStop;
using platform::MpegCbData;
using platform::MpegDemux;

// What the callbacks took, reassembled; refuses on a schedule of calls.
struct Sink {
  std::vector<uint8_t> video;
  std::vector<uint8_t> pcm;
  std::vector<int64_t> videoPts;
  int calls = 0;
  int refuseEvery = 0;  // 0: never refuse
  int shortest = 1 << 30;
  int shortestPcm = 1 << 30;

  static void Append(std::vector<uint8_t>* to, const MpegCbData& p, int skip) {
    const sysmovie::SourceAreas s = sysmovie::PacketSource(p, skip);
    to->insert(to->end(), s.p0, s.p0 + s.n0);
    to->insert(to->end(), s.p1, s.p1 + s.n1);
  }
  static int Video(const MpegCbData& p, void* user) {
    auto* self = static_cast<Sink*>(user);
    if (self->refuseEvery != 0 && ++self->calls % self->refuseEvery == 0) return 0;
    self->shortest = std::min(self->shortest, p.len);
    if (p.pts != platform::kNoTimeStamp) self->videoPts.push_back(p.pts);
    Append(&self->video, p, 0);
    return 1;
  }
  static int Pcm(const MpegCbData& p, void* user) {
    auto* self = static_cast<Sink*>(user);
    if (self->refuseEvery != 0 && ++self->calls % self->refuseEvery == 0) return 0;
    self->shortestPcm = std::min(self->shortestPcm, p.len);
    Append(&self->pcm, p, platform::kPcmSubHeaderBytes);
    return 1;
  }
};

MpegDemux MakeDemux(Sink* sink) {
  MpegDemux d;
  EXPECT_TRUE(d.AddCallback(platform::kMpegStreamVideo, 0, &Sink::Video, sink));
  EXPECT_TRUE(d.AddCallback(platform::kMpegStreamPcm, 0, &Sink::Pcm, sink));
  return d;
}

// Streams `file` through a ring of `ringSize` bytes whose first byte goes
// at `start`, putting at most `chunk` bytes a turn, as the player does.
// Returns the last stop; *consumed = the bytes demultiplexed in all.
DemuxStop Stream(MpegDemux* d, const std::vector<uint8_t>& file, int ringSize, int start, int chunk,
                 std::size_t* consumed) {
  std::vector<uint8_t> ring(static_cast<std::size_t>(ringSize));
  std::size_t read = 0;
  *consumed = 0;
  int put = start;
  int count = 0;
  DemuxStop stop = DemuxStop::kAll;
  for (int turn = 0; turn < 100000; ++turn) {
    int n = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(ringSize - count),
                                                    static_cast<std::size_t>(chunk), file.size() - read}));
    for (int i = 0; i < n; ++i) ring[static_cast<std::size_t>((put + i) % ringSize)] = file[read + i];
    put = (put + n) % ringSize;
    count += n;
    read += static_cast<std::size_t>(n);
    if (count == 0) return stop;
    const int get = (put - count + ringSize) % ringSize;
    const int used = d->DemuxPssRing(ring.data() + get, count, ring.data(), ringSize);
    EXPECT_GE(used, 0);
    EXPECT_LE(used, count);
    count -= used;
    *consumed += static_cast<std::size_t>(used);
    stop = d->LastStop();
    if (stop == DemuxStop::kMalformed) return stop;
    if (n == 0 && used == 0 && stop != DemuxStop::kRefused) return stop;  // no progress is possible
  }
  ADD_FAILURE() << "the stream never ended";
  return stop;
}

std::vector<uint8_t> PcmBody(const tools::PssInput& in) { return in.pcm; }

TEST(MpegDemux, WholeStreamThroughRingsOfEverySplit) {
  const tools::PssInput in = tools::FakePssInput(12, 3000, 30000);
  const std::vector<uint8_t> file = tools::WritePss(in);
  struct Case {
    int ringSize, start, chunk;
  } cases[] = {
      {sysmovie::kReadBufSize, 0, sysmovie::kReadUnit},  // the player's ring: one pass
      {8192, 0, 8192},                                    // wraps many times
      {8192, 8191, 4096},                                 // the first byte at the ring's last
      {8192, 8190, 1},                                    // one byte a turn: every header split
      {4100, 13, 777},                                    // odd sizes: splits everywhere
      {2100, 7, 2100},                                    // barely over one packet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "ring " << c.ringSize << " start " << c.start << " chunk " << c.chunk);
    Sink sink;
    MpegDemux d = MakeDemux(&sink);
    std::size_t consumed = 0;
    EXPECT_EQ(Stream(&d, file, c.ringSize, c.start, c.chunk, &consumed), DemuxStop::kAll);
    EXPECT_EQ(consumed, file.size());
    EXPECT_EQ(sink.video, in.video);
    EXPECT_EQ(sink.pcm, PcmBody(in));
    // One time stamp per picture, 3003 ticks apart from 9009.
    ASSERT_EQ(sink.videoPts.size(), 12u);
    for (std::size_t i = 0; i < sink.videoPts.size(); ++i) EXPECT_EQ(sink.videoPts[i], 9009 + 3003 * static_cast<int64_t>(i));
  }
}

TEST(MpegDemux, RefusedPacketStaysForTheNextPass) {
  const tools::PssInput in = tools::FakePssInput(12, 3000, 30000);
  const std::vector<uint8_t> file = tools::WritePss(in);
  for (int every : {1, 2, 3, 7}) {
    SCOPED_TRACE(every);
    Sink sink;
    sink.refuseEvery = every;
    MpegDemux d = MakeDemux(&sink);
    std::vector<uint8_t> ring(file.begin(), file.end());
    if (every == 1) {
      // Nothing is ever taken: the pass stops before the first packet,
      // after the pack and system headers that precede it.
      const int used = d.DemuxPssRing(ring.data(), static_cast<int>(ring.size()), ring.data(),
                                      static_cast<int>(ring.size()));
      EXPECT_EQ(d.LastStop(), DemuxStop::kRefused);
      EXPECT_EQ(used, 14 + 18);
      EXPECT_EQ(ring[static_cast<std::size_t>(used) + 3], 0xBD);  // the refused sound packet is next
      continue;
    }
    std::size_t consumed = 0;
    EXPECT_EQ(Stream(&d, file, 8192, 100, 4096, &consumed), DemuxStop::kAll);
    EXPECT_EQ(consumed, file.size());
    EXPECT_EQ(sink.video, in.video);
    EXPECT_EQ(sink.pcm, PcmBody(in));
  }
}

TEST(MpegDemux, BrokenStreams) {
  const tools::PssInput in = tools::FakePssInput(4, 5000, 9000);
  struct Case {
    tools::PssFault fault;
    DemuxStop stop;
    int allVideo, allPcm;  // whole stream taken: 1 yes, 0 no, -1 either
  } cases[] = {
      {tools::PssFault::kNoVideo, DemuxStop::kAll, false, true},
      {tools::PssFault::kZeroVideoPacket, DemuxStop::kAll, true, true},  // stepped over
      {tools::PssFault::kShortPcmPacket, DemuxStop::kAll, true, true},   // stepped over
      {tools::PssFault::kBadPesHeader, DemuxStop::kMalformed, false, false},
      {tools::PssFault::kGarbageTail, DemuxStop::kMalformed, false, false},
      {tools::PssFault::kTruncated, DemuxStop::kNeedMore, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    const std::vector<uint8_t> file = tools::WritePss(in, c.fault);
    Sink sink;
    MpegDemux d = MakeDemux(&sink);
    std::size_t consumed = 0;
    EXPECT_EQ(Stream(&d, file, 8192, 5000, 4096, &consumed), c.stop);
    if (c.allVideo >= 0) {
      EXPECT_EQ(sink.video == in.video, c.allVideo == 1);
    }
    if (c.allPcm >= 0) {
      EXPECT_EQ(sink.pcm == in.pcm, c.allPcm == 1);
    }
    if (c.fault == tools::PssFault::kTruncated) {
      EXPECT_LT(sink.video.size() + sink.pcm.size(), in.video.size() + in.pcm.size());
    }
    EXPECT_GT(sink.shortest, 0);       // no empty video packet offered
    EXPECT_GT(sink.shortestPcm, 4);    // no PCM packet without sound offered
    if (c.stop == DemuxStop::kMalformed) {
      EXPECT_FALSE(d.LastError().empty());
      EXPECT_LT(consumed, file.size());
    }
    if (c.fault == tools::PssFault::kNoVideo) {
      EXPECT_TRUE(sink.video.empty());
    }
  }
}

TEST(MpegDemux, HeadersAndArguments) {
  Sink sink;
  MpegDemux d = MakeDemux(&sink);
  // An MPEG-1 pack header (12 bytes), a program end, a padding packet and
  // a video packet of 3 bytes on channel 1, which nobody registered.
  std::vector<uint8_t> s = {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1,
                            0, 0, 1, 0xB9,
                            0, 0, 1, 0xBE, 0, 2, 0xFF, 0xFF,
                            0, 0, 1, 0xE1, 0, 6, 0x80, 0, 0, 1, 2, 3};
  EXPECT_EQ(d.DemuxPssRing(s.data(), static_cast<int>(s.size()), s.data(), static_cast<int>(s.size())),
            static_cast<int>(s.size()));
  EXPECT_EQ(d.LastStop(), DemuxStop::kAll);
  EXPECT_EQ(d.PacketsTaken(), 0u);

  struct Bad {
    std::vector<uint8_t> bytes;
    int consumed;
    DemuxStop stop;
  } table[] = {
      {{0, 0, 1, 0xBA, 0xC4}, 0, DemuxStop::kMalformed},              // pack of neither kind
      {{0, 0, 1, 0xB3, 0, 0}, 0, DemuxStop::kMalformed},              // a sequence header at top level
      {{0, 0, 1, 0xB9, 1, 1, 1, 1}, 4, DemuxStop::kMalformed},           // no start code after the end
      {{0, 0, 1, 0xE0, 0, 2, 0x80, 0}, 0, DemuxStop::kMalformed},     // shorter than its header
      {{0, 0, 1, 0xE0, 0, 3, 0x80, 0x80, 0}, 0, DemuxStop::kMalformed},  // a time stamp without room
      {{0, 0, 1, 0xE0, 0, 3, 0x80, 0x40, 0}, 0, DemuxStop::kMalformed},  // a decoding time alone
      {{0, 0, 1, 0xE0, 0, 4, 0x80, 0, 2, 0}, 0, DemuxStop::kMalformed},  // header past the packet
      {{0, 0, 1, 0xE0, 0, 9}, 0, DemuxStop::kNeedMore},               // the packet is not all here
      {{0, 0, 1}, 0, DemuxStop::kNeedMore},
  };
  for (const Bad& b : table) {
    std::vector<uint8_t> ring = b.bytes;
    ring.resize(64, 0xEE);
    EXPECT_EQ(d.DemuxPssRing(ring.data(), static_cast<int>(b.bytes.size()), ring.data(), 64), b.consumed);
    EXPECT_EQ(d.LastStop(), b.stop);
  }

  // A packet larger than the whole ring can never be taken.
  std::vector<uint8_t> ring(64, 0);
  ring[2] = 1;
  ring[3] = 0xE0;
  ring[4] = 0x01;  // 256 + 6 bytes
  EXPECT_EQ(d.DemuxPssRing(ring.data(), 64, ring.data(), 64), 0);
  EXPECT_EQ(d.LastStop(), DemuxStop::kMalformed);
  // Bytes that are not in the ring, or more of them than it holds.
  EXPECT_EQ(d.DemuxPssRing(ring.data() + 64, 1, ring.data(), 64), 0);
  EXPECT_EQ(d.LastStop(), DemuxStop::kMalformed);
  EXPECT_EQ(d.DemuxPssRing(ring.data(), 65, ring.data(), 64), 0);
  EXPECT_EQ(d.LastStop(), DemuxStop::kMalformed);
  EXPECT_EQ(d.DemuxPssRing(ring.data(), 0, ring.data(), 64), 0);
  EXPECT_EQ(d.LastStop(), DemuxStop::kAll);
  EXPECT_FALSE(d.AddCallback(1, 0, &Sink::Video, &sink));  // neither video nor PCM
}

}  // namespace

// The movie's sound: the sound ring and its header, the processor's free
// area behind the transfer, the sends, the start and reset commands in
// order, and the processor's buffers when its heap is full.
#include "stage/sysmovie/audiodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sound/soundprocessor.h"
#include "platform/sound/soundrecord.h"

namespace {

using platform::SoundProcessor;
using sysmovie::AudioDec;

// The record's call lines, without their blank column and heading.
std::vector<std::string> Calls(const platform::SoundRecord& r) {
  std::vector<std::string> out;
  std::istringstream in(r.Text());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t at = line.find_first_not_of(' ');
    const std::size_t text = line.find(' ', at);
    out.push_back(line.substr(text + 1));
  }
  return out;
}

class AudioDecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundProcessor::Instance().Reset();
    SoundProcessor::Instance().SetRecord(&record_);
  }
  void TearDown() override { SoundProcessor::Instance().Reset(); }

  // Puts n bytes (value = running count) through the put protocol.
  int Put(AudioDec* ad, int n) {
    uint8_t *p0 = nullptr, *p1 = nullptr;
    int l0 = 0, l1 = 0;
    sysmovie::audioDecBeginPut(ad, &p0, &l0, &p1, &l1);
    if (n > l0 + l1) return 0;
    for (int i = 0; i < n; ++i) (i < l0 ? p0[i] : p1[i - l0]) = static_cast<uint8_t>(next_++);
    sysmovie::audioDecEndPut(ad, n);
    return n;
  }

  platform::SoundRecord record_;
  std::vector<uint8_t> ring_ = std::vector<uint8_t>(sysmovie::kAudioBuffSize);
  int next_ = 0;
};

TEST_F(AudioDecTest, HeaderThenRingWrapsInOrder) {
  AudioDec ad;
  ASSERT_EQ(sysmovie::audioDecCreate(&ad, ring_.data(), sysmovie::kAudioBuffSize, sysmovie::kAudioIopBuffSize), 1);
  // 30 header bytes, then 10 more header bytes and 6 of sound in one put.
  ASSERT_EQ(Put(&ad, 30), 30);
  EXPECT_EQ(ad.state, 0);
  ASSERT_EQ(Put(&ad, 16), 16);
  EXPECT_EQ(ad.state, 1);
  EXPECT_EQ(ad.hdrCount, 40);
  EXPECT_EQ(std::memcmp(ad.hdr.ssbd.id, "\x20\x21\x22\x23", 4), 0);
  EXPECT_EQ(ad.count, 6);
  EXPECT_EQ(ring_[0], 40);
  EXPECT_EQ(ad.totalBytes, 6);
  // Fill up to 100 bytes short of full, send some, then a put that runs
  // over the ring's end is stored in order across it.
  ASSERT_EQ(Put(&ad, sysmovie::kAudioBuffSize - 106), sysmovie::kAudioBuffSize - 106);
  EXPECT_EQ(sysmovie::audioDecSendToIOP(&ad), sysmovie::kAudioIopBuffSize);
  EXPECT_TRUE(sysmovie::audioDecIsPreset(&ad));
  EXPECT_EQ(Put(&ad, 300), 300);
  EXPECT_EQ(ad.put, 300 - 100);
  EXPECT_EQ(ring_[sysmovie::kAudioBuffSize - 1], static_cast<uint8_t>(40 + sysmovie::kAudioBuffSize - 1));
  EXPECT_EQ(ring_[0], static_cast<uint8_t>(40 + sysmovie::kAudioBuffSize));
  // A put larger than the room is never taken.
  EXPECT_EQ(Put(&ad, sysmovie::kAudioBuffSize), 0);
  // The processor's buffer holds the stream's first 24,576 sound bytes.
  const uint8_t* iop = SoundProcessor::Instance().IopBytes(static_cast<uint32_t>(ad.iopBuff), 4);
  ASSERT_NE(iop, nullptr);
  EXPECT_EQ(iop[0], 40);
  EXPECT_EQ(iop[3], 43);
  sysmovie::audioDecDelete(&ad);
  EXPECT_EQ(SoundProcessor::Instance().HeapBlocks(), 0u);
}

TEST(AudioDecArea, FreeAreaBehindTheTransfer) {
  struct Case {
    int lastPos, pos;
    int d0, d1;  // areas from lastPos and from the buffer's start
  } cases[] = {
      {0, 1024, 0, 0},           // exactly 1,024 ahead: nothing free
      {4096, 5120, 0, 0},        // the same further on
      {0, 2047, 0, 0},           // less than a whole unit more
      {0, 2048, 1024, 0},        // one unit
      {0, 0, 23552, 0},          // transfer at the writer: all but the gap
      {20480, 1024, 4096, 0},    // up to the buffer's end exactly
      {20480, 3072, 4096, 2048}, // past the end: split
      {23552, 3000, 1024, 1024}, // a position inside a unit is cut down
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lastPos << " " << c.pos);
    AudioDec ad;
    ad.iopBuff = 0x100000;
    ad.iopBuffSize = sysmovie::kAudioIopBuffSize;
    ad.iopLastPos = c.lastPos;
    int pd0 = 0, d0 = 0, pd1 = 0, d1 = 0;
    sysmovie::iopGetArea(&pd0, &d0, &pd1, &d1, &ad, c.pos);
    EXPECT_EQ(pd0, 0x100000 + c.lastPos);
    EXPECT_EQ(pd1, 0x100000);
    EXPECT_EQ(d0, c.d0);
    EXPECT_EQ(d1, c.d1);
  }
}

TEST_F(AudioDecTest, SendCutsTheSourceFromItsEnd) {
  const uint32_t dst = static_cast<uint32_t>(SoundProcessor::Instance().AllocIopHeap(4096));
  std::vector<uint8_t> a(3000, 0xAA), b(3000, 0xBB);
  struct Case {
    int d0, d1, s0, s1, sent;
  } cases[] = {
      {1024, 1024, 3000, 3000, 2048},  // second source part dropped, first cut
      {2048, 2048, 1000, 3000, 4000},  // both fit
      {0, 0, 3000, 3000, 0},
      {1024, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const int sent = sysmovie::sendToIOP2area(static_cast<int>(dst), c.d0, static_cast<int>(dst) + 2048, c.d1,
                                              a.data(), c.s0, b.data(), c.s1);
    EXPECT_EQ(sent, c.sent);
  }
  // The last full case: 1,000 of a then 1,048 of b in the first area.
  const uint8_t* iop = SoundProcessor::Instance().IopBytes(dst, 4096);
  EXPECT_EQ(iop[999], 0xAA);
  EXPECT_EQ(iop[1000], 0xBB);
  EXPECT_EQ(iop[2048 + 1951], 0xBB);
}

TEST_F(AudioDecTest, StartAndResetCommandsInOrder) {
  AudioDec ad;
  ASSERT_EQ(sysmovie::audioDecCreate(&ad, ring_.data(), sysmovie::kAudioBuffSize, sysmovie::kAudioIopBuffSize), 1);
  ad.iopPausePos = 0;
  record_.Clear();
  sysmovie::audioDecStart(&ad);
  EXPECT_EQ(ad.state, 2);
  EXPECT_TRUE(SoundProcessor::Instance().Transferring());
  sysmovie::audioDecReset(&ad);
  EXPECT_FALSE(SoundProcessor::Instance().Transferring());
  // Buffers at 0x100000 (24,576 bytes) and 0x106000 (the zeros).
  const std::vector<std::string> want = {
      "sd 0x8020 get 0x801 -> 0x0",
      "sd 0x8010 set 0x801 0xC0 -> 0",
      "sd 0x80D0 voice-trans 1 0x0 0x106000 0x4000 4096 -> 4096",
      "sd 0x80F0 voice-trans-status 1 1 -> 1",
      "sd 0x8010 set 0xF81 0x7FFF -> 0",
      "sd 0x8010 set 0x1081 0x7FFF -> 0",
      "sd 0x80E0 block-trans 1 0x13 0x100000 24576 0x100000 -> 0",
      "sd 0x8010 set 0xF81 0x0 -> 0",
      "sd 0x8010 set 0x1081 0x0 -> 0",
      "sd 0x80E0 block-trans 1 0x2 -> 0",
      "sd block transfer 1 stopped: 0 bytes played, fnv1a cbf29ce484222325",
  };
  EXPECT_EQ(Calls(record_), want);
  EXPECT_EQ(ad.state, 0);
  EXPECT_EQ(ad.totalBytesSent + ad.hdrCount + ad.count + ad.put + ad.iopLastPos, 0);
  // A set attribute keeps its other bits: 0x30 cleared, 0xC0 set.
  SoundProcessor::Instance().SdRemote(1, SoundProcessor::kSetParam, 0x0801, 0x0F31);
  sysmovie::audioDecStart(&ad);
  EXPECT_EQ(SoundProcessor::Instance().Param(0x0801), 0x0FC1);
  sysmovie::audioDecReset(&ad);
  sysmovie::audioDecDelete(&ad);
}

TEST_F(AudioDecTest, AFilledBufferIsNotOverwrittenBeforeItIsHeard) {
  AudioDec ad;
  ASSERT_EQ(sysmovie::audioDecCreate(&ad, ring_.data(), sysmovie::kAudioBuffSize, sysmovie::kAudioIopBuffSize), 1);
  ASSERT_EQ(Put(&ad, 40 + 40000), 40 + 40000);
  EXPECT_EQ(sysmovie::audioDecSendToIOP(&ad), sysmovie::kAudioIopBuffSize);
  sysmovie::audioDecStart(&ad);
  // The transfer stands where the writer does, but has read nothing: the
  // position alone would call all but 1,024 bytes free.
  EXPECT_EQ(sysmovie::audioDecSendToIOP(&ad), 0);
  SoundProcessor::Instance().Blank();  // 800 frames, 3,200 bytes read
  EXPECT_EQ(sysmovie::audioDecSendToIOP(&ad), 2048);
  EXPECT_EQ(ad.iopLastPos, 2048);
  // What the transfer plays first is still the stream's first bytes.
  const uint8_t* iop = SoundProcessor::Instance().IopBytes(static_cast<uint32_t>(ad.iopBuff) + 4096, 1);
  EXPECT_EQ(*iop, static_cast<uint8_t>(40 + 4096));
  sysmovie::audioDecReset(&ad);
  sysmovie::audioDecDelete(&ad);
}

TEST_F(AudioDecTest, FullHeapLeavesNothingAllocated) {
  for (int failAt : {1, 2}) {
    SCOPED_TRACE(failAt);
    SoundProcessor& sp = SoundProcessor::Instance();
    if (failAt == 2) sp.AllocIopHeap(SoundProcessor::kIopMemory - SoundProcessor::kHeapStart - 24576);
    else sp.FailAllocs(1);
    AudioDec ad;
    EXPECT_EQ(sysmovie::audioDecCreate(&ad, ring_.data(), sysmovie::kAudioBuffSize, sysmovie::kAudioIopBuffSize), 0);
    EXPECT_EQ(ad.iopBuff, 0);
    EXPECT_EQ(sp.HeapBlocks(), failAt == 2 ? 1u : 0u);
    sp.Reset();
    sp.SetRecord(&record_);
  }
}

TEST_F(AudioDecTest, TransferPlaysTheBufferAtItsRate) {
  SoundProcessor& sp = SoundProcessor::Instance();
  const int buf = sp.AllocIopHeap(8192);
  std::vector<uint8_t> pcm(8192);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i * 7);
  ASSERT_GT(sp.SetDma(pcm.data(), static_cast<uint32_t>(buf), 8192), 0);
  ASSERT_EQ(sp.SdRemote(1, SoundProcessor::kBlockTrans, 1, 0x13, static_cast<uint32_t>(buf), 8192,
                        static_cast<uint32_t>(buf) + 4096),
            0);
  // 48 kHz at 59.94 blanks a second: 800.8 frames, 800 or 801 each blank.
  uint32_t expect = static_cast<uint32_t>(buf) + 4096;
  for (int b = 0; b < 5; ++b) {
    sp.Blank();
    const uint32_t frames = static_cast<uint32_t>((b + 1) * 48048 / 60 - b * 48048 / 60);
    expect += frames * 4;
    if (expect >= static_cast<uint32_t>(buf) + 8192) expect -= 8192;
    EXPECT_EQ(static_cast<uint32_t>(sp.SdRemote(1, SoundProcessor::kBlockTransStatus, 1)), expect);
  }
  EXPECT_EQ(sp.BytesPlayed(), 4004u * 4u);
  // Bad calls change nothing and say why.
  struct Bad {
    uint32_t cmd, a0, a1, a2, a3, a4;
  } bad[] = {
      {SoundProcessor::kBlockTrans, 0, 0x13, static_cast<uint32_t>(buf), 8192, static_cast<uint32_t>(buf)},
      {SoundProcessor::kBlockTrans, 1, 0x13, SoundProcessor::kIopMemory - 4, 8, SoundProcessor::kIopMemory - 4},
      {SoundProcessor::kBlockTrans, 1, 0x13, static_cast<uint32_t>(buf), 8192, static_cast<uint32_t>(buf) + 8192},
      {SoundProcessor::kVoiceTrans, 1, 0, static_cast<uint32_t>(buf), SoundProcessor::kSoundMemory - 16, 32},
      {0x1234, 0, 0, 0, 0, 0},
  };
  for (const Bad& c : bad) {
    EXPECT_EQ(sp.SdRemote(1, c.cmd, c.a0, c.a1, c.a2, c.a3, c.a4), -1);
    EXPECT_NE(Calls(record_).back().find(" ! "), std::string::npos);
  }
  EXPECT_TRUE(sp.Transferring());
  EXPECT_EQ(sp.SetDma(pcm.data(), SoundProcessor::kIopMemory - 10, 11), 0);
  EXPECT_FALSE(sp.FreeIopHeap(buf + 16));
}

}  // namespace

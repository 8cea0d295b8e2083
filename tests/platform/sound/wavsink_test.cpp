// The WAV file of a run (--sound-wav) with its second source: a movie's
// sound, handed over at 48 kHz a blank at a time after the driver's blank,
// is added into that same blank of the file at the file's rate, saturating;
// through the sound processor's own block transfer too.
#include "platform/sound/wavsink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/disc/tempdir.h"
#include "platform/sound/soundprocessor.h"
#include "platform/sound/soundrecord.h"

namespace {

using platform::WavSink;

constexpr uint32_t kRate = 22050;

// The frames the clock's blank b holds at `rate` (59.94 blanks a second).
std::size_t FramesOf(uint64_t b, uint32_t rate) {
  const uint64_t per = uint64_t{rate} * 1001;
  return static_cast<std::size_t>((b + 1) * per / 60000 - b * per / 60000);
}

std::vector<int16_t> Constant(std::size_t frames, int16_t l, int16_t r) {
  std::vector<int16_t> v(2 * frames);
  for (std::size_t i = 0; i < frames; ++i) {
    v[2 * i] = l;
    v[2 * i + 1] = r;
  }
  return v;
}

// The file's samples, interleaved, after checking its header's sizes.
std::vector<int16_t> ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(b.size(), 44u);
  if (b.size() < 44) return {};
  const uint32_t data = static_cast<uint32_t>(b[40] | b[41] << 8 | b[42] << 16 | b[43] << 24);
  EXPECT_EQ(data, b.size() - 44);
  std::vector<int16_t> s((b.size() - 44) / 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<int16_t>(static_cast<uint16_t>(b[44 + 2 * i] | b[45 + 2 * i] << 8));
  }
  return s;
}

// Each test writes its file in its own scratch directory: ctest runs these
// tests side by side, and one shared path let one test read another's file.
class WavSinkTest : public ::testing::Test {
 protected:
  testing_support::TempDir m_dir;
  std::string m_path = m_dir.Path("wavsink_test.wav");
};

// Ten blanks of the driver's (100, -100); in blanks 3..6 a movie plays
// (1000, 2000), handed over after each of those blanks: exactly those
// blanks' frames carry the sum, all of them, and the file is as long as
// the driver's frames. Movie frames before the file opens, or after it
// closes, go nowhere; the movie's input opens whatever the file does.
TEST_F(WavSinkTest, AMoviesFramesAreAddedIntoTheBlankTheyPlayIn) {
  WavSink wav(m_path);
  const std::vector<int16_t> early = Constant(800, 5000, 5000);
  std::string error;
  EXPECT_TRUE(wav.MixIn().Open(platform::SoundProcessor::kPcmRate, &error));
  wav.MixIn().Queue(early.data(), 800);  // not open yet: dropped
  ASSERT_TRUE(wav.Open(kRate, &error)) << error;
  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (uint64_t b = 0; b < 10; ++b) {
    const std::size_t d = FramesOf(b, kRate);
    starts.push_back(total);
    total += d;
    const std::vector<int16_t> driver = Constant(d, 100, -100);
    wav.Queue(driver.data(), d);
    if (b >= 3 && b <= 6) {
      const std::size_t m = FramesOf(b, platform::SoundProcessor::kPcmRate);
      const std::vector<int16_t> movie = Constant(m, 1000, 2000);
      wav.MixIn().Queue(movie.data(), m);
    }
  }
  starts.push_back(total);
  EXPECT_EQ(wav.Frames(), total);
  wav.Close();
  wav.MixIn().Queue(early.data(), 800);  // closed: dropped
  EXPECT_TRUE(wav.Good());

  const std::vector<int16_t> s = ReadWav(m_path);
  ASSERT_EQ(s.size(), 2 * total);
  for (uint64_t b = 0; b < 10; ++b) {
    const bool movie = b >= 3 && b <= 6;
    for (std::size_t f = starts[b]; f < starts[b + 1]; ++f) {
      ASSERT_EQ(s[2 * f], movie ? 1100 : 100) << "blank " << b << " frame " << f;
      ASSERT_EQ(s[2 * f + 1], movie ? 1900 : -100) << "blank " << b << " frame " << f;
    }
  }
}

// A blank's movie frames rising 0..M-1 (falling on the right): the blank's
// frames rise through the whole range in order, each a mean of its share,
// the right the mirror of the left. Loud sources saturate at 16 bits.
TEST_F(WavSinkTest, TheMovieIsResampledOverTheWholeBlankAndSumsSaturate) {
  WavSink wav(m_path);
  std::string error;
  ASSERT_TRUE(wav.Open(kRate, &error)) << error;
  const std::size_t d = FramesOf(0, kRate), m = FramesOf(0, platform::SoundProcessor::kPcmRate);
  ASSERT_GT(m, 2 * d);
  const std::vector<int16_t> silent = Constant(d, 0, 0);
  wav.Queue(silent.data(), d);
  std::vector<int16_t> ramp(2 * m);
  for (std::size_t k = 0; k < m; ++k) {
    ramp[2 * k] = static_cast<int16_t>(k);
    ramp[2 * k + 1] = static_cast<int16_t>(-static_cast<int>(k));
  }
  wav.MixIn().Queue(ramp.data(), m);
  const std::size_t d1 = FramesOf(1, kRate);
  const std::vector<int16_t> loud = Constant(d1, 30000, -30000);
  wav.Queue(loud.data(), d1);
  const std::vector<int16_t> movieLoud = Constant(FramesOf(1, platform::SoundProcessor::kPcmRate), 30000, -30000);
  wav.MixIn().Queue(movieLoud.data(), movieLoud.size() / 2);
  wav.Close();

  const std::vector<int16_t> s = ReadWav(m_path);
  ASSERT_EQ(s.size(), 2 * (d + d1));
  EXPECT_LE(s[0], 1);
  EXPECT_GE(s[2 * (d - 1)], static_cast<int16_t>(m - 3));
  for (std::size_t f = 0; f < d; ++f) {
    if (f > 0) {
      ASSERT_GT(s[2 * f], s[2 * (f - 1)]) << "frame " << f;
    }
    ASSERT_EQ(s[2 * f + 1], -s[2 * f]) << "frame " << f;
  }
  for (std::size_t f = d; f < d + d1; ++f) {
    ASSERT_EQ(s[2 * f], 32767) << "frame " << f;
    ASSERT_EQ(s[2 * f + 1], -32768) << "frame " << f;
  }
}

// The sound processor playing a looping block of (1200, -600) at full
// volume into the file's movie input from blank 2 to its stop at blank 6:
// those blanks' frames hold it, the others only the (silent) driver.
TEST_F(WavSinkTest, TheSoundProcessorsBlockTransferReachesTheFile) {
  platform::SoundProcessor& sp = platform::SoundProcessor::Instance();
  sp.Reset();
  platform::SoundRecord record;
  sp.SetRecord(&record);
  WavSink wav(m_path);
  sp.SetAudioSink(&wav.MixIn());
  std::string error;
  ASSERT_TRUE(wav.Open(kRate, &error)) << error;

  const std::vector<int16_t> block = Constant(1024, 1200, -600);
  const int addr = sp.AllocIopHeap(static_cast<uint32_t>(2 * block.size()));
  ASSERT_GT(addr, 0);
  const auto at = static_cast<uint32_t>(addr);
  ASSERT_GT(sp.SetDma(block.data(), at, static_cast<uint32_t>(2 * block.size())), 0);
  ASSERT_EQ(sp.SdRemote(1, platform::SoundProcessor::kSetParam, 0x0F81, 0x7FFF), 0);
  ASSERT_EQ(sp.SdRemote(1, platform::SoundProcessor::kSetParam, 0x1081, 0x7FFF), 0);

  std::vector<std::size_t> starts;
  std::size_t total = 0;
  for (uint64_t b = 0; b < 9; ++b) {
    if (b == 2) {
      ASSERT_EQ(sp.SdRemote(1, platform::SoundProcessor::kBlockTrans, 1,
                            platform::SoundProcessor::kBlockWriteFrom | platform::SoundProcessor::kBlockLoop, at,
                            static_cast<uint32_t>(2 * block.size()), at),
                0);
    }
    if (b == 6) {
      ASSERT_EQ(sp.SdRemote(1, platform::SoundProcessor::kBlockTrans, 1, platform::SoundProcessor::kBlockStop), 0);
    }
    const std::size_t d = FramesOf(b, kRate);
    starts.push_back(total);
    total += d;
    const std::vector<int16_t> silent = Constant(d, 0, 0);
    wav.Queue(silent.data(), d);
    sp.Blank();
  }
  starts.push_back(total);
  wav.Close();
  sp.SetAudioSink(nullptr);
  sp.Reset();

  const std::vector<int16_t> s = ReadWav(m_path);
  ASSERT_EQ(s.size(), 2 * total);
  for (uint64_t b = 0; b < 9; ++b) {
    const bool movie = b >= 2 && b < 6;
    for (std::size_t f = starts[b]; f < starts[b + 1]; ++f) {
      ASSERT_EQ(s[2 * f], movie ? 1200 : 0) << "blank " << b << " frame " << f;
      ASSERT_EQ(s[2 * f + 1], movie ? -600 : 0) << "blank " << b << " frame " << f;
    }
  }
}

}  // namespace

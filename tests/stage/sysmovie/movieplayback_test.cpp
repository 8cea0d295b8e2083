// The movie's playback on the virtual clock: a movie played through (every
// picture shown once, for one field pair, in order), the skip, and broken
// streams that each end the movie with one message within bounded blanks.
#include "stage/sysmovie/movieplayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/mpegencoder.h"
#include "lib/psswriter.h"
#include "platform/movie/testsource.h"
#include "platform/sound/audiosink.h"
#include "platform/sound/soundprocessor.h"
#include "stage/sysmovie/audiodec.h"

namespace {

// A file read unit by unit, scripted buttons, a counting clock and the
// pictures shown.
class FakeHost : public sysmovie::MovieHost {
 public:
  // The buttons stay the same for the whole movie, so a button given here counts as held from the
  // first read to the last.
  explicit FakeHost(std::vector<uint8_t> file, uint32_t buttons = 0) : file_(std::move(file)), buttons_(buttons) {}

  // Copies at most n bytes from the current position and returns the count: short at the end of
  // the file, then 0. A failing host returns -1 and leaves the position alone.
  int Read(uint8_t* dst, int n) override {
    if (failReads_) return -1;
    // Capping pos_ at the file size keeps this unsigned subtraction from wrapping round to a huge
    // count.
    const std::size_t left = file_.size() - std::min(pos_, file_.size());
    const std::size_t take = std::min(left, static_cast<std::size_t>(n));
    // An empty vector may hand out a null data(), which memcpy must not be given even for 0 bytes.
    if (take > 0) std::memcpy(dst, file_.data() + pos_, take);
    pos_ += take;
    return static_cast<int>(take);
  }
  uint32_t HeldButtons() override {
    ++buttonReads;
    return buttons_;
  }
  // No real time passes: each call is one blank, and the count is raised before its low bit is
  // taken. The first call therefore returns field 1, the second field 0.
  int WaitBlank() override { return static_cast<int>(++blanks & 1); }
  void ShowPicture(const platform::DecodedPicture& picture) override {
    // shownAt and shown grow together, so one index gives both a picture and the blank count at
    // which it appeared.
    shownAt.push_back(blanks);
    shown.push_back(picture);
  }

  std::vector<uint8_t> file_;
  std::size_t pos_ = 0;
  uint32_t buttons_;
  bool failReads_ = false;
  uint64_t blanks = 0;
  int buttonReads = 0;
  std::vector<uint64_t> shownAt;
  std::vector<platform::DecodedPicture> shown;
};

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and cannot stand in a
// function that returns one. A failed encode is reported, and the function still goes on to write
// a file.
std::vector<uint8_t> Movie(int w, int h, int pictures, std::size_t pcmBytes, tools::PssFault fault = tools::PssFault::kNone) {
  tools::PssInput in;
  std::string error;
  EXPECT_TRUE(tools::EncodeMovie(w, h, pictures, 0, pcmBytes, &in, &error)) << error;
  return tools::WritePss(in, fault);
}

double Distance(const platform::DecodedPicture& p, uint32_t picture) {
  return platform::TestPictureDistance(p, picture);
}

sysmovie::MovieOptions Options(const std::vector<uint8_t>& file, bool skippable = false) {
  sysmovie::MovieOptions o;
  o.name = "TEST.PSS";
  // The size must be that of the file given to the FakeHost, as the player learns it from here and
  // the bytes from Read.
  o.fileSize = static_cast<int>(file.size());
  o.onDisc = false;
  o.skippable = skippable;
  return o;
}

// Sound as long as `pictures` at 29.97 pictures a second, 48 kHz stereo.
std::size_t SoundFor(int pictures) {
  // One second is 48,000 frames of 4 bytes. Multiplying first matters, since 1001 / 30000 alone is
  // 0 in integers. The mask then cuts to whole stereo frames: 6 pictures give 38,438 bytes, cut to
  // 38,436.
  return (static_cast<std::size_t>(pictures) * 48000 * 4 * 1001 / 30000) & ~std::size_t{3};
}

TEST(MoviePlayback, PlaysThroughOnePicturePerFieldPair) {
  // Sound longer than the read ring, so the reads wrap it several times;
  // the sound plays at its own pace and the pictures keep up with it.
  platform::SoundProcessor::Instance().Reset();
  const std::vector<uint8_t> file = Movie(96, 64, 56, SoundFor(56));
  // The sound of 56 pictures alone is 358,756 bytes, already more than the 327,680 asked for here.
  ASSERT_GT(file.size(), 5u * 65536u);
  FakeHost host(file);
  const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, Options(file));
  EXPECT_EQ(out.end, sysmovie::MovieEnd::kEnded) << out.message;
  EXPECT_TRUE(out.message.empty()) << out.message;
  EXPECT_EQ(out.decoded, 56);
  // The count takes in the 40 header bytes that precede the samples in the sound stream.
  EXPECT_EQ(out.pcmBytes, 40u + SoundFor(56));
  ASSERT_EQ(host.shown.size(), 56u);
  for (std::size_t i = 0; i < host.shown.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(host.shown[i].width, 96);
    // MPEG coding is lossy, so the picture is matched within a tolerance. Comparing with number i
    // also catches pictures that are swapped, repeated or dropped.
    EXPECT_LT(Distance(host.shown[i], static_cast<uint32_t>(i)), 6.0);
    // Every picture completes on an odd field, one field pair after the one before.
    EXPECT_EQ(host.shownAt[i] % 2, 1u);
    if (i > 0) {
      EXPECT_EQ(host.shownAt[i] - host.shownAt[i - 1], 2u);
    }
  }
  // A non-skippable movie never reads the buttons.
  EXPECT_EQ(host.buttonReads, 0);
  EXPECT_EQ(out.blanks, host.blanks);
}

TEST(MoviePlayback, SkipEndsAfterTheTwelfthPicture) {
  // Twice as many pictures as a skip lets through, so a skipped movie and one played to its end
  // differ clearly: 12 against 24.
  const std::vector<uint8_t> file = Movie(64, 48, 24, 0);
  struct Case {
    const char* name;
    bool skippable;
    uint32_t buttons;
    sysmovie::MovieEnd end;
    std::size_t shown;
  } cases[] = {
      {"start held", true, 0x0800, sysmovie::MovieEnd::kSkipped, 12},
      {"circle held", true, 0x0020, sysmovie::MovieEnd::kSkipped, 12},
      {"L3 held", true, 0x0200, sysmovie::MovieEnd::kSkipped, 12},
      {"cross is no skip", true, 0x0040, sysmovie::MovieEnd::kEnded, 24},
      {"not skippable", false, 0x0800, sysmovie::MovieEnd::kEnded, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(file, c.buttons);
    sysmovie::MovieOptions o = Options(file, c.skippable);
    o.withAudio = false;
    const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, o);
    EXPECT_EQ(out.end, c.end);
    ASSERT_EQ(host.shown.size(), c.shown);
    // Picture numbers start at 0: the last one shown is 11 after a skip and 23 after a full run.
    EXPECT_LT(Distance(host.shown.back(), static_cast<uint32_t>(c.shown - 1)), 6.0);
  }
}

TEST(MoviePlayback, BrokenStreamsEndWithOneMessage) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool failReads;
    // kFailed goes with cases that show nothing. kEnded covers both a stream that ran out early,
    // with a message, and one played whole, without.
    sysmovie::MovieEnd end;
    bool message;
    // A range, because the number of pictures completed before the cut in the truncated stream is
    // not pinned down.
    std::size_t minShown;
    std::size_t maxShown;
  };
  std::vector<uint8_t> garbage(70000);
  // Neighbouring bytes differ by 131 modulo 256 (7, 138, 13, ...), so two zeros never meet and no
  // MPEG start code, 00 00 01, can turn up by chance.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 131 + 7);
  const std::vector<uint8_t> good = Movie(64, 48, 6, 30000);
  const Case cases[] = {
      {"garbage", garbage, false, sysmovie::MovieEnd::kFailed, true, 0, 0},
      {"read fails", good, true, sysmovie::MovieEnd::kFailed, true, 0, 0},
      {"empty file", {}, false, sysmovie::MovieEnd::kFailed, true, 0, 0},
      {"bad PES header", Movie(64, 48, 6, 30000, tools::PssFault::kBadPesHeader), false,
       sysmovie::MovieEnd::kFailed, true, 0, 0},
      {"garbage tail", Movie(64, 48, 6, 30000, tools::PssFault::kGarbageTail), false, sysmovie::MovieEnd::kFailed,
       true, 0, 0},
      // What came before the cut is still shown.
      {"truncated", Movie(64, 48, 6, 30000, tools::PssFault::kTruncated), false, sysmovie::MovieEnd::kEnded, true,
       1, 6},
      {"no video", Movie(64, 48, 6, 30000, tools::PssFault::kNoVideo), false, sysmovie::MovieEnd::kEnded, true, 0, 0},
      // Stepped over: the movie plays whole.
      {"zero-length video packet", Movie(64, 48, 6, 30000, tools::PssFault::kZeroVideoPacket), false,
       sysmovie::MovieEnd::kEnded, false, 6, 6},
      {"4-byte PCM packet", Movie(64, 48, 6, 30000, tools::PssFault::kShortPcmPacket), false,
       sysmovie::MovieEnd::kEnded, false, 6, 6},
      // Too short to fill both output slots: the display still starts.
      {"one picture", Movie(64, 48, 1, 0), false, sysmovie::MovieEnd::kEnded, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host(c.file);
    host.failReads_ = c.failReads;
    const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, Options(c.file));
    EXPECT_EQ(out.end, c.end) << out.message;
    EXPECT_EQ(!out.message.empty(), c.message) << out.message;
    if (c.message) {
      EXPECT_NE(out.message.find("TEST.PSS"), std::string::npos) << out.message;
    }
    EXPECT_GE(host.shown.size(), c.minShown);
    EXPECT_LE(host.shown.size(), c.maxShown);
    // Six pictures at two blanks each take about 12 blanks, so this bound leaves room for start-up
    // but not for a long wait on data that never comes.
    EXPECT_LT(host.blanks, 100u);
  }
}

// Keeps what the movie's sound sends to the sound card.
class KeepSink : public platform::AudioSink {
 public:
  bool Open(uint32_t r, std::string*) override {
    rate = r;
    open = true;
    return true;
  }
  bool IsOpen() const override { return open; }
  void Queue(const int16_t* samples, std::size_t frames) override {
    const auto* b = reinterpret_cast<const uint8_t*>(samples);
    // A frame is two 16-bit samples, hence 4 bytes. Raw bytes are kept so that they compare
    // directly with the stream's.
    bytes.insert(bytes.end(), b, b + frames * 4);
  }
  // Leaves rate and bytes in place, as the test reads them after playback has closed the sink.
  void Close() override { open = false; }
  uint32_t rate = 0;
  bool open = false;
  std::vector<uint8_t> bytes;
};

TEST(MoviePlayback, SoundPlaysTheStreamInOrderWithThePictures) {
  platform::SoundProcessor& sp = platform::SoundProcessor::Instance();
  sp.Reset();
  KeepSink sink;
  sp.SetAudioSink(&sink);
  tools::PssInput in;
  std::string error;
  ASSERT_TRUE(tools::EncodeMovie(64, 48, 24, 0, 0, &in, &error)) << error;
  const std::vector<uint8_t> tone = tools::PcmTone(SoundFor(24), 440);
  // The movie is encoded without sound and given this tone instead, so the test holds the exact
  // samples to compare with.
  in.pcm = tools::PcmStream(tone);
  const std::vector<uint8_t> file = tools::WritePss(in);
  FakeHost host(file);
  const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, Options(file));
  // The processor is a singleton and outlives the local sink, so the sink is detached before any
  // check below can leave the test early.
  sp.SetAudioSink(nullptr);
  EXPECT_EQ(out.end, sysmovie::MovieEnd::kEnded) << out.message;
  EXPECT_EQ(out.shown, 24);
  EXPECT_FALSE(sp.Transferring());
  EXPECT_EQ(sink.rate, 48000u);
  EXPECT_FALSE(sink.open);
  // The sound started with the first picture's field pair and played the
  // stream's bytes in order, at full volume.
  ASSERT_GE(sink.bytes.size(), static_cast<std::size_t>(sysmovie::kAudioIopBuffSize));
  EXPECT_LE(host.shownAt[0], 8u);
  // Of the tone's 153,752 bytes the last 2,048 are left out of the comparison. The minimum also
  // keeps the loop inside what the sink received.
  const std::size_t n = std::min(sink.bytes.size(), tone.size() - 2048);
  std::size_t first = 0;
  while (first < n && sink.bytes[first] == tone[first]) ++first;
  // Comparing the index of the first difference, not just equality, makes a failure show where the
  // sound went wrong.
  EXPECT_EQ(first, n) << "of " << sink.bytes.size() << " played, " << tone.size() << " in the stream";
  EXPECT_EQ(sp.BytesPlayed(), sink.bytes.size());
  EXPECT_EQ(sp.HeapBlocks(), 0u);
}

TEST(MoviePlayback, SoundFaultsEndTheMovieCleanly) {
  platform::SoundProcessor& sp = platform::SoundProcessor::Instance();
  struct Case {
    const char* name;
    bool fullHeap;
    tools::PssFault fault;
    const char* message;
  } cases[] = {
      {"no room on the processor", true, tools::PssFault::kNone, "no room for the sound"},
      {"PCM packet over the sound ring", false, tools::PssFault::kHugePcmPacket, "larger than the sound ring"},
  };
  const std::size_t sound = SoundFor(6);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The processor is shared by all cases, so heap blocks or a pending allocation failure must
    // not carry over from the one before.
    sp.Reset();
    if (c.fullHeap) sp.FailAllocs(1);
    const std::vector<uint8_t> file = Movie(64, 48, 6, sound, c.fault);
    FakeHost host(file);
    const sysmovie::MovieOutcome out = sysmovie::PlayMovie(&host, Options(file));
    EXPECT_EQ(out.end, sysmovie::MovieEnd::kFailed);
    EXPECT_NE(out.message.find(c.message), std::string::npos) << out.message;
    EXPECT_TRUE(host.shown.empty());
    // Both faults must be found during start-up, before a picture is shown, and not after the
    // movie has run.
    EXPECT_LT(host.blanks, 10u);
    EXPECT_FALSE(sp.Transferring());
    EXPECT_EQ(sp.HeapBlocks(), 0u);
  }
  sp.Reset();
}

}  // namespace

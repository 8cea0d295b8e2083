// The movie player as a process: its state steps from opening the file to
// idle, the three file hooks a derived player fills (in memory here, from
// the disc in the streaming player), a read hook that reads one whole unit
// or nothing, and a file that never opens.
#include "stage/sysmovie/mpegmovietemplateproc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/mpegencoder.h"
#include "lib/psswriter.h"
#include "lib/sampledisc.h"
#include "system/disc_fixture.h"

namespace {

static_assert(std::is_base_of_v<Process, MpegMovieTemplateProc>);
static_assert(std::is_abstract_v<MpegMovieTemplateProc>, "the file hooks are the derived player's");
static_assert(std::is_base_of_v<MpegMovieTemplateProc, MpegStreamingMovieProc>);
static_assert(!std::is_abstract_v<MpegStreamingMovieProc>);

std::vector<uint8_t> Movie(int pictures, std::size_t pcmBytes) {
  tools::PssInput in;
  std::string error;
  EXPECT_TRUE(tools::EncodeMovie(64, 48, pictures, 0, pcmBytes, &in, &error)) << error;
  return tools::WritePss(in, tools::PssFault::kNone);
}

// A player whose hooks read a file held in memory, and record their calls.
class MemoryMovieProc : public MpegMovieTemplateProc {
 public:
  explicit MemoryMovieProc(std::vector<uint8_t> file) : MpegMovieTemplateProc(false), file_(std::move(file)) {}
  void HookFileOpen() override {
    calls.push_back("open");
    m_name = "MEMORY.PSS";
    m_bFileOpened = true;
    readrest = writerest = static_cast<int>(file_.size());
    sysmovie::readBufCreate(&readBuf);
  }
  void HookFileRead(int putsize) override {
    calls.push_back("read");
    putsizes.push_back(putsize);
    EXPECT_EQ(putsize, readBuf.size - readBuf.count);
    EXPECT_EQ(put_ptr, readBuf.data + readBuf.put) << "the hook reads where the ring's next read goes";
    m_nLastRead = sysmovie::ReadOneUnit(&readBuf, &readrest, false, [this](uint8_t* d, int n) {
      const std::size_t take = std::min(file_.size() - pos_, static_cast<std::size_t>(n));
      std::memcpy(d, file_.data() + pos_, take);
      pos_ += take;
      return static_cast<int>(take);
    });
  }
  void HookFileClose() override { calls.push_back("close"); }

  std::vector<std::string> calls;
  std::vector<int> putsizes;

 private:
  std::vector<uint8_t> file_;
  std::size_t pos_ = 0;
};

TEST(MpegMovieProc, StepsFromOpeningToIdleThroughTheHooks) {
  const std::vector<uint8_t> file = Movie(14, 200000);  // the sound stream (not played) makes several reads
  for (const bool abort : {false, true}) {
    SCOPED_TRACE(abort ? "skipped" : "played through");
    MemoryMovieProc p(file);
    EXPECT_EQ(p.GetState(), MpegMovieTemplateProc::STATE_INIT);
    EXPECT_TRUE(p.OnCreate());
    if (abort) p.Abort();
    std::vector<int> seen;  // each state the steps leave the player in, once
    bool more = true;
    for (int steps = 0; more && steps < 100000; ++steps) {
      more = p.Entry();
      if (seen.empty() || seen.back() != p.GetState()) seen.push_back(p.GetState());
    }
    const std::vector<int> want = {MpegMovieTemplateProc::STATE_READINGDATA, MpegMovieTemplateProc::STATE_WAITMOVIEEND,
                                   MpegMovieTemplateProc::STATE_IDLE};
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(p.Entry()) << "idle stays idle";
    ASSERT_GE(p.calls.size(), 3u);
    EXPECT_EQ(p.calls.front(), "open");
    EXPECT_EQ(p.calls.back(), "close");
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "close"), 1);
    EXPECT_EQ(p.putsizes.front(), sysmovie::kReadBufSize) << "the whole ring is free at first";
    const sysmovie::MovieOutcome& out = p.GetOutcome();
    EXPECT_EQ(out.end, abort ? sysmovie::MovieEnd::kSkipped : sysmovie::MovieEnd::kEnded) << out.message;
    EXPECT_EQ(out.decoded, abort ? sysmovie::kMovieSkipAfterPictures : 14);
    // Clean-up ran once: another OnDestroy closes nothing more.
    EXPECT_TRUE(p.OnDestroy());
    EXPECT_EQ(std::count(p.calls.begin(), p.calls.end(), "close"), 1);
  }
}

// The streaming player with its members in view.
class StreamingPeek : public MpegStreamingMovieProc {
 public:
  using MpegStreamingMovieProc::MpegStreamingMovieProc;
  int Readrest() const { return readrest; }
  int Writerest() const { return writerest; }
  int Held() const { return readBuf.count; }
  bool Opened() const { return m_bFileOpened; }
  sysmovie::ReadTurn LastRead() const { return m_nLastRead; }
  uint8_t* Ring() const { return readBuf.data; }
};

class MpegStreamingMovieProcTest : public testing_support::DiscFixture {};

TEST_F(MpegStreamingMovieProcTest, ReadsOneWholeUnitFromTheDiscOrNothing) {
  const std::vector<uint8_t> file = Movie(24, 200000);  // sound makes it longer than a unit
  ASSERT_GT(file.size(), 2u * 65536u);
  InsertDisc({tools::DiscFile{"\\PIKRA\\MOVIE\\TEST.PSS", file}});
  StreamingPeek p("cdrom0:/pikra/movie/test.pss", false);
  p.HookFileOpen();
  ASSERT_TRUE(p.Opened());
  const int size = static_cast<int>(file.size());
  EXPECT_EQ(p.Readrest(), size);
  EXPECT_EQ(p.Writerest(), size);
  EXPECT_EQ(p.Held(), 0);

  p.HookFileRead(60000);  // less than a unit free: nothing
  EXPECT_EQ(p.LastRead(), sysmovie::ReadTurn::kNone);
  EXPECT_EQ(p.Readrest(), size);
  p.HookFileRead(sysmovie::kReadBufSize);  // the ring's free space: exactly one unit
  EXPECT_EQ(p.LastRead(), sysmovie::ReadTurn::kRead);
  EXPECT_EQ(p.Readrest(), size - sysmovie::kReadUnit);
  EXPECT_EQ(p.Held(), sysmovie::kReadUnit);
  EXPECT_EQ(std::memcmp(p.Ring(), file.data(), sysmovie::kReadUnit), 0);
  p.HookFileClose();

  // The whole movie from the disc, through the player's steps.
  StreamingPeek whole("cdrom0:\\PIKRA\\MOVIE\\TEST.PSS;1", false);
  int steps = 0;
  while (whole.Entry() && steps < 100000) ++steps;
  EXPECT_EQ(whole.GetOutcome().end, sysmovie::MovieEnd::kEnded) << whole.GetOutcome().message;
  EXPECT_EQ(whole.GetOutcome().decoded, 24);
}

TEST_F(MpegStreamingMovieProcTest, AFileThatNeverOpensEndsTheMovieWithOneMessage) {
  InsertDisc({tools::DiscFile{"\\PIKRA\\MOVIE\\TEST.PSS", Movie(2, 0)}});
  for (const char* name : {"cdrom0:\\PIKRA\\MOVIE\\NONE.PSS;1", "host0:movie/test.pss"}) {
    SCOPED_TRACE(name);
    StreamingPeek p(name, false);
    testing::internal::CaptureStderr();
    int steps = 0;
    while (p.Entry() && steps < 100) ++steps;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.Opened());
    EXPECT_EQ(p.GetOutcome().end, sysmovie::MovieEnd::kFailed);
    EXPECT_EQ(err.find("Cannot open"), err.rfind("Cannot open")) << "one message: " << err;
    EXPECT_NE(err.find("Cannot open"), std::string::npos) << err;
    EXPECT_EQ(p.GetState(), MpegMovieTemplateProc::STATE_IDLE);
  }
}

}  // namespace

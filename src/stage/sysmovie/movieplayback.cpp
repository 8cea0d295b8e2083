#include "stage/sysmovie/movieplayback.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform/movie/mpegdemux.h"
#include "platform/movie/mpegvideo.h"
#include "platform/sound/soundprocessor.h"
#include "stage/sysmovie/audiodec.h"
#include "stage/sysmovie/readbuf.h"
#include "stage/sysmovie/strfile.h"

namespace sysmovie {
namespace {

enum DecState : int { kRunning = 0, kAbort = 1, kFlushing = 2, kEnd = 3 };

}  // namespace

class Playback {
 public:
  Playback(MovieHost* host, const MovieOptions& o, MovieReadSide* side) : host_(host), opt_(o), side_(side) {
    if (side_ == nullptr) {
      ring_.resize(kReadBufSize);
      own_.readBuf.data = ring_.data();
      readBufCreate(&own_.readBuf);
      own_.readrest = own_.writerest = o.fileSize;
      side_ = &own_;
    }
    demux_.AddCallback(platform::kMpegStreamVideo, 0, &Playback::VideoCallback, this);
    if (o.withAudio) {
      demux_.AddCallback(platform::kMpegStreamPcm, 0, &Playback::PcmCallback, this);
      audioBuff_.resize(kAudioBuffSize);
      platform::SoundProcessor::Instance().SdRemoteInit();
      audioOk_ = audioDecCreate(&audio_, audioBuff_.data(), kAudioBuffSize, kAudioIopBuffSize) != 0;
    }
  }

  ~Playback() {
    if (!audioOk_) return;
    audioDecReset(&audio_);
    audioDecDelete(&audio_);
  }

  bool Start() {
    if (opt_.fileSize <= 0) {
      Fail("the file is empty");
      return false;
    }
    // Without its buffers on the input/output processor the sound could
    // never start, and with it the display: the movie is not played.
    if (opt_.withAudio && !audioOk_) {
      Fail("no room for the sound on the input/output processor");
      return false;
    }
    return true;
  }

  // One of the main thread's turns while the file is read and
  // demultiplexed; false once reading ends.
  bool ReadingData() {
    if (failed_ || readingDone_) return false;
    bool work = ReadTurn();
    if (!failed_) work |= DecoderStep();
    if (failed_) return false;
    work |= ProceedAudio();
    // The display waits for the sound processor's buffer to be filled
    // once, unless nothing can move any more (a sound stream that lags
    // the pictures, or none): then the pictures go first.
    if (!started_ && count_ == kMovieOutputSlots && (SoundReady() || !work)) StartDisplay();
    if (side_->writerest < 5 || endOfData_ || state_ == kEnd || SkipNow()) {
      readingDone_ = true;
      return false;
    }
    if (!work) Blank();
    return !failed_;
  }

  // The end: the decoder's input is closed and what it still holds is
  // decoded and shown, one turn a call; false once the decoder has ended.
  // A movie too short to fill both slots starts its display here, once
  // the file is read.
  bool WaitMovieEnd() {
    readingDone_ = true;
    if (state_ == kRunning) state_ = kFlushing;
    if (failed_ || state_ == kEnd) return false;
    bool work = DecoderStep();
    if (failed_) return false;
    // The sound goes on being fed while the last pictures are shown.
    work |= ProceedAudio();
    if (!started_ && (count_ == kMovieOutputSlots || drained_)) StartDisplay();
    // A movie whose file is read long before its twelfth picture (all of
    // a short one) is still skipped there.
    if (state_ == kFlushing) SkipNow();
    if (!work && state_ != kEnd) Blank();
    return !failed_ && state_ != kEnd;
  }

  MovieOutcome Finish() {
    isCountVblank_ = false;
    if (!failed_ && out_.decoded == 0 && out_.message.empty()) {
      out_.message = "movie " + opt_.name + ": the stream holds no picture";
      std::fprintf(stderr, "%s\n", out_.message.c_str());
    }
    return std::move(out_);
  }

 private:
  MovieOutcome Fail(const std::string& why) {
    if (!failed_) {
      failed_ = true;
      out_.end = MovieEnd::kFailed;
      out_.message = "movie " + opt_.name + ": " + why;
      std::fprintf(stderr, "%s\n", out_.message.c_str());
    }
    return out_;
  }

  // Reads the buttons (only when a skip is allowed); a skip asked for
  // stays asked for and takes effect once enough pictures are decoded.
  bool SkipNow() {
    if (abortRequested_ && out_.decoded >= kMovieSkipAfterPictures) {
      state_ = kAbort;
      out_.end = MovieEnd::kSkipped;
      return true;
    }
    if (opt_.skippable && (host_->HeldButtons() & kMovieSkipButtons) != 0) abortRequested_ = true;
    return false;
  }

  // One read and one demultiplexing pass; true when either moved bytes.
  bool ReadTurn() {
    bool work = false;
    switch (host_->ReadTurnInto(side_, opt_.onDisc)) {
      case ReadTurn::kNone: break;
      case ReadTurn::kRead: work = true; break;
      case ReadTurn::kFailed: Fail("the file cannot be read"); return false;
      case ReadTurn::kMisaligned: Fail("a read brought less than a whole unit before the file's end"); return false;
    }
    ReadBuf* rb = &side_->readBuf;
    const int held = readBufBeginGet(rb, &side_->get_ptr);
    const int n = DemuxableBytes(held, side_->writerest);
    if (n <= 0) return work;
    const int used = demux_.DemuxPssRing(side_->get_ptr, n, rb->data, rb->size);
    readBufEndGet(rb, used);
    side_->writerest -= used;
    if (used > 0) {
      work = true;
      Progress();
    }
    if (pcmTooLarge_) {
      Fail("a sound packet is larger than the sound ring");
      return false;
    }
    switch (demux_.LastStop()) {
      case platform::DemuxStop::kMalformed: Fail(demux_.LastError()); break;
      case platform::DemuxStop::kNeedMore:
        // Everything is read and the rest is still no whole packet: the
        // file was cut short. What came before it is still shown.
        if (side_->readrest <= 0 && used == 0) {
          std::fprintf(stderr, "movie %s: the last packet is cut short\n", opt_.name.c_str());
          out_.message = "movie " + opt_.name + ": the last packet is cut short";
          endOfData_ = true;
        }
        break;
      default: break;
    }
    return work;
  }

  static int VideoCallback(const platform::MpegCbData& p, void* user) {
    auto* self = static_cast<Playback*>(user);
    const SourceAreas s = PacketSource(p, 0);
    const std::size_t len = static_cast<std::size_t>(s.n0) + static_cast<std::size_t>(s.n1);
    if (len == 0 || self->video_.size() + len > static_cast<std::size_t>(kMovieVideoRingBytes)) return 0;
    self->video_.insert(self->video_.end(), s.p0, s.p0 + s.n0);
    if (s.n1 > 0) self->video_.insert(self->video_.end(), s.p1, s.p1 + s.n1);
    return 1;
  }

  // Sound goes into the sound ring all or nothing; a packet the ring could
  // never hold would be refused for ever, so it ends the movie.
  static int PcmCallback(const platform::MpegCbData& p, void* user) {
    auto* self = static_cast<Playback*>(user);
    const SourceAreas s = PacketSource(p, platform::kPcmSubHeaderBytes);
    const int len = s.n0 + s.n1;
    if (len > kAudioBuffSize) {
      self->pcmTooLarge_ = true;
      return 0;
    }
    TwoAreas to;
    audioDecBeginPut(&self->audio_, &to.p0, &to.n0, &to.p1, &to.n1);
    const int copied = copy2area(to.p0, to.n0, to.p1, to.n1, s.p0, s.n0, s.p1, s.n1);
    if (copied <= 0) return 0;
    audioDecEndPut(&self->audio_, copied);
    self->out_.pcmBytes += static_cast<uint64_t>(copied);
    return 1;
  }

  bool ProceedAudio() { return opt_.withAudio && audioDecSendToIOP(&audio_) > 0; }
  bool SoundReady() const { return !opt_.withAudio || audioDecIsPreset(&audio_); }

  // The decoder thread's turn: it takes the stream bytes waiting for it
  // and decodes at most one picture into a free output slot. True when it
  // did work.
  bool DecoderStep() {
    if (state_ == kEnd) return false;
    bool work = false;
    if (state_ == kAbort) {
      // A skipped movie is an ordinary end, not a fault: nothing to report.
      drained_ = true;
    } else if (count_ < kMovieOutputSlots) {
      // Bytes go to the decoder only when it has no picture ready, so the
      // pictures waiting inside it stay few; meanwhile the stream waits in
      // the video ring, and a full ring holds the demultiplexer back.
      bool got = decoder_.Receive(&slot_[write_]);
      if (!got && !video_.empty()) {
        decoder_.Feed(std::move(video_));
        video_.clear();
        work = true;
        got = decoder_.Receive(&slot_[write_]);
      }
      if (!got && state_ == kFlushing && !finished_) {
        decoder_.Finish();
        finished_ = true;
        work = true;
        got = decoder_.Receive(&slot_[write_]);
      }
      if (decoder_.Failed()) {
        Fail(decoder_.Error());
        return false;
      }
      if (got) {
        status_[write_] = 2;
        write_ = (write_ + 1) % kMovieOutputSlots;
        ++count_;
        ++out_.decoded;
        Progress();
        work = true;
      } else if (finished_) {
        drained_ = true;
      }
    }
    // Every decoded picture is shown before the decoder ends.
    if (drained_ && count_ == 0) {
      state_ = kEnd;
      work = true;
    }
    return work;
  }

  // Waits for the start of an even field, then shows pictures on blanks.
  // The sound starts in the same turn, when its header has come.
  void StartDisplay() {
    started_ = true;
    while (!failed_ && Blank() == 1) {
    }
    isCountVblank_ = true;
    if (opt_.withAudio && audio_.state == 1) audioDecStart(&audio_);
  }

  // One vertical blank and the display's work on it.
  int Blank() {
    const int field = host_->WaitBlank() & 1;
    platform::SoundProcessor::Instance().Blank();
    ++out_.blanks;
    if (out_.blanks - lastProgress_ > opt_.stallBlanks) {
      Fail("no progress in " + std::to_string(opt_.stallBlanks) + " blanks");
      return field;
    }
    if (!isCountVblank_ || count_ == 0) return field;
    const int oldest = (write_ - count_ + kMovieOutputSlots) % kMovieOutputSlots;
    if (field == 0 && status_[oldest] == 2) {
      status_[oldest] = 1;
    } else if (field == 1 && status_[oldest] == 1) {
      status_[oldest] = 0;
      host_->ShowPicture(slot_[oldest]);
      --count_;
      ++out_.shown;
      Progress();
    }
    return field;
  }

  void Progress() { lastProgress_ = out_.blanks; }

  MovieHost* host_;
  MovieOptions opt_;
  MovieReadSide* side_;
  MovieReadSide own_;
  std::vector<uint8_t> ring_;  // own_'s ring, without a player
  bool endOfData_ = false;
  bool readingDone_ = false;

  platform::MpegDemux demux_;
  std::vector<uint8_t> video_;  // stream bytes waiting for the decoder
  platform::MpegVideoDecoder decoder_;
  int state_ = kRunning;
  bool finished_ = false;
  bool drained_ = false;
  bool abortRequested_ = false;

  AudioDec audio_;
  std::vector<uint8_t> audioBuff_;  // the sound ring
  bool audioOk_ = false;
  bool pcmTooLarge_ = false;

  platform::DecodedPicture slot_[kMovieOutputSlots];
  int status_[kMovieOutputSlots] = {};
  int write_ = 0;
  int count_ = 0;
  bool started_ = false;
  bool isCountVblank_ = false;

  bool failed_ = false;
  uint64_t lastProgress_ = 0;
  MovieOutcome out_;
};

MoviePlayback::MoviePlayback(MovieHost* host, const MovieOptions& options, MovieReadSide* side)
    : m_impl(std::make_unique<Playback>(host, options, side)) {}
MoviePlayback::~MoviePlayback() = default;
bool MoviePlayback::Start() { return m_impl->Start(); }
bool MoviePlayback::ReadingData() { return m_impl->ReadingData(); }
bool MoviePlayback::WaitMovieEnd() { return m_impl->WaitMovieEnd(); }
MovieOutcome MoviePlayback::Finish() { return m_impl->Finish(); }

MovieOutcome PlayMovie(MovieHost* host, const MovieOptions& options) {
  MoviePlayback playback(host, options, nullptr);
  if (playback.Start()) {
    while (playback.ReadingData()) {
    }
    while (playback.WaitMovieEnd()) {
    }
  }
  return playback.Finish();
}

}  // namespace sysmovie

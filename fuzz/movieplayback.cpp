// Plays arbitrary bytes as a whole movie file through the player's
// playback: reads into the ring (as a host file, or as whole disc sectors
// past the file's end, chosen by the first byte), demultiplexing, decoding
// and the field-pair display on a counting clock, with a skip held or not.
// Every movie must end within a bounded number of blanks, show no more
// pictures than it decoded, and show only pictures of a sane size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/movie/mpegvideo.h"
#include "platform/sound/soundprocessor.h"
#include "platform/sound/soundrecord.h"
#include "stage/sysmovie/movieplayback.h"
#include "stage/sysmovie/readbuf.h"

namespace {

class FuzzHost : public sysmovie::MovieHost {
 public:
  FuzzHost(const uint8_t* data, std::size_t size, bool disc, uint32_t buttons)
      : data_(data), size_(size), disc_(disc), buttons_(buttons) {}
  int Read(uint8_t* dst, int n) override {
    const std::size_t left = size_ - pos_;
    std::size_t take = left < static_cast<std::size_t>(n) ? left : static_cast<std::size_t>(n);
    std::memcpy(dst, data_ + pos_, take);
    pos_ += take;
    if (disc_ && take > 0 && take % 2048 != 0) {
      // The rest of the last sector: bytes past the file's end.
      const std::size_t pad = 2048 - take % 2048;
      std::memset(dst + take, 0xB9, pad);
      take += pad;
    }
    return static_cast<int>(take);
  }
  uint32_t HeldButtons() override { return buttons_; }
  int WaitBlank() override { return static_cast<int>(++blanks & 1); }
  void ShowPicture(const platform::DecodedPicture& p) override {
    if (p.width <= 0 || p.height <= 0 || p.width > platform::MpegVideoDecoder::kMaxWidth ||
        p.height > platform::MpegVideoDecoder::kMaxHeight ||
        p.Rgba().size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4) {
      std::abort();
    }
    ++shown;
  }
  uint64_t blanks = 0;
  int shown = 0;

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool disc_;
  uint32_t buttons_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t mode = data[0];
  FuzzHost host(data + 1, size - 1, (mode & 1) != 0, (mode & 2) != 0 ? 0x0800 : 0);
  sysmovie::MovieOptions o;
  o.name = "FUZZ.PSS";
  o.fileSize = static_cast<int>(size - 1);
  o.onDisc = (mode & 1) != 0;
  o.withAudio = (mode & 4) == 0;
  o.skippable = (mode & 8) != 0;
  o.stallBlanks = 100;
  // The sound's calls go to a record of this input alone, so a long run
  // does not pile them up.
  static platform::SoundRecord record;
  record.Clear();
  platform::SoundProcessor::Instance().SetRecord(&record);
  // The read ring the player would allocate, made once: a fresh 320 KB
  // block an input is mapped and faulted in page by page under the
  // sanitizers, which cost more than most inputs' whole playback. The read
  // side starts as the player sets up its own, and the turns are those of
  // PlayMovie.
  static std::vector<uint8_t> ring(sysmovie::kReadBufSize);
  sysmovie::MovieReadSide side;
  side.readBuf.data = ring.data();
  sysmovie::readBufCreate(&side.readBuf);
  side.readrest = side.writerest = o.fileSize;
  const sysmovie::MovieOutcome out = [&] {
    sysmovie::MoviePlayback playback(&host, o, &side);
    if (playback.Start()) {
      while (playback.ReadingData()) {
      }
      while (playback.WaitMovieEnd()) {
      }
    }
    return playback.Finish();
  }();
  if (platform::SoundProcessor::Instance().HeapBlocks() != 0) std::abort();
  if (out.shown != host.shown || out.shown > out.decoded || out.blanks != host.blanks) std::abort();
  // At most two blanks a picture, the start's wait, the stall bound, and
  // the sound's own pace (800 frames of 4 bytes a blank at least).
  if (host.blanks > 2 * static_cast<uint64_t>(out.decoded) + 2 * o.stallBlanks + out.pcmBytes / 3200 + 8) {
    std::abort();
  }
  return 0;
}

/*
 * Encodes generated test pictures as MPEG-2 video and wraps them with tone sound into movie files
 * for the sample disc and the fuzz seeds. EncodeMovie converts one picture at a time to YUV, sends
 * it to libavcodec and lets Drain append the finished packets to the PssInput, noting where each
 * starts. After the last picture it flushes the encoder and adds the end code. WritePss then turns
 * the PssInput into a file, with a chosen fault for some seeds. AddSampleMovies keeps its encoded
 * files for the life of the process, so later calls only add them to the list.
 */
#include "lib/mpegencoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <stdexcept>

#include "lib/ipumovie.h"
#include "lib/sampledisc.h"
#include "platform/movie/testsource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace tools {
namespace {

// BT.601 studio range, integer arithmetic.
uint8_t Y(const platform::Rgba8& p) { return static_cast<uint8_t>(((66 * p.r + 129 * p.g + 25 * p.b + 128) >> 8) + 16); }
// The weights sum to zero, so any grey gives exactly 128. The 128 inside the shift rounds, and
// pure blue gives 112 + 128 = 240.
uint8_t U(const platform::Rgba8& p) { return static_cast<uint8_t>(((-38 * p.r - 74 * p.g + 112 * p.b + 128) >> 8) + 128); }
uint8_t V(const platform::Rgba8& p) { return static_cast<uint8_t>(((112 * p.r - 94 * p.g - 18 * p.b + 128) >> 8) + 128); }

// Owns the three libavcodec objects, so each early return in EncodeMovie frees them. The free
// functions accept pointers that are still null.
struct Encoder {
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~Encoder() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&context);
  }
};

// Takes packets until the encoder wants another picture (EAGAIN) or has been flushed (EOF); both
// count as success. Starts are kept as offsets because the resize may move the video buffer.
bool Drain(Encoder* e, PssInput* out) {
  for (;;) {
    const int r = avcodec_receive_packet(e->context, e->packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    out->pictureStarts.push_back(out->video.size());
    const std::size_t at = out->video.size();
    out->video.resize(at + static_cast<std::size_t>(e->packet->size));
    std::memcpy(out->video.data() + at, e->packet->data, static_cast<std::size_t>(e->packet->size));
    av_packet_unref(e->packet);
  }
}

}  // namespace

// Clears *out first. After a failure it may hold the pictures encoded so far, so callers must go
// by the return value.
bool EncodeMovie(int width, int height, int count, int firstPicture, std::size_t pcmBytes,
                 PssInput* out, std::string* error) {
  *out = PssInput{};
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  Encoder e;
  if (codec == nullptr || (e.context = avcodec_alloc_context3(codec)) == nullptr ||
      (e.frame = av_frame_alloc()) == nullptr || (e.packet = av_packet_alloc()) == nullptr) {
    *error = "no MPEG-2 video encoder in libavcodec";
    return false;
  }
  AVCodecContext* c = e.context;
  c->width = width;
  c->height = height;
  // One tick is one picture at 30000/1001 Hz, which is why pts below is simply the loop index.
  c->time_base = AVRational{1001, 30000};
  c->framerate = AVRational{30000, 1001};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 12;
  // Without B pictures the packets come out in display order, so pictureStarts[i] belongs to
  // picture i.
  c->max_b_frames = 0;
  c->thread_count = 1;
  // The QSCALE flag makes the encoder use the quality given instead of aiming at a bit rate. The
  // lambda factor scales quantiser 3 to libavcodec's units. These settings must be in place before
  // avcodec_open2.
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
  c->global_quality = FF_QP2LAMBDA * 3;
  if (avcodec_open2(c, codec, nullptr) < 0) {
    *error = "cannot open the MPEG-2 video encoder";
    return false;
  }
  AVFrame* f = e.frame;
  f->format = AV_PIX_FMT_YUV420P;
  f->width = width;
  f->height = height;
  // Allocates the planes from the format and size set just above, so those must come first.
  if (av_frame_get_buffer(f, 0) < 0) {
    *error = "cannot allocate a picture";
    return false;
  }
  for (int i = 0; i < count; ++i) {
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame
    // its own copy in that case, so drawing cannot change a picture already sent.
    if (av_frame_make_writable(f) < 0) {
      *error = "cannot write a picture";
      return false;
    }
    const auto picture = static_cast<uint32_t>(firstPicture + i);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const platform::Rgba8 p = platform::TestPicturePixel(picture, width, height, x, y);
        f->data[0][y * f->linesize[0] + x] = Y(p);
        // True only when x and y are both even, so each 2 x 2 block takes its chroma from its
        // top-left pixel, without averaging. Rows step by linesize, which may be wider than the
        // picture.
        if ((x | y) % 2 == 0) {
          f->data[1][(y / 2) * f->linesize[1] + x / 2] = U(p);
          f->data[2][(y / 2) * f->linesize[2] + x / 2] = V(p);
        }
      }
    }
    f->pts = i;
    f->quality = c->global_quality;
    if (avcodec_send_frame(c, f) < 0 || !Drain(&e, out)) {
      *error = "the MPEG-2 video encoder failed";
      return false;
    }
  }
  // A null frame switches the encoder to flushing; Drain then runs until EOF and collects what was
  // held back.
  if (avcodec_send_frame(c, nullptr) < 0 || !Drain(&e, out)) {
    *error = "the MPEG-2 video encoder failed at the end";
    return false;
  }
  // The sequence end code closes the stream, as a player expects.
  const uint8_t end[4] = {0x00, 0x00, 0x01, 0xB7};
  const std::size_t at = out->video.size();
  out->video.resize(at + 4);
  std::memcpy(out->video.data() + at, end, 4);
  if (pcmBytes > 0) out->pcm = PcmStream(PcmTone(pcmBytes, 440));
  return true;
}

}  // namespace tools

namespace tools {

void AddSampleMovies(std::vector<DiscFile>* files) {
  struct Movie {
    const char* path;
    int pictures, first, hz;
  };
  static const Movie kMovies[] = {{"\\PIKRA\\MOVIE\\DOLBY.PSS", 12, 0, 440},
                                  {"\\PIKRA\\MOVIE\\OPENING.PSS", 24, 100, 660}};
  // Built on the first call. If encoding throws, the static stays uninitialised and the next call
  // tries again.
  static const std::vector<Bytes> made = [] {
    std::vector<Bytes> out;
    for (const Movie& m : kMovies) {
      PssInput in;
      std::string error;
      // Sound as long as the pictures: 48 kHz, 4 bytes a sample.
      const std::size_t pcm = (static_cast<std::size_t>(m.pictures) * 48000 * 4 * 1001 / 30000) & ~std::size_t{3};
      // Asks for no sound, because EncodeMovie's own tone is fixed at 440 and each movie here has
      // its own pitch.
      if (!EncodeMovie(640, 448, m.pictures, m.first, 0, &in, &error)) throw std::runtime_error(error);
      // For 24 pictures the byte count comes to 153753, which the mask above cuts to 153752 so
      // that no sample is split.
      in.pcm = PcmStream(PcmTone(pcm, m.hz));
      out.push_back(WritePss(in));
    }
    return out;
  }();
  for (std::size_t i = 0; i < made.size(); ++i) files->push_back({kMovies[i].path, made[i]});
  // The game menu's image-unit movie, looped in a sprite.
  files->push_back({"\\PIKRA\\MOVIE\\MENU.IPU", WriteIpuMovie(128, 128, 8, kIpuFlagAlternateScan | kIpuFlagTableOne)});
}

bool WriteMovieSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  // The error code keeps create_directories from throwing; a directory that could not be made
  // shows up as a failed file, and the function returns false.
  std::error_code ec;
  const fs::path to = fs::path(dir) / "mpegvideo";
  fs::create_directories(to, ec);
  PssInput in;
  std::string error;
  if (!EncodeMovie(32, 32, 4, 0, 4000, &in, &error)) return false;
  const struct {
    const char* name;
    PssFault fault;
  } seeds[] = {{"four_pictures", PssFault::kNone}, {"truncated", PssFault::kTruncated}};
  for (const auto& seed : seeds) {
    const std::vector<uint8_t> bytes = WritePss(in, seed.fault);
    std::ofstream f(to / seed.name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  // The playback's target: one byte choosing the host (disc or host file,
  // a skip held, sound taken, skipping allowed), then the stream.
  const fs::path play = fs::path(dir) / "movieplayback";
  fs::create_directories(play, ec);
  // Sound long enough to fill the processor's buffer, so the transfer
  // starts, and a sound packet larger than the sound ring.
  PssInput loud = in;
  // Only the sound is replaced; the four encoded pictures are reused.
  loud.pcm = PcmStream(PcmTone(30000, 440));
  const struct {
    const char* name;
    uint8_t mode;
    const PssInput* input;
    PssFault fault;
  } plays[] = {{"host_file", 0x00, &in, PssFault::kNone}, {"disc_skip_held", 0x0B, &in, PssFault::kNone},
               {"truncated", 0x01, &in, PssFault::kTruncated}, {"garbage_tail", 0x00, &in, PssFault::kGarbageTail},
               {"sound_plays", 0x00, &loud, PssFault::kNone}, {"huge_sound_packet", 0x00, &in, PssFault::kHugePcmPacket}};
  for (const auto& seed : plays) {
    std::vector<uint8_t> bytes = WritePss(*seed.input, seed.fault);
    // The mode goes in front of the finished file, so the movie itself starts at byte 1 of the
    // seed.
    bytes.insert(bytes.begin(), seed.mode);
    std::ofstream f(play / seed.name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  return true;
}

}  // namespace tools

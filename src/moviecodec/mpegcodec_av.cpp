// The MPEG-2 video decoder over libavcodec: the only file that includes its
// headers. Built into libenginemovie.so (opened on demand by the engine)
// and linked as objects into the tests, benchmarks and fuzz targets.
#include <string>

#include "platform/movie/mpegcodec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace platform {
namespace {

// Bytes go through Parse, which cuts the stream into packets, then Send, then Receive, which hands
// out decoded pictures. All of them need a successful Open first.
class AvMpegCodec final : public MpegCodec {
 public:
  // Also runs after an Open that stopped midway, when some of these pointers are still null.
  ~AvMpegCodec() override {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    if (parser_ != nullptr) av_parser_close(parser_);
    avcodec_free_context(&context_);
  }

  bool Open(std::string* error) {
    // The decoder's own messages say what failed; the library's lines about
    // broken streams would only clutter the console.
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    if (codec == nullptr) {
      *error = "no MPEG-2 video decoder in libavcodec";
      return false;
    }
    context_ = avcodec_alloc_context3(codec);
    parser_ = av_parser_init(AV_CODEC_ID_MPEG2VIDEO);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (context_ == nullptr || parser_ == nullptr || packet_ == nullptr || frame_ == nullptr) {
      *error = "cannot allocate the MPEG-2 video decoder";
      return false;
    }
    // A single thread avoids the extra pictures of delay that frame threading brings.
    context_->thread_count = 1;
    if (avcodec_open2(context_, codec, nullptr) < 0) {
      *error = "cannot open the MPEG-2 video decoder";
      return false;
    }
    return true;
  }

  // Returns how many input bytes were consumed, which may be fewer than size, so the caller
  // advances by that much and calls again. An outSize of 0 means no packet is complete yet.
  int Parse(const uint8_t* data, int size, const uint8_t** out, int* outSize) override {
    uint8_t* o = nullptr;
    const int used = av_parser_parse2(parser_, context_, &o, outSize, data, size, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    *out = o;
    return used;
  }

  // Null data starts the drain that brings out the pictures still held back. A result of 1 means
  // the packet was not taken: call Receive, then send the same one again; -1 is an error.
  int Send(const uint8_t* data, int size) override {
    int r;
    if (data == nullptr) {
      r = avcodec_send_packet(context_, nullptr);
    } else {
      // The packet only borrows the bytes, and the cast is needed because its data field is not
      // const.
      packet_->data = const_cast<uint8_t*>(data);
      packet_->size = size;
      r = avcodec_send_packet(context_, packet_);
    }
    if (r == AVERROR(EAGAIN)) return 1;
    return r < 0 ? -1 : 0;
  }

  int Receive(MpegCodecPicture* out) override {
    // Drops the previous picture, so the plane pointers given out below hold only until the next
    // Receive or the codec's end.
    av_frame_unref(frame_);
    const int r = avcodec_receive_frame(context_, frame_);
    // "Needs more input" and "fully drained" both give 0, so the caller has to remember whether it
    // sent the null packet.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
    if (r < 0) return -1;
    out->width = frame_->width;
    out->height = frame_->height;
    // The planes are filled in for other formats too, so check this flag before reading them as
    // 4:2:0.
    out->yuv420 = frame_->format == AV_PIX_FMT_YUV420P;
    for (int i = 0; i < 3; ++i) {
      out->data[i] = frame_->data[i];
      out->linesize[i] = frame_->linesize[i];
    }
    return 1;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVCodecParserContext* parser_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

// The caller owns the codec returned; on failure it gets null and the reason in error.
MpegCodec* Create(std::string* error) {
  auto* codec = new AvMpegCodec;
  if (!codec->Open(error)) {
    delete codec;
    return nullptr;
  }
  return codec;
}

// Carries the padding libavcodec requires after the input bytes, so callers can size their buffers
// without its headers.
constexpr MpegCodecTable kTable{kMpegCodecVersion, AV_INPUT_BUFFER_PADDING_SIZE, Create};

}  // namespace
}  // namespace platform

// C linkage keeps the symbol name unmangled, so it can be looked up by name once the library is
// opened.
extern "C" __attribute__((visibility("default"))) const platform::MpegCodecTable* EngineMpegCodecTable() {
  return &platform::kTable;
}

#include "platform/movie/mpegvideo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/movie/mpegcodec.h"

namespace platform {

struct MpegVideoDecoder::Impl {
  MpegCodecHandle codec;
  bool finished = false;  // Finish() called
  bool drained = false;   // the parser's and the decoder's last pictures asked for
  // Stream bytes fed and not yet parsed, in the pieces the parser takes
  // (at most 64 KB each, zero-padded: the parser reads up to its padding
  // size past what it is given, so it never reads the caller's ring).
  struct Piece {
    std::vector<uint8_t> bytes;  // size + padding
    std::size_t size = 0;
  };
  std::deque<Piece> pending;
  std::size_t pendingUsed = 0;  // bytes of pending.front() parsed

  ~Impl() { CloseMpegCodec(&codec); }
};

MpegVideoDecoder::MpegVideoDecoder() : impl_(std::make_unique<Impl>()) {
  std::string why;
  if (!OpenMpegCodec(&impl_->codec, &why)) error_ = why;
}

MpegVideoDecoder::~MpegVideoDecoder() = default;

bool MpegVideoDecoder::Fail(const std::string& what) {
  if (error_.empty()) error_ = what;
  return false;
}

bool MpegVideoDecoder::SendPicture(const uint8_t* out, int outSize) {
  int r = impl_->codec.codec->Send(out, outSize);
  if (r == 1) {  // take the pictures out first, then send again
    if (!Pump()) return false;
    r = impl_->codec.codec->Send(out, outSize);
  }
  if (r < 0) return Fail("a video picture cannot be decoded");
  return Pump();
}

bool MpegVideoDecoder::Feed(const uint8_t* data, std::size_t size) {
  if (Failed() || impl_->finished) return false;
  const auto padding = static_cast<std::size_t>(impl_->codec.inputPadding);
  while (size > 0) {
    const std::size_t n = std::min<std::size_t>(size, 1 << 16);
    Impl::Piece& piece = impl_->pending.emplace_back();
    piece.bytes.assign(n + padding, 0);
    piece.size = n;
    std::memcpy(piece.bytes.data(), data, n);
    data += n;
    size -= n;
  }
  return true;
}

bool MpegVideoDecoder::Feed(std::vector<uint8_t>&& bytes) {
  if (Failed() || impl_->finished) return false;
  // A piece is parsed with an int size; anything larger goes in copied
  // pieces.
  if (bytes.size() > (std::size_t{1} << 24)) {
    const bool ok = Feed(bytes.data(), bytes.size());
    bytes.clear();
    return ok;
  }
  if (bytes.empty()) return true;
  Impl::Piece& piece = impl_->pending.emplace_back();
  piece.size = bytes.size();
  piece.bytes = std::move(bytes);
  piece.bytes.resize(piece.size + static_cast<std::size_t>(impl_->codec.inputPadding), 0);
  bytes.clear();
  return true;
}

bool MpegVideoDecoder::Finish() {
  if (Failed()) return false;
  impl_->finished = true;
  return true;
}

bool MpegVideoDecoder::DecodeAhead() {
  // The parser cuts the stream into whole pictures; each goes to the
  // decoder, until one comes out.
  while (ready_.empty() && !targetFilled_ && !Failed()) {
    if (!impl_->pending.empty()) {
      const Impl::Piece& piece = impl_->pending.front();
      const uint8_t* data = piece.bytes.data() + impl_->pendingUsed;
      const int size = static_cast<int>(piece.size - impl_->pendingUsed);
      const uint8_t* out = nullptr;
      int outSize = 0;
      const int used = impl_->codec.codec->Parse(data, size, &out, &outSize);
      // A parser that neither takes bytes nor gives a picture would never
      // move on.
      if (used < 0 || used > size || (used == 0 && outSize <= 0)) return Fail("the video stream cannot be parsed");
      impl_->pendingUsed += static_cast<std::size_t>(used);
      if (outSize > 0 && !SendPicture(out, outSize)) return false;
      if (impl_->pendingUsed == piece.size) {
        impl_->pending.pop_front();
        impl_->pendingUsed = 0;
      }
    } else if (impl_->finished && !impl_->drained) {
      impl_->drained = true;
      const uint8_t* out = nullptr;
      int outSize = 0;
      // The parser gives up its last picture, then the decoder its own.
      if (impl_->codec.codec->Parse(nullptr, 0, &out, &outSize) < 0) return Fail("the video stream cannot be parsed");
      if (outSize > 0 && !SendPicture(out, outSize)) return false;
      impl_->codec.codec->Send(nullptr, 0);
      if (!Pump()) return false;
    } else {
      break;
    }
  }
  return !Failed();
}

void YuvToRgba(int y, int u, int v, uint8_t* rgba) {
  const int c = y - 16;
  const int d = u - 128;
  const int e = v - 128;
  auto clamp = [](int x) { return static_cast<uint8_t>(std::clamp((x + 128) >> 8, 0, 255)); };
  rgba[0] = clamp(298 * c + 409 * e);
  rgba[1] = clamp(298 * c - 100 * d - 208 * e);
  rgba[2] = clamp(298 * c + 516 * d);
  rgba[3] = 0xFF;
}

void DecodedPicture::RgbaRow(int y, uint8_t* out) const {
  const int w = width, cw = (width + 1) / 2, ch = (height + 1) / 2;
  const uint8_t* py = yuv.data() + static_cast<std::ptrdiff_t>(y) * w;
  const uint8_t* pu = yuv.data() + static_cast<std::ptrdiff_t>(w) * height + static_cast<std::ptrdiff_t>(y / 2) * cw;
  const uint8_t* pv = pu + static_cast<std::ptrdiff_t>(cw) * ch;
  for (int x = 0; x < w; ++x) YuvToRgba(py[x], pu[x / 2], pv[x / 2], out + 4 * x);
}

bool DecodedPicture::HoldsPlanes() const {
  if (width <= 0 || height <= 0) return false;
  const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
  const std::size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  return yuv.size() == w * h + 2 * cw * ch;
}

std::vector<uint8_t> DecodedPicture::Rgba() const {
  std::vector<uint8_t> rgba;
  if (!HoldsPlanes()) return rgba;
  rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int y = 0; y < height; ++y) RgbaRow(y, rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4);
  return rgba;
}

bool MpegVideoDecoder::Receive(DecodedPicture* out) {
  if (!ready_.empty()) {
    // One decoded earlier (a call that gave two): its planes move to the
    // caller, whose old buffer goes.
    DecodedPicture& p = ready_.front();
    out->width = p.width;
    out->height = p.height;
    out->yuv = std::move(p.yuv);
    ready_.pop_front();
    return !Failed();
  }
  // The next picture is copied out of the library straight into the
  // caller's buffer: a player's free slot is the only buffer a picture
  // needs besides the library's own.
  target_ = out;
  targetFilled_ = false;
  const bool ok = DecodeAhead();
  target_ = nullptr;
  return ok && targetFilled_;
}

bool MpegVideoDecoder::Pump() {
  for (;;) {
    MpegCodecPicture f;
    const int r = impl_->codec.codec->Receive(&f);
    if (r == 0) return true;
    if (r < 0) return Fail("a video picture cannot be decoded");
    const int w = f.width;
    const int h = f.height;
    if (!f.yuv420 || w <= 0 || h <= 0) return Fail("a video picture not in 4:2:0");
    if (w > kMaxWidth || h > kMaxHeight) return Fail("a video picture larger than 720 x 576");
    if (pictures_ > 0 && (w != width_ || h != height_)) return Fail("the picture size changes within the stream");
    width_ = w;
    height_ = h;
    // The first picture of a Receive goes to its caller, any further one
    // (the library's last, at the end of the stream) waits in ready_.
    DecodedPicture* out = target_;
    if (out == nullptr || targetFilled_) {
      out = &ready_.emplace_back();
    } else {
      targetFilled_ = true;
    }
    out->width = w;
    out->height = h;
    const auto cw = static_cast<std::size_t>((w + 1) / 2), ch = static_cast<std::size_t>((h + 1) / 2);
    const std::size_t lumaBytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    out->yuv.resize(lumaBytes + 2 * cw * ch);
    uint8_t* o = out->yuv.data();
    for (int yy = 0; yy < h; ++yy, o += w)
      std::memcpy(o, f.data[0] + static_cast<std::ptrdiff_t>(yy) * f.linesize[0], static_cast<std::size_t>(w));
    for (int plane = 1; plane <= 2; ++plane)
      for (std::size_t yy = 0; yy < ch; ++yy, o += cw)
        std::memcpy(o, f.data[plane] + static_cast<std::ptrdiff_t>(yy) * f.linesize[plane], cw);
    ++pictures_;
  }
}

}  // namespace platform

#pragma once
// The platform's MPEG-2 video decoder: libavcodec (one thread) behind a
// narrow interface (mpegcodec.h: the library is opened while a decoder
// lives), so no engine file includes FFmpeg's headers.
//
// The player feeds the video elementary stream in whatever pieces the
// demultiplexer gave; the decoder's parser finds the pictures in it, and
// each decoded picture comes out in display order as its 4:2:0 planes,
// turned into 8-bit RGBA a row at a time when shown (BT.601 studio range,
// converted here with integer arithmetic so every build gives the same
// bytes). A picture larger than 720 x 576, a change of picture
// size within the stream or a decoding error stops the decoder with a
// message; it never writes outside the picture it returns.
//
// Fed bytes are kept as they came and decoded only as pictures are taken:
// a piece of stream may hold ten pictures, and decoded ahead they would be
// ten picture-sized buffers at once (the movie's memory peak). So a fault
// in the stream shows when decoding reaches it, as a picture is asked for:
// the pictures handed out before it are good ones, and from then on the
// decoder has failed.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/moviesource.h"

namespace platform {

class MpegVideoDecoder {
 public:
  static constexpr int kMaxWidth = 720;
  static constexpr int kMaxHeight = 576;

  MpegVideoDecoder();
  ~MpegVideoDecoder();
  MpegVideoDecoder(const MpegVideoDecoder&) = delete;
  MpegVideoDecoder& operator=(const MpegVideoDecoder&) = delete;

  // Takes stream bytes (a copy); false once the decoder has failed or
  // finished.
  bool Feed(const uint8_t* data, std::size_t size);
  // Takes the bytes themselves, leaving `bytes` empty: a player that
  // gathers the stream in a buffer of its own hands that buffer over
  // instead of holding the bytes twice until they are parsed.
  bool Feed(std::vector<uint8_t>&& bytes);
  // Declares the end of the stream: the last pictures come out. False
  // once the decoder has failed.
  bool Finish();
  // The next picture: decodes fed bytes until one is ready, into *out's
  // own buffer (reused when large enough). False when none is (the fed
  // bytes hold no further whole picture) or the decoder has failed; *out's
  // planes may then have been written.
  bool Receive(DecodedPicture* out);

  bool Failed() const { return !error_.empty(); }
  const std::string& Error() const { return error_; }
  int PicturesDecoded() const { return pictures_; }

 private:
  struct Impl;
  bool SendPicture(const uint8_t* data, int size);
  // Parses and decodes fed bytes until a picture is ready or none is left.
  bool DecodeAhead();
  bool Pump();  // moves every picture the library has ready to ready_
  bool Fail(const std::string& what);

  // Decoded pictures waiting to be taken, as their planes: only when one
  // picture sent gives two (the library's last, at the end of the
  // stream); otherwise a picture goes straight to Receive's caller.
  std::deque<DecodedPicture> ready_;
  DecodedPicture* target_ = nullptr;  // Receive's caller, while it decodes
  bool targetFilled_ = false;

  std::unique_ptr<Impl> impl_;
  std::string error_;
  int pictures_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// YUV 4:2:0 (studio range) to RGBA, one pixel; alpha 0xFF.
void YuvToRgba(int y, int u, int v, uint8_t* rgba);

}  // namespace platform

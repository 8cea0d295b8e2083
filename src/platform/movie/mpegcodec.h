#pragma once
// The codec library's MPEG-2 video decoder behind a table of plain calls.
//
// libavcodec and the ninety-odd libraries it brings (X11, VA-API, VDPAU,
// image and other codecs' libraries) are some 18 MB of resident pages. The
// executable does not link them: they live in libenginemovie.so beside it,
// opened when a movie's decoder is made and closed when the last decoder
// is gone, so a run maps them only while a movie plays (under the
// sanitizer it stays mapped once opened: see mpegcodecloader.cpp). Programs that link
// the codec's objects themselves (tests, benchmarks, fuzz targets, tools)
// use those and open nothing. No file outside src/moviecodec includes the
// library's headers.
#include <cstdint>
#include <string>

namespace platform {

// One picture the codec has decoded, as it hands it out: valid until the
// next call on the codec.
struct MpegCodecPicture {
  int width = 0, height = 0;
  bool yuv420 = false;  // planar 4:2:0, 8 bits
  const uint8_t* data[3] = {};
  int linesize[3] = {};
};

// One decoder (single-threaded) with its stream parser.
class MpegCodec {
 public:
  virtual ~MpegCodec() = default;
  // Cuts whole pictures from the stream: the bytes used (negative on a
  // parse error), *out and *outSize a picture's bytes when one is complete.
  // data nullptr (size 0) drains the parser's last picture.
  virtual int Parse(const uint8_t* data, int size, const uint8_t** out, int* outSize) = 0;
  // Sends one picture's bytes (nullptr: the end of the stream): 0 taken,
  // 1 not now (pictures must be received first), -1 an error.
  virtual int Send(const uint8_t* data, int size) = 0;
  // The next decoded picture: 1 one in *out, 0 none ready, -1 an error.
  virtual int Receive(MpegCodecPicture* out) = 0;
};

// What libenginemovie.so hands out (its entry kMpegCodecEntry returns it).
struct MpegCodecTable {
  int version;
  // Bytes the parser may read past what it is given (the caller pads).
  int inputPadding;
  // A new decoder, or nullptr with *error saying why.
  MpegCodec* (*create)(std::string* error);
};

inline constexpr int kMpegCodecVersion = 1;
inline constexpr const char* kMpegCodecFile = "libenginemovie.so";
inline constexpr const char* kMpegCodecEntry = "EngineMpegCodecTable";

// A codec that holds the library open while it lives: the first one opens
// it, the last one's release closes it. nullptr with *error when the
// library cannot be opened or made a decoder.
struct MpegCodecHandle {
  MpegCodec* codec = nullptr;
  int inputPadding = 0;
};
bool OpenMpegCodec(MpegCodecHandle* out, std::string* error);
void CloseMpegCodec(MpegCodecHandle* handle);

}  // namespace platform

// Defined by the codec's objects (src/moviecodec); weak here, so a program
// without them links and opens the library instead.
extern "C" const platform::MpegCodecTable* EngineMpegCodecTable();

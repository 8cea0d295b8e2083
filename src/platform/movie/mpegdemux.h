#pragma once
// The program-stream demultiplexer of the movie player (docs/movies.md).
//
// DemuxPssRing walks the bytes held in the player's read ring, which may
// wrap past the ring's end, and hands every packet of a registered stream
// to its callback:
// - video (stream ids 0xE0-0xEF): type 0, channel = id & 0x0F, the PES
//   payload;
// - PCM (private stream 1, 0xBD, whose payload starts with a sub-stream id
//   0xA0-0xAF): type 2, channel = sub-stream id & 0x0F, the payload with
//   its 4-byte sub-header;
// - pack headers, the system header, padding and streams nobody registered
//   are stepped over.
//
// A callback returns 1 when it took the packet and 0 when it had no room:
// the pass then stops before that packet and reports only the bytes up to
// its start, so the packet is offered again on the next pass. A packet that
// is not wholly in the ring yet also stops the pass before it (more bytes
// are needed). A packet with no payload for its callback (a zero-length
// video packet, a PCM packet of 4 bytes or less) is stepped over and never
// offered.
//
// Bytes that cannot be a program stream (no start code, a pack or PES
// header that contradicts itself, a packet larger than the ring) stop the
// pass before them with `DemuxStop::kMalformed` and a message: the player
// ends the movie. Every byte is read through the ring's bounds; nothing
// outside [ring, ring + ringSize) is ever read.
#include <cstdint>
#include <string>

namespace platform {

constexpr int kMpegStreamVideo = 0;  // callback type of video packets
constexpr int kMpegStreamPcm = 2;    // callback type of PCM packets
constexpr int kPcmSubStreamBase = 0xA0;  // private stream 1 sub-stream ids of PCM
constexpr int kPcmSubHeaderBytes = 4;
constexpr int64_t kNoTimeStamp = -1;

// One packet handed to a callback. `data` lies in the ring and may run past
// its end; the bytes from `ring + ringSize` on continue at `ring`.
struct MpegCbData {
  int type = 0;
  int channel = 0;
  const uint8_t* header = nullptr;  // the packet's start code, in the ring
  const uint8_t* data = nullptr;    // the payload, in the ring
  int len = 0;                      // payload bytes
  int64_t pts = kNoTimeStamp;       // 33-bit time stamps, or kNoTimeStamp
  int64_t dts = kNoTimeStamp;
  const uint8_t* ring = nullptr;
  int ringSize = 0;
};

using MpegCallback = int (*)(const MpegCbData& packet, void* user);

enum class DemuxStop {
  kAll,        // every byte offered was consumed
  kNeedMore,   // the next packet is not wholly in the ring yet
  kRefused,    // a callback had no room for the next packet
  kMalformed,  // the next bytes are not a program stream
};

class MpegDemux {
 public:
  static constexpr int kMaxCallbacks = 4;

  // Registers (or replaces) the callback of one stream type and channel.
  // False when the table is full or the type is neither video nor PCM.
  bool AddCallback(int type, int channel, MpegCallback callback, void* user);
  void ClearCallbacks() { count_ = 0; }

  // Demultiplexes `count` bytes from `get`; returns the bytes consumed.
  // `get` must lie in the ring and `count` must not exceed its size, else
  // nothing is consumed and the stop is kMalformed.
  int DemuxPssRing(const uint8_t* get, int count, const uint8_t* ring, int ringSize);

  DemuxStop LastStop() const { return stop_; }
  // What was wrong with the bytes of a kMalformed stop.
  const std::string& LastError() const { return error_; }
  // Packets handed to callbacks and taken, over the demultiplexer's life.
  uint64_t PacketsTaken() const { return taken_; }

 private:
  struct Entry {
    int type;
    int channel;
    MpegCallback callback;
    void* user;
  };
  const Entry* Find(int type, int channel) const;

  Entry entries_[kMaxCallbacks] = {};
  int count_ = 0;
  DemuxStop stop_ = DemuxStop::kAll;
  std::string error_;
  uint64_t taken_ = 0;
};

}  // namespace platform

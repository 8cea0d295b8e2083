/*
 * Parses the ring in one loop: each round reads the start code at `pos`, works out the length of
 * the unit behind it, and moves `pos` on once that unit is fully held and any callback for it has
 * agreed. Each pass therefore ends on a unit boundary, and no parser state is carried to the next
 * one. RingView does the wrapping, so the loop counts in offsets from the first held byte.
 * AddCallback fills the table that Find searches for each packet; the stop reason and message
 * describe the latest pass, while the taken count accumulates.
 */
#include "platform/movie/mpegdemux.h"

#include <cstdio>

namespace platform {
namespace {

// The bytes held, read through the ring's wrap.
struct RingView {
  const uint8_t* ring;
  int size;
  int start;  // offset of the first held byte in the ring
  int count;

  // Not checked against `count`: the parser compares `rest` with the bytes it needs before
  // reading.
  uint8_t At(int i) const { return ring[Offset(i)]; }
  int Offset(int i) const {
    // The sum is made in 64 bits because start and i can each be close to the largest int. With
    // size 100 and start 90, i = 15 gives 105 % 100 = 5.
    const int64_t o = static_cast<int64_t>(start) + i;
    return static_cast<int>(o % size);
  }
  const uint8_t* Ptr(int i) const { return ring + Offset(i); }
  int Be16(int i) const { return (At(i) << 8) | At(i + 1); }
  // A 33-bit time stamp in its five PES bytes (marker bits ignored).
  int64_t TimeStamp(int i) const {
    // The bits are gathered as 3 + 8 + 7 + 8 + 7 = 33, which is more than an int holds, hence the
    // casts before the shifts.
    return (static_cast<int64_t>((At(i) >> 1) & 0x07) << 30) |
           (static_cast<int64_t>(At(i + 1)) << 22) | (static_cast<int64_t>(At(i + 2) >> 1) << 15) |
           (static_cast<int64_t>(At(i + 3)) << 7) | (At(i + 4) >> 1);
  }
};

constexpr int kPackStart = 0xBA;
constexpr int kProgramEnd = 0xB9;
constexpr int kSystemHeader = 0xBB;
constexpr int kPrivateStream1 = 0xBD;

std::string Describe(const char* what, int at) {
  char text[96];
  std::snprintf(text, sizeof text, "%s at byte %d of the pass", what, at);
  return text;
}

}  // namespace

bool MpegDemux::AddCallback(int type, int channel, MpegCallback callback, void* user) {
  if ((type != kMpegStreamVideo && type != kMpegStreamPcm) || channel < 0 || channel > 15 ||
      callback == nullptr) {
    return false;
  }
  // The search comes before the capacity check, so a callback can be replaced even when the table
  // is full.
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].type == type && entries_[i].channel == channel) {
      entries_[i] = {type, channel, callback, user};
      return true;
    }
  }
  if (count_ == kMaxCallbacks) return false;
  entries_[count_++] = {type, channel, callback, user};
  return true;
}

const MpegDemux::Entry* MpegDemux::Find(int type, int channel) const {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].type == type && entries_[i].channel == channel) return &entries_[i];
  }
  return nullptr;
}

int MpegDemux::DemuxPssRing(const uint8_t* get, int count, const uint8_t* ring, int ringSize) {
  error_.clear();
  // Compared as integers, since ordering pointers that may belong to different arrays is not
  // defined. Testing g < r first keeps g - r from wrapping around.
  const auto g = reinterpret_cast<uintptr_t>(get);
  const auto r = reinterpret_cast<uintptr_t>(ring);
  if (ring == nullptr || ringSize <= 0 || count < 0 || count > ringSize || g < r ||
      g - r >= static_cast<uintptr_t>(ringSize)) {
    stop_ = DemuxStop::kMalformed;
    error_ = "the bytes offered do not lie in the ring";
    return 0;
  }
  const RingView v{ring, ringSize, static_cast<int>(g - r), count};
  auto malformed = [&](const char* what, int at) {
    stop_ = DemuxStop::kMalformed;
    error_ = Describe(what, at);
    return at;
  };

  int pos = 0;
  for (;;) {
    const int rest = count - pos;
    if (rest == 0) {
      stop_ = DemuxStop::kAll;
      return pos;
    }
    stop_ = DemuxStop::kNeedMore;  // the return for every short packet below
    if (rest < 4) return pos;
    if (v.At(pos) != 0 || v.At(pos + 1) != 0 || v.At(pos + 2) != 1) {
      return malformed("no start code", pos);
    }
    const int id = v.At(pos + 3);
    // The end code is four bytes with no length field, and whatever follows it is parsed as usual.
    if (id == kProgramEnd) {
      pos += 4;
      continue;
    }
    if (id == kPackStart) {
      if (rest < 5) return pos;
      const uint8_t mode = v.At(pos + 4);
      int len = 0;
      if ((mode & 0xC0) == 0x40) {  // MPEG-2 pack header and its stuffing
        if (rest < 14) return pos;
        // The low three bits count 0 to 7 stuffing bytes, so the header is 14 to 21 bytes long.
        len = 14 + (v.At(pos + 13) & 0x07);
      } else if ((mode & 0xF0) == 0x20) {  // MPEG-1 pack header
        len = 12;
      } else {
        return malformed("a pack header of neither MPEG-1 nor MPEG-2", pos);
      }
      if (rest < len) return pos;
      pos += len;
      continue;
    }
    // The two smaller ids that are valid here were handled above; from 0xBB up, a 16-bit length
    // follows the start code.
    if (id < kSystemHeader) return malformed("a start code that begins no packet", pos);
    if (rest < 6) return pos;
    const int total = 6 + v.Be16(pos + 4);
    // Must come before the test for a short packet: such a packet could never fit, and the pass
    // would ask for more bytes for ever.
    if (total > ringSize) return malformed("a packet larger than the ring", pos);
    if (rest < total) return pos;

    const bool video = (id & 0xF0) == 0xE0;
    if (video || id == kPrivateStream1) {
      if (total < 9) return malformed("a PES packet shorter than its header", pos);
      if ((v.At(pos + 6) & 0xC0) != 0x80) return malformed("a PES header not of MPEG-2", pos);
      const int flags = v.At(pos + 7) >> 6;
      const int headerLen = v.At(pos + 8);
      if (9 + headerLen > total) return malformed("a PES header longer than its packet", pos);
      if (flags == 1) return malformed("a PES header with a decoding time alone", pos);
      // Each time stamp takes five bytes, the first at offset 9 and the second at 14; without this
      // check they would be read out of the payload.
      if ((flags == 2 && headerLen < 5) || (flags == 3 && headerLen < 10)) {
        return malformed("a PES header too short for its time stamps", pos);
      }
      MpegCbData packet;
      packet.header = v.Ptr(pos);
      packet.data = v.Ptr(pos + 9 + headerLen);
      packet.len = total - 9 - headerLen;
      packet.ring = ring;
      packet.ringSize = ringSize;
      if (flags >= 2) packet.pts = v.TimeStamp(pos + 9);
      if (flags == 3) packet.dts = v.TimeStamp(pos + 14);
      const Entry* entry = nullptr;
      if (video) {
        packet.type = kMpegStreamVideo;
        packet.channel = id & 0x0F;
        if (packet.len > 0) entry = Find(packet.type, packet.channel);
      } else if (packet.len > kPcmSubHeaderBytes) {
        const int sub = v.At(pos + 9 + headerLen);
        if ((sub & 0xF0) == kPcmSubStreamBase) {
          packet.type = kMpegStreamPcm;
          packet.channel = sub & 0x0F;
          entry = Find(packet.type, packet.channel);
        }
      }
      if (entry != nullptr) {
        // On a refusal `pos` still points at the packet's start code, so the same packet is found
        // again next time.
        if (entry->callback(packet, entry->user) == 0) {
          stop_ = DemuxStop::kRefused;
          return pos;
        }
        ++taken_;
      }
    }
    pos += total;
  }
}

}  // namespace platform

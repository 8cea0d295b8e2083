/*
 * Keeps a byte ring by its put position and count alone and works out the get position from them.
 * A Begin call hands out a pointer, the caller moves the bytes itself, and the matching End call
 * commits how many. A packet lying in a ring is split at the ring's end by PacketSource, and
 * copy2area joins the pieces again in the destination.
 */
#include "stage/sysmovie/readbuf.h"

#include <algorithm>
#include <cstring>

namespace sysmovie {

void readBufCreate(ReadBuf* b) {
  b->put = 0;
  b->count = 0;
  b->size = kReadBufSize;
}

int readBufBeginPut(ReadBuf* b, uint8_t** ptr) {
  const int free = b->size - b->count;
  if (free != 0) *ptr = b->data + b->put;
  return free;
}

int readBufEndPut(ReadBuf* b, int n) {
  n = std::clamp(n, 0, b->size - b->count);
  b->put = (b->put + n) % b->size;
  b->count += n;
  return n;
}

int readBufBeginGet(ReadBuf* b, uint8_t** ptr) {
  // The put position may have wrapped below the count, so the size is added before the remainder:
  // put 65,536 with 131,072 held gives 262,144.
  if (b->count != 0) *ptr = b->data + (b->put - b->count + b->size) % b->size;
  return b->count;
}

int readBufEndGet(ReadBuf* b, int n) {
  n = std::clamp(n, 0, b->count);
  b->count -= n;
  return n;
}

void readBufDelete(ReadBuf*) {}

int copy2area(uint8_t* pd0, int d0, uint8_t* pd1, int d1, const uint8_t* ps0, int s0,
              const uint8_t* ps1, int s1) {
  d0 = std::max(d0, 0);
  d1 = std::max(d1, 0);
  s0 = std::max(s0, 0);
  s1 = std::max(s1, 0);
  // Summed in 64 bits, since two large int sizes could overflow and slip past the room check.
  const int64_t need = int64_t{s0} + s1;
  if (int64_t{d0} + d1 < need) return 0;
  // Walk the two sources into the two destinations as one stream.
  const uint8_t* src[2] = {ps0, ps1};
  const int srcLen[2] = {s0, s1};
  uint8_t* dst = pd0;
  int room = d0;
  bool second = false;
  for (int i = 0; i < 2; ++i) {
    const uint8_t* s = src[i];
    int left = srcLen[i];
    while (left > 0) {
      if (room == 0) {  // the first area is full: go on in the second
        if (second) return 0;  // unreachable: the room was checked
        dst = pd1;
        room = d1;
        second = true;
        continue;
      }
      const int n = std::min(left, room);
      std::memcpy(dst, s, static_cast<std::size_t>(n));
      dst += n;
      room -= n;
      s += n;
      left -= n;
    }
  }
  return static_cast<int>(need);
}

SourceAreas PacketSource(const platform::MpegCbData& packet, int skip) {
  SourceAreas out;
  if (packet.len <= skip || packet.ring == nullptr || packet.ringSize <= 0) return out;
  // The skip may itself cross the ring's end, hence the remainder. In a ring of 327,680, a packet
  // of 1,004 bytes at 327,000 with skip 4 starts at 327,004 and splits into 676 and 324.
  const int64_t start = (packet.data - packet.ring) + int64_t{skip};
  const int offset = static_cast<int>(start % packet.ringSize);
  const int len = packet.len - skip;
  const int first = std::min(len, packet.ringSize - offset);
  out.p0 = packet.ring + offset;
  out.n0 = first;
  out.p1 = packet.ring;
  out.n1 = len - first;
  return out;
}

int CopyPacket(const platform::MpegCbData& packet, int skip, const TwoAreas& to) {
  const SourceAreas from = PacketSource(packet, skip);
  if (from.n0 + from.n1 == 0) return 0;
  return copy2area(to.p0, to.n0, to.p1, to.n1, from.p0, from.n0, from.p1, from.n1);
}

// A negative held counts as 0, because clamp needs its lower bound no higher than its upper.
int DemuxableBytes(int held, int writerest) { return std::clamp(writerest, 0, std::max(held, 0)); }

}  // namespace sysmovie

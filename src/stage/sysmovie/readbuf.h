#pragma once
// The movie player's read ring and the copies out of it (docs/movies.md).
//
// The read ring holds the raw program stream: the file is read into it in
// units of 65,536 bytes, five units in all, so a read never wraps; the
// demultiplexer walks what it holds, which may wrap past its end, and the
// stream callbacks copy each packet, all or nothing, into the two free
// areas of the video or sound ring.
#include <cstdint>

#include "platform/movie/mpegdemux.h"

namespace sysmovie {

constexpr int kReadUnit = 65536;
constexpr int kReadBufSize = 5 * kReadUnit;  // 327,680

struct ReadBuf {
  uint8_t* data = nullptr;  // kReadBufSize bytes, set by the owner
  int put = 0;
  int count = 0;
  int size = 0;
};

void readBufCreate(ReadBuf* b);
// Free bytes (which may wrap); *ptr = where the next read goes, when any.
int readBufBeginPut(ReadBuf* b, uint8_t** ptr);
// Commits n bytes read (cut to 0 .. the free space); returns the count.
int readBufEndPut(ReadBuf* b, int n);
// Bytes held (which may wrap); *ptr = the first of them, when any.
int readBufBeginGet(ReadBuf* b, uint8_t** ptr);
// Releases n bytes (cut to 0 .. the bytes held); returns the count.
int readBufEndGet(ReadBuf* b, int n);
void readBufDelete(ReadBuf* b);

// Copies the s0 + s1 source bytes, as one stream, into the destination
// areas in order, when they have room for all of them; else copies
// nothing. Returns the bytes copied. Negative sizes count as 0.
int copy2area(uint8_t* pd0, int d0, uint8_t* pd1, int d1, const uint8_t* ps0, int s0,
              const uint8_t* ps1, int s1);

// Two areas of a ring: the first runs to the ring's end at most.
struct TwoAreas {
  uint8_t* p0 = nullptr;
  int n0 = 0;
  uint8_t* p1 = nullptr;
  int n1 = 0;
};

// The payload of a packet past its first `skip` bytes, split at the read
// ring's end. Empty (both sizes 0) when the payload is no longer than
// `skip`, so a short PCM packet never gives a negative length.
struct SourceAreas {
  const uint8_t* p0 = nullptr;
  int n0 = 0;
  const uint8_t* p1 = nullptr;
  int n1 = 0;
};
SourceAreas PacketSource(const platform::MpegCbData& packet, int skip);

// Copies a packet's payload past `skip` bytes into `to`, all or nothing;
// returns the bytes copied.
int CopyPacket(const platform::MpegCbData& packet, int skip, const TwoAreas& to);

// The bytes one demultiplexing pass may be given: those held, but never
// bytes past the file's end (a disc read brings whole sectors).
int DemuxableBytes(int held, int writerest);

}  // namespace sysmovie

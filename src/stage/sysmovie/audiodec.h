#pragma once
// The movie's sound (docs/movies.md): the PCM callback puts the sound
// stream into a ring in main memory; once a turn the ring's oldest bytes go
// by SIF DMA into a buffer on the input/output processor, which the sound
// processor plays in a loop by block transfer on channel 1, started with
// the first picture. Each turn asks how far the transfer has come and
// refills the buffer behind it, keeping 1,024 bytes between the writer and
// the transfer's position.
//
// The first 40 bytes of the stream (its "SShd" and "SSbd" records) are
// collected and not read.
//
// The free area behind the transfer is also bounded by the bytes the
// transfer has really read: right after the start the writer stands a
// whole lap ahead at the transfer's own position, which the position
// alone takes for an empty buffer, and the first 24,576 bytes of sound
// would be overwritten before they were heard.
#include <cstdint>

namespace sysmovie {

constexpr int kAudioBuffSize = 49152;    // the sound ring in main memory
constexpr int kAudioIopBuffSize = 24576;  // the buffer the transfer loops over
constexpr int kAudioHeaderBytes = 40;
constexpr int kAudioClearBytes = 4096;
constexpr int kAudioUnit = 1024;  // sends and the writer's gap are whole units

struct SpuStreamHeader {
  char id[4];
  int32_t size, type, rate, ch, interSize, loopStart, loopEnd;
};
struct SpuStreamBody {
  char id[4];
  int32_t size;
};
// The two records lie one after the other; the header bytes fill them as
// one block.
struct SpuStreamHeaders {
  SpuStreamHeader sshd;
  SpuStreamBody ssbd;
};
static_assert(sizeof(SpuStreamHeaders) == kAudioHeaderBytes);

struct AudioDec {
  int state = 0;  // 0 header, 1 filling the processor's buffer, 2 playing
  SpuStreamHeaders hdr{};
  int hdrCount = 0;
  uint8_t* data = nullptr;
  int put = 0, count = 0, size = 0;
  int totalBytes = 0;
  int iopBuff = 0, iopBuffSize = 0;
  int iopLastPos = 0, iopPausePos = 0;
  int totalBytesSent = 0;
  int ClearBuff = 0;
  // Where the transfer was at the last look, and the bytes it has read
  // since it started: what tells a buffer just filled from one played out.
  int iopReadPos = 0;
  int64_t iopReadTotal = 0;
};

// 1 with both buffers on the processor; 0 when an allocation failed (then
// nothing stays allocated).
int audioDecCreate(AudioDec* ad, uint8_t* buff, int buffSize, int iopBuffSize);
void audioDecDelete(AudioDec* ad);
void audioDecReset(AudioDec* ad);
void audioDecBeginPut(AudioDec* ad, uint8_t** ptr0, int* len0, uint8_t** ptr1, int* len1);
void audioDecEndPut(AudioDec* ad, int size);
bool audioDecIsPreset(const AudioDec* ad);
int audioDecSendToIOP(AudioDec* ad);
void audioDecStart(AudioDec* ad);

// The free area of the processor's buffer behind the transfer at `pos`
// (an offset in it): from iopLastPos, at most up to 1,024 bytes short of
// pos, in whole units, split at the buffer's end. Sizes of 0 or below send
// nothing.
void iopGetArea(int* pd0, int* d0, int* pd1, int* d1, const AudioDec* ad, int pos);
// One SIF DMA of nSize bytes; returns nSize, 0 for a size of 0 or below.
int sendToIOP(int dst, const uint8_t* src, int nSize);
// The source areas into the destination areas in order, the source first
// cut from its end to the destination's room; returns the bytes sent.
int sendToIOP2area(int pd0, int d0, int pd1, int d1, const uint8_t* ps0, int s0, const uint8_t* ps1, int s1);

}  // namespace sysmovie

/*
 * Carries the sound stream from a ring in main memory to a looping buffer on the input/output
 * processor. The caller fills the areas audioDecBeginPut offers and reports the bytes with
 * audioDecEndPut, while audioDecSendToIOP moves whole units onward. The state sets the order: the
 * header is collected first, then the processor's buffer is filled once from its start, and after
 * audioDecStart it is refilled behind the playing position. audioDecCreate must come before all of
 * these.
 */
#include "stage/sysmovie/audiodec.h"

#include <cstring>

#include "platform/sound/soundprocessor.h"

namespace sysmovie {

namespace {

platform::SoundProcessor& Sd() { return platform::SoundProcessor::Instance(); }

// The zeros that clear the sound memory the transfer starts over.
uint8_t Clearbuff[kAudioClearBytes];

int Min(int a, int b) { return a < b ? a : b; }

}  // namespace

// Every field is overwritten without freeing anything, so a decoder that still holds buffers must
// go through audioDecDelete first. On failure both handles end as 0, which audioDecDelete skips.
int audioDecCreate(AudioDec* ad, uint8_t* buff, int buffSize, int iopBuffSize) {
  *ad = AudioDec{};
  ad->data = buff;
  ad->size = buffSize;
  ad->iopBuffSize = iopBuffSize;
  ad->iopBuff = Sd().AllocIopHeap(static_cast<uint32_t>(iopBuffSize));
  if (ad->iopBuff < 0) {
    ad->iopBuff = 0;
    return 0;
  }
  std::memset(Clearbuff, 0, sizeof Clearbuff);
  ad->ClearBuff = Sd().AllocIopHeap(kAudioClearBytes);
  if (ad->ClearBuff < 0) {
    Sd().FreeIopHeap(ad->iopBuff);
    ad->iopBuff = 0;
    ad->ClearBuff = 0;
    return 0;
  }
  Sd().TransToIop(Clearbuff, static_cast<uint32_t>(ad->ClearBuff), kAudioClearBytes, 1);
  return 1;
}

void audioDecDelete(AudioDec* ad) {
  if (ad->iopBuff > 0) Sd().FreeIopHeap(ad->iopBuff);
  if (ad->ClearBuff > 0) Sd().FreeIopHeap(ad->ClearBuff);
  ad->iopBuff = ad->ClearBuff = 0;
}

// Empties the counters but keeps both buffers, so the same decoder can take a new stream from its
// header on.
void audioDecReset(AudioDec* ad) {
  Sd().SdRemote(1, platform::SoundProcessor::kSetParam, 0x0F81, 0);
  Sd().SdRemote(1, platform::SoundProcessor::kSetParam, 0x1081, 0);
  Sd().SdRemote(1, platform::SoundProcessor::kBlockTrans, 1, platform::SoundProcessor::kBlockStop, 0, 0);
  ad->state = 0;
  ad->hdrCount = ad->put = ad->count = ad->totalBytes = 0;
  ad->totalBytesSent = ad->iopLastPos = ad->iopPausePos = 0;
  ad->iopReadPos = 0;
  ad->iopReadTotal = 0;
}

void audioDecBeginPut(AudioDec* ad, uint8_t** ptr0, int* len0, uint8_t** ptr1, int* len1) {
  // The ring is offered as the second area, so one write may finish the header and run on into the
  // sound. With no header yet, 100 bytes put 40 in hdr and 60 at the ring's start.
  if (ad->state == 0) {
    *ptr0 = reinterpret_cast<uint8_t*>(&ad->hdr) + ad->hdrCount;
    *len0 = kAudioHeaderBytes - ad->hdrCount;
    *ptr1 = ad->data;
    *len1 = ad->size;
    return;
  }
  // With size 49152, put 40000 and count 20000, 29152 bytes are free: 9152 up to the end, then
  // 20000 from the start, stopping at the oldest unsent byte.
  const int free = ad->size - ad->count;
  const int toEnd = ad->size - ad->put;
  *ptr0 = ad->data + ad->put;
  *len0 = Min(free, toEnd);
  *ptr1 = ad->data;
  *len1 = free - *len0;
}

void audioDecEndPut(AudioDec* ad, int size) {
  if (size <= 0) return;
  if (ad->state == 0) {
    const int hdr = Min(size, kAudioHeaderBytes - ad->hdrCount);
    ad->hdrCount += hdr;
    size -= hdr;
    if (ad->hdrCount == kAudioHeaderBytes) ad->state = 1;
  }
  // Never more than the ring has room for: a caller's count cannot push
  // the ring past full.
  size = Min(size, ad->size - ad->count);
  if (size <= 0) return;
  ad->put = (ad->put + size) % ad->size;
  ad->count += size;
  ad->totalBytes += size;
}

bool audioDecIsPreset(const AudioDec* ad) { return ad->totalBytesSent >= ad->iopBuffSize; }

// With a 24576-byte buffer, iopLastPos 20480 and pos 10240, len is 13312, or 13 units. That passes
// the end, so it splits into 4096 bytes there and 9216 at the start.
void iopGetArea(int* pd0, int* d0, int* pd1, int* d1, const AudioDec* ad, int pos) {
  // C++ remainder takes the dividend's sign and division cuts toward
  // zero: a negative dividend gives 0 or below, and nothing is sent.
  int len = (pos + ad->iopBuffSize - ad->iopLastPos - kAudioUnit) % ad->iopBuffSize;
  len = len / kAudioUnit * kAudioUnit;
  *pd0 = ad->iopBuff + ad->iopLastPos;
  *pd1 = ad->iopBuff;
  if (ad->iopLastPos + len > ad->iopBuffSize) {
    *d0 = ad->iopBuffSize - ad->iopLastPos;
    *d1 = len - *d0;
  } else {
    *d0 = len;
    *d1 = 0;
  }
}

int sendToIOP(int dst, const uint8_t* src, int nSize) {
  if (nSize <= 0) return 0;
  const int id = Sd().SetDma(src, static_cast<uint32_t>(dst), static_cast<uint32_t>(nSize));
  // Every transfer is done at once; the wait is kept for its meaning.
  while (id > 0 && Sd().DmaStat(id) >= 0) {
  }
  return id > 0 ? nSize : 0;
}

// With s0 4096, s1 5120 and room for 3072, the excess is 6144: s1 drops to 0 and s0 to 3072. The
// oldest bytes are kept and the newest wait in the ring.
int sendToIOP2area(int pd0, int d0, int pd1, int d1, const uint8_t* ps0, int s0, const uint8_t* ps1, int s1) {
  if (d0 < 0) d0 = 0;
  if (d1 < 0) d1 = 0;
  // The source is cut from its end to the room: the second part first.
  const int over = s0 + s1 - (d0 + d1);
  if (over > 0) {
    const int cut1 = Min(over, s1);
    s1 -= cut1;
    s0 -= over - cut1;
  }
  // Source pieces into destination pieces, in order.
  const uint8_t* src[2] = {ps0, ps1};
  int srcLen[2] = {s0, s1};
  int dst[2] = {pd0, pd1};
  int dstLen[2] = {d0, d1};
  int si = 0, di = 0, sent = 0;
  while (si < 2 && di < 2) {
    if (srcLen[si] <= 0) {
      ++si;
      continue;
    }
    if (dstLen[di] <= 0) {
      ++di;
      continue;
    }
    const int n = Min(srcLen[si], dstLen[di]);
    // A failed transfer ends the loop, and the return value covers just the pieces that went, so
    // the caller's counters stay right.
    if (sendToIOP(dst[di], src[si], n) != n) break;
    sent += n;
    src[si] += n;
    srcLen[si] -= n;
    dst[di] += n;
    dstLen[di] -= n;
  }
  return sent;
}

int audioDecSendToIOP(AudioDec* ad) {
  int pd0 = 0, d0 = 0, pd1 = 0, d1 = 0;
  switch (ad->state) {
    case 0:
      return 0;
    case 1:
      pd0 = ad->iopBuff + ad->totalBytesSent % ad->iopBuffSize;
      // Once the buffer has been filled this is 0, and nothing more is sent until audioDecStart
      // changes the state.
      d0 = ad->iopBuffSize - ad->totalBytesSent;
      break;
    default: {
      // The status carries an address in its low 24 bits; taking off iopBuff makes it an offset in
      // the buffer.
      const int pos = (Sd().SdRemote(1, platform::SoundProcessor::kBlockTransStatus, 1) & 0xFFFFFF) - ad->iopBuff;
      iopGetArea(&pd0, &d0, &pd1, &d1, ad, pos);
      // Less than a lap a turn: the move since the last look is what it read.
      ad->iopReadTotal += ((pos - ad->iopReadPos) % ad->iopBuffSize + ad->iopBuffSize) % ad->iopBuffSize;
      ad->iopReadPos = pos;
      const int64_t unread = ad->totalBytesSent - ad->iopReadTotal;
      // Right after the start unread is 24576, which makes room -1024 and so 0. After 5000 bytes
      // are read it is 3976, cut to 3072.
      int64_t room = ad->iopBuffSize - kAudioUnit - unread;
      room = room < 0 ? 0 : room / kAudioUnit * kAudioUnit;
      if (d0 + d1 > room) {
        d0 = Min(d0, static_cast<int>(room));
        d1 = static_cast<int>(room) - d0;
      }
      break;
    }
  }
  const int avail = ad->count / kAudioUnit * kAudioUnit;
  // The oldest byte lies count bytes behind put; adding size keeps the dividend from going
  // negative. With put 1024 and count 3072 it is at 47104, so s0 is 2048 and s1 is 1024.
  const int get = (ad->put - ad->count + ad->size) % ad->size;
  const int s0 = Min(avail, ad->size - get);
  const int s1 = avail - s0;
  if (d0 + d1 < kAudioUnit || s0 + s1 < kAudioUnit) return 0;
  const int sent = sendToIOP2area(pd0, d0, pd1, d1, ad->data + get, s0, ad->data, s1);
  ad->count -= sent;
  ad->totalBytesSent += sent;
  // Filling the whole buffer in state 1 brings this back to 0, the place where refilling then
  // begins.
  ad->iopLastPos = (ad->iopLastPos + sent) % ad->iopBuffSize;
  return sent;
}

void audioDecStart(AudioDec* ad) {
  using SP = platform::SoundProcessor;
  const int attr = Sd().SdRemote(1, SP::kGetParam, 0x0801);
  Sd().SdRemote(1, SP::kSetParam, 0x0801, static_cast<uint32_t>((attr & ~0x30) | 0xC0));
  // The length 0x1000 equals kAudioClearBytes, the size of the zero block; change one and the
  // other must follow.
  Sd().SdRemote(1, SP::kVoiceTrans, 1, 0, static_cast<uint32_t>(ad->ClearBuff), 0x4000, 0x1000);
  Sd().SdRemote(1, SP::kVoiceTransStatus, 1, 1);
  Sd().SdRemote(1, SP::kSetParam, 0x0F81, 0x7FFF);
  Sd().SdRemote(1, SP::kSetParam, 0x1081, 0x7FFF);
  const int size = ad->iopBuffSize / kAudioUnit * kAudioUnit;
  Sd().SdRemote(1, SP::kBlockTrans, 1, SP::kBlockLoop | SP::kBlockWriteFrom, static_cast<uint32_t>(ad->iopBuff),
                static_cast<uint32_t>(size), static_cast<uint32_t>(ad->iopBuff + ad->iopPausePos));
  // Reading is measured from where the transfer begins, so the first look counts just the bytes
  // played since then.
  ad->iopReadPos = ad->iopPausePos;
  ad->iopReadTotal = 0;
  ad->state = 2;
}

}  // namespace sysmovie

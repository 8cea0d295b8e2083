#pragma once
// The input/output processor's memory as a movie's sound sees it, and the
// sound processor behind the remote sound calls (docs/movies.md):
//
// - the processor's heap: blocks of its 2 MB memory handed out first fit
//   (AllocIopHeap / FreeIopHeap), addresses above 0 or -1 when none fits;
// - SIF DMA: main-memory bytes copied into that memory (SetDma, TransToIop),
//   done at once, refused when the destination leaves the memory;
// - remote sound calls (SdRemote): parameters, the voice transfer into sound
//   memory and its status, the block transfer and its position. Channel 1's
//   looping block transfer reads its buffer at 48 kHz 16-bit stereo: every
//   blank moves its position on by that blank's frames (the clock's
//   59.94 Hz split exactly, as the sound driver does), wrapping over the
//   buffer. The bytes it plays are hashed and, with a sink, queued to it.
//
// Every call goes into a record, one line each (the sound driver's record
// by default, so the run's summary covers them); when a transfer stops, a
// line gives the bytes played and their hash. A call with bad arguments
// (a channel, address or size outside the memory) changes nothing, answers
// -1 and says why in its line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/audiosink.h"
#include "platform/sound/soundrecord.h"
#include "platform/zeropages.h"

namespace platform {

class SoundProcessor {
 public:
  // Remote sound commands.
  static constexpr uint32_t kSetParam = 0x8010;
  static constexpr uint32_t kGetParam = 0x8020;
  static constexpr uint32_t kVoiceTrans = 0x80D0;
  static constexpr uint32_t kBlockTrans = 0x80E0;
  static constexpr uint32_t kVoiceTransStatus = 0x80F0;
  static constexpr uint32_t kBlockTransStatus = 0x8100;
  // Block transfer modes: the low two bits, and the loop flag.
  static constexpr uint32_t kBlockWrite = 0;
  static constexpr uint32_t kBlockStop = 2;
  static constexpr uint32_t kBlockWriteFrom = 3;
  static constexpr uint32_t kBlockLoop = 0x10;

  static constexpr uint32_t kIopMemory = 2u * 1024 * 1024;
  static constexpr uint32_t kHeapStart = 0x100000;  // below: modules
  static constexpr uint32_t kSoundMemory = 2u * 1024 * 1024;
  static constexpr uint32_t kPcmRate = 48000;  // 16-bit stereo
  static constexpr uint32_t kFrameBytes = 4;
  static constexpr uint16_t kUnityGain = 0x7FFF;

  static SoundProcessor& Instance();

  // Power-on: memory zero, heap empty, no transfer, counters 0, the record
  // the driver's; the sink stays.
  void Reset();

  // ---- the input/output processor's heap and SIF DMA
  int AllocIopHeap(uint32_t size);
  // Frees a block AllocIopHeap gave; false (nothing freed) for any other.
  bool FreeIopHeap(int addr);
  // The next `n` allocations fail (tests of a full heap).
  void FailAllocs(uint32_t n) { m_failAllocs = n; }
  // Copies `size` bytes from main memory to `iopAddr`; a transfer id above
  // 0, or 0 when refused.
  int SetDma(const void* src, uint32_t iopAddr, uint32_t size);
  // Below 0: the transfer is done (every transfer is done at once).
  int DmaStat(int id) const;
  // The sound library's copy to the processor: 0 done, -1 refused.
  int TransToIop(const void* src, uint32_t iopAddr, uint32_t size, int wait);
  const uint8_t* IopBytes(uint32_t addr, uint32_t size) const;

  // ---- remote sound calls (the first argument is 1 in every call)
  int SdRemoteInit();
  int SdRemote(int arg, uint32_t command, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0, uint32_t a3 = 0,
               uint32_t a4 = 0);

  // ---- time and output
  // One vertical blank: a running transfer plays that blank's frames.
  void Blank();
  // Where played sound goes (not owned; null: nowhere). Opened at 48 kHz
  // when a transfer starts; a sink that refuses is dropped.
  void SetAudioSink(AudioSink* sink) { m_sink = sink; }
  // Where calls are recorded (not owned; null: the sound driver's record).
  void SetRecord(SoundRecord* record) { m_record = record; }

  // ---- what tests look at
  bool Transferring() const { return m_block.running; }
  uint32_t TransferPosition() const { return m_block.pos; }
  uint64_t BytesPlayed() const { return m_played; }
  uint64_t PlayedHash() const { return m_playedHash; }
  uint16_t Param(uint32_t id) const;
  const uint8_t* SoundBytes(uint32_t addr, uint32_t size) const;
  uint32_t HeapBlocks() const { return static_cast<uint32_t>(m_blocks.size()); }
  // The blank counted for record lines.
  uint64_t Blanks() const { return m_blanks; }

 private:
  SoundProcessor();
  void Record(const std::string& text);
  int Refuse(const std::string& call, const std::string& why);
  void StopTransfer();

  struct Block {
    uint32_t addr, size;
  };
  struct Transfer {
    bool running = false;
    uint32_t addr = 0, size = 0, pos = 0;
  };

  // Zero pages: a movie touches a few of each memory's 2 MB.
  ZeroPages m_iop{kIopMemory};
  ZeroPages m_spu{kSoundMemory};
  std::vector<Block> m_blocks;  // sorted by address
  std::vector<uint16_t> m_params;
  Transfer m_block;
  uint32_t m_failAllocs = 0;
  int m_dmaIds = 0;
  uint64_t m_blanks = 0;
  uint64_t m_played = 0;
  uint64_t m_playedHash = 0;
  AudioSink* m_sink = nullptr;
  SoundRecord* m_record = nullptr;
};

}  // namespace platform

/*
 * Emulates the sound side of the input/output processor in plain memory, finishing each call
 * before it returns. Bytes enter m_iop through SetDma or TransToIop; a voice transfer copies them
 * on into m_spu, while a block transfer only notes a range of m_iop that Blank then plays in
 * place. Because Blank reads the buffer as it plays, bytes copied in ahead of the position are
 * heard on the next pass over them. Arguments are checked before state changes, and refusals go
 * through Refuse.
 */
#include "platform/sound/soundprocessor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/sound/sounddriver.h"

namespace platform {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", v);
  return b;
}

// Subtracts instead of adding, so a huge size cannot wrap past the test: for 0x1FFFF0 and size
// 0xFFFFFFF0 the 32-bit sum would be 0x1FFFE0, but only 0x10 bytes remain below 2 MB, so it is
// refused. Size 0 right at the limit passes.
bool Inside(uint32_t addr, uint32_t size, uint32_t limit) {
  return addr <= limit && size <= limit - addr;
}

}  // namespace

SoundProcessor& SoundProcessor::Instance() {
  static SoundProcessor p;
  return p;
}

SoundProcessor::SoundProcessor() { Reset(); }

void SoundProcessor::Reset() {
  m_iop.Clear();
  m_spu.Clear();
  m_blocks.clear();
  // One slot for each 16-bit id. The gains Blank reads are among them, so output is silent until
  // they are set, though the hash still moves.
  m_params.assign(0x10000, 0);
  m_block = Transfer{};
  m_failAllocs = 0;
  m_dmaIds = 0;
  m_blanks = 0;
  m_played = 0;
  m_playedHash = kFnvOffset;
  m_record = nullptr;
}

void SoundProcessor::Record(const std::string& text) {
  SoundRecord* r = m_record != nullptr ? m_record : &SoundDriver::Instance().MutableRecord();
  // Stamped with the clock's blank, not with m_blanks, which counts Blank() calls since Reset and
  // drives the frame split.
  r->Add(Clock::Blanks(), text);
}

int SoundProcessor::Refuse(const std::string& call, const std::string& why) {
  Record(call + " -> -1 ! " + why);
  return -1;
}

int SoundProcessor::AllocIopHeap(uint32_t size) {
  const std::string call = "iop alloc " + std::to_string(size);
  if (m_failAllocs > 0) {
    --m_failAllocs;
    return Refuse(call, "the heap is full");
  }
  // Tested before rounding up, so size + 15 cannot overflow.
  if (size == 0 || size > kIopMemory - kHeapStart) return Refuse(call, "no block of that size");
  // Blocks keep the processor's 16-byte alignment.
  const uint32_t need = (size + 15) & ~15u;
  // `at` is the end of the block before the gap under test. With blocks at 0x100000 (0x20 bytes)
  // and 0x100040, a request for 20 bytes needs 32: the first gap is 0, the second is 0x20, so it
  // gets 0x100020.
  uint32_t at = kHeapStart;
  std::size_t i = 0;
  for (; i < m_blocks.size(); ++i) {
    if (m_blocks[i].addr - at >= need) break;
    at = m_blocks[i].addr + m_blocks[i].size;
  }
  // Only the space after the last block is tested against the memory's end; a gap between blocks
  // was measured in the loop.
  if (i == m_blocks.size() && (at > kIopMemory || kIopMemory - at < need)) return Refuse(call, "the heap is full");
  // Inserting at the gap's index keeps the list sorted, which the unsigned gap subtraction above
  // depends on.
  m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(i), Block{at, need});
  Record(call + " -> " + Hex(at));
  return static_cast<int>(at);
}

bool SoundProcessor::FreeIopHeap(int addr) {
  const std::string call = "iop free " + Hex(static_cast<uint32_t>(addr));
  for (std::size_t i = 0; i < m_blocks.size(); ++i) {
    // Only a block's start address matches; one inside a block is refused.
    if (static_cast<int>(m_blocks[i].addr) == addr) {
      m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(i));
      Record(call + " -> 0");
      return true;
    }
  }
  Refuse(call, "not a block of the heap");
  return false;
}

int SoundProcessor::SetDma(const void* src, uint32_t iopAddr, uint32_t size) {
  const std::string call = "sif dma " + Hex(iopAddr) + " " + std::to_string(size);
  if (src == nullptr || !Inside(iopAddr, size, kIopMemory)) {
    Refuse(call, "outside the processor's memory");
    return 0;
  }
  if (size > 0) std::memcpy(m_iop.data() + iopAddr, src, size);
  Record(call);
  // Ids start at 1 after Reset because 0 is the answer for a refusal.
  if (++m_dmaIds <= 0) m_dmaIds = 1;
  return m_dmaIds;
}

int SoundProcessor::DmaStat(int) const { return -1; }

// The unnamed last argument has no effect, as the copy is finished before the answer.
int SoundProcessor::TransToIop(const void* src, uint32_t iopAddr, uint32_t size, int) {
  const std::string call = "sd trans-to-iop " + Hex(iopAddr) + " " + std::to_string(size);
  if (src == nullptr || !Inside(iopAddr, size, kIopMemory)) return Refuse(call, "outside the processor's memory");
  if (size > 0) std::memcpy(m_iop.data() + iopAddr, src, size);
  Record(call + " -> 0");
  return 0;
}

const uint8_t* SoundProcessor::IopBytes(uint32_t addr, uint32_t size) const {
  return Inside(addr, size, kIopMemory) ? m_iop.data() + addr : nullptr;
}

const uint8_t* SoundProcessor::SoundBytes(uint32_t addr, uint32_t size) const {
  return Inside(addr, size, kSoundMemory) ? m_spu.data() + addr : nullptr;
}

uint16_t SoundProcessor::Param(uint32_t id) const { return id < m_params.size() ? m_params[id] : 0; }

int SoundProcessor::SdRemoteInit() {
  Record("sd remote-init -> 0");
  return 0;
}

// Does nothing when no transfer runs, so a new start can call it unconditionally. The position,
// byte count and hash stay readable afterwards; the next start replaces them.
void SoundProcessor::StopTransfer() {
  if (!m_block.running) return;
  m_block.running = false;
  char line[96];
  std::snprintf(line, sizeof line, "sd block transfer 1 stopped: %llu bytes played, fnv1a %016llx",
                static_cast<unsigned long long>(m_played), static_cast<unsigned long long>(m_playedHash));
  Record(line);
  if (m_sink != nullptr && m_sink->IsOpen()) m_sink->Close();
}

// `call` grows as arguments are decoded, so a refusal's line shows what was understood up to that
// point.
int SoundProcessor::SdRemote(int arg, uint32_t command, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3,
                             uint32_t a4) {
  std::string call = "sd " + Hex(command);
  if (arg != 1) return Refuse(call, "the first argument is not 1");
  switch (command) {
    case kSetParam: {
      call += " set " + Hex(a0) + " " + Hex(a1);
      if (a0 >= m_params.size() || a1 > 0xFFFF) return Refuse(call, "no such parameter or value");
      m_params[a0] = static_cast<uint16_t>(a1);
      Record(call + " -> 0");
      return 0;
    }
    case kGetParam: {
      call += " get " + Hex(a0);
      if (a0 >= m_params.size()) return Refuse(call, "no such parameter");
      Record(call + " -> " + Hex(m_params[a0]));
      return m_params[a0];
    }
    case kVoiceTrans: {
      // channel, mode, processor address, sound-memory address, size
      call += " voice-trans " + std::to_string(a0) + " " + Hex(a1) + " " + Hex(a2) + " " + Hex(a3) + " " +
              std::to_string(a4);
      if (a0 > 1) return Refuse(call, "no such channel");
      // Both ranges must fit before any byte moves.
      if (!Inside(a2, a4, kIopMemory) || !Inside(a3, a4, kSoundMemory)) return Refuse(call, "outside memory");
      if (a4 > 0) std::memcpy(m_spu.data() + a3, m_iop.data() + a2, a4);
      Record(call + " -> " + std::to_string(a4));
      return static_cast<int>(a4);
    }
    case kVoiceTransStatus: {
      call += " voice-trans-status " + std::to_string(a0) + " " + std::to_string(a1);
      if (a0 > 1) return Refuse(call, "no such channel");
      Record(call + " -> 1");
      return 1;
    }
    case kBlockTrans: {
      // channel, mode, address, size, start address
      call += " block-trans " + std::to_string(a0) + " " + Hex(a1);
      if (a0 != 1) return Refuse(call, "only channel 1 plays sound");
      // Only the low two bits choose the mode: 0x12 stops just as 2 does.
      if ((a1 & 3) == kBlockStop) {
        Record(call + " -> 0");
        StopTransfer();
        return 0;
      }
      call += " " + Hex(a2) + " " + std::to_string(a3) + " " + Hex(a4);
      if ((a1 & 3) != kBlockWriteFrom && (a1 & 3) != kBlockWrite) return Refuse(call, "mode not emulated");
      const uint32_t start = (a1 & 3) == kBlockWriteFrom ? a4 : a2;
      // Whole frames only: Blank reads four bytes at a time and wraps at the end, so a partial
      // frame would read past the buffer.
      if (a3 == 0 || a3 % kFrameBytes != 0 || !Inside(a2, a3, kIopMemory)) return Refuse(call, "bad buffer");
      // For a buffer at 0x100000 of 0x1000 bytes, 0x100800 is accepted and 0x101000, one past the
      // end, is not.
      if (start < a2 || start - a2 >= a3 || (start - a2) % kFrameBytes != 0) return Refuse(call, "start outside");
      // Comes after the checks, so a refused start leaves the running transfer playing. The old
      // transfer's stop line lands before the new call's line.
      StopTransfer();
      m_block = Transfer{true, a2, a3, start};
      m_played = 0;
      m_playedHash = kFnvOffset;
      Record(call + " -> 0");
      if (m_sink != nullptr && !m_sink->IsOpen()) {
        std::string error;
        // The transfer has already been answered with 0 and keeps running and being hashed without
        // a sink.
        if (!m_sink->Open(kPcmRate, &error)) {
          Record("event movie sound output: " + error);
          m_sink = nullptr;
        }
      }
      return 0;
    }
    case kBlockTransStatus: {
      call += " block-trans-status " + std::to_string(a0);
      if (a0 != 1) return Refuse(call, "only channel 1 plays sound");
      const uint32_t pos = m_block.pos & 0xFFFFFF;
      Record(call + " -> " + Hex(pos));
      return static_cast<int>(pos);
    }
    default:
      return Refuse(call, "command not emulated");
  }
}

void SoundProcessor::Blank() {
  // Counted even with no transfer running, so the split below follows the blank's number and not
  // the transfer's start.
  const uint64_t b = m_blanks++;
  if (!m_block.running) return;
  const uint64_t perBlank = uint64_t{kPcmRate} * Clock::kRateDenominator;
  // The difference of two rounded-down running totals, so fractions are carried and not lost. At
  // 60000/1001 blanks a second a blank is worth 800.8 frames: the first five give 800, 801, 801,
  // 801, 801, together exactly 4004.
  const auto frames =
      static_cast<uint32_t>((b + 1) * perBlank / Clock::kRateNumerator - b * perBlank / Clock::kRateNumerator);
  std::vector<int16_t> out(2 * static_cast<std::size_t>(frames));
  // Left and right gain, read once a blank, so a change is heard from the next blank on.
  const uint32_t gl = m_params[0x0F81] & 0x7FFF, gr = m_params[0x1081] & 0x7FFF;
  for (uint32_t f = 0; f < frames; ++f) {
    const uint8_t* p = m_iop.data() + m_block.pos;
    // Hashes the bytes as stored, before the gain, so neither volume nor the sink alters the
    // result.
    for (int i = 0; i < 4; ++i) m_playedHash = (m_playedHash ^ p[i]) * kFnvPrime;
    const auto l = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
    const auto r = static_cast<int16_t>(static_cast<uint16_t>(p[2] | p[3] << 8));
    // At 0x7FFF a sample is unchanged; at 0x4000 a sample of 1000 becomes 500. The product fits 32
    // bits even for -32768.
    out[2 * f] = static_cast<int16_t>(l * static_cast<int32_t>(gl) / kUnityGain);
    out[2 * f + 1] = static_cast<int16_t>(r * static_cast<int32_t>(gr) / kUnityGain);
    m_block.pos += kFrameBytes;
    if (m_block.pos >= m_block.addr + m_block.size) m_block.pos = m_block.addr;
  }
  m_played += uint64_t{frames} * kFrameBytes;
  if (m_sink != nullptr && m_sink->IsOpen()) m_sink->Queue(out.data(), frames);
}

}  // namespace platform
